/*
 * Keeps areas and the layout as lists of numbered versions and answers each storage request by
 * calling done before the method returns. Both kinds of save go through write_versioned, which
 * refuses an edit based on an outdated revision and otherwise appends a version. Loading and
 * listing areas see only live ones, while the history and single versions stay readable after a
 * delete. A change is recorded in the list first, then on_change runs, then done.
 */
#include "editor/memory_storage.h"

namespace vr {

namespace {

// Leaves ok at its default, which the callers of version_of also read as failure.
StorageResult failure(std::string error) {
    StorageResult r;
    r.error = std::move(error);
    return r;
}

// The highest number ever given out, deleted or not; 0 means no version yet, so the first save
// becomes revision 1.
std::int32_t newest(const MemoryStorage::VersionList& list) {
    return list.versions.empty() ? 0 : list.versions.back().entry.revision;
}

// The revision an edit must be based on. A deleted list counts as empty: with versions 1 to 3 and
// a delete, current is 0 while newest stays 3.
std::int32_t current(const MemoryStorage::VersionList& list) {
    return list.deleted ? 0 : newest(list);
}

// The list of a live area: held, not deleted and with a version; null otherwise.
const MemoryStorage::VersionList* live(const std::map<std::string, MemoryStorage::VersionList>& areas,
                                       const std::string& id) {
    const auto it = areas.find(id);
    if (it == areas.end() || it->second.deleted || it->second.versions.empty()) return nullptr;
    return &it->second;
}

// Walks the list backwards, so the entries come newest first.
StorageResult history_of(const MemoryStorage::VersionList& list) {
    StorageResult r;
    r.ok = true;
    for (auto it = list.versions.rbegin(); it != list.versions.rend(); ++it) r.entries.push_back(it->entry);
    return r;
}

StorageResult version_of(const MemoryStorage::VersionList& list, std::int32_t revision) {
    for (const MemoryStorage::StoredVersion& v : list.versions)
        if (v.entry.revision == revision) {
            StorageResult r;
            r.ok = true;
            r.revision = revision;
            r.text = v.text;
            return r;
        }
    // The default result has ok unset; the callers replace it with a message that names what was
    // asked for.
    return {};
}

}  // namespace

// The map is ordered by id, and so are the entries; each shows its area's newest version.
void MemoryStorage::list_areas(const StorageCallback& done) {
    StorageResult r;
    r.ok = true;
    for (const auto& [id, list] : areas)
        if (live(areas, id)) r.entries.push_back(list.versions.back().entry);
    done(r);
}

void MemoryStorage::load_area(const std::string& id, const StorageCallback& done) {
    const VersionList* list = live(areas, id);
    if (!list) return done(failure("no area " + id));
    StorageResult r;
    r.ok = true;
    r.revision = list->versions.back().entry.revision;
    r.text = list->versions.back().text;
    done(r);
}

void MemoryStorage::save_area(const std::string& id, const std::string& text, std::int32_t base,
                              const StorageCallback& done) {
    // Checked before anything is looked up or stored, so a bad id never becomes a key.
    if (!valid_area_id(id)) return done(failure("bad area id \"" + id + "\""));
    // A refused first save leaves the id without versions, so it is held only once it has one.
    VersionList list = areas.count(id) ? areas[id] : VersionList{};
    write_versioned(list, id, text, base, [&](const StorageResult& r) {
        // Stored before done runs, so the callback already finds the new version. The move is
        // allowed because write_versioned does not touch the list after calling done.
        if (r.ok) areas[id] = std::move(list);
        done(r);
    });
}

void MemoryStorage::delete_area(const std::string& id, std::int32_t base, const StorageCallback& done) {
    if (!live(areas, id)) return done(failure("no area " + id));
    VersionList& list = areas[id];
    // A negative base skips the conflict check and deletes whatever is there.
    if (base >= 0 && base != newest(list)) {
        StorageResult r = failure("conflict");
        r.conflict = true;
        r.revision = newest(list);
        return done(r);
    }
    // The versions stay, so the history remains readable and a later save continues the numbering.
    list.deleted = true;
    dressed.erase(id);
    if (on_change) on_change();
    StorageResult r;
    r.ok = true;
    done(r);
}

void MemoryStorage::save_dressed(const std::string& id, const std::string& text, const StorageCallback& done) {
    dressed[id] = text;
    StorageResult r;
    r.ok = true;
    done(r);
}

// An unknown id is not an error here: it gives a successful result without entries.
void MemoryStorage::area_history(const std::string& id, const StorageCallback& done) {
    const auto it = areas.find(id);
    done(it == areas.end() ? history_of(VersionList{}) : history_of(it->second));
}

// Looks in the map directly rather than through live, so versions of a deleted area can still be
// loaded.
void MemoryStorage::load_area_version(const std::string& id, std::int32_t revision, const StorageCallback& done) {
    const auto it = areas.find(id);
    StorageResult r = it == areas.end() ? StorageResult{} : version_of(it->second, revision);
    if (!r.ok) r = failure("no version " + std::to_string(revision) + " of " + id);
    done(r);
}

void MemoryStorage::load_layout(const StorageCallback& done) {
    if (layout.versions.empty()) return done(failure("no layout saved"));
    StorageResult r;
    r.ok = true;
    r.revision = layout.versions.back().entry.revision;
    r.text = layout.versions.back().text;
    done(r);
}

// Works on the stored list itself, since a refused write leaves it untouched.
void MemoryStorage::save_layout(const std::string& text, std::int32_t base, const StorageCallback& done) {
    write_versioned(layout, "layout", text, base, done);
}

void MemoryStorage::layout_history(const StorageCallback& done) {
    done(history_of(layout));
}

void MemoryStorage::load_layout_version(std::int32_t revision, const StorageCallback& done) {
    StorageResult r = version_of(layout, revision);
    if (!r.ok) r = failure("no layout version " + std::to_string(revision));
    done(r);
}

bool MemoryStorage::back_up_layout(const std::string& text, std::string&) {
    layout_backup = text;
    return true;
}

void MemoryStorage::write_versioned(VersionList& list, const std::string& id, const std::string& text,
                                    std::int32_t base, const StorageCallback& done) {
    const std::int32_t now = current(list);
    if (base >= 0 && base != now) {
        StorageResult r = failure("conflict: stored version is " + std::to_string(now) +
                                  ", this edit is based on " + std::to_string(base));
        r.conflict = true;
        r.revision = now;
        return done(r);
    }
    // Counts from newest, not current, so a save after a delete does not reuse a number: after 1
    // to 3 and a delete, a save based on 0 becomes 4.
    const std::int32_t revision = newest(list) + 1;
    // The text is stored with its new number written into it, so a loaded document and its entry
    // agree on the revision.
    list.versions.push_back({{id, revision, utc_timestamp(), json_name(text)}, set_revision(text, revision)});
    // Saving brings a deleted document back.
    list.deleted = false;
    if (on_change) on_change();
    StorageResult r;
    r.ok = true;
    r.revision = revision;
    done(r);
}

}  // namespace vr
