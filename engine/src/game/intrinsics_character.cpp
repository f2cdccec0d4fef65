/*
 * Fills the intrinsic table with the bodies that scripts call on characters: combat, alignment,
 * life-and-death flags, stats, movement, creation and equipment. A typical body finds its
 * character through the arguments, does one small job and returns a 16-bit value, mostly 0 when
 * there is no such character. Plain fields go through the shared getter and setter templates, and
 * generic flag bodies are built from a table of rows. The rest pass ids to the World, whose calls
 * may run scripts, so a body that goes on with a character or item afterwards looks it up again by
 * id.
 */
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "game/intrinsics.h"
#include "gamedata/fix_switches.h"
#include "gamedata/game_copy.h"
#include "gamedata/game_data.h"
#include "processes/wait_and_service_processes.h"
#include "usecode/uc_process.h"
#include "world/actor.h"
#include "world/intrinsic_support.h"
#include "world/world.h"

namespace vr {

namespace {

using intrinsic::actor;
using intrinsic::actor_arg;
using intrinsic::add;
using intrinsic::object;
using intrinsic::u16;
using intrinsic::u8;

// The script that summons a monster for a trap; the monster it makes must not outlive the map.
constexpr std::uint16_t trap_summon_class = 1413;
// The Avatar's summoning spell, and the offset of its body that makes the creature.
constexpr std::uint16_t summon_spell_class = 1417;
constexpr std::uint16_t summon_spell_offset = 0x80;
// Extended flag of a creature the Avatar summoned (banishing spares it).
constexpr std::uint16_t summoned_by_avatar = 0x0100;
// Actor-flag bit cleared when a character becomes immortal.
constexpr std::uint32_t immortal_clears = 0x0001;

// The backpack goes in a slot of its own, whatever its type flags say.
constexpr std::uint16_t backpack_shape = 529;
// Also the highest slot number that find_equipped accepts.
constexpr std::uint16_t backpack_slot = 6;
// Slot 0 is a real slot, so a shape without one needs a negative value; this is why equip_slot_of
// returns a signed number.
constexpr std::int32_t no_slot = -1;

// One life-and-death flag and the numbers of its generic bodies (0: none registered there).
struct ActorFlagRow {
    // Number of the body that returns 1 when the bit is set, 0 when it is clear or there is no
    // character.
    std::uint16_t is;
    std::uint16_t set;
    std::uint16_t clear;
    // Mask within actor_flags; the generic bodies test, set and clear exactly this mask.
    std::uint32_t bit;
};

// The dead flag's test is npc_is_dead (0x8C) and feign death's setter npc_set_feign_death (0x96),
// bodies of their own.
constexpr std::array<ActorFlagRow, 4> actor_flag_rows = {{
    {0, 0x8D, 0x8E, actor_flag::dead},
    {0x8F, 0x90, 0x91, actor_flag::immortal},
    {0x92, 0x93, 0x94, actor_flag::withstands_death},
    {0x95, 0, 0x97, actor_flag::feign_death},
}};

// The equipment slot of a shape: 0 to 5 from its type flags, 6 for the backpack, no_slot when it
// cannot be worn.
std::int32_t equip_slot_of(const WorldObjects& world, std::uint16_t shape) {
    if (shape == backpack_shape) return backpack_slot;
    // The type flags count slots from 1 and use 0 for none, so a stored 3 becomes slot 2.
    const std::uint8_t n = world.game_data.type_flags.lookup(shape).equip_slot();
    return n == 0 ? no_slot : n - 1;
}

// The first equipped item of the character in the slot; 0 when none or the slot is out of range.
std::uint16_t find_equipped(World& world, const Actor& who, std::uint32_t slot) {
    // The slot comes from a script as an unsigned number, so a script's -1 arrives as 0xFFFF and
    // is turned away here too.
    if (slot > backpack_slot) return 0;
    // The contents list holds worn and carried items together; the equipped flag tells them apart.
    // Ids that no longer resolve to an item are passed over.
    for (const std::uint16_t id : who.contents) {
        const Item* item = object(world, id);
        if (!item || !(item->flags & item_flag::equipped)) continue;
        // Slot 6 is matched by shape, not through equip_slot_of, because type flags holding 7
        // would also come out as 6 and pass for a backpack.
        if (slot == backpack_slot ? item->shape == backpack_shape
                                  : equip_slot_of(world, item->shape) == static_cast<std::int32_t>(slot))
            return id;
    }
    return 0;
}

// Registers a body that reads one field of the character (0 without a character).
template <typename Get>
void add_getter(IntrinsicTable& table, std::uint16_t number, const char* name, Get get) {
    // The accessor is captured by value because the body runs long after add_getter has returned.
    // The cast keeps 16 bits, so a field of -1 reads as 0xFFFF, and a script cannot tell a field
    // holding 0 from a missing character.
    add(table, number, name, [get](World& w, IntrinsicArgs& args) -> std::uint16_t {
        const Actor* a = actor_arg(w, args);
        return a ? static_cast<std::uint16_t>(get(*a)) : 0;
    });
}

// Registers a body that stores its argument at 4 into one field of the character, as given.
template <typename Set>
void add_setter(IntrinsicTable& table, std::uint16_t number, const char* name, Set set) {
    // The result is 0 whether or not a character was found, so scripts get no sign of a failed
    // store.
    add(table, number, name, [set](World& w, IntrinsicArgs& args) -> std::uint16_t {
        if (Actor* a = actor_arg(w, args)) set(*a, u16(args, 4));
        return 0;
    });
}

void register_combat_and_alignment(IntrinsicTable& table) {
    add(table, 0x83, "npc_set_in_combat", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        if (const Actor* a = actor_arg(w, args)) w.set_in_combat(a->objid);
        return 0;
    });
    add(table, 0x84, "npc_clear_in_combat", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        if (const Actor* a = actor_arg(w, args)) w.clear_in_combat(a->objid);
        return 0;
    });
    add(table, 0x85, "npc_set_target", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        // The id is kept instead of a pointer, since the character must be found a second time
        // after the combat call.
        const std::uint16_t id = intrinsic::item_id(args);
        if (!actor(w, id)) return 0;
        // Combat has to be entered for the target to count: npc_get_target reports 0 while the
        // in_combat bit is clear.
        w.set_in_combat(id);
        // The combat event's script may have removed the character.
        if (Actor* a = actor(w, id)) a->target = u16(args, 4);
        return 0;
    });
    add_getter(table, 0x86, "npc_get_target",
               [](const Actor& a) { return (a.actor_flags & actor_flag::in_combat) ? a.target : 0; });
    // Only the low byte is kept, so a script value of 0x0102 is stored as 0x02. The enemy
    // alignment below is cut the same way.
    add_setter(table, 0x87, "npc_set_alignment",
               [](Actor& a, std::uint16_t v) { a.alignment = static_cast<std::uint8_t>(v); });
    add_getter(table, 0x88, "npc_get_alignment", [](const Actor& a) { return a.alignment; });
    add_setter(table, 0x89, "npc_set_enemy_alignment",
               [](Actor& a, std::uint16_t v) { a.enemy_alignment = static_cast<std::uint8_t>(v); });
    add_getter(table, 0x8A, "npc_get_enemy_alignment", [](const Actor& a) { return a.enemy_alignment; });
    // Both alignments are bit masks and one shared bit is enough: enemy_alignment 0x06 against
    // alignment 0x04 gives 1. The test runs one way, from the first character to the second, so
    // swapping the arguments can change the answer.
    add(table, 0x8B, "npc_is_enemy", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        const Actor* a = actor_arg(w, args);
        const Actor* other = a ? actor(w, u16(args, 4)) : nullptr;
        return other && (other->alignment & a->enemy_alignment) ? 1 : 0;
    });
}

