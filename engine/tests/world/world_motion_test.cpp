// The motion built on its own over an objects role that records the events a move sends, a bare
// processes role and a current map: no world.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/collision_scene.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"

namespace vr {
namespace {

constexpr std::uint8_t solid = 0x02;
constexpr std::uint16_t wall = 40;   // solid, 64 x 64 x 32
constexpr std::uint16_t mover = 45;  // solid, 32 x 32 x 8, weighs 1

// One usecode event as the objects role received it.
struct Sent {
    std::uint16_t id;
    std::uint32_t event;
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Sent& s) {
    return out << "{" << s.id << ", " << s.event << ", " << s.first << ", " << s.second << "}";
}

// Moves items on the map as the world lists them and records the events; everything else is refused
// or finds nothing.
struct RecordingObjects final : WorldObjects {
    explicit RecordingObjects(const GameData& data) : WorldObjects(data) {}
    CurrentMap* map = nullptr;
    std::vector<Sent> sent;

    void move_item(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z, bool) override {
        Item* item = objects.find(id);
        if (!item) return;
        map->unlist_item(id);
        item->x = x;
        item->y = y;
        item->z = z;
        map->list_item(id, true);
    }
    std::uint16_t call_usecode_event(std::uint16_t id, std::uint32_t event,
                                     std::span<const std::uint8_t>) override {
        sent.push_back({id, event});
        return 0;
    }
    std::uint16_t call_event_u16x2(std::uint16_t id, std::uint32_t event, std::uint16_t first,
                                   std::uint16_t second) override {
        sent.push_back({id, event, first, second});
        return 0;
    }

    std::uint16_t create_item(std::uint16_t, std::uint16_t) override { return 0; }
    void unlink_item(std::uint16_t) override {}
    bool move_to_container(std::uint16_t, std::uint16_t, bool, bool) override { return false; }
    void destroy_item(std::uint16_t) override {}
    void destroy_item_keep_contents(std::uint16_t, bool) override {}
    void destroy_contents(std::uint16_t) override {}
    void create_npcs() override {}
    std::uint16_t create_monster(std::uint16_t, std::uint16_t) override { return 0; }
    std::string move_into_container_check(std::uint16_t, std::uint16_t) const override { return "no"; }
    void push_ethereal(std::uint16_t) override {}
    std::uint16_t call_event_u16(std::uint16_t, std::uint32_t, std::uint16_t) override { return 0; }
    void area_search(std::int32_t, std::int32_t, std::int32_t, bool, std::vector<std::uint16_t>&, std::int32_t,
                     std::int32_t) const override {}
    void surface_search(std::uint16_t, bool, std::vector<std::uint16_t>&) const override {}
    bool loop_script_test(std::uint16_t, std::span<const std::uint8_t>) const override { return false; }
    void use_item(std::uint16_t) override {}
    bool can_equip(std::uint16_t, std::uint16_t) const override { return false; }
    bool equip_item(std::uint16_t, std::uint16_t) override { return false; }
    bool put_in_backpack(std::uint16_t) override { return false; }
    void alert_npcs_near_take(std::uint16_t) override {}
};

// The kernel and the usecode machine without the factory of the world's processes: nothing starts.
struct BareProcesses final : WorldProcesses {
    explicit BareProcesses(const GameData& data) : WorldProcesses(data) {}
    void camera_follow(std::uint16_t) override {}
    void camera_move_to(std::int32_t, std::int32_t, std::int32_t) override {}
    void camera_scroll_to(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    std::uint16_t start_actor_anim(std::uint16_t, std::int32_t, std::int32_t, std::int32_t) override { return 0; }
    std::uint16_t start_actor_gesture(std::uint16_t, std::int32_t, std::int32_t) override { return 0; }
    std::uint16_t pathfind_to(std::uint16_t, std::int32_t, std::int32_t, std::int32_t, std::uint16_t) override {
        return 0;
    }
    std::uint16_t set_activity(std::uint16_t, std::int32_t) override { return 0; }
    void set_in_combat(std::uint16_t) override {}
    void clear_in_combat(std::uint16_t) override {}
};

struct MotionScene {
    GameData data;
    RecordingObjects objects{data};
    CurrentMap map{data, objects.objects};
    BareProcesses processes{data};
    kit::SceneSettings settings;
    kit::SceneRules rules;
    WorldMotion motion{objects, processes, map, settings, rules, rules};

    MotionScene() { objects.map = &map; }

    std::uint16_t place(std::uint16_t shape, std::int32_t x, std::int32_t y) {
        auto item = std::make_unique<Item>();
        item->shape = shape;
        item->valid = 1;
        const std::uint16_t id = objects.objects.add(std::move(item));
        objects.move_item(id, x, y, 0, false);
        return id;
    }
};

TEST(WorldMotion, MovesSendTheirContactEventsThroughTheObjects) {
    MotionScene s;
    kit::set_shape(s.data, wall, solid, 2, 2, 4);
    kit::set_shape(s.data, mover, solid, 0, 1, 1, 1, 0, 1);
    const std::uint16_t block = s.place(wall, 1114, 1016);  // 1050..1114 by 952..1016
    const std::uint16_t m = s.place(mover, 1000, 1000);

    // Each row moves on from where the one before left the mover.
    const struct {
        const char* what;
        std::uint16_t id;
        std::int32_t x;
        bool force;
        std::int32_t want_result;
        std::int32_t want_x;
        std::uint16_t want_blocker;
        std::vector<Sent> want_sent;
    } cases[] = {
        // Stopped face to face: the wall got hit, the mover hit it, both with the move's weight 100/4/2.
        {"into the wall", m, 1100, false, 8192, 1050, block, {{block, 0x06, m, 12}, {m, 0x05, block, 12}}},
        {"away again", m, 900, false, 16384, 900, 0, {{block, 0x09}, {m, 0x09}}},
        {"forced into the wall", m, 1100, true, 0, 900, block, {}},
        {"no object", 999, 1100, false, 0, 900, 0, {}},
    };
    for (const auto& c : cases) {
        s.objects.sent.clear();
        std::uint16_t blocker = 7;
        EXPECT_EQ(s.motion.legal_move_to_point(c.id, c.x, 1000, 0, c.force, false, &blocker), c.want_result)
            << c.what;
        EXPECT_EQ(s.objects.objects.find(m)->x, c.want_x) << c.what;
        if (c.id == m) {
            EXPECT_EQ(blocker, c.want_blocker) << c.what;
        }
        EXPECT_EQ(s.objects.sent, c.want_sent) << c.what;
    }
    // Reach asks the same queries: the wall stands between the mover and an item behind it, not
    // between it and one in front.
    const std::uint16_t behind = s.place(mover, 1200, 1000);
    const std::uint16_t in_front = s.place(mover, 850, 1000);
    EXPECT_FALSE(s.motion.can_reach(m, behind, 512));
    EXPECT_TRUE(s.motion.can_reach(m, in_front, 512));
    EXPECT_TRUE(s.motion.can_reach(m, m, 0));
    // A weighty item does not fall without the factory of gravity processes.
    EXPECT_EQ(s.motion.fall_item(m), 0);
}

}  // namespace
}  // namespace vr
