/*
 * Compares the files, usecode classes and maps of a `CopySource` with a `CopyFingerprint` and
 * keeps the outcome in one process-wide `CopyState`. `identify` hashes the files or reuses earlier
 * digests, lists those that differ, turns entry checksums into bit vectors and logs one line. The
 * queries only read that state, and the "unchanged" ones answer true while `identified` is false.
 * `switch_off` collects names in a list that the next `identify` empties.
 */
#include "gamedata/game_copy.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "gamedata/checksums.h"
#include "gamedata/log_line.h"

namespace vr {

namespace {

constexpr const char* kKnownName = "English v2.10";
constexpr const char* kUsecodePath = "USECODE/EUSECODE.FLX";

// The initial values are the answers given before any identification; `reset` returns to them by
// assigning a fresh object.
struct CopyState {
    bool identified = false;
    bool known = true;
    bool checks_off = false;
    std::string folder;
    std::string description = kKnownName;
    // Keyed by the fingerprint's path, even when the usecode was read from another one.
    std::map<std::string, std::string> digests;
    // Holds fingerprint paths, while `changed_files` holds the paths actually read, in table
    // order. The transparent comparison lets a `string_view` be looked up directly.
    std::set<std::string, std::less<>> changed;
    std::vector<std::string> changed_files;
    std::vector<std::string> switched_off;
    std::vector<bool> class_bits;
    std::vector<bool> fixed_map_bits;
    std::vector<bool> nonfixed_map_bits;
    std::optional<CopyFingerprint> tables;  // a test's tables in place of the compiled-in ones
};

CopyState& state() {
    static CopyState s;
    return s;
}

// Bit 0 stands for entry `first`, so callers index the result by class or map number and not by
// entry number.
std::vector<bool> matching_entries(const std::function<std::span<const std::uint8_t>(std::uint32_t)>& entry,
                                   std::uint32_t first, const std::vector<std::uint32_t>& expected) {
    auto actual = entry_crcs(entry, first, expected.size());
    std::vector<bool> bits(expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) bits[i] = actual[i] == expected[i];
    return bits;
}

// Before an identification even a number past the table is true; afterwards it is false.
bool bit(const std::vector<bool>& bits, std::uint32_t n) {
    if (!state().identified) return true;
    return n < bits.size() && bits[n];
}

std::size_t cleared(const std::vector<bool>& bits) {
    std::size_t n = 0;
    for (bool b : bits) n += b ? 0 : 1;
    return n;
}

// Reuses the digests of the last identification when it looked at the same folder and the same paths.
bool digests_reusable(const CopyState& s, const CopySource& source, const CopyFingerprint& known) {
    // Equal sizes here, together with every path being found below, mean that both hold the same
    // set of paths.
    if (!s.identified || s.folder != source.root || s.digests.size() != known.files.size()) return false;
    for (const auto& file : known.files) {
        if (!s.digests.count(file.path)) return false;
    }
    return true;
}

// The identification's one log line: the description, then what else it found, "; " between them.
void log_identification(const CopySource& source, const std::string& findings) {
    std::string line = "game copy: " + GameCopy::description();
    if (source.start_save_indexed) {
        line += "; new games start from SAVEGAME/U8SAVE.000";
        if (source.gamedat_differs) line += " (GAMEDAT/ holds a game played in the DOS original, left alone)";
    }
    if (!findings.empty()) line += "; " + findings;
    log_line("%s", line.c_str());
}

// Stand-in tables describe no copy: comparing with them would call every class and map changed and
// switch off every fix made for one. Nothing is compared, so every check answers as before any
// identification; only the copy is called unknown, since nothing vouches for it either.
void identify_without_tables(CopyState& s, const CopySource& source) {
    // The tables given by a test are set aside because the fresh state would drop them.
    // `identified` stays false in that state, and the digests are gone, so a later comparison
    // hashes the files again.
    std::optional<CopyFingerprint> tables = std::move(s.tables);
    s = CopyState{};
    s.tables = std::move(tables);
    s.known = false;
    s.checks_off = true;
    s.description = "unknown version";
    log_identification(source, "the known-copy tables are not generated, so copy checks are off");
}

}  // namespace

void GameCopy::identify(const CopySource& source) {
    const CopyState& s = state();
    identify(source, s.tables ? *s.tables : v210_fingerprint());
}

void GameCopy::identify(const CopySource& source, const CopyFingerprint& known) {
    CopyState& s = state();
    if (known.placeholder) {
        // `known` may refer to the tables inside `s`, which this call moves away, so it must not
        // be used afterwards.
        identify_without_tables(s, source);
        return;
    }
    const std::string usecode_file = source.usecode_path.empty() ? kUsecodePath : source.usecode_path;
    auto read_name = [&](const std::string& path) { return path == kUsecodePath ? usecode_file : path; };

    if (!digests_reusable(s, source, known)) {
        s.digests.clear();
        std::vector<std::uint8_t> bytes;
        for (const auto& file : known.files) {
            // A file that cannot be read still gets an entry, with an empty digest, so that
            // `digests_reusable` finds every path next time.
            bool read = source.read && source.read(read_name(file.path), bytes);
            s.digests[file.path] = read ? sha1_hex(bytes) : std::string();
        }
    }

    s.identified = true;
    s.checks_off = false;
    s.folder = source.root;
    s.changed.clear();
    s.changed_files.clear();
    s.switched_off.clear();
    for (const auto& file : known.files) {
        std::string actual = read_name(file.path);
        // Usecode read from a different path counts as changed even when its digest matches.
        if (s.digests[file.path] == file.sha1 && actual == file.path) continue;
        s.changed.insert(file.path);
        s.changed_files.push_back(actual);
    }
    // Only whole files decide whether the copy is known; the class and map bits below do not
    // affect it.
    s.known = s.changed.empty();
    s.description = s.known ? kKnownName : "unknown version";

    s.class_bits = matching_entries(source.usecode_entry, kFirstClassEntry, known.class_crc);
    s.fixed_map_bits = matching_entries(source.fixed_entry, 0, known.fixed_crc);
    s.nonfixed_map_bits = matching_entries(source.nonfixed_entry, 0, known.nonfixed_crc);

    if (s.known) {
        log_identification(source, "");
        return;
    }

    std::string findings;
    // `at` indexes `changed_files`, which was filled in this same table order, so it advances only
    // on a changed file: if the first and third files differ, they take names 0 and 1.
    for (std::size_t i = 0, at = 0; i < known.files.size(); ++i) {
        const std::string& path = known.files[i].path;
        if (!s.changed.count(path)) continue;
        auto digest = s.digests.find(path);
        findings += (at == 0 ? "" : ", ") + s.changed_files[at] + " (sha1 " +
                    (digest == s.digests.end() ? "?" : digest->second) + ")";
        ++at;
    }
    if (!findings.empty()) findings += s.changed.size() == 1 ? " differs" : " differ";
    findings += (findings.empty() ? "" : " from English v2.10; ");
    std::size_t maps = 0;
    std::size_t map_count = std::max(s.fixed_map_bits.size(), s.nonfixed_map_bits.size());
    // A map counts once if either half differs, and a half past the end of its vector counts as
    // differing. With fixed bits 1,1,1 and nonfixed bits 1,0, maps 1 and 2 are counted, giving 2.
    for (std::size_t m = 0; m < map_count; ++m) {
        bool fixed_ok = m < s.fixed_map_bits.size() && s.fixed_map_bits[m];
        bool nonfixed_ok = m < s.nonfixed_map_bits.size() && s.nonfixed_map_bits[m];
        maps += fixed_ok && nonfixed_ok ? 0 : 1;
    }
    findings += std::to_string(cleared(s.class_bits)) + " usecode classes and " + std::to_string(maps) +
                " maps differ, and fixes made for them switch themselves off";
    log_identification(source, findings);
}

bool GameCopy::is_known() {
    return state().known;
}

bool GameCopy::checks_off() {
    return state().checks_off;
}

std::string GameCopy::description() {
    return state().known ? kKnownName : "unknown version: running anyway";
}

bool GameCopy::file_unchanged(std::string_view path) {
    const CopyState& s = state();
    // Ask with the fingerprint's path: a replacement usecode path is not in `changed` and would
    // answer true.
    return !s.identified || !s.changed.count(path);
}

std::string GameCopy::file_digest(const std::string& path, const std::string& root) {
    const CopyState& s = state();
    // The digests belong to one folder, and the root is compared as plain text, so another
    // spelling of the same folder gets nothing.
    if (!s.identified || s.folder != root) return {};
    const auto it = s.digests.find(path);
    return it == s.digests.end() ? std::string() : it->second;
}

bool GameCopy::usecode_unchanged() {
    return file_unchanged(kUsecodePath);
}

bool GameCopy::maps_unchanged() {
    return file_unchanged("STATIC/FIXED.DAT") && file_unchanged("GAMEDAT/NONFIXED.DAT") &&
           file_unchanged("STATIC/GLOB.FLX");
}

bool GameCopy::class_unchanged(std::uint32_t class_number) {
    return bit(state().class_bits, class_number);
}
bool GameCopy::fixed_map_unchanged(std::uint32_t map) {
    return bit(state().fixed_map_bits, map);
}
bool GameCopy::nonfixed_map_unchanged(std::uint32_t map) {
    return bit(state().nonfixed_map_bits, map);
}

void GameCopy::switch_off(std::string_view name, std::string_view reason) {
    auto& list = state().switched_off;
    // A linear search keeps the list in order of first switch-off; after an `identify` has emptied
    // it, the same name is logged again.
    for (const auto& done : list) {
        if (done == name) return;
    }
    list.emplace_back(name);
    // A `string_view` need not end in a null byte, so the length is passed along, as the int that
    // `%.*s` requires.
    log_line("switched off: %.*s (%.*s)", static_cast<int>(name.size()), name.data(),
             static_cast<int>(reason.size()), reason.data());
}

// The reference is to the live list, so copy it if it must survive a later `identify` or `reset`.
const std::vector<std::string>& GameCopy::switched_off_list() {
    return state().switched_off;
}
const std::vector<std::string>& GameCopy::changed_files() {
    return state().changed_files;
}

void GameCopy::reset() {
    state() = CopyState{};
}

void GameCopy::use_known_tables(CopyFingerprint tables) {
    // Nothing is compared yet; the tables take effect at the next `identify` called without any.
    state().tables = std::move(tables);
}

}  // namespace vr
