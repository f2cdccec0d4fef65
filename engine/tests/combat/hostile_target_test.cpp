// Which characters turn-based combat counts as foes of the party.
#include <gtest/gtest.h>

#include <functional>

#include "kit/world_fixture.h"
#include "world/actor.h"

namespace vr {
namespace {

TEST(HostileTarget, AFoeIsALivingVisibleCharacterThatFightsOrHatesTheParty) {
    struct Case {
        const char* what;
        std::function<void(kit::TestWorld&, Actor&)> change;
        bool hostile;
    };
    // Each case changes one character that starts out as a foe fighting the Avatar. The "enemy in
    // combat" case clears the target, so it is hostile through enemy_alignment 4 matching the
    // Avatar's alignment 4.
    const Case cases[] = {
        {"fighting the Avatar", [](kit::TestWorld&, Actor&) {}, true},
        {"fighting a companion", [](kit::TestWorld&, Actor& a) { a.target = 11; }, true},
        {"fighting another", [](kit::TestWorld&, Actor& a) { a.target = 12; }, false},
        {"an enemy in combat", [](kit::TestWorld&, Actor& a) { a.target = 0, a.enemy_alignment = 4; }, true},
        {"out of combat", [](kit::TestWorld&, Actor& a) { a.actor_flags = 0, a.enemy_alignment = 4; }, false},
        {"of alignment bit 0, not fighting the party",
         [](kit::TestWorld&, Actor& a) { a.alignment = 1, a.target = 12, a.enemy_alignment = 4; }, false},
        {"dead", [](kit::TestWorld&, Actor& a) { a.actor_flags |= actor_flag::dead; }, false},
        {"off the map", [](kit::TestWorld& t, Actor&) { t.world->unlink_item(10); }, false},
        {"on another map", [](kit::TestWorld&, Actor& a) { a.mapnum = 3; }, false},
        {"invisible", [](kit::TestWorld&, Actor& a) { a.flags |= item_flag::invisible; }, false},
        {"a party member", [](kit::TestWorld& t, Actor&) { t.world->party->members = {11, 10}; }, false},
    };
    for (const Case& c : cases) {
        // A fresh world for each case keeps a change such as the new party list from reaching the
        // next one.
        kit::TestWorld t;
        t.world->party->enabled = true;
        t.world->party->members = {11};
        t.add_actor(1, 1, 1000, 1000, 0).alignment = 4;
        t.add_actor(11, 2, 900, 1000, 0);
        t.add_actor(12, 2, 800, 1000, 0);
        Actor& foe = t.add_actor(10, 77, 1400, 1000, 0);
        // Assigned and not added, so the foe starts with exactly this flag.
        foe.actor_flags = actor_flag::in_combat;
        foe.target = 1;
        // Runs last, so it can override the fields set above.
        c.change(t, foe);
        EXPECT_EQ(t.world->turn_combat->hostile_target(10), c.hostile) << c.what;
        // The Avatar must not count as a foe of its own party, whatever the case changed.
        EXPECT_FALSE(t.world->turn_combat->hostile_target(1)) << c.what;
    }
}

}  // namespace
}  // namespace vr
