/*
 * Keeps track of the numbered save files: which slots are filled, what to call them, and which
 * save to offer next. scan rebuilds the per-slot state from the headers on disk, and write_slot
 * updates it for one slot after a successful write, so labels can be shown without touching the
 * files. Reading may fall back to an older folder, but writing goes only to the current one. Saves
 * recognized as another game's get no label and are protected from being overwritten.
 */
#include "saves/save_slots.h"

#include <sys/stat.h>

#include <bitset>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "gamedata/file_write.h"
#include "gamedata/log_line.h"
#include "gamedata/save_reader.h"
#include "gamedata/settings.h"
#include "gamedata/write_failure.h"

namespace vr {
namespace {

constexpr std::size_t read_block = 65536;
// A scan reads only this much of each file: enough for any header a slot label shows.
constexpr std::size_t header_prefix = 4096;
constexpr char magic[] = "VORENSAV";
// parse_save_header turns away anything above this, so it has to rise together with the format.
constexpr std::uint32_t newest_version = 7;

bool is_file_slot(std::int32_t slot) {
    return slot >= SaveSlots::first_file_slot && slot <= SaveSlots::quick_slot;
}

// The slots whose file name ("voren_NNN.sav") stands in the folder, found by one listing rather than
// a look for each slot's file; none when the folder cannot be listed.
std::bitset<SaveSlots::slot_count> slots_named_in(const std::string& folder) {
    std::bitset<SaveSlots::slot_count> named;
    std::error_code ec;
    // The error_code forms are used throughout because a plain ++ would throw if the folder fails
    // midway; here the listing just ends with what was found.
    for (std::filesystem::directory_iterator it(folder.empty() ? std::string(".") : folder, ec), end;
         !ec && it != end; it.increment(ec)) {
        // The names slot_path gives: "voren_", three digits, ".sav".
        const std::string name = it->path().filename().string();
        // 13 is 6 + 3 + 4 characters. The form must stay in step with slot_path and slot_file, or
        // existing saves would be passed over.
        if (name.size() != 13 || !name.starts_with("voren_") || !name.ends_with(".sav")) continue;
        int slot = 0;
        // A character that is no digit sets -1, which ends the loop and fails the range test
        // below: "007" gives 7, "0x7" gives -1.
        for (std::size_t i = 6; i < 9 && slot >= 0; ++i)
            slot = name[i] >= '0' && name[i] <= '9' ? slot * 10 + (name[i] - '0') : -1;
        if (slot >= SaveSlots::first_file_slot && slot <= SaveSlots::quick_slot)
            named.set(static_cast<std::size_t>(slot));
    }
    return named;
}

}  // namespace

bool parse_save_header(const std::vector<std::uint8_t>& bytes, SaveHeader& header) {
    // 12 bytes are the 8 of the magic and the 4 of the version, so both can be read without
    // further checks. The comparison leaves out the terminating zero of the constant.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), magic, 8) != 0) return false;
    SaveReader in(bytes.data(), bytes.size());
    for (int i = 0; i < 8; ++i) in.read_u8();
    const std::uint32_t version = in.read_u32();
    if (version < 1 || version > newest_version) return false;
    // The fields have to be read in the order in which they were saved. On failure some of them
    // may already be filled in, so header counts only when true is returned.
    header.description = in.read_string();
    header.map = in.read_u32();
    header.play_time = in.read_u32();
    header.avatar_name = in.read_string();
    // Earlier versions carry no identity. The two fields then keep what the caller passed in,
    // which is why scan starts each slot with a fresh header.
    if (version >= 7) {
        header.game_identity = in.read_string();
        header.game_folder = in.read_string();
    }
    return !in.bad();
}

bool read_file_prefix(const std::string& path, std::vector<std::uint8_t>& out, std::size_t limit) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    // Cleared only once the file is open; when opening fails, out keeps its old contents.
    out.clear();
    std::vector<std::uint8_t> block(read_block);
    // A limit of 0 reads the whole file. Other limits are tested between blocks and do not trim
    // the last one, so out can be longer than limit.
    while (limit == 0 || out.size() < limit) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), file);
        out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
        if (got < block.size()) break;
    }
    std::fclose(file);
    return true;
}

std::string SaveSlots::slot_path(std::int32_t slot) const {
    char name[32];
    // The number is padded to three digits, so slot 7 is voren_007.sav.
    std::snprintf(name, sizeof name, "voren_%03d.sav", slot);
    return (folder.empty() ? std::string(".") : folder) + "/" + name;
}

std::string SaveSlots::slot_file(std::int32_t slot) const {
    const std::string own = slot_path(slot);
    // The current folder wins over the old one. If neither has the file, the current path is
    // returned, so callers get a path in any case and find out on opening it.
    if (old_folder.empty() || old_folder == folder) return own;
    std::error_code ec;
    if (std::filesystem::exists(own, ec)) return own;
    char name[32];
    std::snprintf(name, sizeof name, "/voren_%03d.sav", slot);
    const std::string old = old_folder + name;
    return std::filesystem::exists(old, ec) ? old : own;
}

std::string SaveSlots::refusal(const SaveHeader& header) const {
    // An empty answer means the save is accepted. That includes the case where either side has no
    // identity, since nothing can then be compared.
    if (game_identity.empty() || header.game_identity.empty() || header.game_identity == game_identity) return {};
    return "a save of the game in " + header.game_folder + " (copy " + header.game_identity.substr(0, 12) +
           "), not of this game in " + game_folder + " (copy " + game_identity.substr(0, 12) + ")";
}

