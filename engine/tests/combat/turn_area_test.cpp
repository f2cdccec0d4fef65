// The reachable area of fixed scenes, pinned spot by spot: a faster search must find exactly the same
// spots, costs and routes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>

#include "combat/turn_area.h"
#include "kit/collision_scene.h"
#include "kit/shape_flags.h"
#include "gamedata/game_data.h"
#include "samples/anim_writer.h"
#include "world/actor.h"

namespace vr {
namespace {

// An unscoped enum, so the names convert to the 16-bit shape numbers that the scene and the shape
// tables take.
enum Shape : std::uint16_t {
    fighter = 1,  // 64 x 64 x 40
    tile = 2,     // floor, 128 x 128
    crate = 3,    // 32 x 32 x 8, stood on and stepped over
    post = 4,     // 32 x 32 x 64, only walked round
    bench = 5,    // 64 x 32 x 8, laid either way
};

// `supports` is what lets a shape be stood on. The post has only `blocks`, so a route must go
// round it.
constexpr std::uint8_t blocks = 0x02;
constexpr std::uint8_t supports = 0x08;
constexpr std::int32_t origin = 2048;
constexpr std::int32_t side = 1536;
constexpr std::int32_t centre = origin + side / 2;

using kit::set_shape;

// A floor round the Avatar, strewn with crates (some stacked), posts, benches either way round and a
// second fighter standing by.
struct Room {
    // The scene is declared before its users: `data` refers into it, and `turns`, declared last,
    // is destroyed first.
    kit::CollisionScene scene;
    GameData& data = scene.data;
    std::unique_ptr<TurnArea> turns;

    explicit Room(std::int32_t clutter) {
        // Footprints are in units of 32 and heights in units of 8, so 2, 2, 5 gives 64 x 64 x 40.
        // A tile has height 0 and its top stays at floor level.
        set_shape(data, fighter, blocks, 2, 2, 5);
        set_shape(data, tile, blocks | supports, 4, 4, 0);
        set_shape(data, crate, blocks | supports, 1, 1, 1);
        set_shape(data, post, blocks, 1, 1, 8);
        set_shape(data, bench, blocks | supports, 2, 1, 1);
        kit::AnimDataDesc anim;
        anim.shapes[fighter].actions[0] = kit::ground_walk(4, 4);
        anim.shapes[fighter].actions[2] = kit::ground_walk(1, 0);
        // Throws because gtest's ASSERT macros cannot be used in a constructor, and without a walk
        // the area would mean nothing.
        if (!data.anim.load(kit::anim_bytes(anim))) throw std::runtime_error("anim data");
        for (std::uint16_t id : {std::uint16_t{1}, std::uint16_t{2}}) {
            auto a = std::make_unique<Actor>();
            a->shape = fighter;
            scene.objects.assign_id(id, std::move(a));
        }
        for (std::int32_t y = 128; y <= side; y += 128)
            for (std::int32_t x = 128; x <= side; x += 128) place(tile, origin + x, origin + y, 0);
        // The standard fixes the numbers mt19937 gives for a seed, while library distributions may
        // differ between platforms, hence the plain remainders. Adding, removing or reordering a
        // draw moves every later piece and breaks the pinned values.
        std::mt19937 rng(5);
        for (std::int32_t i = 0; i < clutter; ++i) {
            const std::int32_t x = centre - 320 + static_cast<std::int32_t>(rng() % 640);
            const std::int32_t y = centre - 320 + static_cast<std::int32_t>(rng() % 640);
            // Keeps a square round the Avatar's start free. A skipped piece has used two draws,
            // not three.
            if (std::abs(x - centre) < 96 && std::abs(y - centre) < 96) continue;
            const std::int32_t z = 8 * static_cast<std::int32_t>(rng() % 3);
            // The post test comes first, so piece 40 is a post although it also divides by 5.
            // Benches get both directions: 5 is laid straight and 10 flipped.
            const std::uint16_t shape = i % 8 == 0 ? post : i % 5 == 0 ? bench : crate;
            scene.place(shape, x, y, z, i % 2 == 0 ? item_flag::flipped : 0);
        }
        scene.move(1, centre, centre, 0);
        scene.move(2, centre + 160, centre - 96, 0);
        turns = std::make_unique<TurnArea>(scene.collision, scene.party);
    }
    void place(std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z) { scene.place(shape, x, y, z); }
    void build_area(std::uint16_t id) { turns->build(id, TurnArea::base_budget); }
};

// FNV-1a over every field of every spot, in order.
std::uint64_t area_hash(const std::vector<Spot>& spots) {
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](std::int64_t v) {
        for (int i = 0; i < 8; ++i) {
            // Bytes are taken by shifting, lowest first, so the hash does not depend on the
            // machine's byte order.
            h ^= static_cast<std::uint64_t>(v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    for (const Spot& s : spots) {
        // The list needs one element type, so each field is widened to 64 bits. Field order is
        // part of the hash: reordering or adding one changes every pinned value.
        for (std::int64_t v : {std::int64_t{s.stance.x}, std::int64_t{s.stance.y}, std::int64_t{s.stance.z},
                               std::int64_t{s.stance.direction}, std::int64_t{s.stance.last_action},
                               std::int64_t{s.stance.last_direction}, std::int64_t{s.stance.flag_400},
                               std::int64_t{s.stance.flipped}, std::int64_t{s.stance.in_combat},
                               std::int64_t{s.parent}, std::int64_t{s.action}, std::int64_t{s.direction},
                               std::int64_t{s.steps}, std::int64_t{s.cost}})
            mix(v);
    }
    return h;
}

struct PinnedArea {
    std::int32_t clutter;
    std::size_t spots;
    std::uint64_t hash;
    std::int32_t last_cost;
    std::size_t last_route;
};

TEST(TurnArea, FixedScenesGiveTheSameSpotsCostsAndRoutes) {
    // Clutter shrinks the area from 1416 spots to 253. The last spot costs 299 over a route of 7
    // on open floor, and 258 over 8 among the pieces.
    const PinnedArea cases[] = {
        {0, 1416, 7083398094495321636ull, 299, 7},
        {150, 253, 2774046568224720221ull, 258, 8},
    };
    for (const PinnedArea& c : cases) {
        SCOPED_TRACE(c.clutter);
        Room room(c.clutter);
        testing::internal::CaptureStderr();
        room.build_area(1);
        testing::internal::GetCapturedStderr();
        const std::vector<Spot>& spots = room.turns->spots;
        // An empty list would make `size() - 1` wrap round and `back()` invalid.
        ASSERT_FALSE(spots.empty());
        const std::int32_t last = static_cast<std::int32_t>(spots.size() - 1);
        EXPECT_EQ(spots.size(), c.spots);
        EXPECT_EQ(area_hash(spots), c.hash);
        EXPECT_EQ(spots.back().cost, c.last_cost);
        EXPECT_EQ(room.turns->route_to(last).size(), c.last_route);
        // A second search of the same scene finds the same area.
        const std::uint64_t first = area_hash(spots);
        room.build_area(1);
        EXPECT_EQ(area_hash(room.turns->spots), first);
    }
}

}  // namespace
}  // namespace vr
