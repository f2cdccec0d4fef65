/*
 * Keeps each area and the layout as one JSON text on disk and gives every new version a number.
 * Area and layout saves both end in write_versioned, which compares the caller's base with the
 * revision found in the stored file, writes the text with the next number put in, then adds a copy
 * to the history folder and trims it. Revisions are not cached: they are read out of the stored
 * text at each call, so the file itself is the record. Dressings and the layout backup bypass this
 * path and get no revision check and no history copy.
 */
#include "editor/file_storage.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <span>

#include "gamedata/file_read.h"
#include "gamedata/file_write.h"
#include "gamedata/write_failure.h"

namespace vr {

namespace {

// Largest document the storage reads: an area of 4096 x 4096 cells with heights and themes stays
// far below it.
constexpr std::uint64_t kMaxDocumentBytes = std::uint64_t{256} << 20;
// valid_area_id refuses ids that start with '_', so no area can share this history folder with the
// layout.
constexpr const char* kLayoutKey = "_layout";
constexpr std::size_t kJsonSuffix = 5;  // ".json"

// Leaves ok false and revision 0; on a conflict the caller adds the flag and the stored revision
// itself.
StorageResult failure(std::string error) {
    StorageResult r;
    r.error = std::move(error);
    return r;
}

// The name must be longer than the suffix, so a file called just ".json", which would give an
// empty id, is refused.
bool is_json_name(const std::string& name) {
    return name.size() > kJsonSuffix && name.compare(name.size() - kJsonSuffix, kJsonSuffix, ".json") == 0;
}

// Gives the empty string when the file cannot be examined, which is how StorageEntry::time marks
// an unknown time.
std::string modification_time(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    std::tm parts{};
    const std::time_t t = st.st_mtime;
    if (!gmtime_r(&t, &parts)) return {};
    char text[32] = {};
    return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts));
}

}  // namespace

// Every outcome but ok gives false, so callers cannot tell a missing file from one that failed to
// read for another reason. `out` is assigned only after a good read and otherwise keeps its old
// content.
bool read_stored_text(const std::string& path, std::string& out) {
    std::vector<std::uint8_t> bytes;
    if (read_file_capped(path, kMaxDocumentBytes, bytes) != FileRead::ok) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

std::vector<std::string> list_dir(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
    ::closedir(dir);
    // readdir promises no order, so the sort is what makes area listings come out the same each
    // time.
    std::sort(names.begin(), names.end());
    return names;
}

void make_dirs(const std::string& path) {
    make_folders(path);
}

bool write_file_atomic(const std::string& path, const std::string& text, std::string* error) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    return write_user_file(path, std::span<const std::uint8_t>(data, text.size()), error) == WriteResult::written;
}

