// The marker dialog: a click with the Marker tool adds a point of interest on a cell, or edits or
// deletes the one standing there.
#include <algorithm>

#include "editor/area_drawing.h"
#include "editor/edit_mode.h"
#include "editor/text_fields.h"

namespace vr {

namespace {

// Turns a click into a marker dialog and the dialog's answer into a document change. The area and
// cell are settled before the dialog opens, while its callbacks run later; they therefore hold
// copies of the area id and of the cell or marker index, not references into the document. The
// text helpers tidy what was typed before it is stored.
constexpr std::int32_t kMaxLevel = 35;

// A field's value, empty when the dialog had fewer fields.
std::string field(const std::vector<std::string>& values, std::size_t i) {
    return i < values.size() ? values[i] : std::string();
}

}  // namespace

// Strips spaces and tabs at both ends only; text made of nothing else gives an empty string.
std::string trim_blanks(const std::string& text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::vector<std::string> split_tags(const std::string& text) {
    std::vector<std::string> tags;
    std::string piece;
    // The added comma flushes the last piece like the others, and blank pieces are dropped: "a; b
    // c ,,d" gives "a", "b c" and "d".
    for (const char c : text + ",") {
        if (c != ',' && c != ';') {
            piece += c;
            continue;
        }
        if (std::string tag = trim_blanks(piece); !tag.empty()) tags.push_back(std::move(tag));
        piece.clear();
    }
    return tags;
}

void EditMode::marker_at(double x, double y) {
    std::int32_t column = 0, row = 0;
    const std::int32_t target = paint_target(true, x, y, column, row);
    if (target < 0) return;
    const Area& area = doc.areas[static_cast<std::size_t>(target)];
    const std::string id = area.id;
    const std::int32_t index = area.poi_at(column, row);
    EditorDialog d;
    d.labels = {"Note", "Tags (comma separated)"};
    if (index >= 0) {
        const AreaPoi& marker = area.pois[static_cast<std::size_t>(index)];
        d.title = "Point of interest " + marker.id;
        d.values = {marker.note, join_tags(marker.tags)};
        d.second_label = "Delete";
        d.on_ok = [this, id, index](const std::vector<std::string>& values) {
            doc.edit_marker(id, index, trim_blanks(field(values, 0)), split_tags(field(values, 1)));
        };
        d.on_second = [this, id, index] {
            doc.delete_marker(id, index);
            show_status("Marker deleted");
        };
    } else {
        d.title = "New point of interest";
        d.values = {"", ""};
        d.on_ok = [this, id, column, row](const std::vector<std::string>& values) {
            // Looked up again by id, because the area may be gone or stand at another index by
            // now; if it is gone, nothing is added.
            const std::int32_t i = doc.find_area(id);
            if (i < 0) return;
            doc.begin_step("add marker");
            doc.touch_area(id);
            Area& a = doc.areas[static_cast<std::size_t>(i)];
            // A marker needs a cell under it, so an empty spot first gets a '.' cell with the
            // paint level held to 0..35; a level of 40 becomes 35. Cell and marker share one undo
            // step.
            if (!a.cell_at(column, row))
                a.set_cell(column, row, {'.', static_cast<std::uint8_t>(std::clamp(paint_level, 0, kMaxLevel)), ""});
            AreaPoi marker;
            marker.id = a.new_poi_id();
            marker.x = column;
            marker.y = row;
            marker.note = trim_blanks(field(values, 0));
            marker.tags = split_tags(field(values, 1));
            a.pois.push_back(marker);
            doc.commit_step();
            show_status("Marker " + marker.id + " added");
        };
    }
    open_dialog(std::move(d));
}

}  // namespace vr
