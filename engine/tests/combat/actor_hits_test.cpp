// Hits on characters: who can be hurt, the hooks' order, narration and log, death and its escapes,
// the Avatar's knock-down, block and blood, and the victim's step into combat.
#include <gtest/gtest.h>

#include <pthread.h>

#include <string>

#include "audio/sound_player.h"
#include "combat/creatures.h"
#include "combat/turn_combat.h"
#include "gamedata/world_ids.h"
#include "kit/fight_fixture.h"
#include "processes/actor_anim_process.h"
#include "processes/sprite_process.h"
#include "world/process_types.h"

namespace vr {
namespace {

using namespace kit::fight;

constexpr std::uint16_t villager_shape = 2;  // no creature record: no armour, no resistance

// Whether one of the actor's live animations plays the action.
bool animates(const World& w, std::uint16_t actor, std::int32_t action) {
    for (const auto& p : w.kernel.run_list) {
        // The cast gives null for processes of other kinds, and ended ones may still stand in the
        // list, hence the check for live.
        const auto* anim = process_as<ActorAnimProcess>(p.get());
        if (anim && p->live() && p->item == actor && anim->action == action) return true;
    }
    return false;
}

struct ActorHits : testing::Test {
    // w is bound to the world inside t, so t has to be declared first; the three actor pointers
    // also point into that world.
    kit::FightWorld t;
    World& w = *t.world;
    Actor* avatar = nullptr;
    Actor* villager = nullptr;
    Actor* other = nullptr;