void register_life_and_death(IntrinsicTable& table) {
    // A missing character counts as dead here, whereas the generic flag tests answer 0 for one.
    add(table, 0x8C, "npc_is_dead", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        const Actor* a = actor_arg(w, args);
        return !a || (a->actor_flags & actor_flag::dead) ? 1 : 0;
    });
    add(table, 0x96, "npc_set_feign_death", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        Actor* a = actor_arg(w, args);
        // A character already feigning death is left alone, so repeated calls while the bit is set
        // do not pile up processes for it.
        if (!a || (a->actor_flags & actor_flag::feign_death)) return 0;
        a->actor_flags |= actor_flag::feign_death;
        // The process is given the character's id, not the pointer, because it runs later, when
        // the actor may be gone.
        std::unique_ptr<Process> rise = std::make_unique<ClearFeignProcess>(w, w, a->objid);
        w.kernel.add_process(rise);
        return 0;
    });
}

void register_stats(IntrinsicTable& table) {
    add_getter(table, 0x9C, "npc_get_dir", [](const Actor& a) { return a.direction; });
    add_getter(table, 0x9D, "npc_get_map", [](const Actor& a) { return a.mapnum; });
    add_getter(table, 0xA0, "npc_get_last_anim", [](const Actor& a) { return a.last_anim; });
    add_getter(table, 0xA3, "npc_get_str", [](const Actor& a) { return a.strength; });
    add_getter(table, 0xA4, "npc_get_int", [](const Actor& a) { return a.intelligence; });
    add_getter(table, 0xA5, "npc_get_dex", [](const Actor& a) { return a.dexterity; });
    add_getter(table, 0xA6, "npc_get_hp", [](const Actor& a) { return a.hit_points; });
    add_getter(table, 0xA7, "npc_get_mana", [](const Actor& a) { return a.mana; });
    add_setter(table, 0xA8, "npc_set_str", [](Actor& a, std::uint16_t v) { a.strength = v; });
    add_setter(table, 0xA9, "npc_set_int", [](Actor& a, std::uint16_t v) { a.intelligence = v; });
    add_setter(table, 0xAA, "npc_set_dex", [](Actor& a, std::uint16_t v) { a.dexterity = v; });
    // Stores the number and nothing else: setting 0 hit points does not set the dead flag or run
    // an event, and there is no upper limit check.
    add_setter(table, 0xAB, "npc_set_hp", [](Actor& a, std::uint16_t v) { a.hit_points = v; });
    add_setter(table, 0xAC, "npc_set_mana", [](Actor& a, std::uint16_t v) { a.mana = v; });
    // Any nonzero argument sets the bit and zero clears it; the other actor flags are untouched.
    add_setter(table, 0xAF, "npc_set_airwalk", [](Actor& a, std::uint16_t v) {
        if (v)
            a.actor_flags |= actor_flag::air_walk;
        else
            a.actor_flags &= ~actor_flag::air_walk;
    });
    // Returns 1 instead of the masked bit, because add_getter keeps just 16 bits and a higher flag
    // bit would be lost.
    add_getter(table, 0xB0, "npc_get_airwalk",
               [](const Actor& a) { return (a.actor_flags & actor_flag::air_walk) ? 1 : 0; });
}

