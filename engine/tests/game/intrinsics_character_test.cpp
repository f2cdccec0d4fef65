// The character intrinsics called through the World's intrinsic table, with argument bytes laid on
// a calling script's stack as the interpreter leaves them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gamedata/fix_switches.h"
#include "gamedata/folder_copy_source.h"
#include "gamedata/game_copy.h"
#include "kit/intrinsic_calls.h"
#include "kit/loaded_sample.h"
#include "kit/usecode_assembler.h"
#include "kit/world_fixture.h"
#include "processes/game_processes.h"
#include "usecode/intrinsic_args.h"
#include "usecode/uc_process.h"
#include "world/process_types.h"

namespace vr {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Exercises the character intrinsics numbered 0x83 to 0xB3 against a small world with one
// character, a few item shapes and a calling script. Argument bytes are laid on that script's
// stack, usually the pointer to the character followed by 16-bit words, and the intrinsic is then
// called by number. The checks read the result together with the actor's flags and fields, the
// processes started or ended in the kernel, and the bytes written back to a script's stack. Ids
// with no character behind them and arguments left out are tried as well, since scripts can pass
// both. The test of changed game classes also touches state shared by the whole program and puts
// it back before its assertions.
constexpr std::uint16_t npc = 20;
constexpr std::uint16_t npc_shape = 300;
constexpr std::uint16_t sword_shape = 400;  // worn in slot 2 (type-flag nibble 3)
constexpr std::uint16_t helm_shape = 401;   // worn in slot 2 too
constexpr std::uint16_t rock_shape = 402;   // cannot be worn
constexpr std::uint16_t backpack_shape = 529;
constexpr std::int32_t combat_music = 98;  // the track of the Avatar's combat mode

// The low byte comes first: 0x0103 becomes 03 01, which the schedule test compares byte by byte.
Bytes w16(std::uint16_t v) {
    return kit::words({v});
}
// An immediate usecode pointer to an object id: the script's `this`.
Bytes this_of(std::uint16_t id) {
    return kit::ArgBytes{}.item(id).bytes;
}
// The order of the parts is the order of the arguments, so the pointer to the character has to be
// the first part.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Holds the world that each test builds afresh, with helpers that turn a call into stack bytes.
// The reference to the World is bound to the fixture declared before it, so that order must stay,
// and a copied object would still refer to the first one's World.
struct CharWorld {
    kit::TestWorld tw;
    World& w = *tw.world;
    // The script whose stack carries the arguments and whose class and item some intrinsics look
    // at. It is looked up in the kernel and not owned here; tests point it at another script to
    // change who is calling.
    UCProcess* caller = nullptr;

