#pragma once
// A World with levelling switched on and started, the Avatar on the map and the party's fixture
// companions defined (not in the party).
#include <gtest/gtest.h>

#include <string>

#include "growth/leveling.h"
#include "party/party_fixture.h"
#include "world/actor.h"

namespace vr::kit {

struct LevelWorld {
    PartyWorld p;
    World& w = p.w;
    Leveling& l = *leveling_of(p.w);
    Actor& avatar = p.t.add_actor(1, 1, 2000, 2000, 0);

    LevelWorld() {
        avatar.alignment = 0x01;
        l.enabled = true;
        testing::internal::CaptureStderr();
        l.start();
        testing::internal::GetCapturedStderr();
    }

    // A hostile monster of the shape at the point, on the Avatar's map.
    Actor& foe(std::uint16_t id, std::uint16_t shape, std::int32_t x, std::int32_t y) {
        Actor& a = p.t.add_actor(id, shape, x, y, 0);
        a.enemy_alignment = 0x01;
        a.mapnum = avatar.mapnum;
        return a;
    }

    // Monster levels from a file's text.
    void monsters(const std::string& text) {
        std::string error;
        ASSERT_TRUE(l.parse_monster_levels(text, error)) << error;
    }
};

}  // namespace vr::kit