void SaveSlots::scan() {
    // A run killed while saving left its temporary file beside the slot.
    remove_stale_temporaries(folder.empty() ? std::string(".") : folder);
    // Everything is reset first, so a slot whose file has gone or cannot be parsed ends up without
    // a label.
    for (std::string& l : labels) l.clear();
    for (std::string& g : other_game) g.clear();
    old_save.fill(false);
    // Only the slots with a file are opened: most are empty.
    const std::bitset<slot_count> named = slots_named_in(folder);
    const std::bitset<slot_count> named_before =
        old_folder.empty() || old_folder == folder ? std::bitset<slot_count>() : slots_named_in(old_folder);
    std::vector<std::uint8_t> bytes;
    for (std::int32_t slot = first_file_slot; slot <= quick_slot; ++slot) {
        const auto at = static_cast<std::size_t>(slot);
        if (!named[at] && !named_before[at]) continue;
        SaveHeader header;
        if (!read_file_prefix(slot_file(slot), bytes, header_prefix) || !parse_save_header(bytes, header))
            continue;
        if (!refusal(header).empty()) {
            // The label stays empty, and the folder name kept here is what makes write_slot refuse
            // the slot.
            other_game[slot] = header.game_folder;
            continue;
        }
        // A save without an identity, read while this game has one, is usable but gets the mark in
        // front of its label.
        const bool old = !game_identity.empty() && header.game_identity.empty();
        old_save[slot] = old;
        labels[slot] = (old ? old_save_mark : "") + (header.description.empty() ? "(saved)" : header.description);
    }
}

bool SaveSlots::write_slot(std::int32_t slot, const std::vector<std::uint8_t>& image) {
    last_error.clear();
    // Fails with last_error left empty; the other failures below set it.
    if (!is_file_slot(slot)) return false;
    const std::string path = slot_path(slot);
    // Refused only if the other game's save is at the very path to be written. When slot_file
    // finds it in the old folder, the new file does not replace it and the write may go ahead.
    if (!other_game[slot].empty() && slot_file(slot) == path) {
        last_error = "Could not save " + path + ": it holds a save of the game in " + other_game[slot];
        log_line("save: %s", last_error.c_str());
        return false;
    }
    std::string why;
    // Slot state changes only past this point, so after a failed write the labels and current_slot
    // still match what was there before.
    if (write_user_file(path, image, &why) != WriteResult::written) {
        last_error = could_not_save(path, why);
        log_line("save: %s", last_error.c_str());
        return false;
    }
    other_game[slot].clear();
    old_save[slot] = false;
    SaveHeader header;
    if (parse_save_header(image, header)) labels[slot] = header.description;
    current_slot = slot;
    // The debug slot is not remembered, so it does not become the save that latest_save offers.
    if (slot != debug_slot) {
        Settings::instance().set_int("save_last", slot);
        Settings::instance().save();
    }
    // Called last, so the callback sees the finished state.
    if (on_change) on_change();
    return true;
}

bool SaveSlots::read_slot(std::int32_t slot, std::vector<std::uint8_t>& out) const {
    // Reads the whole file without checking which game it belongs to; refusal is there for that.
    return is_file_slot(slot) && read_file_prefix(slot_file(slot), out, 0);
}

std::int32_t SaveSlots::newest(std::int32_t first, std::int32_t last, std::int32_t skip) const {
    // 0 is the answer when no slot in the range qualifies.
    std::int32_t best = 0;
    long long best_time = -1;
    for (std::int32_t slot = first; slot <= last; ++slot) {
        if (slot == skip || !choosable(slot)) continue;
        struct stat info {};
        if (::stat(slot_file(slot).c_str(), &info) != 0) continue;
        const long long time = static_cast<long long>(info.st_mtime);
        // Times are whole seconds and can be equal; the strict comparison then keeps the lower
        // slot.
        if (time > best_time) {
            best_time = time;
            best = slot;
        }
    }
    return best;
}

std::int32_t SaveSlots::latest_autosave() const {
    const std::int32_t last = Settings::instance().get_int("autosave_last", 0);
    // The remembered slot goes first and file times are only the fallback, for when it is unset,
    // out of range or no longer choosable.
    if (last >= first_autosave_slot && last <= last_autosave_slot && choosable(last)) return last;
    return newest(first_autosave_slot, last_autosave_slot, -1);
}

std::int32_t SaveSlots::latest_save() const {
    const std::int32_t last = Settings::instance().get_int("save_last", 0);
    // The debug slot is excluded both here and in the search below, where it is passed as the slot
    // to skip.
    if (is_file_slot(last) && last != debug_slot && choosable(last)) return last;
    return newest(first_file_slot, quick_slot, debug_slot);
}

std::int32_t SaveSlots::latest_manual_save() const {
    const std::int32_t last = Settings::instance().get_int("save_last", 0);
    // save_last may name a slot outside this range; it is then ignored, and the newest file within
    // the range is taken. The -1 skips nothing.
    if (last >= first_file_slot && last <= last_diary_slot && choosable(last)) return last;
    return newest(first_file_slot, last_diary_slot, -1);
}

std::string SaveSlots::label(std::int32_t slot) const {
    // Any number may be asked for; those outside the table give an empty label.
    return slot >= 0 && slot < slot_count ? labels[slot] : std::string();
}

}  // namespace vr