    CharWorld() {
        set_slot(sword_shape, 3);
        set_slot(helm_shape, 3);
        set_slot(rock_shape, 0);
        set_slot(backpack_shape, 0);  // the backpack's slot never comes from its type flags
        tw.add_actor(npc, npc_shape, 1000, 1000, 0);
        caller = spawn(0x100, 0);
    }
    // Replaces the shape's whole record, with only the low nibble of byte 2 chosen here. A nibble
    // of 3 means slot 2, and 0 means the shape cannot be worn.
    void set_slot(std::uint16_t shape, std::uint8_t nibble) {
        TypeFlagRecord r;
        r.bytes[2] = nibble;
        tw.data.type_flags.set_record(shape, r);
    }
    // The script is created without being run, so its stack and fields stay as a test sets them
    // and the class needs no code behind it.
    UCProcess* spawn(std::uint16_t cls, std::uint16_t offset) {
        const std::uint16_t pid = w.usecode.spawn(cls, offset, std::nullopt, {}, RunNow::no);
        return process_as<UCProcess>(w.kernel.get_process(pid));
    }
    // The id must belong to an existing character, because neither the lookup nor the conversion
    // is checked for null. Ids such as 9999 go through the intrinsics only.
    Actor& actor(std::uint16_t id) { return *w.objects.find(id)->as_actor(); }
    // Calls intrinsic `number` with the bytes pushed on the caller's stack.
    std::uint16_t call(std::uint16_t number, const Bytes& bytes) {
        return kit::call_intrinsic(w.usecode, number, bytes, caller);
    }
    // Leaving out the rest means that the intrinsic finds no argument after the character, which
    // several tests use on purpose.
    std::uint16_t call_on(std::uint16_t number, std::uint16_t id, const Bytes& rest = {}) {
        return call(number, cat({this_of(id), rest}));
    }
};

TEST(CharacterIntrinsics, RegisteredUnderTheirNumbersAndNames) {
    CharWorld c;
    const std::vector<std::pair<std::uint16_t, std::string>> named = {
        {0x83, "npc_set_in_combat"}, {0x8B, "npc_is_enemy"},   {0x8C, "npc_is_dead"},
        {0x8D, "npc_set_flag"},      {0x8E, "npc_clear_flag"}, {0x8F, "npc_is_flag"},
        {0x92, "npc_is_flag"},       {0x95, "npc_is_flag"},    {0x96, "npc_set_feign_death"},
        {0x97, "npc_clear_flag"},    {0x9C, "npc_get_dir"},    {0xAD, "npc_create"},
        {0xB3, "npc_set_equip"},
    };
    for (const auto& [number, name] : named) EXPECT_EQ(c.w.usecode.intrinsic_name(number), name) << number;
    // From 0x83 to 0xB3 there are 49 numbers; the four from 0x98 to 0x9B are empty, which leaves
    // 45.
    int filled = 0;
    for (std::uint16_t n = 0x83; n <= 0xB3; ++n) filled += c.w.usecode.intrinsic(n) ? 1 : 0;
    EXPECT_EQ(filled, 45);
    for (std::uint16_t n : {0x98, 0x99, 0x9A, 0x9B}) EXPECT_FALSE(c.w.usecode.intrinsic(n)) << n;
}

TEST(CharacterIntrinsics, LifeAndDeathFlagsActOnTheirBits) {
    struct Case {
        std::uint16_t is, set, clear;  // 0: no generic body there
        std::uint32_t bit;
    };
    // Each row gives the query, set and clear numbers for one flag bit. The first row has no
    // query, and the last has no set number, so its bit is put in by hand.
    const Case cases[] = {{0, 0x8D, 0x8E, 0x1000},
                          {0x8F, 0x90, 0x91, 0x40000},
                          {0x92, 0x93, 0x94, 0x80000},
                          {0x95, 0, 0x97, 0x100000}};
    for (const Case& k : cases) {
        CharWorld c;
        Actor& a = c.actor(npc);
        // Bit 0x1 is on from the start so that a set call which clears it as a side effect is
        // noticed.
        a.actor_flags = 0x1;
        if (k.is) {
            EXPECT_EQ(c.call_on(k.is, npc), 0);
        }
        if (k.set) {
            EXPECT_EQ(c.call_on(k.set, npc), 0);
            EXPECT_EQ(a.actor_flags & k.bit, k.bit);
            // Only becoming immortal clears bit 0x1.
            EXPECT_EQ(a.actor_flags & 0x1, k.bit == 0x40000 ? 0u : 1u) << k.bit;
        } else {
            a.actor_flags |= k.bit;
        }
        if (k.is) {
            EXPECT_EQ(c.call_on(k.is, npc), 1);
        }
        EXPECT_EQ(c.call_on(k.clear, npc), 0);
        EXPECT_EQ(a.actor_flags & k.bit, 0u);
        if (k.is) {
            EXPECT_EQ(c.call_on(k.is, 9999), 0) << "no character: not set";
        }
    }
}

// Unlike the other flag queries, which answer 0 for a missing character, this one answers 1
// whenever the id does not lead to a character.
TEST(CharacterIntrinsics, NpcIsDeadCountsMissingCharactersAsDead) {
    CharWorld c;
    const std::uint16_t rock = c.tw.place(rock_shape, 10, 10, 0);
    EXPECT_EQ(c.call_on(0x8C, npc), 0);
    c.actor(npc).actor_flags |= actor_flag::dead;
    EXPECT_EQ(c.call_on(0x8C, npc), 1);
    EXPECT_EQ(c.call_on(0x8C, 60000), 1) << "past the table";
    EXPECT_EQ(c.call_on(0x8C, 30), 1) << "an empty slot";
    EXPECT_EQ(c.call_on(0x8C, rock), 1) << "not a character";
    EXPECT_EQ(c.call(0x8C, {}), 1) << "no argument at all";
}

TEST(CharacterIntrinsics, FeignDeathStartsOneClearingProcess) {
    CharWorld c;
    EXPECT_EQ(c.call_on(0x96, npc), 0);
    EXPECT_TRUE(c.actor(npc).actor_flags & actor_flag::feign_death);
    // The count must still be one after the second call: a character already feigning gets no
    // second process to clear the flag.
    EXPECT_EQ(c.w.kernel.count_exact(npc, process_type::clear_feign), 1u);
    c.call_on(0x96, npc);
    EXPECT_EQ(c.w.kernel.count_exact(npc, process_type::clear_feign), 1u) << "already feigning";
}

TEST(CharacterIntrinsics, StatsAndFieldsAreStoredAsGiven) {
    struct Case {
        std::uint16_t set, get;
        std::uint16_t value, expected;
    };
    // Some fields keep less than the word they are given. The setters 0x87 and 0x89 keep the low
    // byte, so 0x1234 reads back as 0x34, and 0xAF keeps only whether the value is nonzero, so 5
    // reads back as 1.
    const Case cases[] = {
        {0xA8, 0xA3, 0xFFFF, 0xFFFF}, {0xA9, 0xA4, 7, 7},   {0xAA, 0xA5, 300, 300},
        {0xAB, 0xA6, 0, 0},           {0xAC, 0xA7, 42, 42}, {0x87, 0x88, 0x1234, 0x34},
        {0x89, 0x8A, 0x0F0F, 0x0F},   {0xAF, 0xB0, 5, 1},   {0xAF, 0xB0, 0, 0},
    };
    for (const Case& k : cases) {
        CharWorld c;
        c.actor(npc).hit_points = 9;
        // Air-walk is on beforehand so that storing 0 through 0xAF has something to clear.
        c.actor(npc).actor_flags = actor_flag::air_walk;
        EXPECT_EQ(c.call_on(k.set, npc, w16(k.value)), 0);
        EXPECT_EQ(c.call_on(k.get, npc), k.expected) << k.set;
        EXPECT_EQ(c.call_on(k.get, 9999), 0);
        // Not even the case that stores 0 may mark the character dead; the setters only store.
        EXPECT_FALSE(c.actor(npc).actor_flags & actor_flag::dead) << "no side effect";
    }
    CharWorld c;
    c.actor(npc).actor_flags = actor_flag::air_walk;
    c.call_on(0xAF, npc);
    EXPECT_EQ(c.call_on(0xB0, npc), 0) << "a missing argument clears air-walk";
}

TEST(CharacterIntrinsics, TargetsAndEnemies) {
    CharWorld c;
    Actor& other = c.tw.add_actor(21, npc_shape, 1100, 1000, 0);
    // Being an enemy is a test of shared bits: 0x04 & 0x06 leaves 0x04 and gives 1, while 0x01 &
    // 0x06 leaves nothing and gives 0.
    other.alignment = 0x04;
    c.actor(npc).enemy_alignment = 0x06;
    EXPECT_EQ(c.call_on(0x8B, npc, w16(21)), 1);
    other.alignment = 0x01;
    EXPECT_EQ(c.call_on(0x8B, npc, w16(21)), 0);
    EXPECT_EQ(c.call_on(0x8B, npc, w16(9999)), 0);

    // The target field is filled directly, without entering combat, to show that the query hides
    // it until the combat flag is on.
    c.actor(npc).target = 21;
    EXPECT_EQ(c.call_on(0x86, npc), 0) << "not in combat";
    // Setting a target also enters combat and starts the combat process, although no object 777
    // was added.
    EXPECT_EQ(c.call_on(0x85, npc, w16(777)), 0);
    EXPECT_TRUE(c.actor(npc).actor_flags & actor_flag::in_combat);
    EXPECT_EQ(c.call_on(0x86, npc), 777) << "the target is not checked";
    EXPECT_EQ(c.w.kernel.count_exact(npc, process_type::combat), 1u);
    // Leaving combat has to end the process as well as clear the flag.
    c.call_on(0x84, npc);
    EXPECT_FALSE(c.actor(npc).actor_flags & actor_flag::in_combat);
    EXPECT_EQ(c.w.kernel.count_exact(npc, process_type::combat), 0u);
}

// For actor 1, entering combat starts no combat process but puts track 98 over the current music;
// leaving combat takes it off again.
TEST(CharacterIntrinsics, AvatarCombatModeSwitchesTheMusic) {
    CharWorld c;
    c.tw.add_actor(1, npc_shape, 500, 500, 0);
    c.call_on(0x83, 1);
    EXPECT_TRUE(c.actor(1).actor_flags & actor_flag::in_combat);
    EXPECT_EQ(c.w.sound->override_track, combat_music);
    EXPECT_EQ(c.w.kernel.count_exact(1, process_type::combat), 0u) << "the player fights himself";
    c.call_on(0x84, 1);
    EXPECT_FALSE(c.actor(1).actor_flags & actor_flag::in_combat);
    EXPECT_EQ(c.w.sound->override_track, 0);
}

TEST(CharacterIntrinsics, DoAnimPassesTheDirection) {
    struct Case {
        Bytes rest;
        std::int32_t direction;
    };
    // A direction of 5 is passed on, 8 and 9 become -1, and a missing word reads as 0, so it gives
    // direction 0 and not -1.
    const Case cases[] = {
        {cat({w16(3), w16(5)}), 5}, {cat({w16(3), w16(8)}), -1}, {cat({w16(3), w16(9)}), -1}, {w16(3), 0}};
    for (const Case& k : cases) {
        CharWorld c;
        const std::uint16_t pid = c.call_on(0x9F, npc, k.rest);
        auto* anim = process_as<ActorAnimProcess>(c.w.kernel.get_process(pid));
        ASSERT_NE(anim, nullptr);
        EXPECT_EQ(anim->action, 3);
        EXPECT_EQ(anim->direction, k.direction);
        EXPECT_EQ(anim->steps, 0);
    }
    CharWorld c;
    EXPECT_EQ(c.call_on(0x9F, 9999, w16(3)), 0);
    // Once the fast area exists, a character listed on the map outside it does not animate.
    c.w.fast_center_valid = true;
    // The complement is computed as an int, so it is cast back to the 16-bit width of the flags.
    c.actor(npc).flags &= static_cast<std::uint16_t>(~item_flag::fast_area);
    EXPECT_EQ(c.call_on(0x9F, npc, w16(3)), 0);
    c.actor(npc).flags |= item_flag::fast_area;
    // The same call works again once the character is back in the fast area, so the refusal came
    // from that flag alone.
    EXPECT_NE(c.call_on(0x9F, npc, w16(3)), 0);
}

TEST(CharacterIntrinsics, PathfindingReplacesTheEarlierWalk) {
    CharWorld c;
    const std::uint16_t rock = c.tw.place(rock_shape, 10, 10, 0);
    // The height is given as 0x0107 and only its low byte 7 may reach the process.
    const std::uint16_t first = c.call_on(0xA1, npc, cat({w16(500), w16(600), w16(0x0107)}));
    auto* walk = process_as<PathfindProcess>(c.w.kernel.get_process(first));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->x, 500);
    EXPECT_EQ(walk->y, 600);
    EXPECT_EQ(walk->z, 7) << "z is a byte";
    const std::uint16_t second = c.call_on(0xA2, npc, cat({w16(rock), w16(99)}));
    auto* to_item = process_as<PathfindProcess>(c.w.kernel.get_process(second));
    ASSERT_NE(to_item, nullptr);
    EXPECT_EQ(to_item->target, rock);
    // One walk is left, not two: starting the walk to the rock ended the walk to the point.
    EXPECT_EQ(c.w.kernel.count_exact(npc, process_type::pathfind), 1u);
    EXPECT_EQ(c.call_on(0xA2, npc, w16(30)), 0) << "no such item";
}