    void SetUp() override {
        // The avatar is actor 1 with 40 hit points, the villagers are 3 and 4 with 30; the last
        // argument is strength. The damage sums in the tests below start from these values.
        avatar = &t.fighter(1, kit::sample::avatar_shape, 2000, 2000, 40, 10, 10);
        villager = &t.fighter(3, villager_shape, 2100, 2000, 30, 10, 10);
        other = &t.fighter(4, villager_shape, 2000, 2100, 30, 10, 10);
    }
    bool has_action(std::uint16_t actor, std::int32_t action) const { return animates(w, actor, action); }
    bool sound_playing(std::int32_t low, std::int32_t high) const {
        for (const SoundRecord& r : w.sound->playing_sounds())
            if (r.sound >= low && r.sound <= high) return true;
        return false;
    }
};

TEST_F(ActorHits, PartyMembersAndStrangersAreNeverHurt) {
    w.party->enabled = true;
    w.party->members = {3};
    // The arguments are victim, attacker, direction, damage and damage type. The two calls try
    // both ways round: the Avatar striking a member, and the member striking the Avatar.
    w.receive_hit(3, 1, 0, 10, 1);
    w.receive_hit(1, 3, 0, 10, 1);
    EXPECT_EQ(villager->hit_points, 30);
    EXPECT_EQ(avatar->hit_points, 40);

    auto strangers = std::make_unique<kit::PartyWithStrangers>(w);
    strangers->strangers = {4};
    w.party = std::move(strangers);
    w.receive_hit(4, 0, 0, 10, 1);
    EXPECT_EQ(other->hit_points, 30);
    // The refusal must come before any side effect: a recoil or a step into combat would have left
    // a process behind.
    EXPECT_EQ(w.kernel.process_count(), 0u);
}

TEST_F(ActorHits, APlainBlowUsesTheAttackersOwnValuesAndIsLogged) {
    // Scripted rolls are handed out in the order the code draws them, so a draw added or moved
    // inside the hit handling shifts the values that follow.
    t.script_rolls({12, 0});  // the hit roll lands
    testing::internal::CaptureStderr();
    // Damage 0 and type 0 ask for the attacker's own values, which the log shows as 1 damage of
    // type 0001. The hit points logged are those before the loss.
    w.receive_hit(4, 3, 2, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "hit: 3 -> 4 dir 2 type 0001: 1 damage (hp 30)\n")
        << "a monster without a record strikes for 1";
    EXPECT_EQ(other->hit_points, 29);
    // Struck, the villager fights back at once and remembers its foe.
    EXPECT_TRUE(other->actor_flags & actor_flag::in_combat);
    EXPECT_EQ(other->target, 3);
    EXPECT_EQ(other->foe, 3);
    EXPECT_EQ(w.kernel.count_exact(4, process_type::combat), 1u);
    EXPECT_TRUE(has_action(4, recoil));
    EXPECT_FALSE(w.messages.channels[1].empty());

    // The Avatar's bare hands: random(STR/2 + 1) + 1, with strength practice from the raw damage.
    t.script_rolls({3, 1, 12, 0, 1});  // 3 + 1; no STR rise; the hit lands; no DEX rise
    w.receive_hit(3, 1, 6, 0, 0);
    // With strength 10 the roll runs from 0 to 5, so bare hands strike for 1 to 6; the scripted 3
    // gives 4, and 30 - 4 = 26.
    EXPECT_EQ(villager->hit_points, 26);
    EXPECT_EQ(w.practice[0], 1);
    EXPECT_EQ(w.practice[2], 2);
}

// The creatures, then turn-based combat, may change the damage; the party hears the result.
TEST_F(ActorHits, TheFeaturesHooksChangeTheDamageInTheirOrder) {
    // One hook adds and the other doubles, so the result shows their order: (4 + 5) * 2 = 18,
    // while the reverse would give 4 * 2 + 5 = 13.
    struct MoreHurt : Creatures {
        using Creatures::Creatures;
        std::int32_t on_hit(std::uint16_t, std::uint16_t, std::int32_t damage, std::uint16_t, bool) override {
            return damage + 5;
        }
    };
    struct Doubled : TurnCombat {
        using TurnCombat::TurnCombat;
        std::int32_t on_hit(std::uint16_t, std::uint16_t, std::int32_t damage) override { return damage * 2; }
    };
    w.creatures = std::make_unique<MoreHurt>(w, w, w, w, w, w, w.talk);
    w.turn_combat = std::make_unique<Doubled>(w, w, w, w, w, w, w.talk, w, w);
    auto party = std::make_unique<kit::PartyWithStrangers>(w);
    // The reference is taken before ownership moves into the world, and stays valid as long as
    // w.party is not replaced.
    kit::PartyWithStrangers& p = *party;
    p.enabled = true;
    w.party = std::move(party);
    testing::internal::CaptureStderr();
    w.receive_hit(4, 0, 0, 4, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "hit: 0 -> 4 dir 0 type 0001: 18 damage (hp 30)\n");
    // The party is told the final damage, after both hooks.
    EXPECT_EQ(p.hits_seen, std::vector<std::int32_t>{18});
    EXPECT_EQ(other->hit_points, 12);
}

TEST(ActorHitsWithoutAvatar, AScriptsBlowInTheAvatarsNameStillLands) {
    kit::FightWorld t;
    Actor& villager = t.fighter(4, villager_shape, 2000, 2000, 30);
    testing::internal::CaptureStderr();
    // No actor 1 exists in this world. The damage and type are given, so the blow does not need
    // the attacker's values, and the victim still takes 1 as its target.
    t.world->receive_hit(4, 1, 0, 5, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "hit: 1 -> 4 dir 0 type 0001: 5 damage (hp 30)\n");
    EXPECT_EQ(villager.hit_points, 25);
    EXPECT_EQ(villager.target, 1);
}

TEST_F(ActorHits, AKillIsNarratedAndLoggedBeforeTheDeath) {
    testing::internal::CaptureStderr();
    // Direction 8 is logged as 0, as directions wrap round after 7.
    w.receive_hit(4, 0, 8, 50, 0x0001);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "hit: 0 -> 4 dir 0 type 0001: 50 damage (hp 30)\nactor 4 (monster, shape 2) dies\n");
    EXPECT_TRUE(other->actor_flags & actor_flag::dead);
    // 50 damage against 30 hit points stops at 0 and does not wrap below it.
    EXPECT_EQ(other->hit_points, 0);
    EXPECT_TRUE(has_action(4, die));
}

TEST_F(ActorHits, DeathsThatDoNotHappen) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::uint16_t strength;
        std::uint16_t hit_points_after;
        std::uint32_t flags_after;
    };
    // Each blow of 40 would kill an actor with 30 hit points. An immortal one loses nothing, so
    // its escape from death is not used up. Without that flag the escape is spent and cleared, and
    // the hit points become 2 * 7 = 14, or 1 when strength is 0, so that the survivor is never
    // left at zero.
    const Case cases[] = {
        {"immortal: no loss", actor_flag::immortal, 10, 30, actor_flag::immortal},
        {"invincible: no loss", actor_flag::invincible, 10, 30, actor_flag::invincible},
        {"withstands death: 2 x STR", actor_flag::withstands_death | actor_flag::immortal, 7, 30,
         actor_flag::withstands_death | actor_flag::immortal},
        {"withstands death alone", actor_flag::withstands_death, 7, 14, 0},
        {"withstands death, no strength", actor_flag::withstands_death, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::FightWorld fresh;
        Actor& a = fresh.fighter(4, villager_shape, 2000, 2000, 30, 10, c.strength);
        a.actor_flags = c.flags;
        // The capture only keeps the hit log out of the test's output.
        testing::internal::CaptureStderr();
        fresh.world->receive_hit(4, 0, 0, 40, 1);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(a.hit_points, c.hit_points_after);
        // The blow itself may set the combat and animation flags, so they are masked out before
        // comparing.
        EXPECT_EQ(a.actor_flags & ~(actor_flag::in_combat | actor_flag::animating), c.flags_after);
        EXPECT_FALSE(a.actor_flags & actor_flag::dead);
    }
    // The immortal still recoils and enters combat.
    kit::FightWorld fresh;
    Actor& a = fresh.fighter(4, villager_shape, 2000, 2000, 30, 10, 10);
    a.actor_flags = actor_flag::immortal;
    fresh.world->receive_hit(4, 0, 0, 10, 1);
    EXPECT_TRUE(a.actor_flags & actor_flag::in_combat);
    // The blow came from 0, which is nobody, and the victim then takes the Avatar's number, 1, as
    // its target.
    EXPECT_EQ(a.target, 1);
    EXPECT_TRUE(animates(*fresh.world, 4, recoil));
}

