#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "gamedata/palette_transform.h"

namespace vr {

class SaveReader;
class SaveSlots;

// The sections of the save image, in the order the image holds them after its header. Each one
// starts with its tag; the optional ones (world/world_save_table.h) are written only when their
// feature holds something.
enum class SaveSection : std::uint8_t {
    usecode,      // "UCVM"
    kernel,       // "KERN"
    world,        // "WRLD": the world's own record
    objects,      // "OBJS"
    maps,         // "MAPS": the map grid's lists of the objects
    gumps,        // "GUMP": the barks, the question and the open windows
    party,        // "PRTY"
    layout,       // "WRLD": the world layout's mark
    item_powers,  // "ITPW"
    levels,       // "LVL1"
    banter,       // "BNTR"
    creatures,    // "CRTR"
    virtues,      // "VIRT"
    spellbook,    // "SPBK"
    statues,      // "RKFL"
};
inline constexpr std::size_t save_section_count = 15;
// The word a damaged section is logged under: "load: bad data in section <word>".
const char* save_section_word(SaveSection section);
// What a load of `section` replaces besides its own state, as the sections to read again, in the
// image's order, for the world to be whole after it: the objects section empties the map grid, the
// map grid lists only objects not listed yet (so both go together), and the party's load empties the
// banter. Every other section is read again alone.
std::vector<SaveSection> sections_to_read_again(SaveSection section);
// Reads the header of a save image up to the first section: its magic and a version this engine
// reads (kept in `version`); the labels are skipped. False, with "load: not a savegame of this
// engine version" logged, for anything else.
bool read_save_header(SaveReader& in, std::uint32_t& version);

// The state the save image carries that no other part of the world keeps yet. The World writes and
// reads the whole image (World::save_game, World::load_game), one section after another as the table
// of world/world_save_table.h lists them.
class WorldSave {
public:
    // Version of the save image this engine writes; images of versions 1 up to it are read.
    static constexpr std::uint32_t save_version = 7;

    std::array<std::int32_t, 4> practice{};  // strength, intelligence, dexterity, and a fourth counter
    bool game_over = false;
    std::uint16_t death_pid = 0;
    bool avatar_dead = false;      // set by the Avatar's death; not saved: a load reads it off the Avatar
    PaletteTransform fade_target;  // the matrix the running fade moves to
    std::int32_t transform_type = 0;
    std::set<std::string> text_set;
    std::string text_value;
    std::string avatar_name = "Avatar";
    bool cheats_on = false;
    bool cheater_marked = false;
    // The catalogue of save files, owned by the game mode; null when there is none.
    SaveSlots* save_slots = nullptr;

protected:
    WorldSave() = default;
    ~WorldSave() = default;
};

}  // namespace vr