TEST(CharacterIntrinsics, ActivitiesStartTheirProcesses) {
    CharWorld c;
    // Activity 0 starts the loiter process but hands back the pid of its delay, so a script
    // waiting on the result waits for the delay.
    EXPECT_NE(c.call_on(0xAE, npc, w16(0)), 0) << "loitering returns the delay's pid";
    EXPECT_EQ(c.w.kernel.count_exact(npc, process_type::loiter), 1u);
    const std::uint16_t stand = c.call_on(0xAE, npc, w16(2));
    const Process* anim = c.w.kernel.find_process(npc, process_type::actor_anim);
    ASSERT_NE(anim, nullptr);
    // Activity 2 returns the pid of the animation it started, while 1 enters combat and 9 is just
    // recorded, both with a result of 0.
    EXPECT_EQ(stand, anim->pid);
    EXPECT_EQ(c.call_on(0xAE, npc, w16(1)), 0);
    EXPECT_TRUE(c.actor(npc).actor_flags & actor_flag::in_combat);
    EXPECT_EQ(c.call_on(0xAE, npc, w16(9)), 0);
    EXPECT_EQ(c.actor(npc).activity, 9);
}

TEST(CharacterIntrinsics, ScheduleSendsTheEventToTheLivingOnly) {
    CharWorld c;
    // The character's own class answers the schedule event.
    kit::UcProgram program;
    // The character's class number is 0x400 combined with its id: for 20 that is 0x414.
    kit::UcAssembler& cls = program.cls(0x400 | npc, "NPC");
    // The entry offset is taken before the return is emitted, so the event starts at that return
    // and ends at once.
    cls.on_event(World::event_schedule, cls.here());
    cls.ret();
    ASSERT_TRUE(c.tw.data.usecode.open(program.bytes())) << c.tw.data.usecode.error();
    c.actor(npc).ext_flags |= item_ext_flag::npc;

    const std::uint16_t pid = c.call_on(0xB1, npc, cat({w16(0x0103), w16(0x0204)}));
    auto* script = process_as<UCProcess>(c.w.kernel.get_process(pid));
    ASSERT_NE(script, nullptr);
    // The event's arguments lie right below the 2-byte this value at the top of the new script's stack.
    const std::size_t args_at = UCProcess::stack_size - 2 - 4;
    EXPECT_EQ(Bytes(script->stack.begin() + args_at, script->stack.begin() + args_at + 4),
              (Bytes{0x03, 0x01, 0x04, 0x02}));

    c.actor(npc).actor_flags |= actor_flag::dead;
    // The count of spawned events is compared too, because a result of 0 alone would not show that
    // no event was sent for a dead character.
    const std::uint64_t before = c.w.events_spawned;
    EXPECT_EQ(c.call_on(0xB1, npc, cat({w16(3), w16(4)})), 0);
    EXPECT_EQ(c.w.events_spawned, before);
}

