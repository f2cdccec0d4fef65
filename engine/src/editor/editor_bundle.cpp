// The editor bundle: written by splicing the layout and area texts, read back all or nothing.
#include "editor/editor_bundle.h"

#include <sys/stat.h>

#include <cstdlib>
#include <set>

#include <nlohmann/json.hpp>

#include "editor/area_file.h"
#include "editor/editor_storage.h"
#include "gamedata/json_field.h"
#include "gamedata/home_folder.h"
#include "gamedata/json_text.h"
#include "layout/json_text.h"

namespace vr {

namespace {

using json = OrderedJson;

constexpr const char* kBundleFormat = "voren-editor-bundle";
constexpr const char* kAreaFormat = "voren-area";

// Reads the areas of a bundle, in list order. Ids are what the areas' files are named by, so an id
// that the storage refuses, or one that two areas share, would lose an area at the next save.
bool read_bundle_areas(const json& root, std::vector<Area>& out, std::string& error) {
    const json* list = json_find(root, "areas");
    if (!list || !list->is_array()) return true;
    std::set<std::string> ids;
    for (const json& element : *list) {
        Area area;
        std::string why;
        if (!read_area(area, json_one_line(element), why)) return error = "area: " + why, false;
        if (area.id.empty()) area.id = "area" + std::to_string(out.size() + 1);
        if (!valid_area_id(area.id)) return error = "area: bad id " + json_text(area.id), false;
        if (!ids.insert(area.id).second) return error = "area: duplicate id " + json_text(area.id), false;
        out.push_back(std::move(area));
    }
    return true;
}

bool import_whole_bundle(LayoutDocument& doc, const json& root, std::string& error) {
    LayoutDocumentFile file = doc.file;
    if (const json* layout = json_find(root, "layout"); layout && layout->is_object()) {
        std::string why;
        if (!LayoutDocument::read(file, json_one_line(*layout), why)) return error = "layout: " + why, false;
    }
    std::vector<Area> areas;
    if (!read_bundle_areas(root, areas, error)) return false;
    for (Area& area : areas)
        for (const AreaEntry& entry : file.area_entries)
            if (entry.id == area.id) {
                area.origin = entry.offset;
                area.layer = entry.layer;
            }
    doc.file = std::move(file);
    doc.areas = std::move(areas);
    doc.clear_history();
    ++doc.changes;
    return true;
}

bool import_one_area(LayoutDocument& doc, const std::string& text, std::string& error) {
    Area area;
    if (!read_area(area, text, error)) return false;
    if (area.id.empty()) area.id = doc.unique_area_id(area.name.empty() ? "area" : area.name);
    // The same refusal as a bundle's: the area could never be saved under such an id.
    if (!valid_area_id(area.id)) return error = "bad id " + json_text(area.id), false;
    doc.begin_step("import area");
    doc.touch_area(area.id);
    doc.apply_area_state(area.id, area);
    doc.commit_step();
    return true;
}

}  // namespace

std::string write_editor_bundle(LayoutDocument& doc) {
    doc.sync_area_entries();
    std::string out = "{\n\"format\": \"" + std::string(kBundleFormat) + "\",\n\"version\": 1,\n\"layout\": ";
    out += LayoutDocument::write(doc.file);
    out += ",\n\"areas\": [";
    for (std::size_t i = 0; i < doc.areas.size(); ++i) {
        out += i ? ",\n" : "\n";
        out += write_area(doc.areas[i]);
    }
    return out + "]\n}\n";
}

std::string editor_bundle_path() {
    const std::string home = home_folder();
    return (home.empty() ? std::string(".voren") : home + "/.voren") + "/editor_bundle.json";
}

bool LayoutDocument::import_bundle(const std::string& text, std::string& error) {
    try {
        const json root = parse_json_with_comments(text);
        if (!root.is_object()) return error = "not a JSON object", false;
        std::string format;
        if (const json* f = json_find(root, "format"); f && f->is_string()) format = f->get<std::string>();
        if (format == kBundleFormat) return import_whole_bundle(*this, root, error);
        if (format == kAreaFormat) return import_one_area(*this, text, error);
        return error = "not an editor bundle or an area file", false;
    } catch (const std::exception& e) {  // only allocation can still fail, before anything changed
        return error = std::string("cannot read the bundle: ") + e.what(), false;
    }
}

}  // namespace vr
