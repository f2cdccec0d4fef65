// The player's side of turn-based fights: the menu and its choosing modes under keys, mouse and
// controller, fast forward, target picks, the side panel's fight buttons, and what the fight draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "combat/turn_combat.h"
#include "gamedata/font.h"
#include "gamedata/settings.h"
#include "gamedata/surface8.h"
#include "gamemode/controller_rules.h"
#include "gamemode/game_mode.h"
#include "gamemode/side_panel.h"
#include "gamemode/turn_combat_ui.h"
#include "alloc_count.h"
#include "kit/fight_fixture.h"
#include "started_game.h"
#include "usecode/process.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {
namespace {

InputEvent key(std::int32_t k, bool repeat = false) {
    InputEvent e;
    e.type = kInputKeyDown;
    e.key = k;
    e.repeat = repeat;
    return e;
}

InputEvent button(std::int32_t type, std::int32_t b, std::int32_t x, std::int32_t y) {
    InputEvent e;
    e.type = type;
    e.button = b;
    e.x = x;
    e.y = y;
    return e;
}

InputEvent pad(std::int32_t type, std::int32_t b) {
    InputEvent e;
    e.type = type;
    e.button = b;
    return e;
}

InputEvent stick(std::int32_t axis, std::int32_t value) {
    InputEvent e;
    e.type = kInputControllerAxis;
    e.axis = axis;
    e.axis_value = value;
    return e;
}

struct CleanSettings {
    CleanSettings() { Settings::instance().values.clear(); }
};

// A game of the fight sample with a ghoul next to the Avatar and a turn-based fight running.
struct FightMode : CleanSettings {
    GameMode game{kit::loaded_fight_game()};
    TurnCombat& turns = *turn_combat_of(*game.world);
    TurnCombatUI& ui = *game.turn_combat_ui;
    std::string log;