TEST(CharacterIntrinsics, EquipmentGoesOnTheSlotOfItsShape) {
    CharWorld c;
    const std::uint16_t sword = c.tw.place(sword_shape, 10, 10, 0);
    const std::uint16_t helm = c.tw.place(helm_shape, 20, 10, 0);
    const std::uint16_t rock = c.tw.place(rock_shape, 30, 10, 0);
    const std::uint16_t pack = c.tw.place(backpack_shape, 40, 10, 0);

    EXPECT_EQ(c.call_on(0xB3, npc, cat({w16(77), w16(sword)})), 1) << "the slot argument does not matter";
    const Item& s = *c.w.objects.find(sword);
    EXPECT_EQ(s.parent, npc);
    // The slot of a worn item is kept in its z as slot + 1: the sword has 3 for slot 2 and the
    // backpack 7 for slot 6.
    EXPECT_EQ(s.z, 3) << "slot 2 + 1";
    EXPECT_TRUE(s.flags & item_flag::equipped);
    EXPECT_FALSE(s.flags & item_flag::contained);
    EXPECT_EQ(c.call_on(0xB2, npc, w16(2)), sword);

    // The helm belongs in the slot the sword already fills, so the call returns 0 and both items
    // keep the parent they had.
    EXPECT_EQ(c.call_on(0xB3, npc, cat({w16(2), w16(helm)})), 0) << "slot taken: no swap";
    EXPECT_EQ(c.w.objects.find(helm)->parent, 0);
    EXPECT_EQ(c.w.objects.find(sword)->parent, npc);
    EXPECT_EQ(c.call_on(0xB3, npc, cat({w16(0), w16(rock)})), 0) << "cannot be worn";

    // The backpack has the same zero nibble as the rock, yet it can be worn: its slot 6 follows
    // from the shape number.
    EXPECT_EQ(c.call_on(0xB3, npc, cat({w16(0), w16(pack)})), 1);
    EXPECT_EQ(c.w.objects.find(pack)->z, 7);
    EXPECT_EQ(c.call_on(0xB2, npc, w16(6)), pack);
    // The query takes the slot and not the stored z, so 7 does not find the backpack.
    EXPECT_EQ(c.call_on(0xB2, npc, w16(7)), 0);
    EXPECT_EQ(c.call_on(0xB2, npc, w16(0)), 0);
    EXPECT_EQ(c.call_on(0xB3, 9999, cat({w16(0), w16(helm)})), 0);
}

