// Conversations by keyboard, mouse and pad (the answer focus, the "bye" guess), skipping barks, and
// the pointer's and pad's other commands: the middle click's walk and the switch to combat mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/font.h"
#include "gamedata/settings.h"
#include "gamedata/surface8.h"
#include "gamemode/controller_rules.h"
#include "gamemode/game_mode.h"
#include "input_events.h"
#include "kit/loaded_sample.h"
#include "samples/sample_game.h"
#include "started_game.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {
namespace {

using test::key;
using test::mouse;
using test::pad;

// Answers wide enough that the menu has three rows: "Who are you?" and "Job", the chest, "Bye".
const std::vector<std::string> kAnswers = {"Who are you?", "Job", "What of the chest in here?", "Bye"};

// Fixture for the conversation and pointer tests. Each test gets its own started sample game and a
// 320 × 200 surface. A test opens a menu or bark, feeds input with send(), lets time pass with
// ticks(), then reads the log or the game's state. The helpers capture stderr themselves and
// googletest allows one capture at a time, so a test must end its own capture before it calls one
// of them.
class Conversation : public testing::Test {
protected:
    // The settings are one instance shared by the whole process, so values left by an earlier test
    // are cleared before the game starts.
    Conversation() : game(kit::loaded_sample_game()), surface(320, 200) {
        Settings::instance().values.clear();
        test::start_quietly(game);
    }
    // Builds a list of strings in the usecode machine, asks with it and sets the menu's age
    // directly, so a test picks the age without running world steps. The closing render matters:
    // tests read the answer origin from the overlays and compare pixels straight afterwards.
    void open_menu(const std::vector<std::string>& texts, std::int32_t age) {
        UCMachine& uc = game.world->usecode;
        const std::uint16_t list = uc.new_list(2);
        for (const std::string& t : texts) {
            const std::uint16_t s = uc.new_string(t);
            // A string's id is stored as two bytes, low byte first: id 0x0102 goes in as 02, 01.
            uc.find_list(list)->bytes.push_back(static_cast<std::uint8_t>(s));
            uc.find_list(list)->bytes.push_back(static_cast<std::uint8_t>(s >> 8));
        }
        testing::internal::CaptureStderr();
        game.world->talk.item_ask(list, 0, 0);
        testing::internal::GetCapturedStderr();
        game.world->talk.ask_menu->ticks = age;
        game.render(surface);
    }
    // The log of the events: the answer given shows as its "ask: answered" line.
    std::string send(const std::vector<InputEvent>& events) {
        testing::internal::CaptureStderr();
        // No tick runs between the events, so a press and its release reach the game within the
        // same world step and the menu or bark does not age.
        for (const InputEvent& e : events) game.handle_event(e);
        return testing::internal::GetCapturedStderr();
    }
    // Runs n ticks and drops what they print. A line logged during a tick is therefore never part
    // of what send() returns.
    void ticks(int n) {
        testing::internal::CaptureStderr();
        for (int i = 0; i < n; ++i) game.tick();
        testing::internal::GetCapturedStderr();
    }

