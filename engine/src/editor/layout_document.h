#pragma once
// The editor's document: the world layout (map groups on layers) with the painted areas placed in
// it, its file "voren-world-layout" (world_layout.json) and the undo journal of its changes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/area.h"
#include "layout/world_layout.h"

namespace vr {

// One placed area as the layout file lists it; the area's own file is "areas/" + id + ".json".
struct AreaEntry {
    std::string id;
    std::string name;
    AreaOffset offset;  // the area's origin
    std::int32_t layer = 0;

    bool operator==(const AreaEntry&) const = default;
};

// Everything the world layout file holds.
struct LayoutDocumentFile {
    AtlasLayout layout;                   // the groups, the comment and the walk seams
    std::vector<AreaEntry> area_entries;  // the file's "areas", in file order
    // Every other top-level member, as the compact JSON text of one object; empty when there are none.
    // The stitched world's keys ride here, so the editor writes them back untouched.
    std::string other_keys;
    std::int32_t revision = 0;  // the stored revision of the layout

    bool operator==(const LayoutDocumentFile&) const = default;
};

// One touched thing of an undo step: a map group (index 0 or more), an area (index -1, by area_id) or
// the document's other keys (index -2), with its state before and after. Only the pair of its kind is
// used; a missing area state means the area did not exist.
struct EditItem {
    static constexpr std::int32_t area_item = -1;
    static constexpr std::int32_t keys_item = -2;

    std::string area_id;
    std::int32_t index = area_item;
    std::optional<Area> area_before;
    std::optional<Area> area_after;
    std::optional<MapGroup> group_before;
    std::optional<MapGroup> group_after;
    std::optional<std::string> keys_before;
    std::optional<std::string> keys_after;
};

// One undoable step: what the editor shows after "Undo " and "Redo ", and the touched things in the
// order they were touched.
struct EditStep {
    std::string label;
    std::vector<EditItem> items;
};

// Which recorded state of a step to put back.
enum class StepState { before, after };

// The document the editor edits for as long as it runs.
class LayoutDocument {
public:
    // Steps kept for undo; whole snapshots make each step cost what it touched.
    static constexpr std::size_t max_undo_steps = 200;

    LayoutDocumentFile file;
    std::vector<Area> areas;  // in document order; a lookup by id finds the first

    // The journal. `changes` grows with every recorded step, undo and redo (and bundle import).
    std::int32_t changes = 0;
    EditStep pending;
    bool pending_open = false;
    std::vector<EditStep> undo_steps;  // newest last
    std::vector<EditStep> redo_steps;  // newest last

    // The file text: the group part as the atlas layout file writes it, then "format", "version",
    // "revision", "areas" (one entry a line) and the other keys in ascending key order, non-empty
    // arrays one element a line. Other keys that do not parse as an object are not written.
    static std::string write(const LayoutDocumentFile& file);
    // Reads a file text (JSON, comments allowed). True with the target replaced as a whole; false with
    // one line in `error` and the target unchanged: the group reader's messages, "\"areas\" is not an
    // array", "an area entry has no id", and one naming the member for a value of the wrong type
    // ("\"revision\" must be a 32-bit integer"). It never throws.
    static bool read(LayoutDocumentFile& target, const std::string& text, std::string& error);

    // The index of the first area with the id, or -1.
    std::int32_t find_area(const std::string& id) const;
    // An id made from the name (lower-case letters, digits and '_', at most 32 characters, "area" when
    // nothing is left) that no area has yet: "_2", "_3" ... are added until it is free.
    std::string unique_area_id(const std::string& name) const;
    // Normalises every area and rebuilds area_entries from them, in document order. No undo step.
    void sync_area_entries();

    // Commits an open step, then opens an empty one with the label.
    void begin_step(const std::string& label);
    // Record a thing before its first change in the open step (opening an "edit" step when none is).
    void touch_area(const std::string& id);
    void touch_group(std::int32_t index);
    void touch_layout();
    // Closes the open step and keeps it when something really changed: then redo is emptied, the
    // oldest step beyond max_undo_steps is dropped and `changes` grows.
    void commit_step();
    // Closes the open step and puts everything it touched back, the last touched first.
    void cancel_step();
    // Commit an open step first; true when a step was undone or redone.
    bool undo();
    bool redo();
    // Puts every item of the step, in recorded order, to the chosen state.
    void apply_step(const EditStep& step, StepState state);
    // Puts one area to a recorded state: replaced or appended when it exists, removed when it does not.
    void apply_area_state(const std::string& id, const std::optional<Area>& state);
    // Forgets all steps and closes the open one; `changes` stays.
    void clear_history();

    // Imports an editor bundle or a single area file ("voren-area"). A bundle replaces the layout
    // (when it has one) and every area, forgets the journal and grows `changes`; a single area is one
    // undo step "import area" that replaces the area of its id or appends it. False with one line in
    // `error` and nothing changed: "not a JSON object", "not an editor bundle or an area file",
    // "layout: " or "area: " and the reader's message for a bundle's part (also "area: duplicate id"
    // and "area: bad id" for ids that the storage could not keep apart or could not store), or the
    // area reader's message for a single area file.
    bool import_bundle(const std::string& text, std::string& error);

    // The document operations: each is one undo step with a fixed label ("new area " and the name,
    // "delete area", "rename", "move area", "area layer", "area theme", "seed", "add marker", "edit
    // marker", "delete marker", "move map group", "map group layer"). A missing area or an index out
    // of range gives false and opens no step; a change that alters nothing leaves no step but still
    // gives true.
    //
    // Appends an area with an id made from the name and returns it; it never fails.
    Area& new_area(const std::string& name, const AreaOffset& origin, std::int32_t layer, const std::string& theme);
    bool delete_area(const std::string& id);
    bool rename_area(const std::string& id, const std::string& name);
    bool move_area(const std::string& id, std::int32_t dx, std::int32_t dy, std::int32_t dz);
    // The layer changes; the origin stays.
    bool set_area_layer(const std::string& id, std::int32_t layer);
    // Cells with a theme of their own keep it.
    bool set_area_theme(const std::string& id, const std::string& theme);
    bool set_area_seed(const std::string& id, std::uint32_t seed);
    // Appends a marker with the area's next free "pN" id, no prefab and radius 2.
    bool add_marker(const std::string& id, std::int32_t x, std::int32_t y, const std::string& note,
                    const std::vector<std::string>& tags);
    bool edit_marker(const std::string& id, std::int32_t marker, const std::string& note,
                     const std::vector<std::string>& tags);
    bool delete_marker(const std::string& id, std::int32_t marker);
    // Moves the group's offset; the group becomes "manual" and its note says once that it was moved
    // by hand, around the note it had.
    bool move_group(std::int32_t index, std::int32_t dx, std::int32_t dy, std::int32_t dz);
    // The group's z offset follows the layer change by 256 a layer.
    bool set_group_layer(std::int32_t index, std::int32_t layer);

private:
    void apply_item(const EditItem& item, StepState state);
    // Runs one change of an area as a labelled step; false without opening one when the id is unknown.
    bool change_area(const std::string& id, const std::string& label, const std::function<bool(Area&)>& change);
    bool change_group(std::int32_t index, const std::string& label, const std::function<void(MapGroup&)>& change);
};

}  // namespace vr