    FightMode() {
        test::start_quietly(game);
        turns.turn_based = true;
        testing::internal::CaptureStderr();
        game.scripted_input.run_command("spawn:119,96,0");
        game.handle_event(key('c'));
        for (int i = 0; i < 200 && !ui.is_player_turn(); ++i) game.tick();
        log = testing::internal::GetCapturedStderr();
    }
    bool send(const InputEvent& e) { return ui.handle_event(e); }
    std::uint16_t foe() const {
        for (const Combatant& c : turns.order)
            if (c.party_side == 0) return c.objid;
        return 0;
    }
};

TEST(TurnControls, TheFightWaitsForThePlayersOrders) {
    FightMode f;
    ASSERT_TRUE(f.ui.is_player_turn()) << f.log;
    EXPECT_NE(f.log.find("turn: Turn-based combat (combat mode):"), std::string::npos) << f.log;
    EXPECT_EQ(f.log.find("not built yet"), std::string::npos) << f.log;
    EXPECT_EQ(f.turns.current_actor(), 1);
    for (int i = 0; i < 60; ++i) f.game.tick();
    EXPECT_TRUE(f.ui.is_player_turn()) << "nobody plays the Avatar's turn for him";
    EXPECT_EQ(f.ui.extra_steps(), 0);
    EXPECT_EQ(f.turns.status, "Avatar: your move");
}

TEST(TurnControls, KeysWalkTheMenuAndItsModes) {
    FightMode f;
    ASSERT_TRUE(f.ui.is_player_turn()) << f.log;
    TurnCombatUI& ui = f.ui;
    EXPECT_EQ(ui.mode, TurnCombatUI::kMenu);
    EXPECT_FALSE(f.send(key(kKeyEscape))) << "Esc in the menu is left to the game";
    EXPECT_TRUE(f.send(key(' ')));
    EXPECT_EQ(ui.mode, TurnCombatUI::kMenu);

    // Attack: the first target is chosen; Esc goes back, the menu stays on the row.
    EXPECT_TRUE(f.send(key('2')));
    EXPECT_EQ(ui.mode, TurnCombatUI::kTarget);
    EXPECT_EQ(ui.active_action(), 1);
    EXPECT_EQ(ui.selected_target, f.turns.targets_of(1).front());
    EXPECT_TRUE(f.send(key('3'))) << "digits are taken while a target is chosen";
    EXPECT_EQ(ui.mode, TurnCombatUI::kTarget);
    EXPECT_TRUE(f.send(key(kKeyEscape)));
    EXPECT_EQ(ui.mode, TurnCombatUI::kMenu);
    EXPECT_EQ(ui.cursor, 1);

    // Nine rows wrap without the side panel.
    EXPECT_TRUE(f.send(key(kKeyUp)));
    EXPECT_TRUE(f.send(key(kKeyUp)));
    EXPECT_EQ(ui.cursor, 8);
    EXPECT_TRUE(f.send(key(kKeyDown)));
    EXPECT_EQ(ui.cursor, 0);

    // Move: Enter without a spot asks for one; the right button goes back.
    ASSERT_TRUE(ui.action_available(0));
    EXPECT_TRUE(f.send(key(kKeyEnter)));
    EXPECT_EQ(ui.mode, TurnCombatUI::kSpot);
    EXPECT_TRUE(f.send(key(kKeyEnter)));
    EXPECT_EQ(f.turns.status, "Pick a spot first");
    EXPECT_TRUE(f.send(button(kInputButtonDown, kButtonRight, 10, 10)));
    EXPECT_TRUE(f.send(button(kInputButtonUp, kButtonRight, 10, 10)))
        << "the release of a taken press is taken";
    EXPECT_EQ(ui.mode, TurnCombatUI::kMenu);

    // The refusals of unavailable actions, and "c" during a fight.
    f.turns.moved = true;
    f.turns.area_dirty = true;
    ui.choose_action(0);
    EXPECT_EQ(f.turns.status, "Already moved");
    ui.choose_action(2);
    EXPECT_EQ(f.turns.status, "No spells");
    EXPECT_TRUE(f.send(key('c')));
    EXPECT_EQ(f.turns.status, "Turn-based fight: combat mode stays on");

    // Defend is an order: the turn passes on.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(f.send(key('5')));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Avatar defends"), std::string::npos) << log;
    EXPECT_FALSE(f.ui.is_player_turn());
}

TEST(TurnControls, AClickArmsASpotAndASecondClickMoves) {
    FightMode f;
    ASSERT_TRUE(f.ui.is_player_turn()) << f.log;
    TurnCombatUI& ui = f.ui;
    ASSERT_GE(f.turns.reachable_area().size(), 2u);
    ui.select_menu_item(0);
    ASSERT_EQ(ui.mode, TurnCombatUI::kSpot);
    // There is no distance limit: a click anywhere arms the nearest spot.
    EXPECT_TRUE(f.send(button(kInputButtonDown, kButtonLeft, 300, 20)));
    const std::int32_t armed = ui.armed_spot;
    EXPECT_GE(armed, 1);
    EXPECT_EQ(ui.selected_spot, armed);
    EXPECT_TRUE(f.send(button(kInputButtonUp, kButtonLeft, 300, 20)));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(f.send(button(kInputButtonDown, kButtonLeft, 300, 20)));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Avatar moves"), std::string::npos) << log;
    EXPECT_EQ(ui.mode, TurnCombatUI::kMenu);
    EXPECT_EQ(ui.cursor, 1) << "after a move the menu stands on Attack";
}

TEST(TurnControls, AnItemIsUsedFromItsListAndANewTurnStartsAtMove) {
    FightMode f;
    ASSERT_TRUE(f.ui.is_player_turn()) << f.log;
    TurnCombatUI& ui = f.ui;
    f.game.scripted_input.run_command("give:766");  // a potion
    ASSERT_EQ(f.turns.usable_items(1).size(), 1u);
    EXPECT_TRUE(f.send(key('4')));
    EXPECT_EQ(ui.mode, TurnCombatUI::kList);
    EXPECT_EQ(ui.list_kind, 1);
    Surface8 s(320, 200);
    ui.draw(s);
    EXPECT_EQ(ui.list_rows.size(), 1u);
    EXPECT_GT(ui.list_box.x, ui.menu_box.x + ui.menu_box.w);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(f.send(key('1')));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Avatar uses"), std::string::npos) << log;
    EXPECT_EQ(ui.mode, TurnCombatUI::kMenu);

    // Whoever's turn comes next, the choice starts afresh on Move.
    FightMode g;
    ASSERT_TRUE(g.ui.is_player_turn()) << g.log;
    g.ui.select_menu_item(1);
    ASSERT_EQ(g.ui.mode, TurnCombatUI::kTarget);
    g.ui.turn_owner = 60000;
    g.ui.tick();
    EXPECT_EQ(g.ui.mode, TurnCombatUI::kMenu);
    EXPECT_EQ(g.ui.cursor, 0);
    EXPECT_EQ(g.ui.turn_owner, 1);
}

TEST(TurnControls, GridStepsWrapRowsAndColumns) {
    struct Case {
        std::int32_t index, count, columns, dx, dy, expected;
    };
    const Case cases[] = {
        {8, 9, 1, 0, 1, 0},    {0, 9, 1, 0, -1, 8},  {4, 10, 5, 1, 0, 0},  {7, 10, 5, 0, -1, 2},
        {2, 10, 5, 0, 1, 7},   {9, 10, 10, 1, 0, 0}, {5, 10, 3, 0, 1, 8},  {8, 10, 3, 0, 1, 9},
        {9, 10, 3, 0, 1, 0},   {12, 10, 5, 0, 0, 9}, {-3, 10, 5, 0, 0, 0}, {3, 0, 5, 1, 1, 0},
        {0, 10, 20, -1, 0, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TurnCombatUI::grid_move(c.index, c.count, c.columns, c.dx, c.dy), c.expected)
            << c.index << " in " << c.count << "/" << c.columns << " by " << c.dx << "," << c.dy;
}

TEST(TurnControls, AHeldStickMovesAtOnceThenAfterEightThenEverySixFrames) {
    FightMode f;
    ASSERT_TRUE(f.ui.is_player_turn()) << f.log;
    TurnCombatUI& ui = f.ui;
    EXPECT_TRUE(ui.controller_event(stick(kAxisLeftY, 16000)))
        << "taken in the turn, but 16000 is still centred";
    EXPECT_EQ(ui.cursor, 0);
    EXPECT_TRUE(ui.controller_event(stick(kAxisLeftY, 20000)));
    EXPECT_EQ(ui.cursor, 1);
    std::vector<int> moved_at;
    for (int frame = 1; frame <= 20; ++frame) {
        const std::int32_t before = ui.cursor;
        ui.tick();
        if (ui.cursor != before) moved_at.push_back(frame);
    }
    EXPECT_EQ(moved_at, (std::vector<int>{8, 14, 20}));
    EXPECT_TRUE(ui.controller_event(stick(kAxisLeftY, 0)));
    EXPECT_EQ(ui.stick_repeat, 0);
    // Y starts the turn's choice afresh; A chooses Move there, Y again drops it.
    EXPECT_TRUE(ui.controller_event(pad(kInputControllerButtonDown, kPadY)));
    EXPECT_EQ(ui.cursor, 0);
    EXPECT_TRUE(ui.controller_event(pad(kInputControllerButtonDown, kPadA)));
    EXPECT_EQ(ui.mode, TurnCombatUI::kSpot);
    EXPECT_TRUE(ui.controller_event(pad(kInputControllerButtonUp, kPadA)));
    EXPECT_TRUE(ui.controller_event(pad(kInputControllerButtonDown, kPadY)));
    EXPECT_EQ(ui.mode, TurnCombatUI::kMenu);
}

TEST(TurnControls, OutsideTheTurnAHeldButtonFastForwards) {
    FightMode f;
    ASSERT_TRUE(f.ui.is_player_turn()) << f.log;
    f.turns.turn_state = TurnCombat::turn_ai;
    EXPECT_TRUE(f.send(button(kInputButtonDown, kButtonLeft, 200, 100)));
    f.ui.tick();
    EXPECT_TRUE(f.turns.fast_forward);
    EXPECT_EQ(f.ui.extra_steps(), 3);
    EXPECT_TRUE(f.send(button(kInputButtonUp, kButtonLeft, 200, 100)));
    f.ui.tick();
    EXPECT_FALSE(f.turns.fast_forward);
    EXPECT_FALSE(f.send(key(kKeyEnter))) << "orders wait for the player's turn";
}

TEST(TurnControls, PartyAutoTogglesAndEscTakesItBackOnce) {
    FightMode f;
    ASSERT_TRUE(f.ui.is_player_turn()) << f.log;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(f.send(key('a')));
    EXPECT_TRUE(f.turns.party_auto);
    EXPECT_TRUE(f.send(key(kKeyEscape)));
    EXPECT_FALSE(f.turns.party_auto);
    EXPECT_EQ(f.turns.status, "Party Auto: off (you take the next party turn)");
    // Even with no fight running, but not on a held key's repeats.
    f.turns.reset();
    f.turns.party_auto = true;
    EXPECT_FALSE(f.send(key(kKeyEscape, true)));
    EXPECT_TRUE(f.turns.party_auto);
    EXPECT_TRUE(f.send(key(kKeyEscape)));
    EXPECT_FALSE(f.turns.party_auto);
    testing::internal::GetCapturedStderr();
}

TEST(TurnControls, AWaitingTargetPickIsAnsweredWithArrowsAndEnter) {
    FightMode f;
    ASSERT_TRUE(f.ui.is_player_turn()) << f.log;
    const std::uint16_t pid = f.game.world->notify();
    ASSERT_NE(pid, 0);
    f.ui.tick();
    const std::vector<std::uint16_t> candidates = f.ui.pick_candidates();
    ASSERT_GE(candidates.size(), 2u);
    EXPECT_EQ(candidates.front(), f.turns.targets_of(1).front());
    EXPECT_EQ(candidates.back(), 1) << "the party's side comes after the foes";
    EXPECT_EQ(f.ui.pick_candidate, candidates.front());
    EXPECT_TRUE(f.send(key(kKeyDown)));
    EXPECT_EQ(f.ui.pick_candidate, candidates[1]);
    EXPECT_TRUE(f.send(key(kKeyUp)));
    EXPECT_TRUE(f.send(key(kKeyUp)));
    EXPECT_EQ(f.ui.pick_candidate, candidates.back());
    EXPECT_FALSE(f.send(key('2'))) << "the menu waits while a script waits";
    EXPECT_TRUE(f.send(key(kKeyEnter)));
    const Process* p = f.game.world->kernel.get_process(pid);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->live());
    EXPECT_EQ(p->result, candidates.back());
}

TEST(TurnControls, SidePanelButtonsChooseInTheTurnAndRefuseOutsideIt) {
    FightMode f;
    ASSERT_TRUE(f.ui.is_player_turn()) << f.log;
    f.game.panel_view.set_width(182);
    std::vector<std::uint32_t> pixels;
    std::int32_t w = 0, h = 0;
    f.game.panel_view.render(pixels, w, h);
    SidePanel& panel = *f.game.side_panel;
    ASSERT_EQ(panel.icons.size(), 10u);
    EXPECT_EQ(panel.icon_columns, 10);
    // The controller's focus starts on the button of the menu's row.
    f.ui.cursor = 4;
    panel.set_focus(true);
    EXPECT_EQ(panel.focus_index, static_cast<std::int32_t>(panel.slots.size()) + 1 + 4);
    const IconButton attack = panel.icons[1];
    EXPECT_TRUE(panel.mouse_down(1, attack.x + 2, attack.y + 2));
    EXPECT_EQ(f.ui.mode, TurnCombatUI::kTarget);
    EXPECT_EQ(f.ui.active_action(), 1);
    // While a target is chosen the panel lets the controller go to the fight's controls.
    EXPECT_FALSE(panel.controller_event(pad(kInputControllerButtonDown, kPadDown)));
    EXPECT_FALSE(panel.focus);
    // With the panel the menu has ten entries on a grid of its columns; the tenth is party auto.
    f.ui.select_menu_item(9);
    EXPECT_TRUE(f.turns.party_auto);
    f.turns.party_auto = false;
    f.turns.turn_state = TurnCombat::turn_ai;
    EXPECT_TRUE(panel.mouse_down(1, attack.x + 2, attack.y + 2));
    EXPECT_EQ(f.turns.status, "Attack: not now");
    const IconButton party = panel.icons[9];
    EXPECT_TRUE(panel.mouse_down(1, party.x + 2, party.y + 2));
    EXPECT_TRUE(f.turns.party_auto);
}

TEST(TurnDrawing, ShortNamesKeepEightLettersAndTheFirstWord) {
    FightMode f;
    EXPECT_EQ(f.ui.short_name(1), "Avatar");
    EXPECT_EQ(f.ui.short_name(f.foe()), "Ghoul");
    EXPECT_EQ(f.ui.short_name(60000), "");
}

// Pixels of the surface that are not 0.
std::vector<std::size_t> drawn(const Surface8& s) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < s.pixels().size(); ++i)
        if (s.pixels()[i] != 0) out.push_back(i);
    return out;
}

