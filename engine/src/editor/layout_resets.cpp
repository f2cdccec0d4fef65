// Putting map groups back where a reference layout has them: the Voren layout (the atlas layout,
// x and y only) or the Baseline layout (x, y, z and layer; for all groups also its stitched keys).
#include <nlohmann/json.hpp>

#include "editor/edit_mode.h"
#include "gamedata/json_text.h"
#include "layout/atlas_layout_file.h"

namespace vr {

namespace {

using Json = nlohmann::json;

// The source numbers are also the indexes into spot_texts.
constexpr std::int32_t kVoren = 1;
constexpr std::int32_t kBaseline = 2;
// The stitched keys a Baseline reset of all groups copies, in this order.
constexpr const char* kBaselineKeys[] = {"seams", "links", "variants", "layers", "layout_revision"};

// Any value but kVoren is called "Baseline", so callers check the source first.
std::string source_name(std::int32_t source) { return source == kVoren ? "Voren" : "Baseline"; }

}  // namespace

// Works alone or as part of a larger step. Alone, it opens the step, updates the seams, commits
// and reports. Inside an open step it only changes the group and leaves the rest to the caller.
bool EditMode::reset_group(std::int32_t index, std::int32_t source) {
    std::vector<MapGroup>& groups = doc.file.layout.groups;
    // The source must be checked before it is used as an index into spot_texts below.
    if (index < 0 || static_cast<std::size_t>(index) >= groups.size() || (source != kVoren && source != kBaseline))
        return false;
    const std::string& text = spot_texts[static_cast<std::size_t>(source)];
    if (text.empty()) return false;
    AtlasLayout spots;
    std::string error;
    if (!read_atlas_layout(spots, text, error)) return false;
    MapGroup& group = groups[static_cast<std::size_t>(index)];
    // The group is matched by its first map and not by its index, as the reference may list its
    // groups in another order. A group without maps counts as not found.
    const std::int32_t found = group.maps.empty() ? -1 : spots.group_of_map(group.maps.front());
    const std::string label = group_label(index);
    if (found < 0) {
        show_status(label + ": not in " + source_name(source));
        return false;
    }
    const MapGroup& spot = spots.groups[static_cast<std::size_t>(found)];
    // begin_step() commits a step that is open, so calling it here during a reset of several
    // groups would split that reset into many undo steps.
    const bool single = !doc.pending_open;
    if (single) doc.begin_step("reset " + label + " to " + source_name(source));
    // Both are recorded before the first change. The layout is touched too because update_seams()
    // may rewrite the other keys.
    doc.touch_group(index);
    doc.touch_layout();
    group.dx = spot.dx;
    group.dy = spot.dy;
    if (source == kBaseline) {
        group.dz = spot.dz;
        group.layer = spot.layer;
        group.derived = spot.derived;
    } else {
        // The height and the layer stay as they are, and the reference's own note is kept inside
        // the brackets.
        group.derived = "reset in the editor to its Voren spot (" + spot.derived + ")";
    }
    group.from_data = spot.from_data;
    if (!single) return true;
    // Runs before the commit, so one undo takes back the move together with the seam modes it
    // changed.
    const std::string note = update_seams();
    doc.commit_step();
    current_layer = group.layer;
    report_layout(label + " back at its " + source_name(source) + " spot" + note);
    return true;
}

bool EditMode::reset_selection(std::int32_t source) {
    const std::vector<std::int32_t> list = selected_groups();
    if ((source != kVoren && source != kBaseline) || list.empty() ||
        spot_texts[static_cast<std::size_t>(source)].empty()) {
        show_status("Select segments first (click; Shift+click or a box for more)");
        return false;
    }
    // A single group goes through the standalone path, which names the group in the step label.
    if (list.size() == 1) return reset_group(list.front(), source);
    doc.begin_step("reset " + std::to_string(list.size()) + " segments to " + source_name(source));
    std::int32_t k = 0;
    // A group that the reference lacks is skipped and not counted: with 5 selected and one
    // missing, the report says 4.
    for (const std::int32_t g : list) k += reset_group(g, source) ? 1 : 0;
    // Done once, after all groups have moved. Halfway through, a seam between a moved group and
    // one still waiting could look broken.
    const std::string note = update_seams();
    doc.commit_step();
    report_layout(std::to_string(k) + " segments back at their " + source_name(source) + " spots" + note);
    return k > 0;
}

bool EditMode::reset_all(std::int32_t source) {
    if ((source != kVoren && source != kBaseline) || spot_texts[static_cast<std::size_t>(source)].empty())
        return false;
    doc.begin_step("reset all to " + source_name(source));
    std::int32_t k = 0;
    for (std::size_t g = 0; g < doc.file.layout.groups.size(); ++g)
        k += reset_group(static_cast<std::int32_t>(g), source) ? 1 : 0;
    // The stitched keys are copied before update_seams(), so that the modes are worked out for the
    // seams that were just copied.
    if (source == kBaseline) {
        const Json baseline = Json::parse(spot_texts[kBaseline], nullptr, false, true);
        // If the stored keys do not parse, the result is no object and the copy below is skipped.
        Json keys = doc.file.other_keys.empty() ? Json::object()
                                                : Json::parse(doc.file.other_keys, nullptr, false, true);
        if (baseline.is_object() && keys.is_object()) {
            // A key that the Baseline lacks keeps the value the document has.
            for (const char* name : kBaselineKeys)
                if (baseline.contains(name)) keys[name] = baseline[name];
            // Needed even after the loop above, which touches nothing when no group was found in
            // the reference.
            doc.touch_layout();
            doc.file.other_keys = json_one_line(keys);
        }
    }
    const std::string note = update_seams();
    doc.commit_step();
    report_layout(std::to_string(k) + " segments back at their " + source_name(source) + " spots" + note);
    return k > 0;
}

}  // namespace vr