    GameMode game;
    Surface8 surface;
};

TEST_F(Conversation, ArrowKeysMoveTheFocusAndEnterGivesIt) {
    // The focus is an index into the menu's boxes, -1 for none. It is compared only when the menu
    // stays, so the -1 in the answered cases is not checked.
    struct Case {
        const char* what;
        std::vector<std::int32_t> keys;
        std::int32_t age;  // world steps the menu has shown
        std::int32_t focus;
        const char* answered;  // null: the menu stays
    };
    // The rows hold the answers {0, 1}, {2} and {3}. The first arrow, whichever it is, only
    // focuses answer 0, and the following ones move from there: four Downs go 0, 2, 3, 0, two Ups
    // go 0, 3, and three Rights go 0, 1, 2.
    const std::vector<Case> cases = {
        {"Enter before any arrow", {kKeyEnter}, 10, -1, nullptr},
        {"the first arrow focuses the first answer", {kKeyDown}, 10, 0, nullptr},
        {"Down goes to the row below", {kKeyDown, kKeyDown}, 10, 2, nullptr},
        {"Down wraps to the top row", {kKeyDown, kKeyDown, kKeyDown, kKeyDown}, 10, 0, nullptr},
        {"Up wraps to the bottom row", {kKeyUp, kKeyUp}, 10, 3, nullptr},
        {"Up from the bottom row", {kKeyUp, kKeyUp, kKeyUp}, 10, 2, nullptr},
        {"Right steps through the list", {kKeyRight, kKeyRight, kKeyRight}, 10, 2, nullptr},
        {"Left wraps to the last", {kKeyLeft, kKeyLeft}, 10, 3, nullptr},
        {"Down, Down, Enter", {kKeyDown, kKeyDown, kKeyEnter}, 10, -1, "What of the chest in here?"},
        {"Right, Enter", {kKeyRight, kKeyRight, kKeyEnter}, 10, -1, "Job"},
        {"a menu of three steps is not answered", {kKeyDown, kKeyEnter}, 3, 0, nullptr},
        {"the digits still answer", {'4'}, 10, -1, "Bye"},
    };
    // All cases share one game, so they also show that a new menu starts without the old focus:
    // the third case follows one that ended on 0, and its two Downs would otherwise end on 3
    // instead of 2.
    for (const Case& c : cases) {
        open_menu(kAnswers, c.age);
        // The boxes belong to the open menu, so this reference is used only before the events are
        // sent; an answer closes the menu.
        const auto& boxes = game.world->talk.ask_menu->boxes;
        ASSERT_EQ(boxes[1].y, boxes[0].y);
        ASSERT_GT(boxes[2].y, boxes[0].y);
        ASSERT_GT(boxes[3].y, boxes[2].y) << "the fixture's menu has three rows";
        std::vector<InputEvent> events;
        for (std::int32_t k : c.keys) {
            events.push_back(key(k));
            events.push_back(key(k, 0, false, kInputKeyUp));
        }
        const std::string log = send(events);
        if (c.answered) {
            EXPECT_NE(log.find("ask: answered \"" + std::string(c.answered) + "\"\n"), std::string::npos) << c.what;
            EXPECT_FALSE(game.world->talk.ask_menu) << c.what;
        } else {
            EXPECT_EQ(log.find("ask: answered"), std::string::npos) << c.what << log;
            ASSERT_TRUE(game.world->talk.ask_menu) << c.what;
            EXPECT_EQ(game.answer_focus.focused, c.focus) << c.what;
        }
        EXPECT_FALSE(game.world->steering.key_down) << c.what << ": arrows in a menu do not walk";
        game.world->talk.clear_ask_menu();
    }
}

TEST_F(Conversation, TheFocusedAnswerIsUnderlined) {
    open_menu(kAnswers, 10);
    // The origin is where the last render put the menu; the boxes are relative to it, so a surface
    // position is the sum of both.
    const std::int32_t x = game.overlays.answer_origin_x, y = game.overlays.answer_origin_y;
    const AskEntry box = game.world->talk.ask_menu->boxes[0];
    // Right under the text, not at the foot of the box, which holds the gap to the next row too.
    const std::int32_t line = y + box.y + game.world->font(6).height();
    ASSERT_LT(line, y + box.y + box.height - 1);
    send({key(kKeyDown)});
    game.render(surface);
    for (std::int32_t i = 0; i < box.width; ++i) EXPECT_EQ(surface.at(x + box.x + i, line), 15) << i;
    send({key(kKeyRight)});
    game.render(surface);
    EXPECT_NE(surface.at(x + box.x, line), 15) << "the underline follows the focus";
}

TEST_F(Conversation, AClickGivesTheAnswerUnderThePointerOnceTheMenuHasShown) {
    // A point inside answer i: the middle of its width, but just two pixels below its top, where
    // the text is. It needs an open menu that has been rendered.
    const auto centre = [&](std::size_t i) {
        const AskEntry& b = game.world->talk.ask_menu->boxes[i];
        return std::pair{game.overlays.answer_origin_x + b.x + b.width / 2,
                         game.overlays.answer_origin_y + b.y + 2};
    };
    open_menu(kAnswers, 2);
    auto [x, y] = centre(2);
    std::string log = send({mouse(kInputButtonDown, kButtonLeft, x, y), mouse(kInputButtonUp, kButtonLeft, x, y)});
    EXPECT_EQ(log.find("ask: answered"), std::string::npos) << "a fresh menu swallows the press";
    // Same menu, now old enough. The refused press was not kept for later, so the click has to be
    // sent again, and the position still holds because only the age changed.
    game.world->talk.ask_menu->ticks = 4;
    log = send({mouse(kInputButtonDown, kButtonLeft, x, y), mouse(kInputButtonUp, kButtonLeft, x, y)});
    EXPECT_NE(log.find("ask: answered \"What of the chest in here?\"\n"), std::string::npos) << log;
}

TEST_F(Conversation, ThePadMovesTheFocusAndBGuessesTheWayOut) {
    struct Case {
        const char* what;
        std::vector<std::string> answers;
        std::vector<std::int32_t> buttons;
        std::int32_t age;
        const char* answered;
    };
    // On the pad a new menu counts from its first answer, where the keyboard starts with no focus.
    // So A alone gives answer 0, one Down goes from 0 to 2, and right, right, left goes 1, 2, 1,
    // which is "Job". The pairs 14 and 15 for B, and 3 and 4 for A, sit on either side of the age
    // at which each button begins to work.
    const std::vector<Case> cases = {
        {"B gives the farewell", kAnswers, {kPadB}, 15, "Bye"},
        {"B waits for a fresh menu", kAnswers, {kPadB}, 14, nullptr},
        {"a way back comes before a farewell", {"Name", "Nothing, thank you.", "Good day!"}, {kPadB}, 20,
         "Nothing, thank you."},
        {"A gives the first answer of a new menu", kAnswers, {kPadA}, 4, "Who are you?"},
        {"A waits for a fresh menu", kAnswers, {kPadA}, 3, nullptr},
        {"the D-pad moves the focus", kAnswers, {kPadDown, kPadA}, 10, "What of the chest in here?"},
        {"right then left", kAnswers, {kPadRight, kPadRight, kPadLeft, kPadA}, 10, "Job"},
    };
    for (const Case& c : cases) {
        open_menu(c.answers, c.age);
        std::vector<InputEvent> events;
        for (std::int32_t b : c.buttons) {
            events.push_back(pad(kInputControllerButtonDown, b));
            events.push_back(pad(kInputControllerButtonUp, b));
        }
        const std::string log = send(events);
        if (c.answered)
            EXPECT_NE(log.find("ask: answered \"" + std::string(c.answered) + "\"\n"), std::string::npos)
                << c.what << log;
        else
            EXPECT_EQ(log.find("ask: answered"), std::string::npos) << c.what << log;
        game.world->talk.clear_ask_menu();
    }
}

// The left stick steps the focus once it has come back to the middle after the menu opened: at
// once, again after 300 ms, then every 150 ms while held.
TEST_F(Conversation, TheLeftStickStepsTheFocusAndRepeatsWhileHeld) {
    InputEvent stick = pad(kInputControllerAxis, 0);
    stick.axis = kAxisLeftY;
    stick.axis_value = 30000;
    // Sent before the menu opens, so the stick is already pushed down when it appears.
    send({stick});
    open_menu(kAnswers, 10);
    ticks(1);
    EXPECT_EQ(game.answer_focus.focused, 0) << "a stick held as the menu opens waits for the middle";
    stick.axis_value = 0;
    send({stick});
    // A tick passes with the stick in the middle before it is pushed again, so the next push
    // counts as a new one.
    ticks(1);
    stick.axis_value = 30000;
    send({stick});
    ticks(1);
    EXPECT_EQ(game.answer_focus.focused, 2);
    // The step to answer 2 came on the first tick of the push. Eight more ticks are still short of
    // 300 ms and the ninth reaches it, which moves the focus to 3.
    ticks(8);
    EXPECT_EQ(game.answer_focus.focused, 2);
    ticks(1);
    EXPECT_EQ(game.answer_focus.focused, 3);
    // The shorter wait of 150 ms is over within five ticks, and the step from the last row wraps
    // to answer 0.
    ticks(5);
    EXPECT_EQ(game.answer_focus.focused, 0) << "then faster";
    EXPECT_FALSE(game.world->steering.stick_active) << "the stick does not walk in a conversation";
}

TEST_F(Conversation, WithAPadTheMenuNamesTheAnswerThatBGives) {
    open_menu(kAnswers, 10);
    // A copy, because the next render draws into the same surface. No pad event has been sent yet,
    // so this is the picture without the hint.
    const std::vector<std::uint8_t> without(surface.pixels().begin(), surface.pixels().end());
    send({pad(kInputControllerButtonDown, kPadDown), pad(kInputControllerButtonUp, kPadDown)});
    game.render(surface);
    // Below the menu: the hint "B: Bye" in the small font.
    const std::int32_t top = game.overlays.answer_origin_y + game.world->talk.ask_menu->height + 1;
    bool drawn = false;
    for (std::int32_t x = 0; x < 320; ++x)
        for (std::int32_t y = top; y < top + 8 && y < 200; ++y)
            drawn = drawn || surface.at(x, y) != without[static_cast<std::size_t>(y * 320 + x)];
    EXPECT_TRUE(drawn);
}

// Barks: Enter and a click cut a text short once it has shown half a second; held in a scene the
// key runs the scene faster.
TEST_F(Conversation, EnterAndAClickSkipABarkThatHasShownAMoment) {
    World& w = *game.world;
    testing::internal::CaptureStderr();
    w.talk.item_bark(kit::sample::villager, "Hello there, traveller.");
    testing::internal::GetCapturedStderr();
    ticks(5);
    // The whole log must be empty: at five ticks the key neither skips the bark nor prints
    // anything.
    EXPECT_EQ(send({key(kKeyEnter), key(kKeyEnter, 0, false, kInputKeyUp)}), "") << "too soon";
    ASSERT_GT(w.talk.barks.front().remaining, 0);
    // Five and ten ticks make the fifteen, half a second, from which a bark may be skipped.
    ticks(10);
    EXPECT_EQ(send({key(kKeyEnter), key(kKeyEnter, 0, false, kInputKeyUp)}), "bark: 1 skipped\n");
    // The skip is logged at once, but the list is checked only after another tick has run.
    ticks(1);
    EXPECT_TRUE(w.talk.barks.empty());

    testing::internal::CaptureStderr();
    w.talk.item_bark(kit::sample::villager, "Hello again.");
    testing::internal::GetCapturedStderr();
    ticks(16);
    // The click needs the bark's box on the surface, and the overlays have it from a render.
    game.render(surface);
    ASSERT_EQ(game.overlays.bark_boxes.size(), 1u);
    const ScreenOverlays::BarkBox box = game.overlays.bark_boxes.front();
    // The press must hit the box; the release is sent without a position and still ends the hold.
    const std::string log = send({mouse(kInputButtonDown, kButtonLeft, box.x + box.w / 2, box.y + box.h / 2),
                                  mouse(kInputButtonUp, kButtonLeft)});
    EXPECT_EQ(log, "bark: 1 skipped\n");
    EXPECT_FALSE(game.bark_skip.by_mouse) << "the release ends the hold";
}

TEST_F(Conversation, TheSkipKeyHeldInASceneFastForwards) {
    World& w = *game.world;
    // This is what makes it a scene, where holding the key speeds up the steps.
    w.talk.avatar_stasis = true;
    testing::internal::CaptureStderr();
    w.talk.item_bark(kit::sample::villager, "A long speech that goes on and on for quite a while, as scenes do.");
    testing::internal::GetCapturedStderr();
    // Only the press is sent, so the key stays held while the fifteen ticks bring the bark to the
    // age at which it can be skipped.
    send({key(kKeyEnter)});
    ticks(15);
    const std::int64_t before = game.frame;
    ticks(1);
    EXPECT_EQ(game.frame - before, 4) << "three steps more while held";
    send({key(kKeyEnter, 0, false, kInputKeyUp)});
    const std::int64_t released = game.frame;
    ticks(1);
    EXPECT_EQ(game.frame - released, 1);
}

TEST_F(Conversation, AMiddleClickWalksTheAvatarToTheSpot) {
    game.render(surface);
    // A spot of bare floor a little away from the Avatar (who stands at 160, 114).
    std::int32_t x = -1, y = -1;
    // Takes the first floor tile found, looking at every second pixel below and to the right of
    // the Avatar. Setting x ends both loops. An id of 0 means nothing was picked and is not looked
    // up.
    for (std::int32_t py = 150; py < 190 && x < 0; py += 2)
        for (std::int32_t px = 200; px < 260 && x < 0; px += 2)
            if (const std::uint16_t id = game.pick_item_at(px, py);
                id && game.world->objects.find(id)->shape == kit::sample::floor_tile)
                x = px, y = py;
    ASSERT_GE(x, 0);
    WorldPoint at;
    // The world point is read before the click, so the target does not depend on what the view
    // shows after the walk.
    ASSERT_TRUE(game.pick_point(x, y, at));
    const std::string log = send({mouse(kInputButtonDown, kButtonMiddle, x, y), mouse(kInputButtonUp, kButtonMiddle)});
    ASSERT_NE(log.find("walk: the Avatar walks to "), std::string::npos) << log;
    ticks(150);
    const Item* avatar = game.world->objects.avatar_item();
    // The Avatar need not stop exactly on the point: up to 64 world units off on each axis is
    // accepted.
    EXPECT_LE(std::abs(avatar->x - at.x), 64) << avatar->x << " " << at.x;
    EXPECT_LE(std::abs(avatar->y - at.y), 64) << avatar->y << " " << at.y;
}

TEST_F(Conversation, ADoubleRightClickOnTheAvatarAndRBSwitchCombatMode) {
    game.render(surface);
    std::int32_t x = -1, y = -1;
    // Searches the picture row by row for the first pixel that picks item 1, the Avatar.
    for (std::int32_t py = 0; py < 200 && x < 0; ++py)
        for (std::int32_t px = 0; px < 320 && x < 0; ++px)
            if (game.pick_item_at(px, py) == 1) x = px, y = py;
    ASSERT_GE(x, 0);
    const auto in_combat = [&] { return (game.world->objects.avatar_item()->as_actor()->actor_flags & actor_flag::in_combat) != 0; };
    std::string log = send({mouse(kInputButtonDown, kButtonRight, x, y), mouse(kInputButtonUp, kButtonRight)});
    EXPECT_FALSE(in_combat()) << "one press walks, it does not switch";
    // A short gap, so the second press still counts as the other half of a double click.
    ticks(3);
    log = send({mouse(kInputButtonDown, kButtonRight, x, y), mouse(kInputButtonUp, kButtonRight)});
    EXPECT_NE(log.find("combat: the Avatar enters combat mode\n"), std::string::npos) << log;
    EXPECT_TRUE(in_combat());
    ticks(30);
    log = send({pad(kInputControllerButtonDown, kPadRB), pad(kInputControllerButtonUp, kPadRB)});
    EXPECT_NE(log.find("combat: the Avatar leaves combat mode\n"), std::string::npos) << log;
    EXPECT_FALSE(in_combat());
}

TEST_F(Conversation, StartHeldOpensTheDebugMenuOnlyInDebugMode) {
    // The pass without debug mode comes first, so a menu found there cannot be left over from the
    // other pass.
    for (const bool debug : {false, true}) {
        game.debug_tools.forced = debug;
        send({pad(kInputControllerButtonDown, kPadStart)});
        // Start is still down when the menu is looked for; the release follows only after the
        // check.
        ticks(31);
        EXPECT_EQ(game.debug_tools.find_menu() != nullptr, debug);
        send({pad(kInputControllerButtonUp, kPadStart)});
        // Closes whatever gumps are open and purges them, so the next pass does not find this
        // one's.
        for (auto& g : game.world->gumps.gumps) g->closed = true;
        game.world->gumps.purge();
    }
}

}  // namespace
}  // namespace vr