TEST(TurnDrawing, RingsBoltsAndTheFlash) {
    FightMode f;
    TurnCombatUI& ui = f.ui;
    ui.init_colours();
    Surface8 solid(320, 200), dashed(320, 200);
    ui.draw_ring(solid, 1, 200, 200, false);
    ui.draw_ring(dashed, 1, 200, 200, true);
    const std::vector<std::size_t> all = drawn(solid), half = drawn(dashed);
    ASSERT_FALSE(all.empty());
    EXPECT_TRUE(std::includes(all.begin(), all.end(), half.begin(), half.end()));
    EXPECT_GT(half.size(), all.size() / 3);
    EXPECT_LT(half.size(), all.size() * 2 / 3);

    // Nothing rings an item that is not on the map, such as one in a pack.
    const std::uint16_t packed = f.game.world->create_item(kit::fight::helm, 0);
    ASSERT_NE(packed, 0);
    Surface8 none(320, 200);
    ui.draw_ring(none, packed, 200, 8, false);
    EXPECT_TRUE(drawn(none).empty());

    // The range circle dots one pixel in four, and leaves out what lies far off the screen.
    Surface8 range(320, 200), far(320, 200);
    ui.draw_range_circle(range, 1, 400);
    ui.draw_range_circle(far, 1, 40000);
    EXPECT_GT(drawn(range).size(), 40u);
    EXPECT_LT(drawn(range).size(), 200u);
    EXPECT_TRUE(drawn(far).empty());

    // A line far off the screen gives up and draws nothing.
    Surface8 line(320, 200);
    TurnCombatUI::draw_line(line, -50000, -50000, 50000, -50000, 200, true);
    EXPECT_TRUE(drawn(line).empty());
    TurnCombatUI::draw_line(line, 0, 0, 3, 0, 200, true);
    EXPECT_EQ(drawn(line).size(), 8u);

    // The same bolt draws the same pixels; one whose target is gone strikes its point.
    World& world = *f.game.world;
    world.lightning.push_back({f.foe(), 0, 0, 0, 4242, 3});
    Surface8 first(320, 200), second(320, 200);
    ui.draw_lightning(first);
    ui.draw_lightning(second);
    EXPECT_FALSE(drawn(first).empty());
    EXPECT_EQ(first.pixels().size(), second.pixels().size());
    EXPECT_TRUE(std::equal(first.pixels().begin(), first.pixels().end(), second.pixels().begin()));
    world.lightning.back().countdown = 2;
    Surface8 aged(320, 200);
    ui.draw_lightning(aged);
    EXPECT_FALSE(std::equal(first.pixels().begin(), first.pixels().end(), aged.pixels().begin()));

    // A flash remaps every pixel once through the same table.
    Surface8 washed(320, 200);
    washed.fill(5);
    ui.flash_tint(washed);
    const std::uint8_t once = washed.pixels()[0];
    EXPECT_NE(once, 0);
    EXPECT_TRUE(std::all_of(washed.pixels().begin(), washed.pixels().end(),
                            [&](std::uint8_t p) { return p == once; }));
}

