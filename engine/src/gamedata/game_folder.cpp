/*
 * Gives access to a game folder through relative names, whatever the case of the names on disk.
 * Opening a folder also reads its start save, and the three GAMEDAT files inside are kept in
 * memory. Existence checks and reads ask this index first and go to disk only for names it does
 * not hold, while path resolution and directory listing look at the disk alone. A damaged start
 * save does not make opening fail: the reason is noted and the folder's own GAMEDAT files are
 * used.
 */
#include "gamedata/game_folder.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <span>

#include "gamedata/bytes.h"
#include "gamedata/file_read.h"

namespace vr {

namespace fs = std::filesystem;

namespace {

// Independent of the locale, so names compare the same on every system.
char ascii_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of `std::equal` trusts the second range to be
    // as long as the first.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_upper(x) == ascii_upper(y);
           });
}

// Upper-cases ASCII letters and turns '\' into '/', the form the index names are kept in.
std::string index_form(std::string_view path) {
    std::string out(path);
    // For example "gamedat\nonfixed.dat" becomes "GAMEDAT/NONFIXED.DAT".
    for (char& c : out) c = (c == '\\') ? '/' : ascii_upper(c);
    return out;
}

// The length is given because the header includes its closing zero: 23 characters and the zero.
// Without it the view would end before the zero.
constexpr std::string_view save_header{"Ultima 8 SaveGame File.\0", 24};
// The 24-byte header and the u16 entry count that follows it.
constexpr std::size_t save_entries_start = 26;
// Names in the save are short DOS file names; a longer length marks a foreign or damaged file.
constexpr std::uint32_t max_save_name = 64;
// In upper case, since entry names are put through `index_form` before they are compared with
// these.
constexpr std::array<std::string_view, 3> indexed_names = {"NONFIXED.DAT", "ITEMCACH.DAT", "NPCDATA.DAT"};

// The three GAMEDAT files of the save image, or an empty list with `fault` saying why when the image
// is damaged or does not hold each of them exactly once.
std::vector<IndexedFile> parse_start_save(std::span<const std::uint8_t> file, std::string& fault) {
    auto refuse = [&fault](std::string why) {
        fault = std::move(why);
        return std::vector<IndexedFile>{};
    };
    // Also guarantees that the header comparison and the count below stay inside the file.
    if (file.size() < save_entries_start)
        return refuse("shorter than its " + std::to_string(save_entries_start) + "-byte header");
    if (!std::equal(save_header.begin(), save_header.end(), file.begin()))
        return refuse("no save header of the game");
    ByteReader in(file);
    in.skip(save_header.size());
    const std::uint16_t count = in.u16();

    std::vector<IndexedFile> found;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::string cut_short = "entry " + std::to_string(i) + " runs past the end of the file";
        // Each field is checked before it is read: first the name length, then the name with the
        // size after it, then the data.
        if (!fits(in.pos(), 4, file.size())) return refuse(cut_short);
        const std::uint32_t name_length = in.u32();
        if (name_length == 0 || name_length > max_save_name)
            return refuse("entry " + std::to_string(i) + " has a name length of " +
                          std::to_string(name_length));
        // The extra 4 bytes are the data size, so a 13-byte name needs 17 bytes here.
        if (!fits(in.pos(), std::uint64_t{name_length} + 4, file.size())) return refuse(cut_short);
        auto raw_name = in.take(name_length);
        const std::uint32_t size = in.u32();
        if (!fits(in.pos(), size, file.size())) return refuse(cut_short);
        auto data = in.take(size);

        std::string_view name(reinterpret_cast<const char*>(raw_name.data()), raw_name.size());
        // Drops the terminating zero and anything after it; a name without one is kept whole.
        name = name.substr(0, name.find('\0'));
        const std::string upper = index_form(name);
        // Other entries are passed over. Their data has already been taken, so the reader stands
        // at the next entry.
        if (std::find(indexed_names.begin(), indexed_names.end(), upper) == indexed_names.end()) continue;
        // Copied, because the save image is a local buffer of `index` and does not outlive it.
        found.push_back({"GAMEDAT/" + upper, std::vector<std::uint8_t>(data.begin(), data.end())});
    }
    // Three matches that repeat a name would leave another name to the folder's own GAMEDAT and
    // mix two games; only the complete set stands in for it.
    bool complete = found.size() == indexed_names.size();
    // Each pair is compared once. Three different names, all from a list of three, must be the
    // full set.
    for (std::size_t i = 0; complete && i < found.size(); ++i) {
        for (std::size_t j = i + 1; j < found.size(); ++j)
            complete = complete && found[i].name != found[j].name;
    }
    if (!complete) return refuse("does not hold NONFIXED.DAT, ITEMCACH.DAT and NPCDATA.DAT once each");
    return found;
}

}  // namespace

bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& out) {
    // The largest possible cap, so the size sets no limit.
    return read_file_capped(path, std::numeric_limits<std::uint64_t>::max(), out) == FileRead::ok;
}

std::string GameFolder::full_root() const {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(root, ec);
    // Normalising works on the text alone: "a/../b" becomes "b" and links are not followed. If no
    // absolute path can be made, the root is returned as given.
    return ec ? root : absolute.lexically_normal().string();
}