TEST(CharacterIntrinsics, CreateWritesTheNewIdAndMarksSummons) {
    CharWorld c;
    c.tw.add_actor(1, npc_shape, 500, 500, 0).mapnum = 5;
    // The class and the item of the caller decide how the new character is marked: here class 1417
    // acts for actor 1, and the result carries bit 0x100.
    UCProcess* spell = c.spawn(1417, 0x80);
    spell->item = 1;
    c.caller = spell;
    // A slot on the caller's own stack receives the new id.
    c.caller->sp -= 2;
    const std::uint16_t slot = static_cast<std::uint16_t>(c.caller->sp);
    // A pointer into a script's stack is four bytes: the offset in that stack, then the pid of the
    // script owning it, each with the low byte first.
    const Bytes out_ptr = {static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(slot >> 8),
                           static_cast<std::uint8_t>(spell->pid), static_cast<std::uint8_t>(spell->pid >> 8)};
    const std::uint16_t id = c.call(0xAD, cat({out_ptr, w16(npc_shape), w16(2)}));
    ASSERT_NE(id, 0);
    // The id is both returned and written through the pointer, again low byte first.
    EXPECT_EQ(spell->stack[slot] | (spell->stack[slot + 1] << 8), id);
    const Actor& made = c.actor(id);
    EXPECT_EQ(made.mapnum, 5) << "the Avatar's map";
    EXPECT_EQ(made.frame, 2);
    EXPECT_TRUE(made.ext_flags & 0x100) << "summoned by the Avatar";
    EXPECT_FALSE(made.flags & item_flag::transient);
    EXPECT_TRUE(made.flags & item_flag::ethereal);

    UCProcess* trap = c.spawn(0x200, 0);
    // The class is overwritten after the spawn to make this script look like the trap's. With
    // class 1413 the new character is transient and does not get the Avatar's summon bit.
    trap->code_class = 1413;
    c.caller = trap;
    const std::uint16_t trapped = c.call(0xAD, cat({this_of(0), w16(npc_shape), w16(0)}));
    ASSERT_NE(trapped, 0);
    EXPECT_TRUE(c.actor(trapped).flags & item_flag::transient);
    EXPECT_FALSE(c.actor(trapped).ext_flags & 0x100);
    {
        ScopedFixSwitches off;
        // The same caller makes the same call, so the missing transient flag can only come from
        // the switch. The guard is declared first so that the change ends with the block.
        fix_switches().bug_fixes = false;
        const std::uint16_t kept = c.call(0xAD, cat({this_of(0), w16(npc_shape), w16(0)}));
        EXPECT_FALSE(c.actor(kept).flags & item_flag::transient) << "the fix is switched off";
    }
}

