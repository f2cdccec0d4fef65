// Moving the editor's documents between the storage and the editor: loading everything, saving what
// changed with the revision it was based on, the unsaved-changes test and the question on leaving.
#include "atlas/atlas_derivation.h"
#include "editor/area_file.h"
#include "editor/edit_mode.h"
#include "gamedata/log_line.h"

namespace vr {

namespace {

// Loads the stored areas and layout into the document, writes changes back, and tells whether
// anything is unsaved. Loading records a baseline for each area and for the layout: the text as
// the editor itself writes it, and the revision. Saving and the unsaved test compare freshly
// written text with these baselines, and a successful store moves them forward. The storage
// callbacks write locals that are read right after the call, so a storage has to answer before the
// call returns.
constexpr std::int32_t kConflictTicks = 300;
constexpr std::int32_t kReplacedTicks = 400;
constexpr std::int32_t kUnreadableTicks = 400;
constexpr std::int32_t kAutosavedTicks = 60;
constexpr std::int32_t kAutosaveQuietTicks = 75;

bool starts_with(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

}  // namespace

// Collects the ids first, then loads them one by one. An area that fails to load or to parse is
// left out; as it then gets no baseline either, a later save does not take it for deleted.
void EditMode::load_stored_areas(EditorStorage& from) {
    std::vector<StorageEntry> entries;
    from.list_areas([&](const StorageResult& r) {
        if (r.ok) entries = r.entries;
    });
    for (const StorageEntry& entry : entries) {
        from.load_area(entry.id, [&](const StorageResult& r) {
            if (!r.ok) return;
            Area area;
            std::string error;
            if (!read_area(area, r.text, error)) {
                log_line("editor: area %s: %s", entry.id.c_str(), error.c_str());
                return;
            }
            // The storage's id wins over any id in the text, since later saves and deletes address
            // the area by it.
            area.id = entry.id;
            area.revision = r.revision;
            if (doc.find_area(area.id) < 0) doc.areas.push_back(std::move(area));
        });
    }
}

// Replaces the whole document. While the storage is not ready it returns false before touching
// anything, so the call can simply be repeated later.
bool EditMode::load_all() {
    if (storage && !storage->ready()) return false;
    doc = LayoutDocument{};
    saved_area_texts.clear();
    saved_area_revisions.clear();
    saved_layout_text.clear();
    layout_revision = 0;
    unreadable_layout.clear();
    bool layout_loaded = false;
    std::string load_error;
    if (storage) {
        storage->load_layout([&](const StorageResult& r) {
            if (!r.ok) return;
            LayoutDocumentFile file;
            std::string error;
            if (LayoutDocument::read(file, r.text, error)) {
                doc.file = std::move(file);
                doc.file.revision = r.revision;
                layout_revision = r.revision;
                layout_loaded = true;
            } else {
                log_line("editor: layout: %s", error.c_str());
                unreadable_layout = r.text;
                load_error = error;
            }
        });
    }
    layout_replaced = false;
    if (!layout_loaded) {
        doc.file.layout = atlas.groups.empty() ? generate_atlas_layout(data) : atlas;
        doc.file.revision = 0;
    }
    if (storage) load_stored_areas(*storage);
    // Offsets and layers in the layout take precedence over those in the area texts; an area
    // without an entry keeps its own.
    if (!doc.file.area_entries.empty())
        for (Area& area : doc.areas)
            for (const AreaEntry& entry : doc.file.area_entries)
                if (entry.id == area.id) {
                    area.origin = entry.offset;
                    area.layer = entry.layer;
                }
    for (Area& area : doc.areas) {
        // Normalizing comes before the baseline is written, so that it does not itself count as an
        // unsaved change.
        area.normalize();
        saved_area_revisions[area.id] = area.revision;
        saved_area_texts[area.id] = write_area(area);
    }
    doc.sync_area_entries();
    saved_layout_text = LayoutDocument::write(doc.file);
    if (layout_replaced) {
        saved_layout_text.clear();
        show_status("The world layout was updated to the new layered one (your areas are kept). Save to store it.",
                    kReplacedTicks);
    }
    if (!load_error.empty())
        show_status("The stored layout does not read (" + load_error +
                        "); showing the atlas layout. Saving replaces it and keeps a .bak copy.",
                    kUnreadableTicks);
    doc.clear_history();
    // Keeps the autosave from taking the load for an edit.
    autosave_seen_change = doc.changes;
    refresh_tiles();
    loaded = true;
    ++saved_generation;
    log_line("editor: %zu areas, %zu map groups, layout %s (storage %s)", doc.areas.size(),
             doc.file.layout.groups.size(), layout_loaded ? "loaded" : "from the atlas",
             storage ? storage->name().c_str() : "none");
    return true;
}

// Stores changed areas, then a dressing, then deletions, and the layout last. A failure does not
// stop the later parts; the counts pick one status message at the end, conflicts before errors
// before successes.
void EditMode::save(bool force) {
    if (!storage) return show_status("No storage");
    if (doc.pending_open) doc.commit_step();
    const bool forced = force || force_save;
    // One save uses up the permission to overwrite; a conflict below grants it again for the next.
    force_save = false;
    doc.sync_area_entries();
    std::int32_t written = 0, conflicts = 0, errors = 0;
    std::string error_text;
    const auto failed = [&](const StorageResult& r, const std::string& what) {
        ++(r.conflict ? conflicts : errors);
        error_text = what + r.error;
    };
    for (const Area& area : doc.areas) {
        const std::string text = write_area(area);
        const auto saved = saved_area_texts.find(area.id);
        if (saved != saved_area_texts.end() && saved->second == text) continue;
        const auto rev = saved_area_revisions.find(area.id);
        // The base revision says what the change builds on: an area loaded at revision 7 is sent
        // with 7, one without a recorded revision with 0, and a forced save sends -1.
        const std::int32_t base = forced ? -1 : rev != saved_area_revisions.end() ? rev->second : 0;
        const std::string id = area.id;
        storage->save_area(id, text, base, [&](const StorageResult& r) {
            const std::int32_t i = doc.find_area(id);
            if (!r.ok || i < 0) return failed(r, id + ": ");
            Area& stored = doc.areas[static_cast<std::size_t>(i)];
            stored.revision = r.revision;
            saved_area_revisions[id] = r.revision;
            // Written again after the new revision is set, so the baseline is exactly what the
            // next comparison produces from an unchanged area.
            saved_area_texts[id] = write_area(stored);
            ++written;
        });
    }
    // A dressing of an area that is now stored as dressed is kept beside it, where the map viewer's
    // --view-area finds it.
    if (dresser_preview && !dresser_preview->stored) {
        const std::string id = dresser_preview->area_id;
        const std::int32_t i = doc.find_area(id);
        const auto saved = saved_area_texts.find(id);
        // This has to follow the area loop: an area stored there already has its new baseline, so
        // its dressing can go out in the same save.
        if (i >= 0 && saved != saved_area_texts.end() &&
            saved->second == write_area(doc.areas[static_cast<std::size_t>(i)]) &&
            !preview_stale(doc.areas[static_cast<std::size_t>(i)]))
            storage->save_dressed(id, dresser_preview->dressed_text, [&](const StorageResult& r) {
                if (!r.ok) return failed(r, id + " dressed: ");
                dresser_preview->stored = true;
                ++written;
            });
    }
    // The ids are collected first because the delete callback erases from the map this loop walks.
    std::vector<std::string> gone;
    for (const auto& [id, text] : saved_area_texts)
        if (doc.find_area(id) < 0) gone.push_back(id);
    for (const std::string& id : gone) {
        storage->delete_area(id, forced ? -1 : saved_area_revisions[id], [&](const StorageResult& r) {
            // An area the storage no longer has counts as deleted; if its baseline stayed, every
            // later save would ask for the deletion again.
            if (r.ok || (!r.conflict && starts_with(r.error, "no area"))) {
                saved_area_texts.erase(id);
                saved_area_revisions.erase(id);
                ++written;
            } else {
                failed(r, id + ": ");
            }
        });
    }
    // Put back to the stored revision before the comparison, so that a differing number alone
    // cannot make the layout look changed.
    doc.file.revision = layout_revision;
    const std::string layout_text = LayoutDocument::write(doc.file);
    if (layout_text != saved_layout_text) {
        // A stored layout that did not read is about to be replaced: it is kept aside first, and
        // stays where it is when it cannot be.
        StorageResult backup;
        if (forced && !unreadable_layout.empty() && !storage->back_up_layout(unreadable_layout, backup.error)) {
            failed(backup, "layout: ");
        } else {
            if (forced) unreadable_layout.clear();
            storage->save_layout(layout_text, forced ? -1 : layout_revision, [&](const StorageResult& r) {
                if (!r.ok) return failed(r, "layout: ");
                layout_revision = r.revision;
                doc.file.revision = r.revision;
                saved_layout_text = LayoutDocument::write(doc.file);
                ++written;
            });
        }
    }
    if (conflicts > 0) {
        force_save = true;
        show_status("Saved elsewhere meanwhile (" + error_text + "). Save again to overwrite.", kConflictTicks);
    } else if (errors > 0) {
        show_status("Save failed: " + error_text, kConflictTicks);
    } else if (written > 0) {
        show_status("Saved (" + std::to_string(written) + " change" + (written == 1 ? "" : "s") + ") to " +
                    storage->name());
    } else {
        show_status("Nothing to save");
    }
    ++saved_generation;
    log_line("editor: save: %d written, %d conflicts, %d errors %s", written, conflicts, errors,
             error_text.c_str());
    storage->after_save(!autosaving, forced);
}

// True for a new or changed area, a baseline whose area is gone, or a differing layout. The area
// entries are rebuilt in a copy, as this method may not alter the document.
bool EditMode::compute_unsaved_changes() const {
    for (const Area& area : doc.areas) {
        const auto saved = saved_area_texts.find(area.id);
        if (saved == saved_area_texts.end() || saved->second != write_area(area)) return true;
    }
    for (const auto& [id, text] : saved_area_texts)
        if (doc.find_area(id) < 0) return true;
    LayoutDocumentFile file = doc.file;
    file.area_entries.clear();
    for (const Area& area : doc.areas)
        file.area_entries.push_back({area.id, area.name, area.normalized_origin(), area.layer});
    return LayoutDocument::write(file) != saved_layout_text;
}

// The answer is kept until the change count or the save generation moves; the latter covers saves,
// which shift the baselines. During a drag it is computed anew on every call.
bool EditMode::has_unsaved_changes() {
    if (unsaved_cache_change == doc.changes && unsaved_cache_generation == saved_generation &&
        drag == DragMode::none)
        return unsaved_cache;
    unsaved_cache = compute_unsaved_changes();
    unsaved_cache_change = doc.changes;
    unsaved_cache_generation = saved_generation;
    return unsaved_cache;
}

void EditMode::autosave_tick() {
    if (doc.changes != autosave_seen_change) {
        autosave_seen_change = doc.changes;
        autosave_quiet_ticks = 0;
        return;
    }
    // Testing for equality gives one attempt per quiet spell: with a change seen at tick 0, tick
    // 75 may save, and later ticks do nothing until another change resets the count.
    if (++autosave_quiet_ticks != kAutosaveQuietTicks || !autosave || drag != DragMode::none ||
        doc.pending_open || dialog)
        return;
    if (!has_unsaved_changes()) return;
    const std::string old_text = status_text;
    const std::int32_t old_frames = status_frames;
    autosaving = true;
    save(false);
    autosaving = false;
    // The bracket matters: the conflict message begins with "Saved elsewhere" and has to stay
    // visible. When nothing was written, the message that save replaced comes back with its
    // remaining ticks.
    if (starts_with(status_text, "Saved ("))
        show_status("Autosaved", kAutosavedTicks);
    else if (status_text == "Nothing to save")
        show_status(old_text, old_frames);
}

// Each call closes one thing at most: the dialog, else the help, else the editor itself.
void EditMode::back() {
    if (dialog) {
        dialog.reset();
        return;
    }
    if (help_shown) {
        help_shown = false;
        return;
    }
    if (autosave) {
        if (has_unsaved_changes()) save(false);
        leave_requested = true;
        return;
    }
    if (!has_unsaved_changes()) {
        leave_requested = true;
        return;
    }
    EditorDialog ask;
    ask.title = "Save your changes before leaving?";
    ask.ok_label = "Save";
    ask.second_label = "Discard";
    ask.confirm_only = true;
    ask.on_ok = [this](const std::vector<std::string>&) {
        save(false);
        // Leaves only if the save took care of everything; after a conflict or an error the editor
        // stays open with the message shown.
        if (!has_unsaved_changes()) leave_requested = true;
    };
    ask.on_second = [this] { leave_requested = true; };
    open_dialog(std::move(ask));
}

}  // namespace vr
