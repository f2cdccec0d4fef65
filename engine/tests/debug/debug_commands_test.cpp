/*
 * Runs the debug tools' commands against a started sample game and checks the lines they log
 * together with the state they leave behind. Commands known by name go through `run`, which
 * captures the log of one command, while calls that need arguments, such as `warp` and `give`, go
 * straight to the tools. Each test starts a game of its own, but the steps inside a test build on
 * one another, so their order matters. A capture must be closed before the next one opens, `run`
 * included.
 */
#include <gtest/gtest.h>

#include <climits>

#include "debug_fixture.h"
#include "samples/sample_game.h"
#include "world/equipment.h"

namespace vr {
namespace {

using test::DebugGame;

TEST_F(DebugGame, SpeedCyclesAndSwitchesReportTheirNewState) {
    std::string log;
    // A new game runs at 1x, so four steps show the whole cycle of 2x, 4x and 1x and its second
    // start.
    for (int i = 0; i < 4; ++i) log += run("speed");
    EXPECT_EQ(log, "debug: World speed 2x\ndebug: World speed 4x\ndebug: World speed 1x\ndebug: World speed 2x\n");
    struct Case {
        const char* name;
        const char* line;
    };
    // Each switch is thrown once from its starting state, which is what makes the expected "On"
    // certain. The warp has to stay last, because the frame count checked after the loop is the
    // one its message left.
    for (const Case& c : {Case{"hud", "debug: Status line on\n"}, Case{"boxes", "debug: Collision boxes On\n"},
                          Case{"noclip", "debug: Noclip On\n"}, Case{"pause", "debug: World paused (Ctrl-S steps)\n"},
                          Case{"crit_route", "debug: Crit path: straight line\n"},
                          Case{"warp_click", "debug: Click a spot to warp there (Esc cancels)\n"}})
        EXPECT_EQ(run(c.name), c.line) << c.name;
    EXPECT_EQ(tools.status_frames, 300) << "actions that wait for a click show longer";
    EXPECT_EQ(run("fly"), "") << "an unknown name does nothing";
    // Still on from the loop above: the unknown name has not disturbed it.
    EXPECT_TRUE(world.noclip);
}

TEST_F(DebugGame, ChapterNumbersAndIdsPickTheIndex) {
    const auto chapter = [](const char* id, const char* title) {
        StoryChapter c;
        c.id = id;
        c.title = title;
        return c;
    };
    // Two chapters share the id "3", and neither is third in the list. An id goes before a
    // position and the last match wins, so "chapter:3" gives "last" and not "B". No chapter has
    // the id "2", so "chapter:2" counts from one and gives index 1.
    tools.chapters = {chapter("a", ""), chapter("3", ""), chapter("b", "B"), chapter("3", "last")};
    struct Case {
        const char* name;
        const char* result;
        const char* title;  // of the chapter jumped to; null for none
    };
    // The chapters start new games, so every index found jumps.
    for (const Case& c : {Case{"chapter:2", "", ""}, Case{"chapter:3", "", "last"}, Case{"chapter:b", "", "B"},
                          Case{"chapter:zz", "no such chapter", nullptr}, Case{"chapter:9", "no such chapter", nullptr},
                          Case{"chapter:0", "no such chapter", nullptr},
                          Case{"chapter:99999999999999", "no such chapter", nullptr},
                          Case{"chapter:-2147483648", "no such chapter", nullptr}}) {
        // A marker that no jump produces, so a command that leaves the result untouched is
        // noticed.
        tools.jump_result = "?";
        const std::string log = run(c.name);
        EXPECT_EQ(tools.jump_result, c.result) << c.name;
        if (c.title) {
            EXPECT_NE(log.find(std::string("debug: Story: ") + c.title + "\n"), std::string::npos) << log;
        }
    }
    tools.forced = true;
    tools.open_menu();
    run("chapter:2");
    // The pending value is the index and not the number typed: chapter 2 is index 1. The command
    // also closes the menu.
    EXPECT_EQ(tools.pending_chapter, 1) << "with a menu open the jump waits";
    EXPECT_EQ(tools.find_menu(), nullptr);
}

TEST_F(DebugGame, HourGoesToTheStartOfTheNextHour) {
    world.set_time_hours(23);
    // A minute is 450 units of the clock and an hour 27000, so this adds 40 minutes.
    world.clock_offset += 40 * 450;  // 23:40 on day 1
    EXPECT_EQ(run("hour"), "debug: Time: day 2, 00:00\n");
    EXPECT_EQ(world.game_time() % 27000, 0);
    testing::internal::CaptureStderr();
    // Going back far past the beginning stops at the first hour of day 1 instead of giving a
    // negative time.
    tools.advance_hour(-1000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "debug: Time: day 1, 00:00\n");
}

TEST_F(DebugGame, SnapshotSavesSlot100WithoutBecomingTheLastSave) {
    // Any slot but 100 would do here. It must still be 5 after the snapshot.
    game.save_slots.current_slot = 5;
    EXPECT_NE(run("snapshot").find("debug: Snapshot saved (Ctrl-Shift-U loads it)\n"), std::string::npos);
    EXPECT_EQ(game.save_slots.current_slot, 5);
    EXPECT_TRUE(std::filesystem::exists(saves.path() / "voren_100.sav"));
    EXPECT_NE(run("load_snapshot").find("debug: Snapshot loaded\n"), std::string::npos);
    // With the file gone, the same command has to report that there is nothing to load.
    std::filesystem::remove(saves.path() / "voren_100.sav");
    EXPECT_NE(run("load_snapshot").find("debug: No snapshot\n"), std::string::npos);
}

TEST_F(DebugGame, KillRefusesTheAvatarAndTheDead) {
    EXPECT_FALSE(tools.kill(1));
    EXPECT_FALSE(tools.kill(0));
    EXPECT_FALSE(tools.kill(60000));
    game.pointer_x = 160;
    game.pointer_y = 100;
    // What lies under the pointer is looked up first, and the refusal is not tried when that is
    // object 2.
    const std::uint16_t under = game.pick_item_at(game.pointer_x, game.pointer_y);
    if (under != 2) {
        EXPECT_EQ(run("kill_pointer"), "debug: No actor under the pointer\n");
    }
    testing::internal::CaptureStderr();
    const bool killed = tools.kill(kit::sample::villager);
    // The capture ends before the assertion, because a failing ASSERT leaves the test at once and
    // would keep stderr captured for the tests after it.
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(killed);
    EXPECT_FALSE(tools.kill(kit::sample::villager)) << "already dead";
}

TEST_F(DebugGame, WarpFindsAFreeSpotOrSaysItFoundNone) {
    const Actor& a = avatar();
    const std::int32_t x = a.x, y = a.y, z = a.z;
    std::string log;
    testing::internal::CaptureStderr();
    // The Avatar's own position is known to hold him, so the warp must succeed without the remark
    // about a free spot.
    EXPECT_TRUE(tools.warp(kit::sample::start_map, x, y, z));
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("debug: Warped to map 3 at "), std::string::npos) << log;
    EXPECT_EQ(log.find("no free spot"), std::string::npos) << log;
    // Far above everything and beyond any floor: nothing to stand on anywhere.
    testing::internal::CaptureStderr();
    // The return value is left unchecked here; the message is what tells the player that no spot
    // was found.
    tools.warp(kit::sample::start_map, 20000, 20000, 200);
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(" (no free spot found)\n"), std::string::npos) << log;
}