void register_movement(IntrinsicTable& table) {
    add(table, 0x9E, "npc_teleport", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        if (const Actor* a = actor_arg(w, args))
            w.teleport_npc(a->objid, u16(args, 4), u16(args, 6), u8(args, 8), u16(args, 10));
        return 0;
    });
    add(table, 0x9F, "npc_do_anim", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        const Actor* a = actor_arg(w, args);
        if (!a) return 0;
        std::int32_t direction = 0;
        // The direction is optional: the argument at 6 exists only when at least 8 bytes were
        // passed, otherwise 0 is used. Values 0 to 7 go through unchanged and anything larger
        // becomes -1, so 9 is passed on as -1.
        if (args.count >= 8) direction = u16(args, 6) < 8 ? u16(args, 6) : -1;
        return w.start_actor_anim(a->objid, u16(args, 4), direction, 0);
    });
    add(table, 0xA1, "npc_pathfind_to_xyz", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        const Actor* a = actor_arg(w, args);
        return a ? w.pathfind_to(a->objid, u16(args, 4), u16(args, 6), u8(args, 8), 0) : 0;
    });
    add(table, 0xA2, "npc_pathfind_to_item", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        const Actor* a = actor_arg(w, args);
        const std::uint16_t target = u16(args, 4);
        // Uses the same World call as npc_pathfind_to_xyz, with a zero point and the target's id
        // last. Without the check on the target, an id of 0 would become a request to walk to the
        // point 0,0,0.
        return a && object(w, target) ? w.pathfind_to(a->objid, 0, 0, 0, target) : 0;
    });
    add(table, 0xAE, "npc_set_activity", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        const Actor* a = actor_arg(w, args);
        return a ? w.set_activity(a->objid, u16(args, 4)) : 0;
    });
    add(table, 0xB1, "npc_schedule", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        const Actor* a = actor_arg(w, args);
        // The dead get no schedule event, so their scripts are not asked to start a new activity.
        if (!a || (a->actor_flags & actor_flag::dead)) return 0;
        return w.call_event_u16x2(a->objid, World::event_schedule, u16(args, 4), u16(args, 6));
    });
}

