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

bool World::load_game(SaveReader& in) {
    std::uint32_t version = 0;
    bool header_ok = in.remaining() >= save_magic_size;
    if (header_ok) {
        for (std::size_t i = 0; i < save_magic_size; ++i)
            if (in.read_u8() != static_cast<std::uint8_t>(save_magic[i])) header_ok = false;
    }
    if (header_ok) {
        version = in.read_u32();
        header_ok = !in.bad() && version >= 1 && version <= save_version;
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

    reset_for_load();
    if (!usecode.load(in)) return fail_load("usecode");
    if (!kernel.load(in, [this](std::string_view tag) { return make_saved_process(tag); }))
        return fail_load("kernel");
    if (!in.expect_tag("WRLD")) return fail_load("world");
    load_world_state(in, version);
    if (!in.expect_tag("OBJS") || !load_objects(in)) return fail_load("objects");
    const Item* avatar = objects.find(1);
    avatar_dead = avatar && avatar->as_actor() && (avatar->as_actor()->actor_flags & actor_flag::dead);
    std::uint32_t map_number = 0;
    if (!in.expect_tag("MAPS") || !load_map_records(in, map_number)) return fail_load("maps");
    if (!in.expect_tag("GUMP") || !load_barks(in, barks, ask_menu)) return fail_load("gumps");
    if (ask_menu) ask_menu->serial = ++ask_serial;
    if (!load_windows(*this, in)) return fail_load("gumps");
    if (version >= 4) {
        if (!load_party(*this, in)) return fail_load("party");
    } else if (party) {
        party->reset();
    }
    if (version >= 5) {
        if (!in.expect_tag("WRLD")) return fail_load("world");
        load_layout_mark(in);
    }
    // The item powers' reader only marks damage; a cut section is reported here under its own word
    // rather than at whichever section comes next.
    if (item_powers) {
        item_powers->load(in);
        if (in.bad()) return fail_load("item powers");
    }
    if (version >= 6) {
        if (!load_levels(*this, in)) return fail_load("levels");
    } else if (leveling) {
        leveling->clear();
    }
    if (in.peek_tag("BNTR") && !(party && party->load_banter(in))) return fail_load("banter");
    if (creatures) {
        creatures->reset();
        if (in.peek_tag("CRTR") && !creatures->load_state(in)) return fail_load("creatures");
    } else if (in.peek_tag("CRTR")) {
        return fail_load("creatures");  // no creatures object to keep them in
    }
    if (virtues) {
        virtues->reset();
        if (in.peek_tag("VIRT") && !virtues->load_state(in)) return fail_load("virtues");
    } else if (in.peek_tag("VIRT")) {
        return fail_load("virtues");  // no virtues object to keep the points in
    }
    if (spells) {
        spells->reset();
        if (in.peek_tag("SPBK") && !spells->load(in)) return fail_load("spellbook");
    } else if (in.peek_tag("SPBK")) {
        return fail_load("spellbook");  // no spellbook to keep the casts in
    }
    if (statues) statues->load(in);
    if (!in.expect_tag("END.")) return fail_load("end");

    visited_maps.insert(static_cast<std::int32_t>(map.map_number));
    apply_map_patches();
    std::fprintf(stderr, "load: map %u, %zu objects, %zu processes, frame %u\n", map_number,
                 static_cast<std::size_t>(objects.object_count()), kernel.process_count(), kernel.frame / 2);
    return true;
}

void World::reset_for_load() {
    if (statues) statues->clear();
    // A World made by its constructor alone has no features: each one is looked for.
    if (turn_combat) turn_combat->drop_fight();
    kernel.reset();
    usecode.reset();
    gumps.gumps.clear();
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
