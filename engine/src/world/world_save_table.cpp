// The rows of the save image's sections: for each, its writer and reader over the world and what an
// image without it leaves.
#include "world/world_save_table.h"

#include <array>
#include <string_view>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "world/actor.h"
#include "world/combat_hooks.h"
#include "world/growth_hooks.h"
#include "world/party_hooks.h"
#include "world/statue_hooks.h"
#include "world/window_hooks.h"
#include "world/world.h"

namespace vr {
namespace {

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

// The barks, the question and the open windows. A World without the window library cannot rebuild
// a window, so it writes none (World::save_game refuses to save one) and an image that holds windows
// fails here.
void save_gumps(const World& world, SaveWriter& out) {
    out.put_tag("GUMP");
    save_barks(out, world.talk.barks, world.talk.ask_menu ? &*world.talk.ask_menu : nullptr);
    if (world.windows)
        world.windows->save_windows(out);
    else
        out.put_u16(0);
}
bool load_gumps(World& world, SaveReader& in) {
    if (!in.expect_tag("GUMP") || !load_barks(in, world.talk.barks, world.talk.ask_menu)) return false;
    if (world.talk.ask_menu) world.talk.ask_menu->serial = ++world.talk.ask_serial;
    if (world.windows) return world.windows->load_windows(in);
    return in.read_u16() == 0 && !in.bad();
}

bool load_objects_section(World& world, SaveReader& in) {
    // A load into an empty world (the whole image's) has nothing to take away first.
    if (world.objects.object_count() != 0) {
        world.objects.reset_keeping_objects();
        world.map.clear(0);
    }
    const bool read = in.expect_tag("OBJS") && world.load_objects(in);
    // What the image did not make again goes now, whole or damaged.
    world.objects.drop_kept();
    if (!read) return false;
    const Item* avatar = world.objects.avatar_item();
    world.avatar_dead = avatar && avatar->as_actor() && (avatar->as_actor()->actor_flags & actor_flag::dead);
    return true;
}

constexpr std::array<SaveSectionRow, save_section_count> rows = {{
    {.section = SaveSection::usecode,
     .tag = "UCVM",
     .word = "usecode",
     .save = [](const World& w, SaveWriter& out) { w.usecode.save(out); },
     .load = [](World& w, SaveReader& in, std::uint32_t) { return w.usecode.load(in); }},
    {.section = SaveSection::kernel,
     .tag = "KERN",
     .word = "kernel",
     .save = [](const World& w, SaveWriter& out) { w.kernel.save(out); },
     .load =
         [](World& w, SaveReader& in, std::uint32_t) {
             return w.kernel.load(in, [&w](std::string_view tag) { return w.make_saved_process(tag); });
         }},
    // The world's record is read field by field: an image cut inside it runs out where the objects'
    // tag should stand.
    {.section = SaveSection::world,
     .tag = "WRLD",
     .word = "world",
     .cut_word = "objects",
     .save =
         [](const World& w, SaveWriter& out) {
             out.put_tag("WRLD");
             w.save_world_state(out);
         },
     .load =
         [](World& w, SaveReader& in, std::uint32_t version) {
             if (!in.expect_tag("WRLD")) return false;
             w.load_world_state(in, version);
             return !in.bad();
         }},
    {.section = SaveSection::objects,
     .tag = "OBJS",
     .word = "objects",
     .save =
         [](const World& w, SaveWriter& out) {
             out.put_tag("OBJS");
             w.save_objects(out);
         },
     .load = [](World& w, SaveReader& in, std::uint32_t) { return load_objects_section(w, in); }},
    {.section = SaveSection::maps,
     .tag = "MAPS",
     .word = "maps",
     .save =
         [](const World& w, SaveWriter& out) {
             out.put_tag("MAPS");
             w.save_map_records(out);
         },
     .load =
         [](World& w, SaveReader& in, std::uint32_t) {
             std::uint32_t map_number = 0;
             return in.expect_tag("MAPS") && w.load_map_records(in, map_number);
         }},
    {.section = SaveSection::gumps,
     .tag = "GUMP",
     .word = "gumps",
     .save = save_gumps,
     .load = [](World& w, SaveReader& in, std::uint32_t) { return load_gumps(w, in); }},
    {.section = SaveSection::party,
     .tag = "PRTY",
     .word = "party",
     .since = 4,
     .save = [](const World& w, SaveWriter& out) { save_party(w, out); },
     .load = [](World& w, SaveReader& in, std::uint32_t) { return load_party(w, in); },
     .reset =
         [](World& w) {
             if (w.party) w.party->reset();
         }},
    // The world layout's mark: which layout the game was saved with, so that a load can say so.
    {.section = SaveSection::layout,
     .tag = "WRLD",
     .word = "world",
     .since = 5,
     .save =
         [](const World& w, SaveWriter& out) {
             out.put_tag("WRLD");
             w.save_layout_mark(out);
         },
     .load =
         [](World& w, SaveReader& in, std::uint32_t) {
             if (!in.expect_tag("WRLD")) return false;
             w.load_layout_mark(in);
             return !in.bad();
         }},
    // The item powers' reader only marks damage; a cut section is reported here under its own word
    // rather than at whichever section comes next. A world without the powers reads nothing of it
    // and leaves it to the next section's tag.
    {.section = SaveSection::item_powers,
     .tag = "ITPW",
     .word = "item powers",
     .optional = true,
     .save =
         [](const World& w, SaveWriter& out) {
             if (w.item_powers) w.item_powers->save(out);
         },
     .load =
         [](World& w, SaveReader& in, std::uint32_t) {
             if (w.item_powers) w.item_powers->load(in);
             return !in.bad();
         },
     .reset =
         [](World& w) {
             if (w.item_powers) w.item_powers->reset();
         }},
    {.section = SaveSection::levels,
     .tag = "LVL1",
     .word = "levels",
     .since = 6,
     .save = [](const World& w, SaveWriter& out) { save_levels(w, out); },
     .load = [](World& w, SaveReader& in, std::uint32_t) { return load_levels(w, in); },
     .reset =
         [](World& w) {
             if (w.leveling) w.leveling->clear();
         }},
    // The party's load has emptied the banter already.
    {.section = SaveSection::banter,
     .tag = "BNTR",
     .word = "banter",
     .optional = true,
     .save =
         [](const World& w, SaveWriter& out) {
             if (w.party && w.party->banter_has_state()) w.party->save_banter(out);
         },
     .load = [](World& w, SaveReader& in, std::uint32_t) { return w.party && w.party->load_banter(in); }},
    // A world without the feature has nothing to keep the next three in, so it reads only an image
    // without them.
    {.section = SaveSection::creatures,
     .tag = "CRTR",
     .word = "creatures",
     .optional = true,
     .save =
         [](const World& w, SaveWriter& out) {
             if (w.creatures && w.creatures->has_saved_state()) w.creatures->save(out);
         },
     .load = [](World& w, SaveReader& in,
                std::uint32_t) { return w.creatures && w.creatures->load_state(in); },
     .reset =
         [](World& w) {
             if (w.creatures) w.creatures->reset();
         }},
    {.section = SaveSection::virtues,
     .tag = "VIRT",
     .word = "virtues",
     .optional = true,
     .save =
         [](const World& w, SaveWriter& out) {
             if (w.virtues && w.virtues->has_state()) w.virtues->save(out);
         },
     .load = [](World& w, SaveReader& in, std::uint32_t) { return w.virtues && w.virtues->load_state(in); },
     .reset =
         [](World& w) {
             if (w.virtues) w.virtues->reset();
         }},
    {.section = SaveSection::spellbook,
     .tag = "SPBK",
     .word = "spellbook",
     .optional = true,
     .save =
         [](const World& w, SaveWriter& out) {
             if (w.spells) w.spells->save(out);
         },
     .load = [](World& w, SaveReader& in, std::uint32_t) { return w.spells && w.spells->load(in); },
     .reset =
         [](World& w) {
             if (w.spells) w.spells->reset();
         }},
    // As with the item powers, a world without statues leaves the section to the end's tag.
    {.section = SaveSection::statues,
     .tag = "RKFL",
     .word = "statues",
     .optional = true,
     .save =
         [](const World& w, SaveWriter& out) {
             if (w.statues) w.statues->save(out);
         },
     .load =
         [](World& w, SaveReader& in, std::uint32_t) {
             if (w.statues) w.statues->load(in);
             return !in.bad();
         },
     .reset =
         [](World& w) {
             if (w.statues) w.statues->clear();
         }},
}};

constexpr bool rows_in_image_order() {
    for (std::size_t n = 0; n < rows.size(); ++n)
        if (static_cast<std::size_t>(rows[n].section) != n) return false;
    return true;
}
static_assert(rows_in_image_order(), "row n of the save section table must be SaveSection n");

}  // namespace

std::span<const SaveSectionRow, save_section_count> save_section_table() {
    return rows;
}

}  // namespace vr
