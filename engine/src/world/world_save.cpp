// The save image as a whole: the header, the sections in the order of their table, and the load
// that rebuilds the world from them or empties it on damage.
#include <cstdio>
#include <string_view>

#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "world/combat_hooks.h"
#include "world/gump.h"
#include "world/world.h"
#include "world/world_save_sections.h"
#include "world/world_save_table.h"

namespace vr {
namespace {

constexpr char save_magic[] = "VORENSAV";
constexpr std::size_t save_magic_size = 8;

// The word of the first section that would leave behind state a feature holds, because its owner
// cannot write that state yet; null when the image can carry everything.
const char* unwritable_section(const WorldScreen& world) {
    if (!world.windows)
        for (const auto& g : world.gumps.gumps)
            if (!g->closed && !g->modal) {
                const std::string_view kind = g->kind();
                if (kind == "container" || kind == "paperdoll" || kind == "ministats") return "gumps";
            }
    return nullptr;
}

// Holds the spellbook's unfinished casts undone for as long as an image is being written.
class CastsUndoneForSave {
public:
    explicit CastsUndoneForSave(SpellHooks* spells) : m_spells(spells) {
        if (m_spells) m_spells->begin_save();
    }
    ~CastsUndoneForSave() {
        if (m_spells) m_spells->end_save();
    }
    CastsUndoneForSave(const CastsUndoneForSave&) = delete;
    CastsUndoneForSave& operator=(const CastsUndoneForSave&) = delete;

private:
    SpellHooks* m_spells;
};

}  // namespace

bool World::save_game(SaveWriter& out, const std::string& description) {
    if (const char* word = unwritable_section(*this)) {
        log_line("save: the %s state cannot be written yet; nothing saved", word);
        return false;
    }
    const CastsUndoneForSave casts_undone(spells.get());
    // Room for the whole image at once; the object records are most of it.
    constexpr std::size_t object_record_room = 48, other_room = 64 * 1024;
    out.reserve(out.size() + object_record_room * objects.object_count() + other_room);
    out.put_bytes(std::string_view(save_magic, save_magic_size));
    out.put_u32(save_version);
    out.put_string(description);
    out.put_u32(map.map_number);
    out.put_u32(static_cast<std::uint32_t>(kernel.frame / 2 + static_cast<std::uint32_t>(clock_offset)));
    out.put_string(avatar_name);
    // Which game the image belongs to, so that another game's saves are neither offered nor loaded.
    out.put_string(map.game_data.identity);
    // The folder in full, so that the name says which folder it was.
    out.put_string(map.game_data.folder.full_root());

    for (const SaveSectionRow& row : save_section_table()) row.save(*this, out);
    out.put_tag("END.");
    return true;
}

bool World::fail_load(const char* section) {
    log_line("load: bad data in section %s", section);
    reset_for_load();
    return false;
}

const char* save_section_word(SaveSection section) {
    const auto n = static_cast<std::size_t>(section);
    return n < save_section_count ? save_section_table()[n].word : "unknown";
}

std::vector<SaveSection> sections_to_read_again(SaveSection section) {
    if (section == SaveSection::objects || section == SaveSection::maps) return {SaveSection::objects, SaveSection::maps};
    if (section == SaveSection::party) return {SaveSection::party, SaveSection::banter};
    return {section};
}

bool read_save_header(SaveReader& in, std::uint32_t& version) {
    version = 0;
    bool header_ok = in.remaining() >= save_magic_size;
    if (header_ok) {
        for (std::size_t i = 0; i < save_magic_size; ++i)
            if (in.read_u8() != static_cast<std::uint8_t>(save_magic[i])) header_ok = false;
    }
    if (header_ok) {
        version = in.read_u32();
        header_ok = !in.bad() && version >= 1 && version <= WorldSave::save_version;
    }
    if (!header_ok) {
        log_line("load: not a savegame of this engine version");
        return false;
    }
    in.read_string();  // the description, map number, play time and name label the slot only
    in.read_u32();
    in.read_u32();
    in.read_string();
    if (version >= 7) {
        in.read_string();  // the game's identity and folder, which the slots check before a load
        in.read_string();
    }
    return true;
}

bool World::load_section(SaveSection section, SaveReader& in, std::uint32_t version) {
    // Some readers take a cut for the end of their section and leave the failure to the next tag;
    // on its own a section is whole only when nothing ran past the end.
    return read_section(section, in, version) && !in.bad();
}

bool World::read_section(SaveSection section, SaveReader& in, std::uint32_t version) {
    const auto n = static_cast<std::size_t>(section);
    if (n >= save_section_count) return false;
    const SaveSectionRow& row = save_section_table()[n];
    // A section the image may lack leaves its feature as an image without it does.
    const bool older = version < row.since;
    if ((older || row.optional) && row.reset) row.reset(*this);
    if (older || (row.optional && !in.peek_tag(row.tag))) return true;
    return row.load(*this, in, version);
}

bool World::load_game(SaveReader& in) {
    std::uint32_t version = 0;
    if (!read_save_header(in, version)) return false;
    // The objects standing are kept aside until the objects section has been read: a saved object
    // under the id of one of them is made again in its memory (a load of a game saved in the same
    // play session finds most of its objects there).
    empty_for_load(true);
    for (const SaveSectionRow& row : save_section_table()) {
        // A section whose tag stands whole and whose reader then ran out was cut inside its record.
        const bool tagged = row.cut_word && in.peek_tag(row.tag);
        if (!load_section(row.section, in, version)) return fail_load(tagged && in.bad() ? row.cut_word : row.word);
    }
    if (!in.expect_tag("END.")) return fail_load("end");

    visited_maps.insert(static_cast<std::int32_t>(map.map_number));
    apply_map_patches();
    log_line("load: map %u, %zu objects, %zu processes, frame %u", map.map_number,
             static_cast<std::size_t>(objects.object_count()), kernel.process_count(), kernel.frame / 2);
    return true;
}

void World::reset_for_load() { empty_for_load(false); }

void World::empty_for_load(bool keep_objects) {
    if (statues) statues->clear();
    // A World made by its constructor alone has no features: each one is looked for.
    if (turn_combat) turn_combat->drop_fight();
    kernel.reset();
    usecode.reset();
    gumps.gumps.clear();
    if (keep_objects)
        objects.reset_keeping_objects();
    else
        objects.reset();
    ether.clear();
    talk.clear_barks();
    talk.ask_menu.reset();
    if (npc_dialog) npc_dialog->reset();
    camera_pid = 0;
    talk.talk_pid = 0;
    talk.talk_item = 0;
    interaction = InteractionState{};
    map.clear(0);
    reset_sound(sound.get());
}

}  // namespace vr