TEST_F(DebugGame, GiveStacksUpTo666AndMergesIntoThePack) {
    const std::uint16_t pack = equipped_item(world, 1, 7);
    ASSERT_NE(pack, 0) << "the sample Avatar wears a backpack";
    // Lists the sizes of the coin stacks in the order they lie in the pack. For coins the quality
    // is the count.
    auto stacks = [&] {
        std::vector<std::int32_t> q;
        for (std::uint16_t id : world.objects.find(pack)->contents)
            if (const Item* i = world.objects.find(id); i && i->shape == kit::sample::coins) q.push_back(i->quality);
        return q;
    };
    testing::internal::CaptureStderr();
    EXPECT_TRUE(tools.give(kit::sample::coins, 0, 700, -1, "gold"));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("debug: Gave 666 x gold (666 carried)\n"), std::string::npos) << log;
    EXPECT_EQ(stacks(), std::vector<std::int32_t>{666});
    // The stack is cut to 600, so of the next 666 coins 66 fill it up and the remaining 600 start
    // a new stack behind it.
    world.objects.find(world.objects.find(pack)->contents.back())->quality = 600;
    testing::internal::CaptureStderr();
    tools.give(kit::sample::coins, 0, 700, -1, "gold");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(stacks(), (std::vector<std::int32_t>{666, 600}));
    // The first stack is full, so the 5 coins go to the second and make it 15. Carried in all: 666
    // + 15 = 681.
    world.objects.find(world.objects.find(pack)->contents.back())->quality = 10;
    const std::size_t before = world.objects.find(pack)->contents.size();
    testing::internal::CaptureStderr();
    tools.give(kit::sample::coins, 0, 5, -1, "gold");
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(world.objects.find(pack)->contents.size(), before) << "all of it merged: no new item";
    EXPECT_NE(log.find("Gave 5 x gold (681 carried)"), std::string::npos) << log;
    EXPECT_EQ(world.messages.channels[0].back().text, "Debug: Gave 5 x gold (681 carried)");

    testing::internal::CaptureStderr();
    EXPECT_FALSE(tools.give(0, 0, 1, -1, ""));
    EXPECT_FALSE(tools.give(60000, 0, 1, -1, ""));
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("debug: No such item: shape 0\n"), std::string::npos);
    EXPECT_NE(log.find("debug: No such item: shape 60000\n"), std::string::npos);
}

TEST_F(DebugGame, GiveWithoutABackpackDropsAtHisFeet) {
    const std::uint16_t pack = equipped_item(world, 1, 7);
    ASSERT_NE(pack, 0);
    world.destroy_item(pack);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(tools.give(kit::sample::apple, 0, 1, -1, "apple"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("debug: No backpack: apple dropped at his feet\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace vr
