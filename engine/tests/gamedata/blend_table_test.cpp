#include "gamedata/blend_table.h"

#include <gtest/gtest.h>

namespace vr {
namespace {

TEST(BlendTable, AveragesOnAGreyRampAndAvoidsIndices8To14) {
    PaletteColours grey;
    for (int i = 0; i < 256; ++i) grey[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)};
    auto t = build_blend_table(grey);
    EXPECT_EQ((*t)[100 * 256 + 201], 150);  // (100 + 201) / 2, rounded down
    EXPECT_EQ((*t)[0 * 256 + 255], 127);
    EXPECT_EQ((*t)[10 * 256 + 10], 7);   // 10 is not allowed: 7 is nearer than 15
    EXPECT_EQ((*t)[11 * 256 + 11], 7);   // 7 and 15 tie: the lower index wins
    EXPECT_EQ((*t)[12 * 256 + 12], 15);  // 15 is nearer than 7
    for (int s = 0; s < 256; ++s) {
        for (int d = 0; d < 256; ++d) {
            const auto v = (*t)[s * 256 + d];
            ASSERT_EQ(v, (*t)[d * 256 + s]) << s << ", " << d;
            ASSERT_FALSE(v >= 8 && v <= 14) << s << ", " << d;
        }
    }
}

TEST(BlendTable, WeighsGreenOverRedOverBlue) {
    PaletteColours p;
    p.fill({255, 255, 255});
    p[8] = {0, 0, 0};    // the target, itself never chosen
    p[20] = {10, 0, 0};  // 3 * 100 = 300
    p[21] = {0, 9, 0};   // 4 * 81 = 324
    p[22] = {0, 0, 12};  // 2 * 144 = 288
    EXPECT_EQ((*build_blend_table(p))[8 * 256 + 8], 22);
}

}  // namespace
}  // namespace vr
