/*
 * Tests what the debug tools do each frame by themselves: watching the critical path for steps
 * that become done, asking for an autosave, holding it back while saving is unsuitable, and
 * keeping god mode and queued commands going. Most tests set a global bit or a state, run some
 * frames of tools.tick alone and read the log. A completed step sets a pending request, which a
 * later check turns into a save once no reason stands against it. The watch must be restarted
 * after loading steps, since it remembers what was already done.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "debug_fixture.h"
#include "gumps/menu_gump.h"
#include "samples/sample_game.h"
#include "saves/save_slots.h"
#include "world/barks.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// Only the speaker matters here: whether a bark holds back a save depends on where its speaker
// stands.
Bark bark_of(std::uint16_t speaker) {
    Bark bark;
    bark.objid = speaker;
    return bark;
}

// A game whose critical path has steps that are done when a usecode global's bit is set.
class StepWatch : public test::DebugGame {
protected:
    // One step done when global bit `bit` is set; `extra` adds keys such as a milestone flag.
    static std::string step(const std::string& id, std::int32_t bit, const std::string& extra = "") {
        // For example, step("s1", 40) gives {"id": "s1", "title": "Title s1", "done_when":
        // {"global": [40, 1]}}. The extra text goes in before the last brace and so must start
        // with its own comma.
        return R"({"id": ")" + id + R"(", "title": "Title )" + id + R"(", "done_when": {"global": [)" +
               std::to_string(bit) + ", 1]}" + extra + "}";
    }
    // Restarting the watch makes the steps already done the starting point for the new list. The
    // assertion leaves only this helper, not the test that called it.
    void load(const std::vector<std::string>& steps) {
        std::string text = R"({"steps": [)";
        for (std::size_t i = 0; i < steps.size(); ++i) text += (i ? "," : "") + steps[i];
        text += "]}";
        std::string error;
        ASSERT_TRUE(tools.crit_path.parse(text, error)) << error;
        tools.restart_watch();
    }
    // Writes one bit at the given position. The steps count as done when it reads 1.
    void set_bit(std::int32_t bit) { world.usecode.set_globals(static_cast<std::uint32_t>(bit), 1, 1); }
    // Runs the upkeep alone for n frames; returns what it logged.
    std::string frames(std::int32_t n) {
        testing::internal::CaptureStderr();
        for (std::int32_t i = 0; i < n; ++i) tools.tick();
        return testing::internal::GetCapturedStderr();
    }
    static std::size_t count(const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
    bool slot_written(std::int32_t slot) const {
        return fs::exists(game.save_slots.slot_path(slot));
    }
};

// The bit of s1 is set before loading, so it belongs to the starting state. The bit of s2 is set
// after the watch has run, so it is a change and is logged exactly once.
TEST_F(StepWatch, AStepDoneAtTheStartIsNeverReported) {
    set_bit(40);
    load({step("s1", 40), step("s2", 41)});
    std::string log = frames(30);
    EXPECT_EQ(log.find("completed"), std::string::npos) << log;
    EXPECT_FALSE(tools.autosave_pending);
    set_bit(41);
    log = frames(10);
    EXPECT_EQ(count(log, "critpath: step s2 \"Title s2\" completed"), 1u) << log;
    EXPECT_EQ(count(log, "critpath: step s1"), 0u) << log;
    log = frames(30);
    EXPECT_EQ(log.find("completed"), std::string::npos) << "reported once only: " << log;
}

TEST_F(StepWatch, TheLastStepOfACheckNamesTheAutosave) {
    struct Case {
        const char* what;
        std::vector<std::string> steps;
        const char* autosave;  // null: none asked for
    };
    // With no milestone keys each step may ask for a save, and the later one gives the name. Once
    // milestones are marked only those count, so the earlier step can win. The third case has a
    // milestone too, but its bit 42 stays clear and nothing is asked for.
    const std::vector<Case> cases = {
        {"no milestone keys: the later step", {step("a", 40), step("b", 41)}, "Title b"},
        {"only the earlier is a milestone", {step("a", 40, R"(, "milestone": true)"), step("b", 41, R"(, "milestone": false)")},
         "Title a"},
        {"neither is a milestone",
         {step("a", 40, R"(, "milestone": false)"), step("b", 41, R"(, "milestone": false)"),
          step("c", 42, R"(, "milestone": true)")},
         nullptr},
    };
    for (const Case& c : cases) {
        for (std::int32_t bit = 40; bit <= 42; ++bit) world.usecode.set_globals(static_cast<std::uint32_t>(bit), 1, 0);
        tools.crit_path.steps.clear();
        load(c.steps);
        tools.paused = true;  // holds the autosave back, so that the request can be seen
        // Lets the watch see both bits clear. Were they set before this frame, the steps could
        // pass as done from the start and never be reported.
        frames(1);
        set_bit(40);
        set_bit(41);
        const std::string log = frames(10);
        const auto a = log.find("critpath: step a \"Title a\" completed");
        const auto b = log.find("critpath: step b \"Title b\" completed");
        // Both steps finish in the same check and are logged in the order of the list.
        EXPECT_TRUE(a != std::string::npos && b != std::string::npos && a < b) << c.what << "\n" << log;
        EXPECT_EQ(tools.autosave_pending, c.autosave != nullptr) << c.what;
        if (c.autosave) {
            EXPECT_EQ(tools.autosave_name, c.autosave) << c.what;
        }
        // Also drops the pending request. The second case leaves one behind, and the third expects
        // none.
        tools.restart_watch();
    }
}

TEST_F(StepWatch, TheAutosaveRingGoesRoundAndTheSettingRemembersIt) {
    struct Case {
        const char* last;  // null: the setting is absent
        std::vector<std::int32_t> slots;
    };
    // The next slot follows the last one stored: 97, 98, 99, then 97 again. A stored number
    // outside the ring, such as 42, starts it over at 97.
    for (const Case& c : {Case{nullptr, {97, 98, 99, 97}}, Case{"42", {97, 98}}}) {
        Settings::instance().values.erase("autosave_last");
        if (c.last) Settings::instance().values["autosave_last"] = c.last;
        game.save_slots.current_slot = 5;
        for (const std::int32_t slot : c.slots) {
            testing::internal::CaptureStderr();
            EXPECT_TRUE(tools.autosave("Ring"));
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_NE(log.find("autosave: slot " + std::to_string(slot) + " \"Autosave - Ring ("), std::string::npos)
                << log;
            EXPECT_EQ(Settings::instance().get_int("autosave_last", 0), slot);
            EXPECT_TRUE(slot_written(slot)) << slot;
            EXPECT_EQ(tools.autosaved_frames, 60);
        }
        EXPECT_EQ(game.save_slots.current_slot, 5) << "an autosave is never the player's last save";
    }
}

// Combat delays a save by 1800 frames at most. The log has a line every 300 frames, so 1800 / 300
// = 6, and the very next frame saves although the fight goes on.
TEST_F(StepWatch, ACombatHoldsTheAutosaveForAMinuteOnly) {
    avatar().actor_flags |= actor_flag::in_combat;
    tools.autosave_pending = true;
    tools.autosave_name = "Fight";
    std::string log = frames(1800);
    EXPECT_TRUE(tools.autosave_pending);
    EXPECT_FALSE(slot_written(97));
    EXPECT_EQ(count(log, "autosave: waiting (combat)\n"), 6u) << "at frames 300, 600 ... 1800";
    log = frames(1);
    EXPECT_FALSE(tools.autosave_pending);
    EXPECT_TRUE(slot_written(97)) << log;

    // A fight that ends within the minute lets the save through at once.
    tools.autosave_pending = true;
    // The wait counts the frames a request has been held, so a new request has to begin at 0 or it
    // would be let through at once.
    tools.autosave_wait = 0;
    frames(100);
    EXPECT_FALSE(slot_written(98));
    avatar().actor_flags &= ~actor_flag::in_combat;
    frames(1);
    EXPECT_TRUE(slot_written(98));
}

// Unlike combat these two have no time limit: 2400 frames is well past the 1800 after which a
// fight gives way, and the request is still pending. The log has 2400 / 300 = 8 lines.
TEST_F(StepWatch, DeathAndPauseHoldTheAutosaveForEver) {
    for (const bool dead : {true, false}) {
        if (dead)
            avatar().actor_flags |= actor_flag::dead;
        else
            tools.paused = true;
        tools.autosave_pending = true;
        tools.autosave_wait = 0;
        const std::string log = frames(2400);
        EXPECT_TRUE(tools.autosave_pending);
        EXPECT_FALSE(slot_written(97));
        EXPECT_EQ(count(log, dead ? "autosave: waiting (dead)\n" : "autosave: waiting (paused)\n"), 8u) << log;
        avatar().actor_flags &= ~actor_flag::dead;
        tools.restart_watch();
    }
}

TEST_F(StepWatch, ReasonsNotToSaveComeInTheirOrder) {
    EXPECT_EQ(tools.save_blocked_reason(), "");
    // A far bark does not stop a save.
    const std::uint16_t far = world.create_item(kit::sample::coins, 0);
    ASSERT_NE(far, 0);
    // 400 units away from the Avatar is far enough for the bark not to count; the one added
    // further down has the Avatar himself as its speaker.
    world.move_item(far, avatar().x + 400, avatar().y, avatar().z, false);
    world.talk.barks.push_back(bark_of(far));
    EXPECT_EQ(tools.save_blocked_reason(), "");
    world.talk.barks.clear();
    // Each state added wins over those added before it, from the last reason to the first.
    const std::vector<std::pair<const char*, std::function<void()>>> states = {
        {"saving not allowed", [&] { world.kernel.run_list.clear(), world.skip_opening = false, world.startup_done = 0; }},
        {"atlas / help", [&] { game.help.page = 0; }},
        {"dragging", [&] { game.drag.state = kDragItem; }},
        {"paused", [&] { tools.paused = true; }},
        {"a window", [&] { world.open_menu(MenuPage::menu); }},
        {"falling or jumping", [&] { avatar().gravity_pid = 77; }},
        {"combat", [&] { avatar().actor_flags |= actor_flag::in_combat; }},
        {"speech", [&] { world.talk.barks.push_back(bark_of(1)); }},
        {"target cursor", [&] { world.notify_pid = 99; }},
        {"conversation", [&] { world.talk.ask_menu.emplace(); }},
        {"stasis (a scene)", [&] { world.talk.avatar_stasis = true; }},
        {"dead", [&] { avatar().actor_flags |= actor_flag::dead; }},
    };
    // No state is taken away between rounds, so each new one must win over all those before it. A
    // new reason belongs in this list at the place that matches its rank.
    for (const auto& [reason, add] : states) {
        add();
        EXPECT_EQ(tools.save_blocked_reason(), reason);
    }
    // Takes back the states planted by hand. The process numbers 77 and 99 were only written into
    // the fields, with no process started for them.
    world.talk.barks.clear();
    world.talk.ask_menu.reset();
    world.notify_pid = 0;
    avatar().gravity_pid = 0;
    game.drag.state = kDragNone;
}

// An hour is 27000 ticks and the days count from 1: 648000 / 27000 = 24 hours, which is day 2 at
// 00:00, and 25 hours give 01:00. A long title is cut so that the whole text has 199 characters.
TEST(AutosaveDescription, DayAndHourFollowTheGameClock) {
    EXPECT_EQ(autosave_description("Lit", 648000, "2026-12-18 06:00"), "Autosave - Lit (2026-12-18 06:00, day 2 00:00)");
    EXPECT_EQ(autosave_description("Lit", 27000 * 25, ""), "Autosave - Lit (, day 2 01:00)");
    EXPECT_EQ(autosave_description(std::string(300, 'a'), 0, "x").size(), 199u);
}

// Each frame with god mode refills the hit points to twice the strength and sets the invincible
// flag. With the tools off the next frame removes the flag and refills nothing, but the switch
// stays on for when they return.
TEST_F(StepWatch, GodModeEndsWithTheToolsButKeepsItsSwitch) {
    tools.forced = true;
    tools.god = true;
    avatar().hit_points = 1;
    avatar().actor_flags &= ~actor_flag::invincible;
    frames(1);
    EXPECT_EQ(avatar().hit_points, 2 * avatar().strength);
    EXPECT_TRUE(avatar().actor_flags & actor_flag::invincible);
    tools.forced = false;
    avatar().hit_points = 1;
    frames(1);
    EXPECT_EQ(avatar().hit_points, 1);
    EXPECT_FALSE(avatar().actor_flags & actor_flag::invincible);
    EXPECT_TRUE(tools.god);
}

TEST_F(StepWatch, AQueuedCommandWaitsForTheMenuToClose) {
    tools.forced = true;
    frames(1);
    tools.open_menu();
    // The command would raise the speed from 1 to 2. While the menu is open it stays in the queue,
    // and it is emptied once it has run.
    tools.queued_command = "speed";
    frames(3);
    EXPECT_EQ(tools.world_speed, 1);
    tools.close_menu();
    world.gumps.purge();
    frames(1);
    EXPECT_EQ(tools.world_speed, 2);
    EXPECT_TRUE(tools.queued_command.empty());
}

TEST_F(StepWatch, ABadCritPathFileIsSkippedAndTheGoodOneUsed) {
    const std::string good = (fs::path(saves.path()) / "crit.json").string();
    std::ofstream(good) << R"({"steps": [)" << step("s1", 40) << "," << step("s2", 41) << "]}";
    testing::internal::CaptureStderr();
    // The result is false because one of the two files could not be read, yet the steps of the
    // good one are loaded all the same.
    EXPECT_FALSE(tools.load_crit_path({good, (fs::path(saves.path()) / "missing.json").string()}));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(log, "critpath: "), 2u) << "one error and the count: " << log;
    EXPECT_NE(log.find("critpath: 2 steps, 0 map links\n"), std::string::npos) << log;
    EXPECT_EQ(tools.crit_path.steps.size(), 2u);
    testing::internal::CaptureStderr();
    // An empty list is no failure, and it also clears the steps loaded before.
    EXPECT_TRUE(tools.load_crit_path({}));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(tools.crit_path.steps.empty());
}

}  // namespace
}  // namespace vr
