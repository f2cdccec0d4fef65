#pragma once
// A scene without a world: game data, a stand-alone current map with its own object table, and the
// collision queries over them, with the door and party rules as plain sets the test fills. For the
// tests of what is built over the queries alone (walk planning, turn areas, the queries themselves).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>

#include "gamedata/game_data.h"
#include "kit/shape_flags.h"
#include "world/actor.h"
#include "world/collision_queries.h"
#include "world/current_map.h"
#include "world/party_hooks.h"
#include "world/world_settings.h"

namespace vr::kit {

// The switches the queries read, set by the test; nothing is read from or written to a file.
struct SceneSettings final : WorldSettings {
    void load_settings() override {}
    void save_settings() override {}
};

// The door and party rules the queries ask, answered from sets the test fills, counting the asks.
struct SceneRules final : DoorRule, PartyPassRule {
    std::set<std::uint32_t> doors;
    std::set<std::pair<std::uint16_t, std::uint16_t>> passes;  // (mover, other)
    mutable std::int32_t door_asks = 0;
    mutable std::int32_t pass_asks = 0;

    bool is_door(std::uint32_t shape) const override {
        ++door_asks;
        return doors.count(shape) != 0;
    }
    bool party_lets_pass(std::uint16_t mover, std::uint16_t other) const override {
        ++pass_asks;
        return passes.count({mover, other}) != 0;
    }
};

struct CollisionScene {
    GameData data;
    CurrentMap map{data};
    ObjectTable& objects = map.table;
    SceneSettings settings;
    SceneRules rules;
    Collision collision{data, objects, map, settings, rules, rules};
    // None: what is built over the queries finds no party.
    std::unique_ptr<PartyHooks> party;

    // Gives a shape its type-flag record: byte 0, byte 1 (family in the high nibble), the footprint
    // in 32-unit x, y and 8-unit z steps, byte 5 and the weight.
    void set_shape(std::uint16_t shape, std::uint8_t byte0, std::uint8_t byte1, std::uint8_t fx,
                   std::uint8_t fy, std::uint8_t fz, std::uint8_t byte5 = 0, std::uint8_t weight = 0) {
        kit::set_shape(data, shape, byte0, byte1, fx, fy, fz, byte5, weight);
    }

    // A new item, made as the world makes one, listed on the map at the point.
    std::uint16_t place(std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z,
                        std::uint16_t flags = 0) {
        auto item = std::make_unique<Item>();
        item->shape = shape;
        item->flags = flags;
        item->ext_flags = item_ext_flag::created;
        item->origin = item_origin::created;
        item->valid = 1;
        const std::uint16_t id = objects.add(std::move(item));
        move(id, x, y, z);
        return id;
    }

    // A character under a chosen id, listed on the map at the point.
    Actor& add_actor(std::uint16_t id, std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z) {
        auto actor = std::make_unique<Actor>();
        Actor& ref = *actor;
        actor->shape = shape;
        objects.assign_id(id, std::move(actor));
        move(id, x, y, z);
        return ref;
    }

    // Puts a listed or unlisted item at the point, listed there where the world's move lists it: at
    // the front of its chunk's list, at the end for a transient or glob item.
    void move(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) {
        Item* item = objects.find(id);
        if (!item) return;
        map.unlist_item(id);
        item->x = std::clamp(x, 0, 65535);
        item->y = std::clamp(y, 0, 65535);
        item->z = std::clamp(z, 0, 255);
        map.list_item(id, !(item->flags & (item_flag::transient | item_flag::glob_part)));
    }
};

}  // namespace vr::kit
