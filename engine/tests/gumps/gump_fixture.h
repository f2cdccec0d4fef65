#pragma once
// A small world with synthetic gump and item shapes for the window tests.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/surface8.h"
#include "kit/world_fixture.h"
#include "samples/shape_writer.h"

namespace vr::test {

// A frame of one colour, hot spot at its top-left corner unless given.
inline kit::FrameDesc solid_frame(std::int32_t w, std::int32_t h, std::uint8_t colour, std::int32_t xo = 0,
                                  std::int32_t yo = 0) {
    kit::FrameDesc f;
    f.width = w;
    f.height = h;
    f.x_offset = xo;
    f.y_offset = yo;
    f.pixels.assign(static_cast<std::size_t>(w * h), colour);
    return f;
}

struct GumpWorld : kit::TestWorld {
    World& w = *world;

    // Installs gump shape n with the given frames.
    void gump_shape(std::uint32_t n, std::vector<kit::FrameDesc> frames) {
        install(data.gumps, n, std::move(frames));
    }
    // Installs world shape n with the given frames.
    void item_shape(std::uint32_t n, std::vector<kit::FrameDesc> frames) {
        install(data.shapes, n, std::move(frames));
    }

    static void install(ShapeArchive& archive, std::uint32_t n, std::vector<kit::FrameDesc> frames) {
        kit::ShapeDesc desc;
        desc.frames = std::move(frames);
        std::string error;
        ASSERT_TRUE(archive.set_shape(n, kit::shape_bytes(desc), error)) << error;
    }

    // An item inside the container at a stored place (0xFFFF: none yet).
    std::uint16_t put_inside(std::uint16_t container, std::uint16_t shape, std::int32_t place) {
        const std::uint16_t id = world->create_item(shape, 0);
        EXPECT_TRUE(world->move_to_container(id, container, false, true));
        world->objects.find(id)->y = place;
        return id;
    }
};

// The pixels of a surface row from x0 to x1 - 1.
inline std::vector<int> row_of(const Surface8& s, std::int32_t y, std::int32_t x0, std::int32_t x1) {
    std::vector<int> out;
    for (std::int32_t x = x0; x < x1; ++x) out.push_back(s.at(x, y));
    return out;
}

}  // namespace vr::test
