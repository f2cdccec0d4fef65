// The undo journal of the layout document: steps of whole before and after copies of what a change
// touched. A step is kept only when something really changed, so touching without changing records
// nothing.
#include <algorithm>

#include "editor/layout_document.h"

namespace vr {

namespace {

// Records edits as steps that can be undone. A caller touches an area, a group or the layout keys
// before changing it, which stores the old state in the pending step; commit_step adds the new
// state and files the step on the undo stack. Undo and redo move steps between the two stacks and
// write back the copies for their side. Both commit an open step first, so pending edits are never
// skipped over.
constexpr const char* default_label = "edit";

// Decides only whether a step is worth keeping; undo and redo still write back the whole group.
bool group_changed(const MapGroup& before, const MapGroup& after) {
    // The editor moves, lifts and renames groups; their maps, names and notes change only with a
    // derivation, which is no step of its own.
    return before.dx != after.dx || before.dy != after.dy || before.dz != after.dz ||
           before.layer != after.layer || before.label != after.label;
}

}  // namespace

// Steps do not nest: one still open is committed before the new one starts.
void LayoutDocument::begin_step(const std::string& label) {
    commit_step();
    pending = EditStep{label, {}};
    pending_open = true;
}

// Must run before the area is changed. Only the first touch in a step takes a copy, so later
// touches cannot overwrite the state to go back to.
void LayoutDocument::touch_area(const std::string& id) {
    if (!pending_open) begin_step(default_label);
    for (const EditItem& item : pending.items)
        if (item.index == EditItem::area_item && item.area_id == id) return;
    EditItem item;
    item.area_id = id;
    item.index = EditItem::area_item;
    // An id not found leaves area_before empty, which records that the area did not exist; undoing
    // the step then removes it.
    if (const std::int32_t i = find_area(id); i >= 0) item.area_before = areas[static_cast<std::size_t>(i)];
    pending.items.push_back(std::move(item));
}

// Groups are identified by position, and an index out of range is ignored. The same field marks
// area and key items through area_item and keys_item.
void LayoutDocument::touch_group(std::int32_t index) {
    if (!pending_open) begin_step(default_label);
    if (index < 0 || static_cast<std::size_t>(index) >= file.layout.groups.size()) return;
    for (const EditItem& item : pending.items)
        if (item.index == index) return;
    EditItem item;
    item.index = index;
    item.group_before = file.layout.groups[static_cast<std::size_t>(index)];
    pending.items.push_back(std::move(item));
}

void LayoutDocument::touch_layout() {
    if (!pending_open) begin_step(default_label);
    for (const EditItem& item : pending.items)
        if (item.index == EditItem::keys_item) return;
    EditItem item;
    item.index = EditItem::keys_item;
    item.keys_before = file.other_keys;
    pending.items.push_back(std::move(item));
}

void LayoutDocument::commit_step() {
    if (!pending_open) return;
    pending_open = false;
    // The step is moved out and pending reset, as a moved-from object should not be relied on to
    // be empty.
    EditStep step = std::move(pending);
    pending = EditStep{};
    bool changed = false;
    for (EditItem& item : step.items) {
        if (item.index == EditItem::keys_item) {
            item.keys_after = file.other_keys;
            changed = changed || item.keys_after != item.keys_before;
        } else if (item.index == EditItem::area_item) {
            if (const std::int32_t i = find_area(item.area_id); i >= 0)
                item.area_after = areas[static_cast<std::size_t>(i)];
            const bool before = item.area_before.has_value();
            const bool after = item.area_after.has_value();
            // A created or deleted area differs in presence alone. The contents are compared only
            // when both copies exist, so neither dereference meets an empty optional.
            changed =
                changed || before != after || (before && !item.area_before->same_content(*item.area_after));
        } else if (item.index >= 0 && static_cast<std::size_t>(item.index) < file.layout.groups.size()) {
            item.group_after = file.layout.groups[static_cast<std::size_t>(item.index)];
            changed = changed || group_changed(*item.group_before, *item.group_after);
        }
    }
    // An unchanged step is dropped before redo_steps is cleared, so touching without changing does
    // not cost the user their redo.
    if (!changed) return;
    undo_steps.push_back(std::move(step));
    // Past the limit the oldest step goes, and its edit can no longer be undone.
    if (undo_steps.size() > max_undo_steps) undo_steps.erase(undo_steps.begin());
    redo_steps.clear();
    ++changes;
}

// Puts the before copies back and forgets the step: nothing reaches either stack and changes is
// not raised.
void LayoutDocument::cancel_step() {
    if (!pending_open) return;
    pending_open = false;
    for (auto it = pending.items.rbegin(); it != pending.items.rend(); ++it)
        apply_item(*it, StepState::before);
    pending = EditStep{};
}

bool LayoutDocument::undo() {
    commit_step();
    if (undo_steps.empty()) return false;
    EditStep step = std::move(undo_steps.back());
    undo_steps.pop_back();
    apply_step(step, StepState::before);
    // Undo counts as a change as well, so the counter rises rather than returning to its earlier
    // value.
    ++changes;
    redo_steps.push_back(std::move(step));
    return true;
}

bool LayoutDocument::redo() {
    // If the open step really changed something, this commit clears redo_steps and redo returns
    // false.
    commit_step();
    if (redo_steps.empty()) return false;
    EditStep step = std::move(redo_steps.back());
    redo_steps.pop_back();
    apply_step(step, StepState::after);
    ++changes;
    undo_steps.push_back(std::move(step));
    return true;
}

void LayoutDocument::apply_step(const EditStep& step, StepState state) {
    for (const EditItem& item : step.items) apply_item(item, state);
}

// Here an empty state means the area does not exist, so it is erased. A present state replaces the
// area with that id or, if there is none, is appended at the end of the list.
void LayoutDocument::apply_area_state(const std::string& id, const std::optional<Area>& state) {
    const std::int32_t i = find_area(id);
    if (state) {
        if (i >= 0)
            areas[static_cast<std::size_t>(i)] = *state;
        else
            areas.push_back(*state);
    } else if (i >= 0) {
        areas.erase(areas.begin() + i);
    }
}

// Unlike cancel_step, this drops an open step without reverting it: the edits stay in the
// document.
void LayoutDocument::clear_history() {
    undo_steps.clear();
    redo_steps.clear();
    pending_open = false;
    pending = EditStep{};
}

// For keys and groups an empty copy means there is nothing to write, whereas for an area it means
// removal.
void LayoutDocument::apply_item(const EditItem& item, StepState state) {
    const bool after = state == StepState::after;
    if (item.index == EditItem::keys_item) {
        const std::optional<std::string>& keys = after ? item.keys_after : item.keys_before;
        if (keys) file.other_keys = *keys;
    } else if (item.index == EditItem::area_item) {
        apply_area_state(item.area_id, after ? item.area_after : item.area_before);
    } else if (item.index >= 0 && static_cast<std::size_t>(item.index) < file.layout.groups.size()) {
        const std::optional<MapGroup>& group = after ? item.group_after : item.group_before;
        if (group) file.layout.groups[static_cast<std::size_t>(item.index)] = *group;
    }
}

}  // namespace vr
