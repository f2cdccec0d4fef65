#pragma once
// A small world for the upkeep tests: the test world with shapes that have frames and a usecode
// file of named classes, and helpers to place items under chosen ids and make chunks live.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "kit/world_fixture.h"
#include "samples/shape_writer.h"
#include "samples/usecode_writer.h"

namespace vr::test {

struct UpkeepWorld : kit::TestWorld {
    // Gives a shape `count` frames of one pixel each.
    void set_frames(std::uint16_t shape, std::uint32_t count) {
        kit::ShapeDesc desc;
        for (std::uint32_t i = 0; i < count; ++i) desc.frames.push_back({1, 1, 0, 0, {7}});
        std::string error;
        ASSERT_TRUE(data.shapes.set_shape(shape, kit::shape_bytes(desc), error)) << error;
    }

    // Installs a usecode file of these classes (class number -> description).
    void set_classes(const std::map<std::uint32_t, kit::UsecodeClassDesc>& classes) {
        kit::UsecodeFileDesc desc;
        desc.classes = classes;
        ASSERT_TRUE(data.usecode.open(kit::usecode_bytes(desc))) << data.usecode.error();
    }

    // An item under a chosen id, on the map at the point.
    Item& place_as(std::uint16_t id, std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z,
                   std::uint16_t frame = 0) {
        auto owned = std::make_unique<Item>();
        Item& item = *owned;
        item.shape = shape;
        item.frame = frame;
        world->objects.assign_id(id, std::move(owned));
        world->move_item(id, x, y, z, false);
        return item;
    }

    // Makes the chunk holding the point part of the fast area.
    void make_live(std::int32_t x, std::int32_t y) {
        world->map.enter_chunk(x / CurrentMap::chunk_size, y / CurrentMap::chunk_size);
    }
};

// A class that answers the given events with code that returns at once.
inline kit::UsecodeClassDesc answering_class(const std::string& name,
                                             std::initializer_list<std::uint32_t> events) {
    constexpr std::uint8_t ret = 0x50;
    kit::UsecodeClassDesc c;
    c.name = name;
    for (std::uint32_t e : events) c.events[e] = kit::kUsecodeEventTableSize;
    c.code = {ret};
    return c;
}

}  // namespace vr::test
