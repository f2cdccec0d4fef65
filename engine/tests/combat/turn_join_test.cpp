// The search for a spot at the screen's edge where a far companion joins a fight.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "combat/turn_combat.h"
#include "kit/moat_field.h"
#include "world/actor.h"

namespace vr {
namespace {

constexpr std::int32_t floor_side = 768;  // wide enough for every candidate
constexpr std::int32_t centre = kit::MoatField::origin + floor_side / 2;
constexpr std::uint16_t companion = kit::MoatField::companion, foe = kit::MoatField::foe;

// A floor with the Avatar in its middle, a companion in a corner and a foe; `apart` puts the Avatar
// on a slab in a moat that no path crosses.
struct Field : kit::MoatField {
    explicit Field(bool apart) : MoatField(apart, floor_side, std::pair<std::int32_t, std::int32_t>{700, 160}) {}
};

TEST(TurnJoin, ASpotNearAFoeOrAPlacedCompanionIsGivenUp) {
    Field f(false);
    const std::vector<std::uint16_t> foes{foe};
    const Actor& enemy = *f.world->objects.find(foe)->as_actor();
    struct Case {
        std::int32_t dx;
        bool crowded;
    };
    // Distances far beyond the floor square past the 32-bit range and must still count as far.
    for (const Case& c : std::vector<Case>{{150, true}, {191, true}, {192, false}, {50000, false}, {-70000, false}})
        EXPECT_EQ(f.turns->edge_spot_crowded(enemy.x + c.dx, enemy.y, foes, {}), c.crowded) << c.dx;
    const std::vector<std::pair<std::int32_t, std::int32_t>> placed{{centre, centre + 300}};
    EXPECT_TRUE(f.turns->edge_spot_crowded(centre + 47, centre + 300, {}, placed));
    EXPECT_FALSE(f.turns->edge_spot_crowded(centre + 48, centre + 300, {}, placed));
}

TEST(TurnJoin, TheSearchTakesTheFirstSpotWithAPathOrNone) {
    const std::vector<EdgeCandidate> candidates = edge_candidates(EdgeRadii{}, -0.7, -0.7, 0, 0);
    Field open(false);
    std::int32_t paths = 0;
    const std::optional<EdgeSpot> spot =
        open.turns->find_edge_spot(companion, open.avatar(), candidates, {foe}, {}, &paths);
    ASSERT_TRUE(spot.has_value());
    EXPECT_EQ(spot->x - centre, candidates.front().dx) << "the best candidate serves on an open floor";
    EXPECT_EQ(spot->y - centre, candidates.front().dy);
    EXPECT_EQ(spot->dir, direction_of(-candidates.front().dx, -candidates.front().dy));
    EXPECT_EQ(paths, 1);

    // Apart from the floor no candidate serves; the first few show it without the cost of all 192.
    Field apart(true);
    const std::vector<EdgeCandidate> best(candidates.begin(), candidates.begin() + 8);
    paths = 0;
    EXPECT_FALSE(apart.turns->find_edge_spot(companion, apart.avatar(), best, {}, {}, &paths).has_value());
    EXPECT_GE(paths, 1) << "spots on the floor are tried and fail their path";
}

}  // namespace
}  // namespace vr
