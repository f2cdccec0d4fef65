/*
 * Checks the level prompt from two sides. Some tests let the levelling tick open and close it
 * through the World's gump list, depending on pending points, calm and the option. Others build a
 * LevelPromptGump on the stack and call its title, click, controller and paint methods directly.
 * Both kinds work on the fixture's Leveling, so a point spent through the prompt shows as a
 * changed Avatar stat and a lower pending_points.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/settings.h"
#include "gamedata/surface8.h"
#include "growth/level_prompt_gump.h"
#include "growth/leveling.h"
#include "level_fixture.h"
#include "world/actor.h"
#include "world/option_registry.h"

namespace vr {
namespace {

using kit::LevelWorld;

// Runs levelling ticks ten world steps apart, so that every tick tests calmness afresh.
void calm_tick(LevelWorld& g) {
    // The kernel counts two frames to a world step, so 20 frames make the ten steps.
    g.w.kernel.frame += 20;
    g.l.tick();
    // Purging here means that find_prompt, read after this helper, sees the gump list without the
    // gumps closed during the tick.
    g.w.gumps.purge();
}

TEST(LevelPrompt, OpensWhenCalmAndClosesAfterTheLastPoint) {
    LevelWorld g;
    calm_tick(g);
    EXPECT_EQ(g.l.find_prompt(), nullptr) << "no points, no prompt";
    g.l.pending_points = 1;
    calm_tick(g);
    LevelPromptGump* prompt = g.l.find_prompt();
    ASSERT_NE(prompt, nullptr);
    // The prompt is centred on a screen 320 wide: 75 + 170 + 75 = 320.
    EXPECT_EQ(prompt->x, 75);
    EXPECT_EQ(prompt->y, 4);
    EXPECT_EQ(prompt->w, 170);
    EXPECT_EQ(prompt->h, 28);
    EXPECT_STREQ(prompt->kind(), "levelprompt");
    EXPECT_EQ(g.w.gumps.latest_window(), nullptr) << "the controller's window focus passes it by";
    EXPECT_TRUE(g.l.spend_point(2));
    EXPECT_EQ(g.l.find_prompt(), prompt) << "painted on until the next tick";
    calm_tick(g);
    EXPECT_EQ(g.l.find_prompt(), nullptr);
}

TEST(LevelPrompt, AFoeClosesItAndCalmBringsItBack) {
    LevelWorld g;
    g.l.pending_points = 1;
    calm_tick(g);
    ASSERT_NE(g.l.find_prompt(), nullptr);
    // The foe stands 100 units from the Avatar, well inside the 768 units within which a fight
    // ends calm. It must also be in combat and target actor 1, the Avatar.
    Actor& foe = g.foe(40, 300, 2100, 2000);
    foe.actor_flags |= actor_flag::in_combat;
    foe.target = 1;
    calm_tick(g);
    EXPECT_EQ(g.l.find_prompt(), nullptr);
    foe.actor_flags |= actor_flag::dead;
    calm_tick(g);
    EXPECT_NE(g.l.find_prompt(), nullptr);
    g.l.set_enabled(false);
    // No tick runs between switching off and this purge, so the closing has to come from
    // set_enabled itself.
    g.w.gumps.purge();
    EXPECT_EQ(g.l.find_prompt(), nullptr) << "switching off closes it";
    EXPECT_EQ(g.l.pending_points, 1) << "the point stays";
    g.l.set_enabled(true);
    calm_tick(g);
    EXPECT_NE(g.l.find_prompt(), nullptr);
}

TEST(LevelPrompt, TitlesAndClicks) {
    LevelWorld g;
    LevelPromptGump prompt(g.w, g.w, g.l);
    g.l.pending_points = 3;
    EXPECT_EQ(prompt.title(), "Level up! Choose 3 points");
    g.l.pending_points = 1;
    EXPECT_EQ(prompt.title(), "Level up! Choose a point");
    prompt.controller_present = true;
    EXPECT_EQ(prompt.title(), "Level up! Choose a point (L3)");
    prompt.focused = true;
    EXPECT_EQ(prompt.title(), "Level up! Choose a point");

    struct Click {
        std::int32_t button, x, y;
        bool taken;
        std::int32_t stat;  // the stat that rises, -1 none
    };
    // Coordinates are relative to the prompt. The stat boxes start at x 7, 60 and 113 and span y
    // 13 to 25, so y 12 and 26 just miss, as do x 58 in a gap and x 163 past the last box. Button
    // 3 over a box is taken, yet it spends nothing.
    for (const Click& c : std::vector<Click>{{1, 58, 20, false, -1},
                                             {3, 20, 20, true, -1},
                                             {1, 20, 12, false, -1},
                                             {1, 20, 26, false, -1},
                                             {1, 7, 13, true, 0},
                                             {1, 109, 25, true, 1},
                                             {1, 113, 20, true, 2},
                                             {1, 163, 20, false, -1}}) {
        // A hit spends the point, so it is given again for each row. The stats are not reset and
        // add up over the rows, which is why differences are compared.
        g.l.pending_points = 1;
        const std::uint16_t before[3] = {g.avatar.strength, g.avatar.dexterity, g.avatar.intelligence};
        EXPECT_EQ(prompt.on_click(c.button, c.x, c.y), c.taken) << c.x << "," << c.y;
        const std::uint16_t after[3] = {g.avatar.strength, g.avatar.dexterity, g.avatar.intelligence};
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(after[s] - before[s], s == c.stat ? 1 : 0) << c.x << "," << c.y << " stat " << s;
    }
    // The edges are half open: with a size of 170 by 28 the last pixel inside is (169, 27).
    EXPECT_TRUE(prompt.hit_test(169, 27));
    EXPECT_FALSE(prompt.hit_test(170, 0));
}

TEST(LevelPrompt, ControllerSteersTheSelection) {
    LevelWorld g;
    LevelPromptGump prompt(g.w, g.w, g.l);
    g.l.pending_points = 1;
    prompt.controller_button(0);
    EXPECT_EQ(g.l.pending_points, 1) << "A does nothing until the prompt is focused";
    prompt.controller_button(7);
    EXPECT_TRUE(prompt.focused);
    // Button 13 steps back and wraps from 0 to 2; button 14 steps forward and wraps the other way,
    // so two presses go from 2 over 0 to 1.
    prompt.controller_button(13);
    EXPECT_EQ(prompt.selected, 2);
    prompt.controller_button(14);
    prompt.controller_button(14);
    EXPECT_EQ(prompt.selected, 1);
    // Once focused, A spends the point on the selected stat, DEX here (10 to 11), and gives up the
    // focus.
    prompt.controller_button(0);
    EXPECT_FALSE(prompt.focused);
    EXPECT_EQ(g.avatar.dexterity, 11);
    prompt.controller_button(7);
    prompt.controller_button(1);
    EXPECT_FALSE(prompt.focused) << "B lets go";
}

TEST(LevelPrompt, PaintsTheFrameAndTheFocusedBox) {
    LevelWorld g;
    // With the rest of the palette black, the three entries set below are the only colours near
    // the ones the prompt looks for, so each painted pixel tells which role it was given.
    for (int i = 0; i < 256; ++i) g.p.t.data.palette8[static_cast<std::size_t>(i)] = {0, 0, 0};
    g.p.t.data.palette8[40] = {28, 24, 20};
    g.p.t.data.palette8[41] = {150, 130, 90};
    g.p.t.data.palette8[42] = {235, 210, 90};
    LevelPromptGump prompt(g.w, g.w, g.l);
    prompt.focused = true;
    prompt.selected = 1;
    Surface8 surface(320, 200);
    prompt.paint(surface);
    EXPECT_EQ(surface.at(75, 4), 41) << "frame";
    EXPECT_EQ(surface.at(76, 5), 40) << "inside";
    EXPECT_EQ(surface.at(75 + 7, 4 + 13), 41) << "an unselected box";
    EXPECT_EQ(surface.at(75 + 60, 4 + 13), 42) << "the selected box";
    // One pixel in from the box's corner the fill colour is back: the selection is drawn as an
    // outline one pixel thick.
    EXPECT_EQ(surface.at(75 + 61, 4 + 14), 40);

    // Transform tables that leave no colour alone: nothing qualifies, and colour 0 is used.
    g.p.t.data.xform_loaded = true;
    // The prompt is built anew after each change to the tables, so no colour found under the
    // earlier ones can carry over.
    g.p.t.data.xform_tables.tables[1].fill(0);
    LevelPromptGump plain(g.w, g.w, g.l);
    plain.paint(surface);
    EXPECT_EQ(surface.at(75, 4), 0);
    // With 0xFF in its entry of table 1, colour 41 counts as left alone and becomes the single
    // candidate.
    g.p.t.data.xform_tables.tables[1][41] = 0xFF;
    LevelPromptGump one(g.w, g.w, g.l);
    one.paint(surface);
    EXPECT_EQ(surface.at(75, 4), 41) << "the one colour that qualifies";
}

}  // namespace
}  // namespace vr

namespace vr {
namespace {

// The "Leveling:" row flips the option, closes an open prompt when it switches off and keeps the
// setting; a second registration adds nothing.
TEST(LevelPrompt, TheOptionRowSwitchesAndClosesThePrompt) {
    Settings::instance().path.clear();
    Leveling::register_options();
    Leveling::register_options();
    kit::LevelWorld g;
    g.l.pending_points = 1;
    calm_tick(g);
    ASSERT_NE(g.l.find_prompt(), nullptr);
    std::vector<OptionRow> rows = build_option_rows(g.w);
    OptionRow* row = nullptr;
    // The loop runs through to the end instead of stopping at the first match, so that a duplicate
    // row would be noticed.
    for (OptionRow& r : rows) {
        if (r.label != "Leveling:") continue;
        EXPECT_EQ(row, nullptr) << "registered twice";
        row = &r;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->section, "Game");
    EXPECT_EQ(row->value(), "On");
    row->change(-1);
    EXPECT_EQ(row->value(), "Off");
    EXPECT_EQ(Settings::instance().get_string("leveling", ""), "0");
    g.w.gumps.purge();
    EXPECT_EQ(g.l.find_prompt(), nullptr);
    EXPECT_TRUE(g.l.started) << "the game keeps its levels";
    row->change(1);
    EXPECT_EQ(Settings::instance().get_string("leveling", ""), "1");
    // Settings is one instance shared by the whole test program; a key left behind would reach the
    // tests that run later.
    Settings::instance().values.erase("leveling");
}

}  // namespace
}  // namespace vr
