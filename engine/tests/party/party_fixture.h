#pragma once
// A World whose Party holds the fixture companions: Mira, a caster with a title, a spell, topics
// and barks, and Bram, a warrior whose hit points are 0 in his definition.
#include <gtest/gtest.h>

#include <string>

#include "kit/world_fixture.h"
#include "party/party.h"
#include "world/actor.h"

namespace vr::kit {

inline const char* const fixture_companions = R"(// the party's fixture companions
{
  "spells": [{"id": "spark", "name": "Spark", "range": 100, "damage": [2, 6]}],
  "companions": [
    {"id": "mira", "name": "Mira", "title": "the Seer", "leveling": {"class": "caster", "hp": 44},
     "stats": {"str": 10, "int": 12, "hp": 25, "mana": 30}, "spells": "spark",
     "talk": [{"id": "hello", "label": "Hello", "say": "Well met.",
               "topics": [{"label": "Magic", "when": {"in_party": true}, "say": "Ask me later."}]}],
     "barks": {"low_hp": "Help me!", "theft": "Put that back."}},
    /* Bram has no spells and no gear class of his own */
    {"id": "bram", "name": "Bram", "stats": {"str": 30, "hp": 0, "mana": 0}}
  ]
})";

struct PartyWorld {
    TestWorld t;
    World& w = *t.world;
    Party& party = *party_of(*t.world);

    explicit PartyWorld(const std::string& companions = fixture_companions) {
        std::string error;
        testing::internal::CaptureStderr();
        const bool ok = party.parse_companions(companions, error);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ok) << error;
    }

    // Gives companion `index` the actor `id` (created on the map at x, y) in the state.
    Actor& member(std::int32_t index, std::uint16_t id, std::uint8_t state = member_state::in_world,
                  std::int32_t x = 1000, std::int32_t y = 1000) {
        Actor& a = t.add_actor(id, 50, x, y, 0);
        a.ext_flags |= item_ext_flag::party_member;
        PartyMember& m = party.records.at(static_cast<std::size_t>(index));
        m.actor = id;
        m.state = state;
        return a;
    }
    // The companion joins the party.
    void join(std::int32_t index) {
        party.joined.push_back(static_cast<std::uint32_t>(index));
        party.records.at(static_cast<std::size_t>(index)).joined_before = true;
    }
    // The newest line of the messages channel; "" when there is none.
    std::string last_message() const {
        const auto& lines = w.messages.channels[0];
        return lines.empty() ? std::string() : lines.back().text;
    }
};

}  // namespace vr::kit