TEST_F(ActorHits, AFallOfSixKnocksTheAvatarDownAndOneOfFiveDoesNot) {
    // The threshold applies to a single fall: this one leaves 35 hit points and the Avatar
    // standing, and the loss is not added to the next fall's 6.
    w.receive_hit(1, 0, 2, 5, 0x180);
    EXPECT_EQ(avatar->hit_points, 35);
    EXPECT_FALSE(avatar->actor_flags & actor_flag::knocked_down);
    w.receive_hit(1, 0, 2, 6, 0x180);
    EXPECT_EQ(avatar->hit_points, 29);
    EXPECT_TRUE(avatar->actor_flags & actor_flag::knocked_down);
    EXPECT_TRUE(has_action(1, knocked_down));
    const auto* anim =
        process_as<ActorAnimProcess>(w.kernel.find_process(1, process_type::actor_anim));
    ASSERT_NE(anim, nullptr);
    // Of eight directions, the one opposite 2 is (2 + 4) % 8 = 6.
    EXPECT_EQ(anim->direction, 6) << "facing away from the blow";
}

TEST_F(ActorHits, TheAvatarsBlockSoundsTellWhetherItTookTheBlow) {
    // The last animation is what marks the Avatar as blocking. It is set again before the second
    // blow so that this one meets a raised guard too, whatever the first left behind.
    avatar->last_anim = block;
    w.receive_hit(1, 0, 2, 1, 1);  // STR/5 takes it all
    EXPECT_EQ(avatar->hit_points, 40);
    EXPECT_TRUE(sound_playing(20, 22));
    EXPECT_TRUE(has_action(1, block_hit));
    EXPECT_TRUE(has_action(1, block));
    // This has to be checked before the second blow, which starts these sounds.
    EXPECT_FALSE(sound_playing(50, 51));
    avatar->last_anim = block;
    w.receive_hit(1, 0, 2, 10, 1);
    // The block takes 10 / 5 = 2 off the blow of 10, so 8 get through: 40 - 8 = 32.
    EXPECT_EQ(avatar->hit_points, 32);
    EXPECT_TRUE(sound_playing(50, 51));
}

