/*
 * Checks the texts the debug tools show: the flags line, the guide block, the sentence about the
 * planned route and the picture that draw_status paints from them. The sentence and the last step
 * are built from plain structs and need no game. The flags and the drawing read fields of the
 * tools, which the tests set directly. Drawings are compared as whole pixel arrays.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug_fixture.h"
#include "gamedata/surface8.h"

namespace vr {
namespace {

using test::DebugGame;

// The order of the flags is fixed and not that of switching on: NOCLIP is set after GOD yet stands
// before it. Each flag ends in two spaces, and a speed of 1 is normal and left out.
TEST_F(DebugGame, TheFlagsLineNamesEveryStateThatHolds) {
    EXPECT_EQ(tools.flags_text(), "");
    tools.paused = true;
    tools.world_speed = 4;
    tools.god = true;
    EXPECT_EQ(tools.flags_text(), "PAUSED  4x  GOD  ");
    world.noclip = true;
    tools.world_speed = 1;
    EXPECT_EQ(tools.flags_text(), "PAUSED  NOCLIP  GOD  ");
}

TEST_F(DebugGame, TheGuideBlockSaysWhenThereIsNoDataAndWrapsLongTexts) {
    const Font& font = world.font(0);
    EXPECT_EQ(guide_lines("", "", false, "", font), std::vector<std::string>{"No critical path data"});
    // The third argument says whether critical path data exists. With data but no text at all the
    // block shows dots, so it is never empty.
    EXPECT_EQ(guide_lines("", "", true, "", font), std::vector<std::string>{"..."});
    EXPECT_EQ(guide_lines("Find the key", "In the chest", true, "Walk 40", font),
              (std::vector<std::string>{"Find the key", "In the chest", "Walk 40"}));
    // A text at least 500 wide cannot fit the limit of 300, so at least two lines must come out.
    std::string wide;
    while (font.text_width(wide) < 500) wide += "word ";
    const std::vector<std::string> lines = guide_lines(wide, "", true, "", font);
    ASSERT_GE(lines.size(), 2u);
    for (const std::string& line : lines) EXPECT_LE(font.text_width(line), 300) << line;
}

TEST(RouteSentence, EachStateOfThePlannerHasItsSentence) {
    // The complete case comes first and the others are copies with a few fields changed, so each
    // expected sentence depends on just those changes.
    RouteFacts found;
    found.has_target = found.planner_active = found.current = found.has_avatar = true;
    found.status = RouteResult::found;
    found.remaining = 812;
    found.directions = "through the door (open it)";
    found.last_step = "walk on into " + map_name(4);
    RouteFacts searching = found;
    searching.current = false;
    searching.searching = true;
    // Neither current nor being searched for. The status still says found, but a result that is
    // not current must not be put into words.
    RouteFacts stale = searching;
    stale.searching = false;
    RouteFacts failed = found;
    failed.status = RouteResult::failed;
    failed.note = "the way is shut";
    RouteFacts near = found;
    near.status = RouteResult::near;
    near.note = "ends near the goal";
    near.directions.clear();
    near.last_step.clear();
    RouteFacts off = found;
    off.setting_on = false;
    struct Case {
        const char* what;
        RouteFacts facts;
        std::string sentence;
    };
    for (const Case& c : std::vector<Case>{
             {"found", found, "Walk 812: through the door (open it), then walk on into " + map_name(4)},
             {"searching", searching, "Finding the walking route..."},
             {"nothing at hand", stale, ""},
             {"failed", failed, "No walking route found - the way is shut"},
             {"near the goal", near, "Walk 812 (ends near the goal)"},
             {"setting off", off, ""},
         })
        EXPECT_EQ(route_sentence(c.facts), c.sentence) << c.what;
}

// The same link is changed step by step. Without a starting point it gives a step only when the
// second argument is true; with one it names the way, and the kind "egg" then takes precedence
// over that wording.
TEST(RouteSentence, TheLastStepFollowsTheLink) {
    CritLink link;
    link.to_map = 5;
    EXPECT_EQ(link_step(link, true), "walk on into " + map_name(5));
    EXPECT_EQ(link_step(link, false), "");
    link.has_from_point = true;
    EXPECT_EQ(link_step(link, false), "use the way into " + map_name(5));
    link.kind = "egg";
    EXPECT_EQ(link_step(link, false), "take the teleporter");
}

TEST_F(DebugGame, TheMenuHidesTheGuideTheMessageAndTheFlags) {
    // Paints on a new surface each time, so nothing from an earlier picture can remain.
    auto drawn = [&] {
        Surface8 s(320, 200);
        tools.draw_status(s);
        return std::vector<std::uint8_t>(s.pixels().begin(), s.pixels().end());
    };
    tools.forced = true;
    tools.paused = true;
    const std::vector<std::uint8_t> flags_only = drawn();
    tools.show_crit = true;
    tools.status("Hello", 90);
    const std::vector<std::uint8_t> everything = drawn();
    EXPECT_NE(everything, flags_only);
    testing::internal::CaptureStderr();
    tools.open_menu();
    testing::internal::GetCapturedStderr();
    // Nothing of the debug texts lies on the menu: the flags wait with the guide and the message.
    EXPECT_EQ(drawn(), std::vector<std::uint8_t>(flags_only.size(), 0));
    tools.close_menu();
    // Closing is followed by a purge of the gumps, so the menu is gone before the next drawing.
    world.gumps.purge();

    // With the tools off only "Autosaved" can show.
    tools.forced = false;
    // The pause, the guide and the message are all still set, so a blank picture shows that
    // switching off the tools hides them.
    const std::vector<std::uint8_t> none(320 * 200, 0);
    EXPECT_EQ(drawn(), none);
    tools.autosaved_frames = 60;
    EXPECT_NE(drawn(), none);
}

}  // namespace
}  // namespace vr
