#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/palette_transform.h"

namespace vr {

class Process;
class SaveReader;
class SaveSlots;
class SaveWriter;

// The sections of the save image, in the order the image holds them after its header. Each one
// starts with its tag; the last five are written only when their feature holds something.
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

// Saved games: the whole save image written and read back, the world's own sections, and the state
// the save image carries that no other part of the world keeps yet.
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

    // Appends the whole save image: the header with the description (the slot label), then every
    // section in its fixed order. Only reads the World. False, with nothing appended and the
    // section's word logged, when a feature holds state that its section cannot carry yet.
    virtual bool save_game(SaveWriter& out, const std::string& description) = 0;
    // Rebuilds the world from a save image. False after any failure: with a bad header the world is
    // untouched; after a damaged section it is emptied (reset_for_load) and the caller starts a new
    // game. Never throws.
    virtual bool load_game(SaveReader& in) = 0;
    // Reads one section at the reader's place over the world as it stands, replacing what that
    // section holds (the objects section also empties the map grid, which the maps section fills
    // again). An optional section whose tag is not there reads nothing and leaves its feature reset.
    // False when the section is damaged or cut; the world is then left for the next load of that
    // section (or a reset) to replace. `version` is the image's, as read_save_header gives it.
    virtual bool load_section(SaveSection section, SaveReader& in, std::uint32_t version) = 0;
    // Empties the world for a load: processes, usecode state, windows, objects, barks, the map grid
    // and the sounds. Party, levelling and the other feature objects are left to the loader.
    virtual void reset_for_load() = 0;
    // Logs "load: bad data in section <word>" and empties the world; always false.
    virtual bool fail_load(const char* section) = 0;
    // The process of a save tag, made with the defaults of a fresh object of its class; null for a
    // tag of no saved class. The factory the loader hands to the kernel.
    virtual std::unique_ptr<Process> make_saved_process(std::string_view tag) = 0;
    // The bodies of the World's own sections (world_save_sections.cpp). Each reader leaves damage in
    // the reader's bad flag; those that return bool are false when a section must fail at once.
    virtual void save_world_state(SaveWriter& out) const = 0;
    virtual void load_world_state(SaveReader& in, std::uint32_t version) = 0;
    virtual void save_objects(SaveWriter& out) const = 0;
    virtual bool load_objects(SaveReader& in) = 0;
    virtual void save_map_records(SaveWriter& out) const = 0;
    virtual bool load_map_records(SaveReader& in, std::uint32_t& map_number) = 0;
    virtual void save_layout_mark(SaveWriter& out) const = 0;
    virtual void load_layout_mark(SaveReader& in) = 0;

protected:
    WorldSave() = default;
    ~WorldSave() = default;
};

}  // namespace vr