TEST(TurnDrawing, ThePlayersTurnShowsNineRowsAndTargetRings) {
    FightMode f;
    ASSERT_TRUE(f.ui.is_player_turn()) << f.log;
    TurnCombatUI& ui = f.ui;
    ui.select_menu_item(1);
    Surface8 s(320, 200);
    ui.draw(s);
    EXPECT_EQ(ui.menu_rows.size(), 9u);
    EXPECT_GT(ui.menu_box.w, 0);
    EXPECT_GT(ui.party_auto_button.w, 0);
    Surface8 marks(320, 200);
    ui.draw_world_markers(marks);
    const auto red = std::count(marks.pixels().begin(), marks.pixels().end(), ui.colours[TurnCombatUI::kRed]);
    const auto gold =
        std::count(marks.pixels().begin(), marks.pixels().end(), ui.colours[TurnCombatUI::kGold]);
    EXPECT_GT(red, 0) << "the target's ring";
    EXPECT_GT(gold, 0) << "the acting combatant's ring";
    // The highlighted target blinks white every 6 frames.
    const auto white_at = [&](std::int32_t frame) {
        ui.frame = frame;
        Surface8 m(320, 200);
        ui.draw_world_markers(m);
        return std::count(m.pixels().begin(), m.pixels().end(), ui.colours[TurnCombatUI::kWhite]);
    };
    EXPECT_EQ(white_at(0), 0);
    EXPECT_GT(white_at(6), 0);
    EXPECT_EQ(white_at(12), 0);

    // With the side panel the panel shows the actions: no menu, bar or round line here.
    f.game.panel_view.set_width(120);
    ui.choose_action(3);
    ui.draw(s);
    EXPECT_TRUE(ui.menu_rows.empty());
    EXPECT_EQ(ui.menu_box.h, 176);
    EXPECT_EQ(ui.party_auto_button.w, 0);
}