bool GameFolder::open(const std::string& path) {
    std::error_code ec;
    // Checked before anything is changed, so a failed open keeps the folder opened before.
    if (!fs::is_directory(path, ec)) return false;
    root = path;
    // These have to be reset here, because `index` returns early when there is no usable save and
    // would leave the previous folder's values.
    indexed.clear();
    gamedat_differs = false;
    start_save_fault.clear();
    index();
    return true;
}

void GameFolder::index() {
    const std::string save_path = resolve("SAVEGAME/U8SAVE.000");
    // Having no start save is not a fault, so `start_save_fault` stays empty.
    if (save_path.empty()) return;
    std::vector<std::uint8_t> save;
    if (!read_whole_file(save_path, save)) {
        start_save_fault = "cannot be read";
        return;
    }
    std::vector<IndexedFile> found = parse_start_save(save, start_save_fault);
    if (found.empty()) return;

    for (const IndexedFile& entry : found) {
        const std::string own_path = resolve(entry.name);
        // A file the folder lacks does not count as a difference; only one with other content
        // does.
        if (own_path.empty()) continue;
        if (!file_holds(own_path, entry.bytes)) gamedat_differs = true;
    }
    // Comes after the loop, which still needs the entries in `found`.
    indexed = std::move(found);
}

namespace {

// True when every component of `relative` is a plain name joined by '/': such a path that exists as
// written is its own resolution, found with one look at the file system in place of one a component.
bool plain_relative_path(std::string_view relative) {
    if (relative.empty() || relative.find('\\') != std::string_view::npos) return false;
    std::size_t start = 0;
    // The `<=` lets a trailing slash show up as an empty last component, so "STATIC/" is not
    // plain.
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view component = relative.substr(start, end - start);
        if (component.empty() || component == "." || component == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

// Returns the path on disk, or an empty string when some component has no match. An empty name
// gives the root itself.
std::string GameFolder::resolve(std::string_view relative) const {
    if (plain_relative_path(relative)) {
        std::error_code ec;
        fs::path exact = fs::path(root) / relative;
        // On a miss the slower walk below still runs, since the name may differ only in case.
        if (fs::exists(exact, ec)) return exact.string();
    }
    fs::path current = root;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view component = relative.substr(start, end - start);
        start = end + 1;
        // Doubled, leading and trailing separators add nothing, so the walk stays at the current
        // directory.
        if (component.empty() || component == ".") continue;

        std::error_code ec;
        fs::path exact = current / component;
        // An exact spelling wins over one that differs in case. Among several that differ, the
        // first the directory yields is taken, and that order is not specified.
        if (fs::exists(exact, ec)) {
            current = std::move(exact);
            continue;
        }
        fs::directory_iterator it(current, ec);
        // Happens, for instance, when the current path is a file and so has no entries to search.
        if (ec) return {};
        bool matched = false;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (equal_ignoring_ascii_case(it->path().filename().native(), component)) {
                current = it->path();
                matched = true;
                break;
            }
        }
        if (!matched) return {};
    }
    return current.string();
}

// The pointer leads into `indexed`, so it must not be kept across another `open`. Null means the
// name has to be looked up on disk.
const std::vector<std::uint8_t>* GameFolder::find_indexed(std::string_view relative) const {
    if (indexed.empty()) return nullptr;
    const std::string name = index_form(relative);
    for (const IndexedFile& entry : indexed) {
        if (entry.name == name) return &entry.bytes;
    }
    return nullptr;
}

bool GameFolder::exists(std::string_view relative) const {
    // A directory counts as existing too, since `resolve` accepts either kind.
    return find_indexed(relative) != nullptr || !resolve(relative).empty();
}

bool GameFolder::read(std::string_view relative, std::vector<std::uint8_t>& out) const {
    // Done first, so that a missing file does not leave the caller with the bytes of an earlier
    // read.
    out.clear();
    if (const auto* bytes = find_indexed(relative)) {
        out = *bytes;
        return true;
    }
    const std::string path = resolve(relative);
    return !path.empty() && read_whole_file(path, out);
}

bool GameFolder::read(std::string_view relative, FileBytes& out) const {
    out = FileBytes{};
    if (const auto* bytes = find_indexed(relative)) {
        // The storage is not zeroed, as the copy below writes every byte of it.
        out.data.reset(new std::uint8_t[bytes->size()]);
        out.size = bytes->size();
        std::copy(bytes->begin(), bytes->end(), out.data.get());
        return true;
    }
    const std::string path = resolve(relative);
    return !path.empty() &&
           read_file_capped(path, std::numeric_limits<std::uint64_t>::max(), out) == FileRead::ok;
}

std::vector<std::string> GameFolder::list_dir(std::string_view relative) const {
    std::vector<std::string> names;
    const std::string path = resolve(relative);
    if (path.empty()) return names;
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec) return names;
    for (; it != fs::directory_iterator(); it.increment(ec)) names.push_back(it->path().filename().string());
    // An error part way discards the names gathered so far, so a partial listing is not mistaken
    // for a full one.
    if (ec) return {};
    // Directory order is not specified; sorting makes the choice in `GameData::find_usecode_file`
    // the same on each run.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vr