TEST_F(ActorHits, TheAvatarBleedsFromBlowsOfFourOrMore) {
    t.script_rolls({12, 0});  // the hit roll lands
    w.receive_hit(1, 3, 5, 3, 1);
    EXPECT_EQ(avatar->hit_points, 37);
    // Returns the frame range of the first sprite process found, or a pair of -1 when there is
    // none.
    const auto bleeding = [&] {
        for (const auto& p : w.kernel.run_list)
            if (const auto* s = process_as<SpriteProcess>(p.get()))
                return std::pair(s->first, s->last);
        return std::pair(-1, -1);
    };
    EXPECT_EQ(bleeding(), std::pair(-1, -1)) << "3 draws no blood";
    // The third scripted roll is drawn only when blood appears, which is why the blow of 3 needed
    // just two.
    t.script_rolls({12, 0, 5});  // the hit roll lands; the blood 5 units up
    w.receive_hit(1, 3, 5, 4, 1);
    EXPECT_EQ(bleeding(), std::pair(13, 25));
}

// Runs fn on a thread with a small stack of its own: what grows the stack with its input overflows.
void on_small_stack(void (*fn)(void*), void* arg) {
    constexpr std::size_t stack_bytes = 512 * 1024;
    // Bundles the function and its argument, since a thread's entry point receives a single
    // pointer. It lives on the caller's stack, which is fine because the join below waits for the
    // thread before this function returns.
    struct Call {
        void (*fn)(void*);
        void* arg;
    } call{fn, arg};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // The size has to be in the attributes before the thread is created; it cannot be changed
    // afterwards.
    pthread_attr_setstacksize(&attr, stack_bytes);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* c) -> void* {
                      auto* call = static_cast<Call*>(c);
                      call->fn(call->arg);
                      return nullptr;
                  },
                  &call),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// A long chain of explosive barrels goes off from a work list: the stack does not grow with the
// chain. The barrels stand in rows 100 apart, each row joined to the next at alternate ends, so
// that every blast reaches only the next barrel of the chain.
TEST_F(ActorHits, ALongChainOfExplosionsEndsWithEveryBarrelGone) {
    constexpr std::uint16_t barrel = 50;
    t.set_shape(barrel, 0, 0, 1, 1, 1, 0x20, 10);
    constexpr int rows = 10;
    constexpr int per_row = 300;
    // Kept in chain order: the front is the barrel that is struck, and the whole list is checked
    // at the end.
    std::vector<std::uint16_t> barrels;
    for (int j = 0; j < rows; ++j) {
        const int y = 1000 + 200 * j;
        for (int i = 0; i < per_row; ++i) barrels.push_back(t.place(barrel, 1000 + 100 * i, y, 0));
        // Even rows join the next at the right end, x = 1000 + 100 * 299 = 30900, and odd rows at
        // x = 1000. The joining barrel stands at y + 100, halfway between rows 200 apart, so the
        // chain has 10 * 300 + 9 = 3009 barrels.
        const int end_x = j % 2 == 0 ? 1000 + 100 * (per_row - 1) : 1000;
        if (j + 1 < rows) barrels.push_back(t.place(barrel, end_x, y + 100, 0));
    }
    // The thread takes a plain function pointer, so the lambda below cannot capture and gets what
    // it needs through this struct.
    struct Chain {
        World* world;
        std::uint16_t first;
    } chain{&w, barrels.front()};
    // 512 KiB shared among 3009 barrels is about 174 bytes each, so handling that nested one call
    // inside another for each barrel would run out of stack.
    on_small_stack(
        [](void* c) {
            auto* chain = static_cast<Chain*>(c);
            // Only the first barrel is struck; the others have to be set off by their neighbours'
            // blasts.
            chain->world->receive_hit(chain->first, 0, 0, 10, 0x0C);
        },
        &chain);
    // A negative grid cell means that the barrel is no longer on the map. The assertion stops at
    // the first one left, so a broken chain does not report thousands of failures.
    for (std::uint16_t b : barrels) ASSERT_LT(w.objects.find(b)->grid_cell, 0);
}

}  // namespace
}  // namespace vr
