// The save image as a whole: the header, the sections in their fixed order, and the load that
// rebuilds the world from them or empties it on damage.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "gamedata/game_data.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "world/actor.h"
#include "world/combat_hooks.h"
#include "world/growth_hooks.h"
#include "world/gump.h"
#include "world/party_hooks.h"
#include "world/window_hooks.h"
#include "world/world.h"
#include "world/world_save_sections.h"

namespace vr {
namespace {

constexpr char save_magic[] = "VORENSAV";
constexpr std::size_t save_magic_size = 8;

// The game folder as a save names it: absolute, so that the name says which folder it was.
std::string game_folder_name(const std::string& root) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(root, ec);
    return ec ? root : absolute.lexically_normal().string();
}

// The party's record and its extension; a world without a party writes those of an empty party
// (nothing created, no counts, the five party-wide values 0) and reads back only such.
void save_party(const WorldFeatures& world, SaveWriter& out) {
    if (world.party) return world.party->save(out);
    out.put_tag("PRTY");
    out.put_u8(0);
    for (int count = 0; count < 4; ++count) out.put_u32(0);
    out.put_u16(0);
    for (int value = 0; value < 3; ++value) out.put_u32(0);
    out.put_u16(0);
    out.put_tag("PRT2");
}
bool load_party(WorldFeatures& world, SaveReader& in) {
    if (world.party) return world.party->load(in);
    if (!in.expect_tag("PRTY")) return false;
    if (in.peek_tag("PRT2")) return in.expect_tag("PRT2");  // the first engines' bare tags
    std::uint32_t any = in.read_u8();
    for (int count = 0; count < 4; ++count) any |= in.read_u32();
    in.read_u16();  // the party-wide values mean nothing without a party
    for (int value = 0; value < 3; ++value) in.read_u32();
    in.read_u16();
    return any == 0 && in.expect_tag("PRT2");
}

// Levelling's section; a world without levelling writes the section of a game without levels
// (not running, no points, no records, no steps) and reads back only that.
void save_levels(const WorldFeatures& world, SaveWriter& out) {
    if (world.leveling) return world.leveling->save(out);
    out.put_tag("LVL1");
    out.put_u8(0);
    for (int field = 0; field < 3; ++field) out.put_u32(0);
}
bool load_levels(WorldFeatures& world, SaveReader& in) {
    if (world.leveling) return world.leveling->load_state(in);
    if (!in.expect_tag("LVL1")) return false;
    std::uint32_t any = in.read_u8();
    for (int field = 0; field < 3; ++field) any |= in.read_u32();
    return any == 0 && !in.bad();
}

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

// Reads the open windows after the barks. A World without the window library cannot rebuild one,
// so an image that holds windows fails there.
bool load_windows(WorldScreen& world, SaveReader& in) {
    if (world.windows) return world.windows->load_windows(in);
    return in.read_u16() == 0 && !in.bad();
}

// An optional section of a feature that is reset for every load: read when its tag is there. A world
// without the feature has nothing to keep it in, so only an image without the section reads.
template <class Feature, class Load>
bool load_optional(const std::unique_ptr<Feature>& feature, SaveReader& in, std::string_view tag, Load load) {
    if (!feature) return !in.peek_tag(tag);
    feature->reset();
    return !in.peek_tag(tag) || load(*feature);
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
        std::fprintf(stderr, "save: the %s state cannot be written yet; nothing saved\n", word);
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
    out.put_string(game_folder_name(map.game_data.folder.root));

    usecode.save(out);
    kernel.save(out);

    out.put_tag("WRLD");
    save_world_state(out);
    out.put_tag("OBJS");
    save_objects(out);
    out.put_tag("MAPS");
    save_map_records(out);
    out.put_tag("GUMP");
    save_barks(out, barks, ask_menu ? &*ask_menu : nullptr);
    if (windows)
        windows->save_windows(out);
    else
        out.put_u16(0);  // no window library, so no window to keep (checked above)
    save_party(*this, out);

    out.put_tag("WRLD");
    save_layout_mark(out);

    // The optional sections are written only when their feature holds something.
    if (item_powers) item_powers->save(out);
    save_levels(*this, out);
    if (party && party->banter_has_state()) party->save_banter(out);
    if (creatures && creatures->has_saved_state()) creatures->save(out);
    if (virtues && virtues->has_state()) virtues->save(out);
    if (spells) spells->save(out);
    if (statues) statues->save(out);
    out.put_tag("END.");
    return true;
}

bool World::fail_load(const char* section) {
    std::fprintf(stderr, "load: bad data in section %s\n", section);
    reset_for_load();
    return false;
}

const char* save_section_word(SaveSection section) {
    switch (section) {
        case SaveSection::usecode: return "usecode";
        case SaveSection::kernel: return "kernel";
        case SaveSection::world: return "world";
        case SaveSection::objects: return "objects";
        case SaveSection::maps: return "maps";
        case SaveSection::gumps: return "gumps";
        case SaveSection::party: return "party";
        case SaveSection::layout: return "world";
        case SaveSection::item_powers: return "item powers";
        case SaveSection::levels: return "levels";
        case SaveSection::banter: return "banter";
        case SaveSection::creatures: return "creatures";
        case SaveSection::virtues: return "virtues";
        case SaveSection::spellbook: return "spellbook";
        case SaveSection::statues: return "statues";
    }
    return "unknown";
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
        std::fprintf(stderr, "load: not a savegame of this engine version\n");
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
    switch (section) {
        case SaveSection::usecode:
            return usecode.load(in);
        case SaveSection::kernel:
            return kernel.load(in, [this](std::string_view tag) { return make_saved_process(tag); });
        case SaveSection::world:
            if (!in.expect_tag("WRLD")) return false;
            load_world_state(in, version);
            return !in.bad();
        case SaveSection::objects: {
            // A load into an empty world (the whole image's) has nothing to take away first.
            if (objects.object_count() != 0) {
                objects.reset_keeping_objects();
                map.clear(0);
            }
            const bool read = in.expect_tag("OBJS") && load_objects(in);
            // What the image did not make again goes now, whole or damaged.
            objects.drop_kept();
            if (!read) return false;
            const Item* avatar = objects.avatar_item();
            avatar_dead = avatar && avatar->as_actor() && (avatar->as_actor()->actor_flags & actor_flag::dead);
            return true;
        }
        case SaveSection::maps: {
            std::uint32_t map_number = 0;
            return in.expect_tag("MAPS") && load_map_records(in, map_number);
        }
        case SaveSection::gumps:
            if (!in.expect_tag("GUMP") || !load_barks(in, barks, ask_menu)) return false;
            if (ask_menu) ask_menu->serial = ++ask_serial;
            return load_windows(*this, in);
        case SaveSection::party:
            if (version >= 4) return load_party(*this, in);
            if (party) party->reset();
            return true;
        case SaveSection::layout:
            if (version < 5) return true;
            if (!in.expect_tag("WRLD")) return false;
            load_layout_mark(in);
            return !in.bad();
        case SaveSection::item_powers:
            // The item powers' reader only marks damage; a cut section is reported here under its
            // own word rather than at whichever section comes next.
            if (item_powers) item_powers->load(in);
            return !in.bad();
        case SaveSection::levels:
            if (version >= 6) return load_levels(*this, in);
            if (leveling) leveling->clear();
            return true;
        case SaveSection::banter:
            return !in.peek_tag("BNTR") || (party && party->load_banter(in));
        case SaveSection::creatures:
            return load_optional(creatures, in, "CRTR", [&](CreatureHooks& c) { return c.load_state(in); });
        case SaveSection::virtues:
            return load_optional(virtues, in, "VIRT", [&](VirtueHooks& v) { return v.load_state(in); });
        case SaveSection::spellbook:
            return load_optional(spells, in, "SPBK", [&](SpellHooks& s) { return s.load(in); });
        case SaveSection::statues:
            if (statues) statues->load(in);
            return !in.bad();
    }
    return false;
}

bool World::load_game(SaveReader& in) {
    std::uint32_t version = 0;
    if (!read_save_header(in, version)) return false;
    // The objects standing are kept aside until the objects section has been read: a saved object
    // under the id of one of them is made again in its memory (a load of a game saved in the same
    // play session finds most of its objects there).
    empty_for_load(true);
    for (std::size_t n = 0; n < save_section_count; ++n) {
        const auto section = static_cast<SaveSection>(n);
        if (!load_section(section, in, version)) return fail_load(save_section_word(section));
    }
    if (!in.expect_tag("END.")) return fail_load("end");

    visited_maps.insert(static_cast<std::int32_t>(map.map_number));
    apply_map_patches();
    std::fprintf(stderr, "load: map %u, %zu objects, %zu processes, frame %u\n", map.map_number,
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
    clear_barks();
    ask_menu.reset();
    if (npc_dialog) npc_dialog->reset();
    camera_pid = 0;
    talk_pid = 0;
    talk_item = 0;
    interaction = InteractionState{};
    map.clear(0);
    reset_sound(sound.get());
}

}  // namespace vr
