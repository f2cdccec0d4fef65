/*
 * Pins which intrinsic numbers the usecode machine has a function for, under which names, and how
 * two worlds use those functions. Two hand-written tables divide the numbers: one holds those left
 * empty, the other pairs each remaining number with its name. The first test checks the tables
 * against each other and then walks the machine's slots by number. The second calls one intrinsic
 * in two worlds, replaces it in one of them and calls it again in both. Registering, dropping or
 * renaming an intrinsic means changing the tables, and the expected sizes too when a number moves
 * between them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/intrinsics.h"
#include "kit/intrinsic_calls.h"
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

// Every registered number with its name, by family.
const std::vector<std::pair<std::uint16_t, std::string>> named_intrinsics = {
    // Item position and geometry.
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
    // Item shape, frame, quality, status and weight, and kind tests.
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
    // Item creation, ether, destruction, movement and physics.
    {0x2B, "item_ascend"},
    {0x31, "item_create_at_xyz"},
    {0x32, "item_create_ethereal"},
    {0x33, "item_create_at_point"},
    {0x34, "item_create_in_container"},
    {0x35, "item_push_ethereal"},
    {0x36, "ether_pop_to_xyz"},
    {0x37, "ether_pop_to_container"},
    {0x38, "ether_pop_home"},
    {0x39, "ether_pop_to_end"},
    {0x3A, "item_destroy"},
    {0x3B, "cont_remove_contents"},
    {0x3C, "cont_destroy_contents"},
    {0x3E, "item_move_to_xyz"},
    {0x40, "item_legal_move_to_point"},
    {0x41, "item_legal_move_to_container"},
    {0x44, "item_hurl"},
    {0x45, "item_shoot"},
    {0x46, "item_fall"},
    {0x47, "item_grab"},
    {0x53, "item_receive_hit"},
    {0x54, "item_explode"},
    {0xD1, "ether_peek"},
    // Gumps, barks, events and eggs.
    {0x00, "target_pick_item"},
    {0x49, "item_bark"},
    {0x4A, "item_ask"},
    {0x4B, "item_get_slider"},
    {0x4C, "item_open_gump"},
    {0x4D, "item_close_gump"},
    {0x5C, "event_look"},
    {0x5D, "event_use"},
    {0x61, "event_got_hit"},
    {0x67, "event_enter_fast_area"},
    {0x6D, "event_guardian_bark"},
    {0x6E, "read_book"},
    {0x6F, "read_scroll"},
    {0x70, "read_grave"},
    {0x71, "read_plaque"},
    {0x72, "egg_get_x_range"},
    {0x73, "egg_get_y_range"},
    {0x74, "egg_set_x_range"},
    {0x75, "egg_set_y_range"},
    {0x76, "egg_get_id"},
    {0x77, "egg_set_id"},
    {0x79, "monster_egg_hatch"},
    {0x7A, "monster_egg_get_mon_id"},
    {0xB4, "close_item_gumps"},
    // Characters.
    {0x83, "npc_set_in_combat"},
    {0x84, "npc_clear_in_combat"},
    {0x85, "npc_set_target"},
    {0x86, "npc_get_target"},
    {0x87, "npc_set_alignment"},
    {0x88, "npc_get_alignment"},
    {0x89, "npc_set_enemy_alignment"},
    {0x8A, "npc_get_enemy_alignment"},
    {0x8B, "npc_is_enemy"},
    {0x8C, "npc_is_dead"},
    {0x8D, "npc_set_flag"},
    {0x8E, "npc_clear_flag"},
    {0x8F, "npc_is_flag"},
    {0x90, "npc_set_flag"},
    {0x91, "npc_clear_flag"},
    {0x92, "npc_is_flag"},
    {0x93, "npc_set_flag"},
    {0x94, "npc_clear_flag"},
    {0x95, "npc_is_flag"},
    {0x96, "npc_set_feign_death"},
    {0x97, "npc_clear_flag"},
    {0x9C, "npc_get_dir"},
    {0x9D, "npc_get_map"},
    {0x9E, "npc_teleport"},
    {0x9F, "npc_do_anim"},
    {0xA0, "npc_get_last_anim"},
    {0xA1, "npc_pathfind_to_xyz"},
    {0xA2, "npc_pathfind_to_item"},
    {0xA3, "npc_get_str"},
    {0xA4, "npc_get_int"},
    {0xA5, "npc_get_dex"},
    {0xA6, "npc_get_hp"},
    {0xA7, "npc_get_mana"},
    {0xA8, "npc_set_str"},
    {0xA9, "npc_set_int"},
    {0xAA, "npc_set_dex"},
    {0xAB, "npc_set_hp"},
    {0xAC, "npc_set_mana"},
    {0xAD, "npc_create"},
    {0xAE, "npc_set_activity"},
    {0xAF, "npc_set_airwalk"},
    {0xB0, "npc_get_airwalk"},
    {0xB1, "npc_schedule"},
    {0xB2, "npc_get_equip"},
    {0xB3, "npc_set_equip"},
    // The Avatar, camera, time and random numbers.
    {0xB5, "camera_scroll_to"},
    {0xB6, "rand_below"},
    {0xB7, "rand_range"},
    {0xBC, "get_avatar_name"},
    {0xBE, "camera_follow_item"},
    {0xBF, "camera_move_to"},
    {0xC6, "quake_start"},
    {0xC7, "quake_stop"},
    {0xCC, "teleport_to_egg"},
    {0xCF, "avatar_get_stasis"},
    {0xD0, "avatar_set_stasis"},
    {0xD2, "timer_get_tick"},
    {0xD4, "can_exist_at"},
    {0xD8, "time_get_hours"},
    {0xD9, "time_get_minutes"},
    {0xDA, "time_get_seconds"},
    {0xDB, "time_set_hours"},
    {0xE5, "avatar_feed"},
    {0xE6, "avatar_train_str"},
    {0xE7, "avatar_train_int"},
    {0xE8, "avatar_train_dex"},
    {0xE9, "avatar_clear_combat"},
    {0xEA, "avatar_set_combat"},
    {0xEB, "avatar_is_in_combat"},
    // Screen, sound, music, processes and spells.
    {0xB8, "cast_grant_peace"},
    {0xB9, "num_to_string"},
    {0xBB, "music_play"},
    {0xBD, "ignite_chaos"},
    {0xC8, "screen_invert"},
    {0xCA, "proc_count"},
    {0xCB, "proc_kill"},
    {0xCD, "proc_kill_2"},
    {0xD5, "sprite_create_ex"},
    {0xD6, "sprite_create"},
    {0xDE, "fade_to_black"},
    {0xDF, "fade_from_black"},
    {0xE0, "fade_to_transform"},
    {0xE1, "lightning_flash"},
    {0xE2, "fade_to_white"},
    {0xE3, "fade_from_white"},
    {0xE4, "play_endgame"},
    {0xEC, "sfx_play"},
    {0xED, "sfx_play_pri"},
    {0xEE, "sfx_play_at"},
    {0xEF, "sfx_loop"},
    {0xF0, "sfx_loop_pri"},
    {0xF1, "sfx_loop_at"},
    {0xF2, "sfx_is_playing"},
    {0xF3, "sfx_set_volume"},
    {0xF4, "sfx_stop"},
    {0xF5, "sfx_stop_at"},
    {0xF6, "sound_init"},
    {0xF7, "sound_deinit"},
    {0xF8, "music_stop"},
    {0xF9, "music_stop_slow"},
    {0xFA, "music_play_direct"},
    {0xFB, "mirtos_balls"},
    {0xFC, "cheats_enabled"},
    {0xFD, "mark_cheater"},
    {0xFE, "is_game_running"},
};

// Works in two passes: the first proves that the two tables split the numbers without overlap, the
// second compares each slot of a fresh world's machine with them. A number missing from both
// tables fails, and so does one that is registered but listed as empty.
TEST(IntrinsicTable, EveryNumberButTheEmptyOnesIsRegisteredAndNamed) {
    kit::TestWorld t;
    const UCMachine& uc = t.world->usecode;
    // The three sizes belong together: 59 empty and 199 named numbers make 258, which is 0 to
    // 0x101. A set silently drops a repeated value, so a number typed twice among the empty ones
    // shows up here as a smaller size.
    ASSERT_EQ(empty_numbers.size(), 59u);
    ASSERT_EQ(named_intrinsics.size(), 199u);
    ASSERT_EQ(UCMachine::intrinsic_count, 258u);
    // Keyed by number and not by name, because names repeat: npc_set_flag stands under 0x8D, 0x90
    // and 0x93.
    std::map<std::uint16_t, std::string> expected;
    for (const auto& [n, name] : named_intrinsics) {
        // emplace keeps the first entry and returns false in second when the number is already
        // there, so a repeated number is reported instead of being lost.
        EXPECT_TRUE(expected.emplace(n, name).second) << n << " is listed once";
        EXPECT_FALSE(empty_numbers.count(n)) << n << " is not also left empty";
    }
    // Runs over the machine's whole range rather than over the tables, so that a slot neither
    // table mentions is still visited.
    for (std::uint16_t n = 0; n < UCMachine::intrinsic_count; ++n) {
        // Adds the number to each failure message of this turn, since the checks below do not
        // print it themselves.
        SCOPED_TRACE(n);
        const auto named = expected.find(n);
        if (empty_numbers.count(n)) {
            // An empty slot holds a function object that tests false, and its name is empty too.
            // Both are checked, as a name without a function would be just as wrong.
            EXPECT_FALSE(uc.intrinsic(n)) << "left empty";
            EXPECT_TRUE(uc.intrinsic_name(n).empty());
        } else {
            // This must be an ASSERT: named is dereferenced two lines below, and going on with the
            // end iterator would be undefined behaviour.
            ASSERT_NE(named, expected.end()) << "every number is either named or left empty";
            EXPECT_TRUE(uc.intrinsic(n)) << "every other number is registered";
            EXPECT_EQ(uc.intrinsic_name(n), named->second);
        }
    }
}

// One table serves every world: each call acts on the world whose machine makes it, and a slot a
// machine fills of its own goes before the shared one for that machine alone.
TEST(IntrinsicTable, WorldsShareOneTableAndEachCallReachesItsOwnWorld) {
    // Two worlds live at the same time, so a call that reached shared state instead of its own
    // world would give the other one's answer.
    kit::TestWorld first;
    kit::TestWorld second;
    // The shapes differ, 7 and 9, while the position is the same. The returned shape therefore
    // tells which world answered, even if both items were given the same id.
    const std::uint16_t a = first.place(7, 100, 100, 0);
    const std::uint16_t b = second.place(9, 100, 100, 0);
    constexpr std::uint16_t item_get_shape = 0x0D;
    // Compares addresses, not results: both machines must hand out the very function object in the
    // shared table, and a copy for each world would fail here.
    EXPECT_EQ(&first.world->usecode.intrinsic(item_get_shape), &game_intrinsics().functions[item_get_shape]);
    EXPECT_EQ(&second.world->usecode.intrinsic(item_get_shape), &game_intrinsics().functions[item_get_shape]);
    // The item id is packed into argument bytes, as the intrinsic takes its arguments from those
    // and not as C++ parameters.
    EXPECT_EQ(kit::call_intrinsic(*first.world, item_get_shape, kit::ArgBytes{}.item(a).bytes), 7);
    EXPECT_EQ(kit::call_intrinsic(*second.world, item_get_shape, kit::ArgBytes{}.item(b).bytes), 9);

    // Fills the slot in the second machine alone. The replacement ignores its arguments and
    // returns 42, which is neither shape, so its answer cannot be mistaken for that of the shared
    // function.
    second.world->usecode.register_intrinsic(item_get_shape, [](IntrinsicArgs&) -> std::uint16_t { return 42; },
                                             "stand_in");
    // The same call with the same item gave 9 before, so the machine's own function now goes
    // first, and its name does as well.
    EXPECT_EQ(kit::call_intrinsic(*second.world, item_get_shape, kit::ArgBytes{}.item(b).bytes), 42);
    EXPECT_EQ(second.world->usecode.intrinsic_name(item_get_shape), "stand_in");
    // The first world still answers 7 under the old name, which shows that registering did not
    // write into the shared table. If it had, the replacement would leak into each world that uses
    // the table.
    EXPECT_EQ(kit::call_intrinsic(*first.world, item_get_shape, kit::ArgBytes{}.item(a).bytes), 7);
    EXPECT_EQ(first.world->usecode.intrinsic_name(item_get_shape), "item_get_shape");
}

}  // namespace
}  // namespace vr
