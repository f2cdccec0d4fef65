// The search for a spot at the screen's edge where a far companion joins a fight.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "combat/turn_combat.h"
#include "gamedata/game_data.h"
#include "samples/anim_writer.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {
namespace {

enum Shape : std::uint16_t {
    fighter = 1,  // 64 x 64 x 40
    tile = 2,     // floor, 128 x 128
    slab = 4,     // floor, 64 x 64
};

constexpr std::uint8_t blocks = 0x02;
constexpr std::uint8_t supports = 0x08;
constexpr std::int32_t origin = 2048;
constexpr std::int32_t side = 768;  // wide enough for every candidate
constexpr std::int32_t centre = origin + side / 2;
constexpr std::uint16_t companion = 2, foe = 3;
// The floor lies this high, so that a moat in it is a drop no walk climbs back out of.
constexpr std::int32_t height = 64;

void set_shape(GameData& data, std::uint16_t shape, std::uint8_t byte0, std::uint8_t fx, std::uint8_t fy,
               std::uint8_t fz) {
    TypeFlagRecord r;
    r.bytes[0] = byte0;
    r.bytes[2] = static_cast<std::uint8_t>(fx << 4);
    r.bytes[3] = static_cast<std::uint8_t>((fz << 4) | (fy & 0x0F));
    data.type_flags.set_record(shape, r);
}

// A floor with the Avatar in its middle, a companion in a corner and a foe; `apart` puts the Avatar
// on a slab in a moat that no path crosses.
struct Field {
    GameData data;
    std::unique_ptr<World> world;
    std::unique_ptr<TurnCombat> turns;

    explicit Field(bool apart) {
        set_shape(data, fighter, blocks, 2, 2, 5);
        set_shape(data, tile, blocks | supports, 4, 4, 0);
        set_shape(data, slab, blocks | supports, 2, 2, 0);
        kit::AnimDataDesc anim;
        anim.shapes[fighter].actions[0] = kit::ground_walk(4, 4);
        anim.shapes[fighter].actions[2] = kit::ground_walk(1, 0);
        if (!data.anim.load(kit::anim_bytes(anim))) throw std::runtime_error("anim data");
        world = std::make_unique<World>(data);
        for (const std::uint16_t id : {std::uint16_t{1}, companion, foe}) {
            auto a = std::make_unique<Actor>();
            a->shape = fighter;
            world->objects.assign_id(id, std::move(a));
        }
        // A raised floor, less a moat round the Avatar when it stands apart on a slab of its own size.
        for (std::int32_t y = 128; y <= side; y += 128)
            for (std::int32_t x = 128; x <= side; x += 128)
                if (!apart || std::abs(origin + x - centre) > 128 || std::abs(origin + y - centre) > 128)
                    world->move_item(world->create_item(tile, 0), origin + x, origin + y, height, false);
        if (apart) world->move_item(world->create_item(slab, 0), centre, centre, height, false);
        world->move_item(1, centre, centre, height, false);
        world->move_item(companion, origin + 160, origin + 160, height, false);
        world->move_item(foe, origin + 700, origin + 160, height, false);
        turns = std::make_unique<TurnCombat>(*world);
    }
    const Actor& avatar() const { return *world->objects.find(1)->as_actor(); }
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