TEST(CharacterIntrinsics, OnlyTheFixesOfAClassThatDiffersInThisCopyGoOff) {
    constexpr std::uint16_t trap_summon_class = 1413, stasis_stone_class = 1163;
    // Tables made from the sample game, and the sample with the trap's summoning class changed.
    const GameData& sample = kit::loaded_sample_game();
    // The unchanged sample is measured first, and the changed copy is then compared with that
    // fingerprint.
    const CopySource source =
        copy_source(sample.folder, sample.usecode.flex(), sample.fixed, sample.nonfixed, sample.usecode_path);
    const CopyFingerprint known = measure_copy(source);
    GameCopy::reset();  // the sample's load identified its folder; the changed copy is hashed afresh
    const Bytes mended_class = {0x5A};
    CopySource changed = source;
    // The reader and the class lookup below hold references to locals of this test, so they may be
    // used only while it runs. A failed read is passed on as it is, without the extra byte.
    changed.read = [&](const std::string& path, Bytes& out) {
        if (!source.read(path, out)) return false;
        if (path == sample.usecode_path) out.push_back(0x5A);  // the file differs with its class
        return true;
    };
    changed.usecode_entry = [&](std::uint32_t n) {
        // Only the entry of class 1413 is swapped; the others come from the sample. That is why
        // the log must report exactly one class and no map as different.
        return n == kFirstClassEntry + trap_summon_class ? std::span<const std::uint8_t>(mended_class)
                                                         : source.usecode_entry(n);
    };
    testing::internal::CaptureStderr();
    GameCopy::identify(changed, known);
    const std::string log = testing::internal::GetCapturedStderr();

    CharWorld c;
    c.caller = c.spawn(0x200, 0);
    c.caller->code_class = trap_summon_class;
    const std::uint16_t summoned = c.call(0xAD, cat({this_of(0), w16(npc_shape), w16(0)}));
    // Class 1163 switching stasis off sets global bit zero only when its fix is active, so the bit
    // shows that a difference in class 1413 leaves other fixes alone.
    auto stone = kit::script_caller(c.w, stasis_stone_class, 5);
    kit::call_intrinsic(c.w, 0xD0, {0}, stone.get());
    // The answer has to be read before the reset, which forgets the identified copy. The reset in
    // turn comes before the checks, because a failing assertion leaves the test early and would
    // let the changed copy leak into later tests.
    const bool trap_class_unchanged = GameCopy::class_unchanged(trap_summon_class);
    GameCopy::reset();

    EXPECT_NE(log.find("; 1 usecode classes and 0 maps differ"), std::string::npos) << log;
    EXPECT_FALSE(trap_class_unchanged);
    ASSERT_NE(summoned, 0);
    EXPECT_FALSE(c.actor(summoned).flags & item_flag::transient) << "the trap's fix is off";
    EXPECT_EQ(c.w.usecode.get_globals(0, 1), 1u) << "the stone's fix stays on";
}

