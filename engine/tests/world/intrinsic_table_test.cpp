/*
 * Checks the table of intrinsics that a newly built test world registers, slot by slot. One list
 * holds the numbers that must stay vacant, the other pairs numbers with the exact names they must
 * carry. The test first walks the whole table against the vacant list, expecting a function and a
 * name in every other slot, then looks up each named entry. Registering a vacant number or
 * renaming a listed intrinsic therefore means changing these lists, and the sizes asserted with
 * them, in step.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/world_fixture.h"
#include "world/world.h"

namespace vr {
namespace {

// The numbers no intrinsic is ever registered under.
const std::set<std::uint16_t> empty_numbers = {
    0x01, 0x09, 0x0A, 0x0B, 0x14, 0x17, 0x18, 0x1C, 0x24, 0x28, 0x29, 0x2A, 0x2F,  0x30,  0x3F,
    0x43, 0x48, 0x4E, 0x4F, 0x51, 0x57, 0x5E, 0x5F, 0x60, 0x62, 0x63, 0x64, 0x65,  0x66,  0x68,
    0x69, 0x6A, 0x6B, 0x6C, 0x78, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x98, 0x99, 0x9A,  0x9B,  0xBA,
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC9, 0xCE, 0xD3, 0xDC, 0xDD, 0xFF, 0x100, 0x101,
};

// The item position and item property families, which are always registered.
const std::vector<std::pair<std::uint16_t, std::string>> item_intrinsics = {
    {0x02, "item_touch"},
    {0x03, "item_get_x"},
    {0x04, "item_get_y"},
    {0x05, "item_get_z"},
    {0x06, "item_get_center_x"},
    {0x07, "item_get_center_y"},
    {0x08, "item_get_center_z"},
    {0x0C, "item_get_point"},
    {0x23, "item_get_footpad"},
    {0x25, "item_overlaps"},
    {0x26, "item_overlaps_xy"},
    {0x27, "item_is_on"},
    {0x55, "item_can_reach"},
    {0x56, "item_get_range"},
    {0x58, "item_dir_to_xy"},
    {0x59, "item_dir_from_xy"},
    {0x5A, "item_dir_to_item"},
    {0x5B, "item_dir_from_item"},
    {0x0D, "item_get_shape"},
    {0x0E, "item_set_shape"},
    {0x0F, "item_get_frame"},
    {0x10, "item_set_frame"},
    {0x11, "item_get_quality"},
    {0x12, "item_get_unkegg_type"},
    {0x13, "item_get_quantity"},
    {0x15, "item_get_container"},
    {0x16, "item_get_root_container"},
    {0x19, "item_get_q"},
    {0x1A, "item_set_q"},
    {0x1B, "item_set_quality"},
    {0x1D, "item_set_quantity"},
    {0x1E, "item_get_family"},
    {0x1F, "item_get_type_flag"},
    {0x20, "item_get_status"},
    {0x21, "item_or_status"},
    {0x22, "item_and_status"},
    {0x2C, "item_get_weight"},
    {0x2D, "item_get_total_weight"},
    {0x2E, "item_get_surface_weight"},
    {0x3D, "item_is_explosive"},
    {0x42, "item_is_npc"},
    {0x50, "item_get_map_array"},
    {0x52, "item_set_map_array"},
    {0x80, "npc_is_busy"},
    {0x81, "npc_enemies_near"},
    {0x82, "npc_is_in_combat"},
    {0xD7, "shape_get_family"},
};

TEST(IntrinsicTable, EveryNumberButTheEmptyOnesIsRegisteredAndNamed) {
    kit::TestWorld t;
    const UCMachine& uc = t.world->usecode;
    // A set drops duplicates, so a number typed twice would show up here as a count below 59.
    ASSERT_EQ(empty_numbers.size(), 59u);
    // 258 slots cover 0x00 to 0x101, which leaves 199 registered once the 59 empty ones are taken
    // away.
    ASSERT_EQ(uc.intrinsics.size(), 258u);
    for (std::uint16_t n = 0; n < uc.intrinsics.size(); ++n) {
        // Adds the slot number to any failure message inside the loop.
        SCOPED_TRACE(n);
        if (uc.intrinsics[n]) {
            EXPECT_FALSE(uc.intrinsic_names[n].empty()) << "a registered number has a name";
        }
        // An empty slot must lack its name too, so a name left without a function is caught.
        if (empty_numbers.count(n)) {
            EXPECT_FALSE(uc.intrinsics[n]) << "left empty";
            EXPECT_TRUE(uc.intrinsic_names[n].empty());
        } else {
            EXPECT_TRUE(uc.intrinsics[n]) << "every other number is registered";
        }
    }
    // The first 18 entries are the position family, ending at 0x5B; the 29 after them are the
    // properties.
    ASSERT_EQ(item_intrinsics.size(), 18u + 29u);
    for (const auto& [n, name] : item_intrinsics) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(uc.intrinsics[n]);
        EXPECT_EQ(uc.intrinsic_names[n], name);
    }
}

}  // namespace
}  // namespace vr
