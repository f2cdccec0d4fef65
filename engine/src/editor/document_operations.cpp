// The document operations of the editor: each change of an area, a marker or a map group as one
// labelled undo step.
#include "editor/layout_document.h"

namespace vr {

namespace {

// Height of one layer in z units; set_group_layer multiplies a change of layer by it to get the
// change of dz.
constexpr std::int32_t kLayerHeight = 256;
// move_group looks for this text in `derived`. It must stay a part of the longer sentence written
// there, or each further move would wrap the old text once more.
constexpr const char* kMovedByHand = "moved by hand";

// Sums in 32 bits wrap as the editor's other position arithmetic does, never overflowing.
std::int32_t add_wrapping(std::int32_t a, std::int32_t b) {
    // Signed overflow is undefined in C++, so the sum is taken unsigned: 2147483647 + 1 gives
    // -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

// Shared path of the operations that edit an existing area. The change runs on a copy and may
// refuse by returning false; only an accepted change opens an undo step. An unknown id also gives
// false.
bool LayoutDocument::change_area(const std::string& id, const std::string& label,
                                 const std::function<bool(Area&)>& change) {
    const std::int32_t i = find_area(id);
    if (i < 0) return false;
    // An index check belongs before the step opens, so a refused change records nothing.
    Area probe = areas[static_cast<std::size_t>(i)];
    if (!change(probe)) return false;
    begin_step(label);
    // Every operation here keeps this order: begin_step, touch, the first write, commit_step. A
    // write ahead of the touch would break it.
    touch_area(id);
    // The index found at the top is used again here, so nothing called in between may reorder or
    // shrink `areas`.
    areas[static_cast<std::size_t>(i)] = std::move(probe);
    commit_step();
    return true;
}

// Unlike change_area, this edits the group in place inside the open step, because its change
// cannot refuse. The index check is therefore the only way to get false.
bool LayoutDocument::change_group(std::int32_t index, const std::string& label,
                                  const std::function<void(MapGroup&)>& change) {
    if (index < 0 || static_cast<std::size_t>(index) >= file.layout.groups.size()) return false;
    begin_step(label);
    touch_group(index);
    change(file.layout.groups[static_cast<std::size_t>(index)]);
    commit_step();
    return true;
}

// The returned reference points into `areas`, so a later insertion or removal there can leave it
// dangling. Members not set here keep the defaults of Area.
Area& LayoutDocument::new_area(const std::string& name, const AreaOffset& origin, std::int32_t layer,
                               const std::string& theme) {
    begin_step("new area " + name);
    Area area;
    area.id = unique_area_id(name);
    area.name = name;
    area.theme = theme;
    area.origin = origin;
    area.layer = layer;
    // The id has to be read before the area is moved into the list on the next line. At this point
    // the list does not hold the new area yet.
    touch_area(area.id);
    areas.push_back(std::move(area));
    commit_step();
    return areas.back();
}

bool LayoutDocument::delete_area(const std::string& id) {
    const std::int32_t i = find_area(id);
    if (i < 0) return false;
    begin_step("delete area");
    touch_area(id);
    // Areas behind the erased one move down by one, so positions found earlier no longer fit.
    areas.erase(areas.begin() + i);
    commit_step();
    return true;
}

// Only the name changes; the id stays, so lookups by id keep working after a rename.
bool LayoutDocument::rename_area(const std::string& id, const std::string& name) {
    return change_area(id, "rename", [&](Area& a) {
        a.name = name;
        return true;
    });
}

bool LayoutDocument::move_area(const std::string& id, std::int32_t dx, std::int32_t dy, std::int32_t dz) {
    return change_area(id, "move area", [&](Area& a) {
        a.origin = {add_wrapping(a.origin.x, dx), add_wrapping(a.origin.y, dy), add_wrapping(a.origin.z, dz)};
        return true;
    });
}

bool LayoutDocument::set_area_layer(const std::string& id, std::int32_t layer) {
    return change_area(id, "area layer", [&](Area& a) {
        a.layer = layer;
        return true;
    });
}

bool LayoutDocument::set_area_theme(const std::string& id, const std::string& theme) {
    return change_area(id, "area theme", [&](Area& a) {
        a.theme = theme;
        return true;
    });
}

bool LayoutDocument::set_area_seed(const std::string& id, std::uint32_t seed) {
    return change_area(id, "seed", [&](Area& a) {
        a.seed = seed;
        return true;
    });
}

bool LayoutDocument::add_marker(const std::string& id, std::int32_t x, std::int32_t y, const std::string& note,
                                const std::vector<std::string>& tags) {
    return change_area(id, "add marker", [&](Area& a) {
        // The new id is drawn from the copy, which replaces the area afterwards. The marker goes
        // to the end, so existing marker positions stay valid.
        a.pois.push_back({a.new_poi_id(), x, y, note, tags, "", 2});
        return true;
    });
}

bool LayoutDocument::edit_marker(const std::string& id, std::int32_t marker, const std::string& note,
                                 const std::vector<std::string>& tags) {
    return change_area(id, "edit marker", [&](Area& a) {
        // `marker` is a position in `pois`, not a marker's id. Returning false here makes
        // change_area drop the copy before any step is opened.
        if (marker < 0 || static_cast<std::size_t>(marker) >= a.pois.size()) return false;
        a.pois[static_cast<std::size_t>(marker)].note = note;
        a.pois[static_cast<std::size_t>(marker)].tags = tags;
        return true;
    });
}

bool LayoutDocument::delete_marker(const std::string& id, std::int32_t marker) {
    return change_area(id, "delete marker", [&](Area& a) {
        if (marker < 0 || static_cast<std::size_t>(marker) >= a.pois.size()) return false;
        // Later markers move down: after deleting marker 1 of 0, 1 and 2, the old marker 2 is
        // marker 1.
        a.pois.erase(a.pois.begin() + marker);
        return true;
    });
}

bool LayoutDocument::move_group(std::int32_t index, std::int32_t dx, std::int32_t dy, std::int32_t dz) {
    return change_group(index, "move map group", [&](MapGroup& g) {
        g.dx = add_wrapping(g.dx, dx);
        g.dy = add_wrapping(g.dy, dy);
        g.dz = add_wrapping(g.dz, dz);
        // The first move turns "A" into "manual: moved by hand in the editor (was: A)". A second
        // move finds the phrase with from_data already false and leaves the text alone, so it does
        // not nest.
        if (g.from_data || g.derived.find(kMovedByHand) == std::string::npos)
            g.derived = "manual: moved by hand in the editor (was: " + g.derived + ")";
        // Cleared only after the test above has read it.
        g.from_data = false;
    });
}

bool LayoutDocument::set_group_layer(std::int32_t index, std::int32_t layer) {
    return change_group(index, "map group layer", [&](MapGroup& g) {
        // The difference is taken before g.layer is overwritten. Going from layer 2 to 5 gives 3
        // and adds 768 to dz; going back wraps in unsigned arithmetic and comes out as -768.
        const std::uint32_t layers = static_cast<std::uint32_t>(layer) - static_cast<std::uint32_t>(g.layer);
        g.dz = add_wrapping(g.dz, static_cast<std::int32_t>(layers * static_cast<std::uint32_t>(kLayerHeight)));
        g.layer = layer;
    });
}

}  // namespace vr