TEST(TurnDrawing, TheBarStopsBeforeTheEdgeAndTheStatusGivesWayToTheAnnouncement) {
    FightMode f;
    ASSERT_TRUE(f.ui.is_player_turn()) << f.log;
    TurnCombatUI& ui = f.ui;
    const Font& f1 = f.game.world->font(1);
    // Many combatants: boxes are only begun left of x 300.
    const Combatant avatar = f.turns.order.front();
    for (int i = 0; i < 40; ++i) f.turns.order.push_back(avatar);
    f.turns.status = "Avatar: your move";
    f.turns.flash.clear();
    Surface8 s(320, 200);
    ui.draw(s);
    constexpr std::int32_t top = 2;
    std::int32_t last_start = 0;
    for (std::int32_t x = 1; x < 320; ++x)
        if (s.pixels()[static_cast<std::size_t>(top * 320 + x)] != 0 &&
            s.pixels()[static_cast<std::size_t>(top * 320 + x - 1)] == 0)
            last_start = x;
    EXPECT_GT(last_start, 200);
    EXPECT_LT(last_start, 300);
    // The status line shows in its band until the announcement says the same.
    const std::int32_t band = 186 - f1.height() + 1;
    const auto band_drawn = [&](const Surface8& surface) {
        for (std::int32_t x = 0; x < 320; ++x)
            if (surface.pixels()[static_cast<std::size_t>(band * 320 + x)] != 0) return true;
        return false;
    };
    EXPECT_TRUE(band_drawn(s));
    f.turns.flash = f.turns.status;
    Surface8 again(320, 200);
    ui.draw(again);
    EXPECT_FALSE(band_drawn(again));
}

// A fight frame that waits for the player's orders is drawn every frame for as long as the player
// thinks: it must reuse its storage, in the menu and while picking a target with its rings alike.
TEST(TurnDrawing, AWaitingFrameAsksTheHeapForNothing) {
    FightMode f;
    ASSERT_TRUE(f.ui.is_player_turn()) << f.log;
    f.game.scripted_input.run_command("give:766");  // a potion: the item row is open
    Surface8 s(320, 200);
    const auto allocations_of_frames = [&] {
        for (int i = 0; i < 30; ++i) {
            f.game.tick();
            f.game.render(s);
        }
        const std::size_t before = heap_allocations();
        for (int i = 0; i < 60; ++i) {
            f.game.tick();
            f.game.render(s);
        }
        return heap_allocations() - before;
    };
    EXPECT_EQ(allocations_of_frames(), 0u) << "the menu";
    ASSERT_TRUE(f.send(key('2')));
    ASSERT_EQ(f.ui.mode, TurnCombatUI::kTarget);
    EXPECT_EQ(allocations_of_frames(), 0u) << "picking a target";
    EXPECT_TRUE(f.ui.is_player_turn());
}

}  // namespace
}  // namespace vr
