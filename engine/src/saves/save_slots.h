#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vr {

// What the header of a save image tells without loading it.
struct SaveHeader {
    std::string description;
    std::uint32_t map = 0;
    std::uint32_t play_time = 0;  // game-clock steps
    std::string avatar_name;
    // The game the save was made in (from version 7): its identity and its folder then; both empty
    // in an older save.
    std::string game_identity;
    std::string game_folder;
};

// True when the bytes (a whole image or its first block) begin with a valid header of versions 1
// to 7; the fields are stored as they are read.
bool parse_save_header(const std::vector<std::uint8_t>& bytes, SaveHeader& header);
// Reads a file into `out` in blocks, stopping at its end or once `limit` bytes are in (0 = no
// limit). False only when the file cannot be opened.
bool read_file_prefix(const std::string& path, std::vector<std::uint8_t>& out, std::size_t limit);

// The catalogue of save files "voren_NNN.sav" in the save folder: slots 2 to 96 are the diary, 97 to
// 99 the autosave ring, 100 the debug snapshot, 101 the quick save. Keeps a label per slot (empty for
// an unused one) and writes every file through a temporary file, flushed to the disk, and a rename, so
// neither a failed write nor a power cut costs the slot its previous save.
//
// Saves belong to the game they were made in. With `game_identity` set, a slot holding another
// game's save counts as unused for offering and loading, yet is never written over; a save older
// than the recorded identity is offered with `old_save_mark` before its label, yet never chosen for the
// player (the start, Continue, the autosave offered): it may be another game's. A slot whose file is
// missing from `folder` is looked for in `old_folder` (when set): the one folder all games shared
// before saves were kept per game. Saving always writes into `folder`.
class SaveSlots {
public:
    static constexpr std::int32_t slot_count = 102;
    static constexpr std::int32_t first_file_slot = 2;
    static constexpr std::int32_t last_diary_slot = 96;
    static constexpr std::int32_t first_autosave_slot = 97;
    static constexpr std::int32_t last_autosave_slot = 99;
    static constexpr std::int32_t debug_slot = 100;
    static constexpr std::int32_t quick_slot = 101;

    // The slot's file: the save folder ("." when empty), a slash and "voren_%03d.sav".
    std::string slot_path(std::int32_t slot) const;
    // Rebuilds every label from the slot files' headers ("(saved)" for an empty description).
    void scan();
    static constexpr const char* old_save_mark = "* ";

    // The slot's file: its file in `folder` when that exists or no `old_folder` is set; else the
    // one in `old_folder` when that exists; else the one in `folder`.
    std::string slot_file(std::int32_t slot) const;
    // Puts the image into the slot's file. False, with the old file kept and no temporary file left
    // behind, for a slot outside 2 to 101, a slot whose file in `folder` holds another game's save, or
    // a failed write; each is logged and said in `last_error`. On success sets the label, the current
    // slot and, except for the debug slot, the setting "save_last", and calls the change callback.
    bool write_slot(std::int32_t slot, const std::vector<std::uint8_t>& image);
    // The whole slot file; false for a slot outside 2 to 101 or a file that cannot be opened.
    bool read_slot(std::int32_t slot, std::vector<std::uint8_t>& out) const;
    // Why a save of `header` may not be loaded into the running game: "" when it may (same game,
    // an older save without a game, or no identity set), else one line naming both games.
    std::string refusal(const SaveHeader& header) const;
    // The autosave to offer (97 to 99), the slot to continue from (2 to 99 or 101) and the newest
    // diary slot; 0 when none. A remembered slot that is used wins; otherwise the newest file. A save
    // from before saves recorded their game is never chosen.
    std::int32_t latest_autosave() const;
    std::int32_t latest_save() const;
    std::int32_t latest_manual_save() const;
    // The slot's label; empty for numbers outside 0 to 101.
    std::string label(std::int32_t slot) const;

    std::int32_t current_slot = 0;
    std::function<void()> on_change;
    std::string folder;
    std::string old_folder;
    // The running game: its identity (empty: every save counts as this game's) and its folder.
    std::string game_identity;
    std::string game_folder;
    std::array<std::string, slot_count> labels{};
    // The folder of the game a slot's save was made in, for a slot that holds another game's save.
    std::array<std::string, slot_count> other_game{};
    // The slots holding a save from before saves recorded their game (offered with the mark).
    std::array<bool, slot_count> old_save{};
    // The last failed write's text: "Could not save PATH: REASON".
    std::string last_error;

private:
    bool used(std::int32_t slot) const { return slot >= 0 && slot < slot_count && !labels[slot].empty(); }
    bool choosable(std::int32_t slot) const { return used(slot) && !old_save[slot]; }
    // The used slot of the newest file among [first, last] (skipping `skip`); 0 when none.
    std::int32_t newest(std::int32_t first, std::int32_t last, std::int32_t skip) const;
};

}  // namespace vr
