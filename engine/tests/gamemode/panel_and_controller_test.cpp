/*
 * Checks the help pages, the controller's rules and the side panel, partly as plain functions and
 * partly inside a started game. Controller events enter through handle_event, and a tick then
 * turns held buttons and stick positions into long presses and steering. The panel tests call
 * layout first, which sets the rectangles, and then wrap_list, which turns the world's message
 * feed into rows. Game tests clear the shared Settings before building their game.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/turn_combat.h"
#include "gamedata/settings.h"
#include "gamemode/controller_rules.h"
#include "gamemode/game_mode.h"
#include "gamemode/help_pages.h"
#include "gamemode/side_panel.h"
#include "kit/loaded_sample.h"
#include "started_game.h"
#include "world/farewell_answer.h"
#include "world/message_feed.h"
#include "world/world.h"

namespace vr {
namespace {

// Events of one test share instance 7 by default, so they count as coming from the same
// controller.
InputEvent pad(std::int32_t type, std::int32_t button, std::int32_t instance = 7) {
    InputEvent e;
    e.type = type;
    e.button = button;
    e.instance = instance;
    return e;
}

TEST(HelpPages, SectionsPageWithoutSplittingAnEntry) {
    HelpState state;
    // A limit of 100 rows is above the length of any section here, so each section stays on one
    // page.
    const std::vector<HelpPage> whole = build_help_pages(state, 100);
    ASSERT_EQ(whole.size(), 5u);
    EXPECT_EQ(whole[0].title, "Mouse");
    EXPECT_EQ(whole[0].rows.size(), 22u);
    EXPECT_EQ(whole[2].rows.back().key, "No controller connected");
    // Five rows a page: the "Both buttons" entry (rows 4 and 5) moves whole to the second page.
    const std::vector<HelpPage> paged = build_help_pages(state, 5);
    EXPECT_EQ(paged[0].title.rfind("Mouse (1/", 0), 0u);
    // Counting rows from 0, rows 0 to 3 stay. Row 4 would still fit, but row 5 of the same entry
    // would not, so the page ends one row short.
    EXPECT_EQ(paged[0].rows.size(), 4u);
    EXPECT_EQ(paged[1].rows.front().key, "Both buttons");
    state.copy_known = false;
    EXPECT_EQ(build_help_pages(state, 100).back().rows.back().description, "Extras made for other data are off.");
}

TEST(ControllerRules, FarewellsAndBackAnswers) {
    EXPECT_EQ(answer_kind("Good day!"), AnswerKind::farewell);
    // Leading and doubled spaces do not stop an answer from being recognised.
    EXPECT_EQ(answer_kind("  Nothing,  thank you."), AnswerKind::topic_change);
    EXPECT_EQ(answer_kind("Enough about the mines"), AnswerKind::topic_change);
    EXPECT_EQ(answer_kind("Name"), AnswerKind::ordinary);
    // A change of topic is preferred to a farewell even when the farewell comes first in the list,
    // so leaving a topic does not end the talk. With neither present the result is -1.
    EXPECT_EQ(pick_leave_answer({"good day!", "Name", "nothing, thank you."}), 2);
    EXPECT_EQ(pick_leave_answer({"Name"}), -1);
}

TEST(ControllerRules, SticksAndFocus) {
    // A push of 8000 lies inside the dead zone and gives no direction. The eight directions run
    // clockwise, so a quarter turn from up, 7, to right, 1, passes through 0.
    EXPECT_EQ(stick_direction(0, 8000), -1);
    EXPECT_EQ(stick_direction(0, -32767), 7);
    EXPECT_EQ(stick_direction(32767, 0), 1);
    EXPECT_FALSE(right_stick_step(8000, 0).moves);
    EXPECT_NEAR(right_stick_step(32767, 0).dx, 12.0, 0.01);
    const std::vector<FocusRect> grid = {{0, 0, 10, 8}, {20, 0, 10, 8}, {0, 10, 10, 8}};
    EXPECT_EQ(controller_focus_next(grid, 1, 1), 2);
    EXPECT_EQ(controller_focus_next(grid, 0, 2), 2);
    EXPECT_EQ(controller_focus_next({}, 0, 0), -1);
}

TEST(Controller, FirstPressWakesAndBackHeldOpensHelp) {
    Settings::instance().values.clear();
    GameMode game(kit::loaded_sample_game());
    test::start_quietly(game);
    testing::internal::CaptureStderr();
    InputEvent added = pad(kInputControllerAdded, 0);
    game.handle_event(added);
    game.handle_event(pad(kInputControllerButtonDown, kPadY));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("first button press, now active"), std::string::npos);
    // The waking press is used up: Y must not open anything yet.
    EXPECT_TRUE(game.world->gumps.size() == 0u);
    game.handle_event(pad(kInputControllerButtonDown, kPadBack));
    // A long press needs the button down for more than PadHolds::kLongHold updates, and it is
    // noticed during a tick, not when the button goes down.
    for (int i = 0; i < 31; ++i) game.tick();
    EXPECT_EQ(game.help.page, 0);
    // The long press has used up this release. A short press of Back would act here, so the atlas
    // must stay hidden and the help must stay on its first page.
    game.handle_event(pad(kInputControllerButtonUp, kPadBack));
    EXPECT_FALSE(game.atlas.shown);
    EXPECT_EQ(game.help.page, 0);
}

TEST(Controller, RemovedMidPressHoldsNothing) {
    Settings::instance().values.clear();
    GameMode game(kit::loaded_sample_game());
    test::start_quietly(game);
    testing::internal::CaptureStderr();
    game.handle_event(pad(kInputControllerButtonDown, kPadLB));
    InputEvent stick = pad(kInputControllerAxis, 0);
    stick.axis = kAxisLeftY;
    stick.axis_value = -30000;
    game.handle_event(stick);
    // The axis event only stores the position; steering follows it at the tick.
    game.tick();
    EXPECT_TRUE(game.world->steering.stick_active);
    // No button release or centred stick is sent first, so the removal itself has to clear the
    // held button, the LB hold and the axis. Otherwise the avatar would keep walking with no
    // controller left to stop it.
    game.handle_event(pad(kInputControllerRemoved, 0));
    game.tick();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(game.world->steering.stick_active);
    EXPECT_FALSE(game.pad_holds.lb_held());
    EXPECT_FALSE(game.pad.held[kPadLB]);
    EXPECT_EQ(game.pad.axis[kAxisLeftY], 0);
}

TEST(SidePanel, LayoutAndScrolledBackLines) {
    Settings::instance().values.clear();
    GameMode game(kit::loaded_sample_game());
    test::start_quietly(game);
    SidePanel& panel = *game.side_panel;
    panel.layout(96);
    ASSERT_EQ(panel.slots.size(), 1u);
    EXPECT_EQ(panel.slots[0].w, 26);
    // Gives the list more rows than it is about to be scrolled back.
    for (int i = 0; i < 40; ++i) game.world->messages.push(0, 0, "line " + std::to_string(i));
    panel.wrap_list(panel.messages);
    panel.messages.scroll = 5;
    // The scroll counts rows up from the newest, so with 5 the lowest visible row is the sixth
    // from the end.
    const std::string shown = panel.messages.lines[panel.messages.lines.size() - 5 - 1].text;
    game.world->messages.push(0, 0, "a newer line");
    panel.wrap_list(panel.messages);
    // The new line makes the list longer, so wrap_list has to raise the scroll by the rows added,
    // from 5 to 6 for a single row. A fixed scroll would slide the text under the reader.
    EXPECT_EQ(panel.messages.lines[panel.messages.lines.size() - panel.messages.scroll - 1].text, shown);
    EXPECT_TRUE(panel.wheel(1));
    // A wheel event without movement is reported as not handled.
    EXPECT_FALSE(panel.wheel(0));
}

TEST(SidePanel, TheMessagesKeepTheFightsLinesInTheOrderTheyCame) {
    // Out of combat mode, and after a fight, the blows stay in the messages between the other lines;
    // the fight view's combat log shows the blows alone.
    Settings::instance().values.clear();
    GameMode game(kit::loaded_sample_game());
    test::start_quietly(game);
    SidePanel& panel = *game.side_panel;
    panel.layout(200);
    // One feed carries both channels. The messages list takes them together in order of arrival,
    // while the combat log picks out the combat channel.
    MessageFeed& feed = game.world->messages;
    feed.push(feed_channel::messages, feed_kind::look, "You see a ghoul.");
    feed.push(feed_channel::combat, feed_kind::hit, "The ghoul hits you for 9.");
    feed.push(feed_channel::messages, feed_kind::notice, "Combat mode.");
    feed.push(feed_channel::combat, feed_kind::death, "You kill the ghoul.");
    const auto texts = [](const PanelList& list) {
        std::vector<std::string> out;
        for (const PanelLine& line : list.lines) out.push_back(line.text);
        return out;
    };
    panel.wrap_list(panel.messages);
    EXPECT_EQ(texts(panel.messages), (std::vector<std::string>{"You see a ghoul.", "The ghoul hits you for 9.",
                                                               "Combat mode.", "You kill the ghoul."}));
    // Wrapping needs a width, and outside a fight the log has none of its own.
    panel.combat_log.rect = panel.messages.rect;  // laid out by the fight view only
    panel.wrap_list(panel.combat_log);
    EXPECT_EQ(texts(panel.combat_log),
              (std::vector<std::string>{"The ghoul hits you for 9.", "You kill the ghoul."}));
    // A new blow alone re-wraps the messages too.
    feed.push(feed_channel::combat, feed_kind::hit, "You hit the ghoul for 2.");
    panel.wrap_list(panel.messages);
    EXPECT_EQ(panel.messages.lines.back().text, "You hit the ghoul for 2.");
}

TEST(SidePanel, EngineMessagesKeepTheirPercentSigns) {
    // "%" and "~" are control bytes only in the game's own texts.
    Settings::instance().values.clear();
    GameMode game(kit::loaded_sample_game());
    test::start_quietly(game);
    SidePanel& panel = *game.side_panel;
    panel.layout(200);
    game.world->messages.push(0, 0, "Zoom 66%");
    game.world->messages.push(0, 0, "a~b");
    panel.wrap_list(panel.messages);
    // Starting the game may already have left messages, so the two new lines are looked up from
    // the end.
    ASSERT_GE(panel.messages.lines.size(), 2u);
    EXPECT_EQ(panel.messages.lines[panel.messages.lines.size() - 2].text, "Zoom 66%");
    EXPECT_EQ(panel.messages.lines.back().text, "a~b");
}

TEST(SidePanel, AWrappedLineStartsFlush) {
    Settings::instance().values.clear();
    GameMode game(kit::loaded_sample_game());
    test::start_quietly(game);
    SidePanel& panel = *game.side_panel;
    panel.layout(96);
    game.world->messages.push(0, 1, "Villager: Who are you, and where am I? Tell me, stranger.");
    panel.wrap_list(panel.messages);
    ASSERT_GE(panel.messages.lines.size(), 2u);
    std::string joined;
    // The space at a break belongs to neither row. Joining the rows with single spaces must
    // therefore give back the exact sentence, which shows that no character was lost or doubled.
    for (const auto& line : panel.messages.lines) {
        ASSERT_FALSE(line.text.empty()) << "an empty row";
        EXPECT_NE(line.text.front(), ' ') << "\"" << line.text << "\"";
        joined += (joined.empty() ? "" : " ") + line.text;
    }
    EXPECT_EQ(joined, "Villager: Who are you, and where am I? Tell me, stranger.");
}

// The slots share the width among the party: (W − 2n − 2) / n, held to 6..26 pixels, centred.
TEST(SidePanel, PartySlotsShareTheWidth) {
    Settings::instance().values.clear();
    GameMode game(kit::loaded_sample_game());
    test::start_quietly(game);
    SidePanel& panel = *game.side_panel;
    ASSERT_TRUE(game.world->party);
    game.world->party->enabled = true;
    // For 96 and 4 members, (96 - 8 - 2) / 4 = 21; the row is 4 * 21 + 3 * 2 = 90 wide and starts
    // at (96 - 90) / 2 = 3. For 12 members, (96 - 24 - 2) / 12 = 5 is raised to 6, and the row of
    // 94 would start at 1, so it is held at 2.
    const struct {
        std::int32_t width, members, slot_width, slot_height, first_x;
    } cases[] = {
        {96, 4, 21, 26, 3},   // 4 slots of 21 and their gaps fill the narrowest panel
        {96, 1, 26, 32, 35},  // one slot is never wider than 26
        {320, 4, 26, 32, 105},
        {96, 12, 6, 11, 2},  // never narrower than 6, and starting at 2 when the row overflows
    };
    for (const auto& c : cases) {
        // The layout is worked out from the current members, so each row replaces them before
        // calling it. They are numbered from 1, which makes 0 free to mean that no actor is there.
        game.world->party->members.clear();
        for (std::int32_t i = 0; i < c.members; ++i) game.world->party->members.push_back(static_cast<std::uint16_t>(i + 1));
        panel.layout(c.width);
        ASSERT_EQ(static_cast<std::int32_t>(panel.slots.size()), c.members) << c.width << " " << c.members;
        EXPECT_EQ(panel.slots[0].w, c.slot_width) << c.width << " " << c.members;
        EXPECT_EQ(panel.slots[0].h, c.slot_height) << c.width << " " << c.members;
        EXPECT_EQ(panel.slots[0].x, c.first_x) << c.width << " " << c.members;
        if (c.members > 1) {
            EXPECT_EQ(panel.slots[1].x - panel.slots[0].x, c.slot_width + 2);
        }
        EXPECT_EQ(panel.messages.rect.y, c.slot_height + 7);
        EXPECT_EQ(panel.actor_at(panel.slots[0].x, 3), 1);
        // A slot's right edge is exclusive: its own width already lies in the two-pixel gap.
        EXPECT_EQ(panel.actor_at(panel.slots[0].x + c.slot_width, 3), 0) << "the gap after the slot";
    }
}

// During a turn-based fight the ten action buttons take 5 columns in 2 rows below 182 pixels, and
// 10 in one row from 182 on.
TEST(SidePanel, ActionButtonsTakeOneOrTwoRows) {
    Settings::instance().values.clear();
    GameMode game(kit::loaded_sample_game());
    test::start_quietly(game);
    SidePanel& panel = *game.side_panel;
    if (game.world->party) game.world->party->enabled = false;  // one member row: the Avatar
    TurnCombat* fight = turn_combat_of(*game.world);
    ASSERT_NE(fight, nullptr);
    // The phase is set by hand, since layout makes the buttons only while a fight is running.
    fight->phase = TurnCombat::phase_rounds;
    // Buttons are 22 pixels wide where a row fits, otherwise 16, with gaps of 2. Ten small ones
    // take 10 * 16 + 9 * 2 = 178, which with 2 on either side is exactly 182, the width where one
    // row begins. At 181, five large ones take 118 and start at (181 - 118) / 2 = 31. The log
    // moves down by size + 2 for each row of buttons.
    const struct {
        std::int32_t width, columns, size, first_x, log_y;
    } cases[] = {
        {181, 5, 22, 31, 11 + 28 + 24 * 2},
        {182, 10, 16, 2, 11 + 28 + 18},
        {320, 10, 22, 41, 11 + 28 + 24},
        {96, 5, 16, 4, 11 + 28 + 18 * 2},
    };
    for (const auto& c : cases) {
        panel.layout(c.width);
        ASSERT_EQ(panel.icons.size(), 10u) << c.width;
        EXPECT_EQ(panel.icon_columns, c.columns) << c.width;
        EXPECT_EQ(panel.icons[0].w, c.size) << c.width;
        EXPECT_EQ(panel.icons[0].x, c.first_x) << c.width;
        const std::int32_t rows = c.columns == 5 ? 2 : 1;
        // The tenth button stands in the last row, and the one at columns - 1 still closes the
        // first.
        EXPECT_EQ(panel.icons[9].y, panel.icons[0].y + (rows - 1) * (c.size + 2)) << c.width;
        EXPECT_EQ(panel.icons[static_cast<std::size_t>(c.columns) - 1].y, panel.icons[0].y) << c.width;
        EXPECT_EQ(panel.combat_log.rect.y, c.log_y) << c.width;
    }
    // Once the fight is over, the next layout must drop the buttons made for the earlier widths.
    fight->phase = TurnCombat::phase_none;
    panel.layout(181);
    EXPECT_TRUE(panel.icons.empty());
}

}  // namespace
}  // namespace vr
