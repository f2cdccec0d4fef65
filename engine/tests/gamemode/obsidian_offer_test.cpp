/*
 * Checks how many pieces of a pile are proposed when it is handed to a party member. Each row
 * builds a fresh world with two companions and sets Ravel's remaining doses and carried obsidian
 * before asking for the offer. The same question is then repeated with levelling off.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gamemode/obsidian_offer.h"
#include "growth/magic_fixture.h"

namespace vr {
namespace {

using kit::MagicWorld;
using kit::ravel;
using kit::ravel_actor;
using kit::tessa;
using kit::tessa_actor;

// Obsidian handed to Ravel proposes what his reagents lack beyond what he carries.
TEST(ObsidianOffer, ProposesWhatTheReagentsLack) {
    struct Case {
        const char* name;
        bool obsidian;
        std::uint16_t target;
        std::uint16_t carried;
        std::int32_t count, offer;
    };
    // The offer is the lack minus what is carried: 8 - 0 = 8, and 8 - 3 = 5. With 8 carried
    // nothing is lacking, and the whole pile of 20 is offered rather than none.
    for (const Case& c : std::vector<Case>{{"lacking 8", true, ravel_actor, 0, 20, 8},
                                           {"carries 3", true, ravel_actor, 3, 20, 5},
                                           {"carries enough", true, ravel_actor, 8, 20, 20},
                                           {"pile no larger", true, ravel_actor, 0, 8, 8},
                                           {"keeps no reagents", true, tessa_actor, 0, 20, 20},
                                           {"the Avatar", true, 1, 0, 20, 20},
                                           {"not obsidian", false, ravel_actor, 0, 20, 20}}) {
        MagicWorld g;
        g.join(ravel, ravel_actor);
        g.join(tessa, tessa_actor);
        g.m.doses_left["ravel"] = {{"fire_bolt", 2}};  // 8 doses of 1 obsidian lacking
        if (c.carried > 0) g.obsidian(ravel_actor, c.carried);
        const std::uint16_t item = c.obsidian ? g.obsidian(1, 20) : g.put_in(1, 7, 20);
        EXPECT_EQ(obsidian_offer(g.w, item, c.target, c.count), c.offer) << c.name;
        g.l.enabled = false;
        EXPECT_EQ(obsidian_offer(g.w, item, c.target, c.count), c.count) << c.name << ": without levelling, whole";
    }
}

}  // namespace
}  // namespace vr