// npc_create: a monster of the shape and frame, put in the ether; its id written through the
// pointer at 0 and returned.
std::uint16_t create_npc(World& w, IntrinsicArgs& args) {
    const std::uint16_t id = w.create_monster(u16(args, 4), u16(args, 6));
    if (id == 0) return 0;
    if (Actor* made = actor(w, id)) {
        // The new monster belongs to the map the Avatar is on; if the Avatar cannot be found, it
        // keeps the map number it was created with.
        if (const Actor* avatar = actor(w, avatar_id)) made->mapnum = avatar->mapnum;
        const UCProcess* caller = args.process;
        // This test goes by the class whose code is running now, and applies only with the bug
        // fixes switched on and the script class unchanged in this game copy.
        if (caller && fix_switches().bug_fixes && caller->code_class == trap_summon_class &&
            GameCopy::class_unchanged(trap_summon_class))
            made->flags |= item_flag::transient;
        // This one goes by where the process was entered, and also requires that it runs for the
        // Avatar, so the same spell body run for another caster leaves the creature unmarked.
        if (caller && caller->entry_class == summon_spell_class &&
            caller->entry_offset == summon_spell_offset && caller->item == avatar_id)
            made->ext_flags |= summoned_by_avatar;
    }
    // The map number and flags are set before the push. The id is pushed and written out even when
    // the lookup above found no actor.
    w.push_ethereal(id);
    args.write_u16_through(0, id);
    return id;
}

// npc_set_equip: puts the item on the slot its shape names; 1 when it went on.
std::uint16_t set_equip(World& w, IntrinsicArgs& args) {
    Actor* who = actor_arg(w, args);
    const std::uint16_t id = u16(args, 6);
    Item* item = object(w, id);
    if (!who || !item) return 0;
    const std::int32_t slot = equip_slot_of(w, item->shape);
    // A filled slot refuses the new item instead of swapping, so a script must take the old one
    // off first. All the refusals come before the move and leave the item where it was.
    if (slot == no_slot || find_equipped(w, *who, static_cast<std::uint32_t>(slot))) return 0;
    // Only party members are asked about equip rules; an empty refusal text means the item is
    // allowed.
    if (w.party && (who->ext_flags & item_ext_flag::party_member) &&
        !w.party->equip_refusal(who->objid, id).empty())
        return 0;
    if (!w.move_to_container(id, who->objid, false, true)) return 0;
    // The move may have run scripts; look the item up again.
    item = object(w, id);
    if (!item) return 0;
    // A worn item is marked equipped in place of contained, though it still sits in the wearer's
    // contents. find_equipped depends on this bit.
    item->flags = static_cast<std::uint16_t>((item->flags & ~item_flag::contained) | item_flag::equipped);
    // For a worn item z holds the slot counted from 1 and not a height: slot 0 is stored as 1, the
    // backpack as 7.
    item->z = slot + 1;
    return 1;
}

void register_creation_and_equipment(IntrinsicTable& table) {
    add(table, 0xAD, "npc_create", create_npc);
    // The argument at 4 is the slot counted from 0; numbers above 6 give 0, the same as an empty
    // slot.
    add(table, 0xB2, "npc_get_equip", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        const Actor* a = actor_arg(w, args);
        return a ? find_equipped(w, *a, u16(args, 4)) : 0;
    });
    add(table, 0xB3, "npc_set_equip", set_equip);
}

void register_actor_flag_table(IntrinsicTable& table) {
    for (const ActorFlagRow& row : actor_flag_rows) {
        // Copied out of the row so that each body holds its own mask by value.
        const std::uint32_t bit = row.bit;
        // A 0 in the row skips the registration, which matters because 0 is itself a valid
        // intrinsic number.
        if (row.is)
            add(table, row.is, "npc_is_flag", [bit](World& w, IntrinsicArgs& args) -> std::uint16_t {
                const Actor* a = actor_arg(w, args);
                return a && (a->actor_flags & bit) ? 1 : 0;
            });
        if (row.set)
            add(table, row.set, "npc_set_flag", [bit](World& w, IntrinsicArgs& args) -> std::uint16_t {
                Actor* a = actor_arg(w, args);
                if (!a) return 0;
                a->actor_flags |= bit;
                // Clearing the immortal flag later does not bring this bit back.
                if (bit == actor_flag::immortal) a->actor_flags &= ~immortal_clears;
                return 0;
            });
        if (row.clear)
            add(table, row.clear, "npc_clear_flag", [bit](World& w, IntrinsicArgs& args) -> std::uint16_t {
                if (Actor* a = actor_arg(w, args)) a->actor_flags &= ~bit;
                return 0;
            });
    }
}

}  // namespace

// No number is registered by two of these groups, so none of them replaces another's body.
void register_character_intrinsics(IntrinsicTable& table) {
    register_combat_and_alignment(table);
    register_life_and_death(table);
    register_stats(table);
    register_movement(table);
    register_creation_and_equipment(table);
    register_actor_flag_table(table);
}

}  // namespace vr