TEST(CharacterIntrinsics, CreateWithNoFreeIdWritesNothing) {
    CharWorld c;
    // Creates characters until none can be made, so that the call under test meets a full table.
    while (c.w.create_monster(npc_shape, 0) != 0) {
    }
    c.caller->sp -= 2;
    const std::uint16_t slot = static_cast<std::uint16_t>(c.caller->sp);
    // These two marker bytes must survive: on failure the script's variable keeps its old value
    // and is not overwritten with 0.
    c.caller->stack[slot] = 0xAB;
    c.caller->stack[slot + 1] = 0xCD;
    const Bytes out_ptr = {static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(slot >> 8),
                           static_cast<std::uint8_t>(c.caller->pid),
                           static_cast<std::uint8_t>(c.caller->pid >> 8)};
    // The size is taken after the table was filled, so any difference would come from the failed
    // call leaving something behind.
    const std::size_t ether = c.w.ether.size();
    EXPECT_EQ(c.call(0xAD, cat({out_ptr, w16(npc_shape), w16(0)})), 0);
    EXPECT_EQ(c.caller->stack[slot], 0xAB);
    EXPECT_EQ(c.caller->stack[slot + 1], 0xCD);
    EXPECT_EQ(c.w.ether.size(), ether);
}

}  // namespace
}  // namespace vr
