#pragma once
// A levelled World with two companions for companion magic: Ravel, a Sorcery caster whose spells
// spend reagents, and Tessa, a healer of a school without reagents. Both stand beside the Avatar
// once they join. The magic data is read from `magic_data` unless a test gives its own.
#include <gtest/gtest.h>

#include <string>

#include "growth/companion_magic.h"
#include "party/party.h"
#include "world/message_feed.h"
#include "stat_growth_fixture.h"

namespace vr::kit {

inline const char* const magic_companions = R"({
  "spells": [
    {"id": "fire_bolt", "name": "Fire Bolt", "damage": [4, 8]},
    {"id": "lightning", "name": "Lightning", "damage": [10, 20]},
    {"id": "ward", "name": "Ward", "kind": "field"},
    {"id": "hex", "name": "Hex"},
    {"id": "mend", "name": "Mend", "kind": "heal"}
  ],
  "companions": [
    {"id": "ravel", "name": "Ravel", "school": "Sorcery", "spells": ["fire_bolt", "lightning", "ward", "hex"],
     "barks": {"reagents_low": "Running low.", "reagents_out": "All out.", "restock": "Stocked up.",
               "restock_poor": "Too poor."}},
    {"id": "tessa", "name": "Tessa", "school": "Healing", "healer": true, "spells": "mend",
     "barks": {"restock": "Tessa restocks.", "restock_poor": "Tessa is poor."}}
  ]
})";

// Ravel's doses: one set of five reagents at 2 obsidian each gives ten casts, so a dose costs 1;
// lightning needs ten reagents (2 a dose). Hex has no rule: it is never locked and costs nothing.
inline const char* const magic_data = R"(// the fixture's companion magic
{
  "doses": 10,
  "mythran_npc": 40,
  "reagent_price": {"Sorcery": 2, "Healing": 3},
  "avatar_spells": {
    "flame": {"name": "Flame Strike", "global": [100, 4, 5]},
    "storm": {"name": "Call Storm", "items": [[400, 2]]}
  },
  "companions": {
    "ravel": {"school": "Sorcery", "spells": {
      "fire_bolt": {"unlock": "always", "stock": 10, "reagents": 5},
      "lightning": {"unlock": {"level": 3, "avatar": ["storm", "flame"]}, "stock": 12, "reagents": 10},
      "ward": {"unlock": {"level": 2}, "stock": 10, "reagents": 5}}},
    "tessa": {"school": "Healing", "spells": {"mend": {"unlock": {"level": 2}, "stock": 5, "reagents": 3}}}
  }
})";

inline constexpr std::int32_t ravel = 0, tessa = 1;
inline constexpr std::uint16_t ravel_actor = 10, tessa_actor = 11, seller = 40;

struct MagicWorld : GrowthWorld {
    CompanionMagic& m = *l.magic;

    explicit MagicWorld(const std::string& data = magic_data) {
        std::string error;
        testing::internal::CaptureStderr();
        const bool ok = p.party.parse_companions(magic_companions, error);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ok) << error;
        p.party.enabled = true;
        EXPECT_TRUE(m.load(data, error)) << error;
        w.map.map_number = avatar.mapnum;
    }
    // The companion joins, following the Avatar and standing near it.
    Actor& join(std::int32_t index, std::uint16_t id, std::uint8_t state = member_state::following) {
        Actor& a = p.member(index, id, state, avatar.x + 64 * (index + 1), avatar.y);
        a.mapnum = avatar.mapnum;
        a.name = p.party.definitions.at(static_cast<std::size_t>(index)).name;
        p.join(index);
        return a;
    }
    // The notices of the messages channel (companion magic's own lines), one a line.
    std::string notices() const {
        std::string out;
        for (const FeedEntry& e : w.messages.channels[0])
            if (e.kind == 3) out += e.text + "\n";
        return out;
    }
    // Runs companion magic's step once for each world step.
    void steps(std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i) {
            w.kernel.frame += 2;
            m.tick();
        }
    }
};

}  // namespace vr::kit
