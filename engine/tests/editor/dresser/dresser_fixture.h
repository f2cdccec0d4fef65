#pragma once
// The dresser's tests read three hand-written kits: kit.json of invented shapes, phases_kit.json of
// invented walls, prefabs and decoration, and sample_kit.json of the sample game's shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/dresser/dress_result.h"
#include "editor/dresser/dresser_area.h"
#include "editor/dresser/tile_kit.h"
#include "editor/dresser/tilekit_file.h"

namespace vr::dresser_test {

inline std::string data_path(const std::string& name) {
    return std::string(VOREN_DRESSER_DATA) + "/" + name;
}

// A kit from the test data; fails the test when it does not read.
inline TileKit test_kit(const std::string& name = "kit.json") {
    TileKit kit;
    std::string error;
    EXPECT_TRUE(load_tilekit(data_path(name), kit, error)) << error;
    return kit;
}

// An area as the reader would build it, with its theme, rows and heights.
inline DresserArea area_of(const std::vector<std::string>& rows, const std::vector<std::string>& heights = {},
                           const std::string& theme = "cave", std::uint32_t seed = 1) {
    return DresserArea(theme, rows, heights, seed);
}

// Everything but the generator's phases off: no scatter, no roofs, no checks.
inline constexpr DressOptions phases_only{0, 0, 0};

// The items of a result whose role is one of the roles, in the order of placing.
inline std::vector<DressItem> with_roles(const DressResult& result,
                                         std::initializer_list<std::string> roles) {
    std::vector<DressItem> items;
    for (const DressItem& item : result.items)
        if (std::find(roles.begin(), roles.end(), item.role) != roles.end()) items.push_back(item);
    return items;
}

// A kit piece list of one shape's frames, each of weight 1.
inline PieceList frames_of(std::uint16_t shape, std::initializer_list<std::uint16_t> frames) {
    PieceList pieces;
    for (const std::uint16_t frame : frames) pieces.push_back({shape, frame, 1.0});
    return pieces;
}

}  // namespace vr::dresser_test