// Reads an optional sign and then digits up to the first other character. A name without digits
// still succeeds with 0, so true does not prove that a number was there.
bool leading_number(const std::string& name, std::int32_t& out) {
    std::size_t i = 0;
    bool negative = false;
    if (i < name.size() && (name[i] == '+' || name[i] == '-')) negative = name[i++] == '-';
    std::int64_t value = 0;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        value = value * 10 + (name[i] - '0');
        // Stops before the 64-bit value can overflow on a long run of digits. The extra 1 lets
        // 2147483648 through for "-2147483648"; without the minus sign the range check below
        // refuses it.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return false;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

FileStorage::FileStorage(std::string areas, std::string layout, std::string history)
    : areas_dir(std::move(areas)), layout_path(std::move(layout)), history_dir(std::move(history)) {}

std::string FileStorage::name() const {
    return "files " + areas_dir;
}

bool FileStorage::ready() const {
    return ready_check ? ready_check() : true;
}

// Reads every area's whole text to get its revision and name. Files that cannot be read are left
// out without an error, and a folder that cannot be opened gives a successful, empty listing.
void FileStorage::list_areas(const StorageCallback& done) {
    StorageResult r;
    r.ok = true;
    for (const std::string& file : list_dir(areas_dir)) {
        if (!is_json_name(file)) continue;
        // For "cave.dressed.json" the cut leaves "cave.dressed", which valid_area_id refuses for
        // its dot, so dressings do not show up as areas.
        const std::string id = file.substr(0, file.size() - kJsonSuffix);
        std::string text;
        if (!valid_area_id(id) || !read_stored_text(area_path(id), text)) continue;
        r.entries.push_back({id, stored_revision(text), modification_time(area_path(id)), json_name(text)});
    }
    done(r);
}

void FileStorage::load_area(const std::string& id, const StorageCallback& done) {
    // The id becomes part of a file name, so it is checked before any path is built from it; the
    // check lets no '/' or '.' through.
    if (!valid_area_id(id)) return done(failure("bad area id"));
    StorageResult r;
    if (!read_stored_text(area_path(id), r.text)) return done(failure("no area " + id));
    r.ok = true;
    r.revision = stored_revision(r.text);
    done(r);
}

void FileStorage::save_area(const std::string& id, const std::string& text, std::int32_t base,
                            const StorageCallback& done) {
    if (!valid_area_id(id)) return done(failure("bad area id \"" + id + "\""));
    write_versioned(area_path(id), id, text, base, done);
}

// The history copies stay behind. If they reach 7, an area saved again under the same id with base
// 0 becomes revision 8, because write_versioned counts on from the highest number in the history.
void FileStorage::delete_area(const std::string& id, std::int32_t base, const StorageCallback& done) {
    if (!valid_area_id(id)) return done(failure("bad area id"));
    const std::string path = area_path(id);
    std::string text;
    if (!read_stored_text(path, text)) return done(failure("no area " + id));
    const std::int32_t stored = stored_revision(text);
    if (base >= 0 && base != stored) {
        StorageResult r = failure("conflict");
        r.conflict = true;
        r.revision = stored;
        return done(r);
    }
    if (std::remove(path.c_str()) != 0) return done(failure("cannot delete " + path));
    // The result is ignored because an area need not have a dressing. It goes only after the
    // area's own file is gone, so a failed delete keeps both.
    std::remove(dressed_path(id).c_str());
    if (on_change) on_change();
    StorageResult r;
    r.ok = true;
    done(r);
}

void FileStorage::area_history(const std::string& id, const StorageCallback& done) {
    if (!valid_area_id(id)) return done(failure("bad area id"));
    history(id, done);
}

void FileStorage::load_area_version(const std::string& id, std::int32_t revision, const StorageCallback& done) {
    if (!valid_area_id(id)) return done(failure("bad area id"));
    StorageResult r;
    if (!read_stored_text(history_dir + "/" + id + "/" + std::to_string(revision) + ".json", r.text))
        return done(failure("no version " + std::to_string(revision) + " of " + id));
    // The revision reported is the one asked for, taken from the file name and not read from the
    // text.
    r.ok = true;
    r.revision = revision;
    done(r);
}

void FileStorage::load_layout(const StorageCallback& done) {
    StorageResult r;
    if (!read_stored_text(layout_path, r.text)) return done(failure("no layout at " + layout_path));
    r.ok = true;
    r.revision = stored_revision(r.text);
    done(r);
}

void FileStorage::save_layout(const std::string& text, std::int32_t base, const StorageCallback& done) {
    write_versioned(layout_path, kLayoutKey, text, base, done);
}

void FileStorage::layout_history(const StorageCallback& done) {
    history(kLayoutKey, done);
}

void FileStorage::load_layout_version(std::int32_t revision, const StorageCallback& done) {
    StorageResult r;
    if (!read_stored_text(history_dir + "/" + kLayoutKey + "/" + std::to_string(revision) + ".json", r.text))
        return done(failure("no layout version " + std::to_string(revision)));
    r.ok = true;
    r.revision = revision;
    done(r);
}

void FileStorage::save_dressed(const std::string& id, const std::string& text, const StorageCallback& done) {
    if (!valid_area_id(id)) return done(failure("bad area id \"" + id + "\""));
    make_dirs(areas_dir);
    std::string error;
    if (!write_file_atomic(dressed_path(id), text, &error)) return done(failure(could_not_save(dressed_path(id), error)));
    StorageResult r;
    r.ok = true;
    done(r);
}

// The backup has one fixed name, so each new copy replaces the one before.
bool FileStorage::back_up_layout(const std::string& text, std::string& error) {
    if (std::string why; !write_file_atomic(layout_path + ".bak", text, &why)) {
        error = could_not_save(layout_path + ".bak", why);
        return false;
    }
    return true;
}

// The numbers come in the byte order of the names, "10.json" before "9.json", so both callers sort
// them. The suffix test also keeps out "." and "..", which leading_number would read as 0.
std::vector<std::int32_t> FileStorage::history_numbers(const std::string& key) const {
    std::vector<std::int32_t> numbers;
    if (history_dir.empty()) return numbers;
    for (const std::string& file : list_dir(history_dir + "/" + key)) {
        std::int32_t n = 0;
        if (is_json_name(file) && leading_number(file, n)) numbers.push_back(n);
    }
    return numbers;
}

// The new number is one above the highest of the stored revision and all history numbers, so no
// listed version is overwritten. With 5 stored and history up to 8, a save based on 5 is accepted
// and becomes 9.
void FileStorage::write_versioned(const std::string& path, const std::string& key, const std::string& text,
                                  std::int32_t base, const StorageCallback& done) {
    std::string old_text;
    const std::int32_t stored = read_stored_text(path, old_text) ? stored_revision(old_text) : 0;
    std::int64_t top = stored;
    if (!history_dir.empty())
        for (const std::string& file : list_dir(history_dir + "/" + key)) {
            std::int32_t n = 0;
            if (leading_number(file, n)) top = std::max<std::int64_t>(top, n);
        }
    // The base is compared with the stored revision, not with `top`, and a negative base skips the
    // check. A refused save returns here, before any folder or file is made.
    if (base >= 0 && base != stored) {
        StorageResult r = failure("conflict: stored version is " + std::to_string(stored) +
                                  ", this edit is based on " + std::to_string(base));
        r.conflict = true;
        r.revision = stored;
        return done(r);
    }
    if (const std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0)
        make_dirs(path.substr(0, slash));
    // A history that has reached the largest revision can take no further version.
    if (top >= std::numeric_limits<std::int32_t>::max()) return done(failure("cannot write " + path));
    const std::int32_t revision = static_cast<std::int32_t>(top + 1);
    const std::string stored_text = set_revision(text, revision);
    if (std::string error; !write_file_atomic(path, stored_text, &error)) return done(failure(could_not_save(path, error)));
    if (!history_dir.empty()) {
        const std::string folder = history_dir + "/" + key;
        make_dirs(folder);
        // The document is already in place by now, so a copy that cannot be written does not fail
        // the save; that version is then absent from the history.
        write_file_atomic(folder + "/" + std::to_string(revision) + ".json", stored_text);
        std::vector<std::int32_t> numbers = history_numbers(key);
        // Ascending order puts the oldest first for the trim. With 21 numbers and a limit of 20,
        // the loop removes the smallest and stops at i = 1.
        std::sort(numbers.begin(), numbers.end());
        // Each number leaves the list whether or not its file goes, so a name that reads as a
        // number it is not written under ("007.json") cannot keep the loop going.
        for (std::size_t i = 0; numbers.size() - i > max_history; ++i)
            std::remove((folder + "/" + std::to_string(numbers[i]) + ".json").c_str());
    }
    // Listeners hear of the change before the caller's callback gets its result, in the same order
    // as in delete_area.
    if (on_change) on_change();
    StorageResult r;
    r.ok = true;
    r.revision = revision;
    done(r);
}

void FileStorage::history(const std::string& key, const StorageCallback& done) {
    std::vector<std::int32_t> numbers = history_numbers(key);
    // Sorting through reverse iterators gives descending order, so the newest version comes first.
    std::sort(numbers.rbegin(), numbers.rend());
    StorageResult r;
    r.ok = true;
    // A version that cannot be read stays in the list with an empty name, and the time is left
    // empty for all of them.
    for (const std::int32_t n : numbers) {
        std::string text;
        const std::string path = history_dir + "/" + key + "/" + std::to_string(n) + ".json";
        r.entries.push_back({key, n, "", read_stored_text(path, text) ? json_name(text) : std::string()});
    }
    done(r);
}

}  // namespace vr
