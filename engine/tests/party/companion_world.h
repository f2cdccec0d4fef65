/*
 * Builds a sample game with two companions for the party's tests and gives short ways to step it
 * and reach its actors. Constructing it reads the companion data and starts the new game, but the
 * companions become actors only while the world runs, so spawn() has to come before actor(). The
 * step helpers capture stderr and return it as the log. GoogleTest allows one such capture at a
 * time, so a caller must not have its own open around them.
 */
#pragma once
// A new game of the sample world (the room of map 3 and the cellar of map 4) whose Party holds two
// companions: Mira, who lives in the room, talks through a small tree of topics and barks, and
// Bram, who lives in the cellar. Header only, for the party's tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/game_world.h"
#include "kit/loaded_sample.h"
#include "kit/sample_world.h"
#include "party/party.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr::kit {

// Mira's topics depend on her state: outside the party she offers join, trade and past, and once
// joined the join topic gives way to wait and leave. Bram has a single topic and few barks, so he
// also stands for a companion with most texts left out. Their homes lie on different maps, while
// both spawn points have no map of their own.
inline const char* const world_companions = R"({
  "spells": [{"id": "mend", "name": "Mend", "kind": "heal", "mana": 5},
             {"id": "rise", "name": "Rise", "kind": "raise", "mana": 5, "range": 300}],
  "companions": [
    {"id": "mira", "name": "Mira", "title": "the Seer",
     "art": {"shape": 2, "recolour": [{"hues": [60, 180], "to_hue": 0}]},
     "stats": {"str": 10, "dex": 11, "int": 12, "hp": 25, "mana": 30},
     "home": {"map": 3, "x": 4640, "y": 4300, "z": 0, "dir": 6},
     "spawn": {"x": 4200, "y": 4700, "z": 0, "dir": 2},
     "equipment": [{"shape": 23}], "backpack": [{"shape": 24, "qty": 3}],
     "talk": [
       {"id": "join", "label": "Join me", "say": "Gladly.", "action": "join", "when": {"in_party": false}},
       {"id": "wait", "label": "Wait here", "action": "wait", "when": {"in_party": true, "waiting": false}},
       {"id": "follow", "label": "Follow me", "action": "follow", "when": {"waiting": true}},
       {"id": "leave", "label": "Leave", "action": "leave", "when": {"in_party": true}},
       {"id": "trade", "label": "Trade", "action": "trade"},
       {"id": "past", "label": "Your past", "say": "A long story.",
        "topics": [{"id": "youth", "label": "Your youth", "say": ["I grew up here.", "Ask {name:bram}."]},
                   {"id": "off", "label": "Join now", "action": "join", "when": {"in_party": false}}]}
     ],
     "barks": {"greet": "Hello, {avatar}.", "greet_party": "Yes?", "join": "Lead on.", "wait": "I will wait.",
               "follow": "Right behind you.", "leave": "Farewell then.", "bye": "Bye.",
               "refuse_full": "Too many already.", "cast_nobody": "Nobody needs it.", "revived": "I live!",
               "idle": "Nice weather.", "theft": "Put that back.", "found_again": "You came back!"},
     "area_barks": [{"maps": [4, 5], "say": "A damp cellar."}]},
    {"id": "bram", "name": "Bram", "art": {"shape": 2}, "stats": {"str": 30, "hp": 0, "mana": 0},
     "home": {"map": 4, "x": 8300, "y": 8500, "z": 0, "dir": 4},
     "spawn": {"x": 4300, "y": 4700, "z": 0, "dir": 4},
     "talk": [{"id": "join", "label": "Join me", "action": "join"}],
     "barks": {"greet": "Hm.", "map:3": "Back in the room.", "wait": "Waiting."}}
  ]
})";

struct CompanionWorld {
    // Declared before the two references because members are set up in this order, and both refer
    // into the world it owns.
    std::unique_ptr<World> owner = build_world(loaded_sample_world());
    World& w = *owner;
    Party& party = *party_of(w);

    explicit CompanionWorld(const std::string& companions = world_companions) {
        std::string error;
        testing::internal::CaptureStderr();
        // Read before new_game(), so the new game already finds the companions' table. The result
        // is only checked at the end, once the capture is closed.
        const bool ok = party.parse_companions(companions, error);
        party.enabled = true;
        w.skip_opening = true;
        w.new_game();
        testing::internal::GetCapturedStderr();
        // A failure here does not stop the constructor; the test runs on with the failure
        // recorded.
        EXPECT_TRUE(ok) << error;
    }

    // Runs world steps; what they logged.
    std::string steps(int n) {
        testing::internal::CaptureStderr();
        for (int i = 0; i < n; ++i) w.tick();
        return testing::internal::GetCapturedStderr();
    }
    // A new game runs until its companions exist; what that logged.
    std::string spawn() {
        // 40 steps leave room for the companions to appear; the check after it fails with the log
        // if they have not.
        const std::string log = steps(40);
        EXPECT_TRUE(party.spawned) << log;
        return log;
    }
    Actor& actor(std::int32_t index) {
        // The record holds an object id, which is looked up anew on each call. An index outside
        // the records throws.
        Item* item = w.objects.find(party.records.at(static_cast<std::size_t>(index)).actor);
        EXPECT_TRUE(item && item->as_actor()) << index;
        return *item->as_actor();
    }
    // Valid from construction on, since the new game has been started by then.
    Actor& avatar() { return *w.objects.avatar_item()->as_actor(); }
};

}  // namespace vr::kit
