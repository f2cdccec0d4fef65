/*
 * Sends made-up key, pad and pointer events to a running game and checks the state they leave and
 * the lines they log. Most tests use the GameKeys fixture, which starts a fresh game for each
 * test, and its press method, which returns what the events wrote to stderr. An event is handled
 * at once, but scripts, camera steps, pointer steering and a posted quit take effect in tick, so
 * the tests press first, tick next and then look. A few tests need no game: they check the
 * steering and scrolling arithmetic and scan the source files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "atlas/atlas_view.h"
#include "gamedata/surface8.h"
#include "gamemode/game_mode.h"
#include "input_events.h"
#include "gamemode/controller_rules.h"
#include "gamemode/key_bindings.h"
#include "gamemode/pad_bindings.h"
#include "gamemode/pointer_steering.h"
#include "gumps/menu_gump.h"
#include "gumps/quit_gump.h"
#include "party/party.h"
#include "kit/loaded_sample.h"
#include "samples/sample_game.h"
#include "samples/temp_dir.h"
#include "usecode/process.h"
#include "world/actor.h"
#include "world/equipment.h"
#include "world/world.h"

namespace vr {
namespace {

using test::key;

// A started game over the sample game, its Avatar free to act, its saves in a folder of its own.
class GameKeys : public testing::Test {
protected:
    GameKeys() : game(kit::loaded_sample_game()) {
        // Set before the game starts, so that the saves of a test go to its own temporary folder.
        game.save_slots.folder = saves.path().string();
        game.world->skip_opening = true;
        game.start(false);
        game.tick();  // the start-up scripts run their first step
        // Cleared only after the tick, so that a hold set by the first step of the start-up
        // scripts does not make the game refuse the commands under test.
        game.world->talk.avatar_stasis = false;
    }
    // The log of the events.
    std::string press(std::initializer_list<InputEvent> events) {
        // Only what is written while the events are handled is returned; output from a later tick
        // is not in it. Google Test allows one stderr capture at a time, so press must not be
        // called while another is open.
        testing::internal::CaptureStderr();
        for (const InputEvent& e : events) game.handle_event(e);
        return testing::internal::GetCapturedStderr();
    }

    // Declared before game, so it is built first and destroyed last: the folder exists for as long
    // as the game does.
    kit::TempDir saves;
    GameMode game;
};

TEST_F(GameKeys, ArrowsWalkAndWithAltScroll) {
    const SteeringState& s = game.world->steering;
    press({key(kKeyUp, kModShift), key(kKeyLeft, kModCtrl)});
    EXPECT_TRUE(s.key_up);
    EXPECT_TRUE(s.key_left);
    EXPECT_FALSE(s.run_held);  // the latest key down sets both modifiers
    EXPECT_TRUE(s.careful_held);
    // The index in scroll_keys follows the order up, down, left, right, so Alt with Down sets
    // entry 1.
    press({key(kKeyUp, 0, false, kInputKeyUp), key(kKeyDown, kModAlt)});
    EXPECT_FALSE(s.key_up);
    EXPECT_FALSE(s.key_down);  // Alt scrolls instead of walking
    EXPECT_TRUE(game.pointer.scroll_keys[1]);
    // The same arrow pressed again without Alt passes from scrolling to walking: one flag is
    // cleared as the other is set, so the camera and the Avatar do not both follow it.
    press({key(kKeyDown, 0)});
    EXPECT_FALSE(game.pointer.scroll_keys[1]);
    EXPECT_TRUE(s.key_down);
    press({key(kKeyDown, 0, false, kInputKeyUp)});
    EXPECT_FALSE(s.key_down);
}

TEST_F(GameKeys, SpaceJumpsAndARepeatKeepsThePressTime) {
    SteeringState& s = game.world->steering;
    s.now_ms = 500;
    press({key(' ')});
    EXPECT_TRUE(s.key_jump);
    EXPECT_EQ(s.jump_pressed_ms, 500u);
    // Turning the clock back makes both next checks telling: a repeat that took the time anew
    // would lose the 500, and a new press at time 0 has to be stored as 1.
    s.now_ms = 0;
    press({key(' ', 0, true)});
    EXPECT_EQ(s.jump_pressed_ms, 500u);
    press({key(' ')});
    EXPECT_EQ(s.jump_pressed_ms, 1u);  // never 0 once pressed
    press({key(' ', 0, false, kInputKeyUp)});
    EXPECT_FALSE(s.key_jump);
}

TEST_F(GameKeys, ToggleKeysIgnoreRepeatsAndCtrlOrAlt) {
    // The rows run in order on one game, so each lists the state after its event, not the change.
    // The first H turns debug_info on, the next three are declined and leave it on, and the last H
    // turns it off. hide_roofs is on from the start.
    const struct {
        InputEvent event;
        bool debug_info, hide_roofs, show_editor;
    } cases[] = {
        {key('h'), true, true, false},
        {key('h', 0, true), true, true, false},
        {key('h', kModCtrl), true, true, false},
        {key('h', kModAlt), true, true, false},
        {key('r', kModShift), true, false, false},
        {key('e'), true, false, true},
        {key('e', kModCtrl), true, false, true},
        {key('h'), false, false, true},
    };
    for (const auto& c : cases) {
        press({c.event});
        EXPECT_EQ(game.debug_info, c.debug_info) << c.event.key << " " << c.event.mods;
        EXPECT_EQ(game.hide_roofs, c.hide_roofs) << c.event.key << " " << c.event.mods;
        EXPECT_EQ(game.show_editor_items, c.show_editor) << c.event.key << " " << c.event.mods;
    }
}

TEST_F(GameKeys, KeysThatMeanNothingHereSayNothing) {
    const struct {
        InputEvent event;
        const char* line;  // empty: nothing happens
    } cases[] = {
        {key(kKeyTab, kModCtrl), ""},
        {key(kKeyTab, 0, true), ""},
        {key('s', kModCtrl), ""},
        {key('i', kModCtrl), ""},
        {key('x', kModAlt, true), ""},
        {key('4'), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(press({c.event}), c.line) << c.event.key << " " << c.event.mods;
    EXPECT_FALSE(game.quit_requested);
    // The click finds nothing to walk to because no frame has been rendered yet, but the pointer
    // position is still taken over from the event.
    InputEvent click;
    click.type = kInputButtonDown;
    click.button = kButtonMiddle;
    click.x = 100;
    click.y = 50;
    EXPECT_EQ(press({click}), "") << "before any picture nothing lies under the pointer to walk to";
    EXPECT_EQ(game.pointer_x, 100);
    EXPECT_EQ(game.pointer_y, 50);
    // F1 opens the help pages; any other key closes them.
    EXPECT_EQ(press({key(kKeyF1)}), "");
    // The page number doubles as the open flag: 0 is the first page, -1 means that the help is
    // closed. The 4 that did nothing above now closes it.
    EXPECT_EQ(game.help.page, 0);
    EXPECT_EQ(press({key('4')}), "");
    EXPECT_EQ(game.help.page, -1);
}

// The kind of the topmost modal window and, for the menu, its page; "" when none is open.
std::string top_window(GameMode& game) {
    // Only modal windows count. A menu gets its page added because its kind alone would not tell
    // the options, page 4, from the main menu, page 0.
    Gump* top = game.world->gumps.top_modal();
    if (!top) return "";
    if (auto* menu = gump_as<MenuGump>(top)) return "menu " + std::to_string(menu->page);
    return top->kind();
}

TEST_F(GameKeys, EscapeOAndAltXOpenTheMenuTheOptionsAndTheQuitBox) {
    const struct {
        InputEvent event;
        const char* window;
    } cases[] = {
        {key(kKeyEscape, 0, true), ""},  // a repeat never opens the menu
        {key(kKeyEscape), "menu 0"},
        {key('o', 0, true), ""},
        {key('o', kModCtrl), ""},
        {key('o'), "menu 4"},
        {key('x', kModAlt), "quit"},
    };
    for (const auto& c : cases) {
        // Empties the list directly instead of closing the windows, so each row starts with none
        // open, whatever the row before left behind.
        game.world->gumps.gumps.clear();
        press({c.event});
        EXPECT_EQ(top_window(game), c.window) << c.event.key << " " << c.event.mods;
    }
    // The quit box of the last row is still open, as the list is emptied only at the start of a
    // row. Opening it does not yet ask for the quit.
    EXPECT_FALSE(game.quit_requested);
    // The quit box's yes posts the quit, which the game serves on its next update.
    press({key('y')});
    game.tick();
    EXPECT_TRUE(game.quit_requested);
}

// Alt+X asks about quitting over every screen, the name entry included, and types nothing there;
// once asked, it asks no second time.
TEST_F(GameKeys, AltXAsksOverEveryScreenAndTypesNothing) {
    // Builds the text event that comes beside a key event when a key types a letter. snprintf cuts
    // the string to the size of the event's field and ends it with a null.
    auto text = [](const char* typed) {
        InputEvent e;
        e.type = kInputText;
        std::snprintf(e.text, sizeof e.text, "%s", typed);
        return e;
    };
    const InputEvent typed_x = text("x");
    // The menu pages are windows themselves and stay open under the quit box, which makes 2. The
    // atlas and the help pages are not in the window list and are closed by the question, which
    // leaves the box alone.
    const struct {
        const char* screen;
        std::function<void()> open;
        std::size_t windows;  // with the quit box
    } cases[] = {
        {"the name entry", [&] { game.world->open_menu(MenuPage::name_entry); }, 2},
        {"the menu", [&] { game.world->open_menu(MenuPage::menu); }, 2},
        {"the options page", [&] { game.world->open_menu(MenuPage::options); }, 2},
        {"the atlas", [&] { game.atlas.open(); }, 1},
        {"the help pages", [&] { game.help.page = 0; }, 1},
    };
    for (const auto& c : cases) {
        game.world->gumps.gumps.clear();
        c.open();
        // The letter's text follows the key, as it would from a real keyboard, and the second
        // Alt+X shows through the window count that no further box opens.
        press({key('x', kModAlt), typed_x, key('x', kModAlt)});
        EXPECT_EQ(top_window(game), "quit") << c.screen;
        EXPECT_EQ(game.world->gumps.gumps.size(), c.windows) << c.screen;
        EXPECT_FALSE(game.atlas.shown) << c.screen;
        EXPECT_LT(game.help.page, 0) << c.screen;
    }
    // No: back at the name entry, which took neither letter (the "n" was the quit box's key); its
    // own keys type again.
    game.world->gumps.gumps.clear();
    MenuGump& entry = game.world->open_menu(MenuPage::name_entry);
    press({key('x', kModAlt), typed_x, key('n'), text("n"), key('n', 0, false, kInputKeyUp)});
    // The "n" has only marked the box as closed; purge takes it off the list, so the name entry is
    // on top again. The entry reference stays valid, since it is the other window that goes.
    game.world->gumps.purge();
    EXPECT_EQ(top_window(game), "menu 1");
    EXPECT_EQ(entry.typed, "");
    // O opens the options elsewhere, but in the name entry the key does nothing of its own and its
    // text is typed.
    press({key('i', kModShift), text("I"), key('i', 0, false, kInputKeyUp), key('o'), text("o")});
    EXPECT_EQ(entry.typed, "Io");
    press({key('x', kModAlt), key('y')});
    game.tick();
    EXPECT_TRUE(game.quit_requested);
}

TEST_F(GameKeys, SSortsTheContainerWindowUnderThePointerButNotDuringADrag) {
    std::uint16_t chest = 0;
    // The id of the chest is looked up by shape rather than written down. The scan stops at the
    // first one, and 0 stands for none found, since the ids tried start at 1.
    for (std::uint16_t id = 1; id < 2000 && !chest; ++id)
        if (const Item* item = game.world->objects.find(id); item && item->shape == kit::sample::chest) chest = id;
    ASSERT_NE(chest, 0);
    game.world->open_container_gump(chest, kit::sample::chest_gump);
    ASSERT_NE(game.world->gumps.container_window_for(chest), nullptr);
    // Searched for as a part of the log, because the line may carry more than these words. The
    // repeat below must log nothing, so a held key does not sort again.
    EXPECT_NE(press({key('s')}).find("sort container"), std::string::npos);
    EXPECT_EQ(press({key('s', 0, true)}), "");
}

TEST_F(GameKeys, EscapeEndsAWaitingScriptsWaitFirst) {
    const std::uint16_t pid = game.world->notify();
    ASSERT_NE(pid, 0);
    EXPECT_EQ(press({key(kKeyEscape)}), "");
    EXPECT_FALSE(game.quit_requested);
    const Process* p = game.world->kernel.get_process(pid);
    // An ended process may still be listed with its flag set or may already have been removed;
    // both count as ended.
    EXPECT_TRUE(p == nullptr || p->terminated);
}

TEST_F(GameKeys, QuickSaveAndLoad) {
    // The function keys are numbered in a row from kKeyF1, so adding 7 gives F8, which loads, and
    // adding 6 gives F7, which saves.
    EXPECT_EQ(press({key(kKeyF1 + 7)}), "toast: No quick-save yet (F7 saves)\n");
    game.world->talk.avatar_stasis = true;
    EXPECT_NE(press({key(kKeyF1 + 6)}).find("quick-save refused (stasis)\n"), std::string::npos);
    game.world->talk.avatar_stasis = false;

    // 648000 is one day, so an hour is 27000 and a minute 450. 27000 + 450 therefore reads 01:01
    // on day 1.
    const struct {
        std::int32_t clock;
        const char* description;
    } clocks[] = {{0, "Quick save, day 1 00:00"}, {648000, "Quick save, day 2 00:00"},
                  {27000 + 450, "Quick save, day 1 01:01"}};
    for (const auto& c : clocks) {
        // game_time includes clock_offset, so taking the offset away leaves the time that has run.
        // With a time of 1000 and an offset of 400, 600 has run; for a goal of 648000 the offset
        // becomes 647400.
        game.world->clock_offset = c.clock - static_cast<std::int32_t>(game.world->game_time() - game.world->clock_offset);
        const std::string log = press({key(kKeyF1 + 6)});
        ASSERT_NE(log.find(std::string("save: slot 101 \"") + c.description + "\" ("), std::string::npos) << log;
        EXPECT_NE(log.find(") ok\n"), std::string::npos) << log;
    }
    // Each save above went to slot 101 over the one before, so the load finds the last
    // description, 01:01. The repeat comes first to show that a held key does not load.
    EXPECT_EQ(press({key(kKeyF1 + 7, 0, true)}), "");
    EXPECT_NE(press({key(kKeyF1 + 7)}).find("load: slot 101 \"Quick save, day 1 01:01\"\n"), std::string::npos);
}

TEST_F(GameKeys, HotkeysUseItemsNestedUpToEightDeep) {
    World& world = *game.world;
    // A chain of chests in the Avatar's hands, the recall item in the deepest.
    const auto nest = [&world](int depth) {
        // Starts at item 1, the Avatar, and puts each new chest into the one before. With a depth
        // of 0 the recall item would lie directly in the Avatar's hands; with 8 there are eight
        // chests around it.
        std::uint16_t holder = 1;
        for (int level = 0; level < depth; ++level) {
            const std::uint16_t chest = world.create_item(kit::sample::chest, 0);
            EXPECT_TRUE(world.move_to_container(chest, holder, false, false));
            holder = chest;
        }
        const std::uint16_t recall = world.create_item(833, 0);
        EXPECT_TRUE(world.move_to_container(recall, holder, false, false));
        return recall;
    };
    const std::uint16_t deep = nest(9);  // level 9: out of reach
    EXPECT_EQ(press({key('r')}), "toast: You have no recall item.\n");
    // The chain of nine is still there beside the new one, so the id in the log proves that the
    // search took the item within reach.
    const std::uint16_t reachable = nest(8);
    EXPECT_EQ(press({key('r')}), "hotkey: use item " + std::to_string(reachable) + " (shape 833)\n");
    EXPECT_NE(deep, reachable);
    // The recall item is now in reach, so the changed answer comes from the stasis and not from a
    // failed search.
    world.talk.avatar_stasis = true;
    EXPECT_EQ(press({key('r')}), "toast: The Avatar cannot act now.\n");
}

TEST_F(GameKeys, RefusedCommandsSayWhyAndThePadRefusesForTheSameReasons) {
    World& world = *game.world;
    Actor& avatar = *world.objects.avatar_item()->as_actor();
    const InputEvent pad_y = test::pad(kInputControllerButtonDown, kPadY);
    const InputEvent lb_down = test::pad(kInputControllerButtonDown, kPadLB);
    const InputEvent lb_up = test::pad(kInputControllerButtonUp, kPadLB);
    // I opens the backpack through the game's script for it; without the backpack I and the pad's Y
    // say that there is none, alike.
    const std::uint16_t pack = equipped_item(world, avatar_id, 7);
    EXPECT_EQ(press({key('i')}), "");
    // The key only starts the script, and the script opens the window in the tick, so the window
    // can be looked up only afterwards.
    game.tick();
    Gump* window = world.gumps.container_window_for(pack);
    ASSERT_NE(window, nullptr);
    // The window is closed and purged before its backpack is destroyed, so that no window is left
    // showing an item that is gone.
    window->closed = true;
    world.gumps.purge();
    world.destroy_item(pack);
    EXPECT_EQ(press({key('i')}), "toast: You have no backpack.\n");
    EXPECT_EQ(press({pad_y}), "toast: You have no backpack.\n");
    EXPECT_EQ(press({key('b')}), "toast: You have no bedroll.\n");
    const struct {
        const char* state;
        bool stasis, dead;
        const char* toast;
    } states[] = {
        {"held in stasis", true, false, "toast: The Avatar cannot act now.\n"},
        {"dead", false, true, "toast: The Avatar is dead.\n"},
    };
    for (const auto& c : states) {
        SCOPED_TRACE(c.state);
        world.talk.avatar_stasis = c.stasis;
        // Both states are written in each row, so the second row also ends the stasis of the
        // first. Only the dead bit changes; the other flags of the Avatar are kept.
        avatar.actor_flags = c.dead ? (avatar.actor_flags | actor_flag::dead) : (avatar.actor_flags & ~actor_flag::dead);
        for (const InputEvent& e : {key('i'), key('z'), key('g'), key('c'), pad_y}) {
            EXPECT_EQ(press({e}), c.toast) << e.key << " " << e.button;
            // Lets Y go after each event, so that the pad starts the next row with the button up.
            // It is sent outside press, and its output is not compared.
            game.handle_event(test::pad(kInputControllerButtonUp, kPadY));
        }
        // LB pressed and let go with no button between is a command of its own. The two events
        // together must give the refusal once.
        EXPECT_EQ(press({lb_down, lb_up}), c.toast);
        EXPECT_EQ(world.gumps.size(), 0u);
    }
}

// Each command that both the keys and the pad give, found from their tables, ends alike by either way
// in every state that refuses it or holds the input: what it says, the windows it opens, combat mode
// and the zoom. (In a window the pad's buttons stand for the window's keys, so that B may close it;
// that is the window's doing, not the command's.)
TEST_F(GameKeys, ACommandOfBothTheKeysAndThePadIsRefusedAlikeByEither) {
    World& world = *game.world;
    // With LB the order is LB down, button down, button up, LB up: the button has to fall within
    // the hold for the LB row to be chosen.
    const auto pad_press = [](const PadBinding& b) {
        std::vector<InputEvent> events{test::pad(kInputControllerButtonDown, b.button),
                                       test::pad(kInputControllerButtonUp, b.button)};
        if (b.with_lb) {
            events.insert(events.begin(), test::pad(kInputControllerButtonDown, kPadLB));
            events.push_back(test::pad(kInputControllerButtonUp, kPadLB));
        }
        return events;
    };
    struct Shared {
        GameCommand command;
        std::vector<InputEvent> by_key, by_pad;
    };
    std::vector<Shared> shared;
    // Takes the first key row of a command and pairs it with the first pad row that names the same
    // one. Commands already paired are skipped, so a second key for a command adds no second
    // entry.
    for (const KeyBinding& k : game_keys()) {
        const auto same = [&](const Shared& c) { return c.command == k.command; };
        if (k.command == GameCommand::none || std::any_of(shared.begin(), shared.end(), same)) continue;
        for (const PadBinding& p : game_pad_buttons())
            if (p.command == k.command) {
                shared.push_back({k.command, {key(k.key, k.held)}, pad_press(p)});
                break;
            }
    }
    // Stops the test if the tables yield too few pairs, as the loops below would pass on an empty
    // list. The nine are combat 1, backpack 1, hotkeys 3, quick save and load 2, and zoom in and
    // out 2.
    ASSERT_GE(shared.size(), 9u) << "combat, backpack, the three hotkeys, quick save and load, zoom";

    // Owns the Avatar while the "no Avatar" state lasts. It stands outside the table because enter
    // fills it and leave empties it.
    std::unique_ptr<Item> aside;
    const auto avatar = [&] { return world.objects.avatar_item()->as_actor(); };
    const struct {
        // leave has to undo what enter did, since all the states run on the same game, one after
        // the other.
        const char* name;
        std::function<void()> enter, leave;
    } states[] = {
        {"no Avatar", [&] { aside = world.objects.set_aside(avatar_id); },
         [&] { world.objects.put_back(avatar_id, std::move(aside)); }},
        {"a dead Avatar", [&] { avatar()->actor_flags |= actor_flag::dead; },
         [&] { avatar()->actor_flags &= ~actor_flag::dead; }},
        {"stasis", [&] { world.talk.avatar_stasis = true; }, [&] { world.talk.avatar_stasis = false; }},
        {"a modal window", [&] { world.gumps.add(std::make_unique<QuitGump>(world)); },
         [&] {
             for (auto& g : world.gumps.gumps) g->closed = true;
             world.gumps.purge();
         }},
        {"the atlas", [&] { game.atlas.open(); }, [&] { game.atlas.close(); }},
    };
    // Throws away what entering or leaving a state logs. The capture ends before give opens its
    // own, as two cannot overlap.
    const auto quietly = [](const std::function<void()>& f) {
        testing::internal::CaptureStderr();
        f();
        testing::internal::GetCapturedStderr();
    };
    game.atlas.budget_ms = -1;
    struct Outcome {
        std::string said;
        std::int32_t opened = 0, zoom = 0;
        bool in_combat = false;
        bool operator==(const Outcome&) const = default;
    };
    const auto give = [&](const std::vector<InputEvent>& events) {
        // The zoom and the window serials carry over from earlier runs, so both are noted first
        // and only the difference counts as the outcome.
        const std::int32_t zoom = world.zoom_step;
        const std::uint32_t serial = world.gumps.serial_counter;
        testing::internal::CaptureStderr();
        for (const InputEvent& e : events) game.handle_event(e);
        std::istringstream log(testing::internal::GetCapturedStderr());
        Outcome o;
        // Keeps only the lines that start with one of these topics. Others, such as "atlas
        // closed", are left out of the comparison.
        for (std::string line; std::getline(log, line);)
            for (const char* topic : {"toast:", "hotkey:", "combat:", "quick-"})
                if (line.starts_with(topic)) o.said += line + "\n";
        // A window is new if its serial is above the counter noted before the events. One that was
        // opened and already removed from the list is not counted.
        for (const auto& g : world.gumps.gumps) o.opened += static_cast<std::uint32_t>(g->serial) > serial;
        const Item* a = world.objects.avatar_item();
        o.in_combat = a && (a->as_actor()->actor_flags & actor_flag::in_combat);
        o.zoom = world.zoom_step - zoom;
        return o;
    };
    for (const auto& state : states)
        for (const Shared& c : shared) {
            SCOPED_TRACE(std::string(state.name) + ", command " + std::to_string(static_cast<int>(c.command)));
            // The state is entered afresh for the key and again for the pad, so that a window
            // closed by the first run is there for the second.
            quietly(state.enter);
            const Outcome by_key = give(c.by_key);
            quietly(state.leave);
            quietly(state.enter);
            const Outcome by_pad = give(c.by_pad);
            quietly(state.leave);
            EXPECT_EQ(by_key.said, by_pad.said);
            EXPECT_TRUE(by_key == by_pad) << "opened " << by_key.opened << " / " << by_pad.opened << ", combat "
                                          << by_key.in_combat << " / " << by_pad.in_combat << ", zoom " << by_key.zoom
                                          << " / " << by_pad.zoom;
        }
}

TEST(PointerSteering, DirectionsAndReach) {
    // Odd directions lie along the axes and even ones between them. With dx 10 the direction is 1
    // up to dy 2, then 0 from dy 3 to 12, and 7 from 13 on. An offset of 0,0 still gives a
    // direction, 3.
    const struct {
        std::int32_t dx, dy, direction;
    } directions[] = {{0, 1, 7},   {0, 0, 3},     {0, -5, 3},    {10, 0, 1},    {-10, 0, 5},
                      {10, 13, 7}, {10, 12, 0},   {10, 3, 0},    {10, 2, 1},    {10, -2, 1},
                      {10, -3, 2}, {10, -13, 3},  {-10, 13, 7},  {-10, 12, 6},  {-10, 2, 5},
                      {-10, -3, 4}, {-10, -13, 3}, {1, 100000, 7}, {-1, -100000, 3}};
    for (const auto& c : directions) EXPECT_EQ(pointer_direction(c.dx, c.dy), c.direction) << c.dx << "," << c.dy;
    const struct {
        // The pairs stand on either side of a limit. At y 114 the reach goes from 0 to 1 between x
        // 190 and 191, and x 29 and 291, both 131 away from 160, give 2.
        std::int32_t x, y, reach;
    } reaches[] = {{160, 114, 0}, {291, 100, 2}, {191, 114, 1}, {190, 114, 0}, {160, 94, 1},
                   {160, 95, 0},  {29, 100, 2},  {160, 182, 2}, {160, 181, 1}};
    for (const auto& c : reaches) EXPECT_EQ(pointer_reach(c.x, c.y), c.reach) << c.x << "," << c.y;
}

TEST(KeyboardScroll, StepsForTheHeldArrows) {
    // The steps of the held arrows add up: up is (-32, -32) and left is (-32, 32), so both
    // together give (-64, 0). Opposite arrows cancel out.
    const struct {
        bool up, down, left, right;
        std::int32_t dx, dy;
    } cases[] = {{true, false, false, false, -32, -32}, {false, true, false, false, 32, 32},
                 {true, true, false, false, 0, 0},      {true, false, true, false, -64, 0},
                 {true, false, false, true, 0, -64},    {false, false, true, false, -32, 32},
                 {false, false, false, true, 32, -32},  {false, false, true, true, 0, 0}};
    for (const auto& c : cases) {
        // The order up, down, left, right is the contract of the array; swapping two entries would
        // turn the camera the wrong way.
        const bool held[4] = {c.up, c.down, c.left, c.right};
        const ScrollStep step = keyboard_scroll_step(held);
        EXPECT_EQ(step.dx, c.dx) << c.up << c.down << c.left << c.right;
        EXPECT_EQ(step.dy, c.dy) << c.up << c.down << c.left << c.right;
    }
}

TEST_F(GameKeys, AltArrowsMoveTheCameraUntilReleased) {
    const WorldPoint start = game.world->view_center();
    press({key(kKeyUp, kModAlt)});
    game.tick();
    const WorldPoint moved = game.world->view_center();
    EXPECT_EQ(moved.x, start.x - 32);
    EXPECT_EQ(moved.y, start.y - 32);
    // The flag is cleared by the release, so the tick after it must leave the camera where the
    // first step put it.
    press({key(kKeyUp, kModAlt, false, kInputKeyUp)});
    game.tick();
    EXPECT_EQ(game.world->view_center().x, moved.x);
}

TEST_F(GameKeys, TheRightButtonSteersAndBothButtonsJump) {
    const SteeringState& s = game.world->steering;
    InputEvent e;
    e.type = kInputButtonDown;
    e.button = kButtonRight;
    // At x 300 the pointer is 140 to the right of 160, beyond the 131 at which the reach becomes
    // 2, and direction 1 is the one straight along x.
    e.x = 300;
    e.y = 114;
    EXPECT_EQ(press({e}), "");
    game.tick();
    EXPECT_TRUE(s.right_down);
    EXPECT_EQ(s.pointer_dir, 1);
    EXPECT_EQ(s.pointer_reach, 2);
    EXPECT_FALSE(s.jump_held);
    e.button = kButtonLeft;
    // An event without a position must not move the pointer, so it stays at 300 from the press
    // before.
    e.x = kNoPosition;
    press({e});
    game.tick();
    EXPECT_TRUE(s.jump_held);
    EXPECT_EQ(game.pointer_x, 300);
    e.type = kInputButtonUp;
    e.button = kButtonRight;
    press({e});
    EXPECT_FALSE(s.right_down);
}

}  // namespace
}  // namespace vr

namespace vr {
namespace {

TEST_F(GameKeys, ZoomKeysAndTheWheelStepTheZoomOfTheWindow) {
    std::vector<std::uint32_t> pixels;
    std::int32_t w = 0, h = 0;
    // The zoom depends on the last picture drawn, so a frame has to be rendered before the first
    // key. At scale 4 the window allows two steps down, to 50%.
    game.render_frame(pixels, w, h, 4, 0.0, 0.0);  // a window four times the game size
    InputEvent wheel;
    wheel.type = kInputWheel;
    // The level rises as the percentage falls: 0 is 100%, 1 is 75% and 2 is 50%. A wheel turn of
    // -3 moves one level, as only its sign counts, and 0 moves none. At the deepest level the key
    // repeats its message and changes nothing.
    const struct {
        InputEvent event;
        std::int32_t wheel;
        const char* line;
        std::int32_t level;
    } cases[] = {
        {key('-'), 0, "toast: Zoom 75%\n", 1},
        {key('-'), 0, "toast: Zoom 50%\n", 2},
        {key('-'), 0, "toast: Zoom 50%\n", 2},  // the deepest level for this window
        {key('-', kModCtrl), 0, "", 2},
        {key('+', kModAlt), 0, "", 2},
        {key('='), 0, "toast: Zoom 75%\n", 1},
        {wheel, 1, "toast: Zoom 100%\n", 0},
        {wheel, 0, "", 0},
        {wheel, -3, "toast: Zoom 75%\n", 1},
        {key('+'), 0, "toast: Zoom 100%\n", 0},
    };
    for (const auto& c : cases) {
        InputEvent e = c.event;
        e.wheel = c.wheel;
        EXPECT_EQ(press({e}), c.line) << e.key << " " << e.mods << " " << e.wheel;
        EXPECT_EQ(game.world->zoom_step, c.level) << e.key << " " << e.mods << " " << e.wheel;
    }
    // The plain picture is the game's own size: no zoom there.
    Surface8 surface(320, 200);
    // Drawing at 320 by 200 replaces the large window as the last picture, so the same key now
    // gets a refusal.
    game.render(surface);
    EXPECT_EQ(press({key('-')}), "toast: Zoom needs a window at least twice the game size\n");
    EXPECT_EQ(game.world->zoom_step, 0);
}

}  // namespace
}  // namespace vr

namespace vr {
namespace {

TEST_F(GameKeys, QuickSavesAndLoadsSayHowTheyWentOnScreen) {
    game.world->talk.avatar_stasis = true;
    const std::string refused = press({key(kKeyF1 + 6)});
    EXPECT_EQ(refused, "toast: Cannot quick-save now\nquick-save refused (stasis)\n");
    // A refusal stays up for 45 frames and the success of the load below for 60.
    EXPECT_EQ(game.toast_frames, 45);
    game.world->talk.avatar_stasis = false;
    EXPECT_NE(press({key(kKeyF1 + 6)}).find(") ok\ntoast: Quick-saved (F8 loads it)\n"), std::string::npos);
    const std::string loaded = press({key(kKeyF1 + 7)});
    EXPECT_NE(loaded.find("\"\ntoast: Quick-loaded\n"), std::string::npos) << loaded;
    EXPECT_EQ(game.toast_text, "Quick-loaded");
    EXPECT_EQ(game.toast_frames, 60);
    // A folder that cannot be made (a file stands in its way): the save fails and says so.
    std::ofstream(saves.path() / "file") << "x";
    // The path runs through a plain file, so the folder cannot be created and the system's reason,
    // "Not a directory", has to reach the message.
    game.save_slots.folder = (saves.path() / "file" / "saves").string();
    const std::string failed = press({key(kKeyF1 + 6)});
    EXPECT_NE(failed.find(") FAILED\ntoast: Could not save " + (saves.path() / "file" / "saves" / "voren_101.sav").string() +
                          ": cannot make folder " + (saves.path() / "file").string() + ": Not a directory\n"),
              std::string::npos)
        << failed;
    EXPECT_EQ(game.world->refusal_cursor_time, World::refusal_cursor_steps);
}

// The world atlas over the running game: opened on the Avatar, its input, the world standing still,
// its picture and closing it.
TEST_F(GameKeys, AtlasMOrTabOpensItOnTheAvatarAndMTabOrEscCloseIt) {
    game.atlas.budget_ms = -1;
    const WorldPoint at = game.world->item_position(1).value_or(WorldPoint{});
    const std::string opened = press({key('m')});
    const std::string line = "atlas opened from the game (map " + std::to_string(game.world->map.map_number) + " at " +
                             std::to_string(at.x) + "," + std::to_string(at.y) + "," + std::to_string(at.z) + ")\n";
    EXPECT_NE(opened.find("atlas: layout derived from the data"), std::string::npos) << opened;
    // Compares only the end of the log, because the first opening also reports the layout before
    // this line.
    EXPECT_EQ(opened.substr(opened.size() - line.size()), line);
    ASSERT_TRUE(game.atlas.shown);
    EXPECT_TRUE(game.atlas.view->browse_only);
    EXPECT_TRUE(game.atlas.view->marker_on);
    EXPECT_EQ(game.atlas.view->zoom(), 3);

    EXPECT_EQ(press({key('m', 0, true)}), "") << "a repeat does not close it";
    // Each round closes the atlas with one key and opens it again with Tab. The log is then
    // exactly the one line, without the layout report. The casts give the braced list a single
    // type, which the loop needs.
    for (std::int32_t closer : {static_cast<std::int32_t>('m'), static_cast<std::int32_t>(kKeyTab),
                                static_cast<std::int32_t>(kKeyEscape)}) {
        EXPECT_EQ(press({key(closer)}), "atlas closed\n") << closer;
        EXPECT_FALSE(game.atlas.shown);
        EXPECT_FALSE(game.quit_requested) << "Esc closes the atlas, not the run";
        EXPECT_EQ(press({key(kKeyTab)}), line) << "the view is kept: no second load";
    }
    // The loop leaves the atlas open, so this call does the closing and the captured one after it
    // finds it closed.
    game.atlas.close();
    testing::internal::CaptureStderr();
    game.atlas.close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "closing a closed atlas says nothing";
}

TEST_F(GameKeys, WhileTheAtlasIsOpenTheWorldStandsStillAndTheFrameIsTheAtlas) {
    game.atlas.budget_ms = -1;
    press({key(kKeyUp)});
    EXPECT_TRUE(game.world->steering.key_up);
    press({key('m')});
    EXPECT_FALSE(game.world->steering.key_up) << "the walk does not carry over";
    // Taken after the opening, so that the two ticks below must add nothing; the tick after
    // closing has to raise it again.
    const std::int64_t steps = game.steps();
    game.tick();
    game.tick();
    EXPECT_EQ(game.steps(), steps);

    std::vector<std::uint32_t> pixels;
    std::int32_t w = 0, h = 0;
    game.render_frame(pixels, w, h, 2, 0, 0);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 400);
    // 640 * 100 is a quarter of the 256000 pixels: enough background to tell the atlas from the
    // game's picture without fixing the layout.
    EXPECT_GT(std::count(pixels.begin(), pixels.end(), AtlasView::background), 640 * 100);

    // Its keys reach the atlas: a zoom step, and the arrows pan.
    press({key('-')});
    EXPECT_EQ(game.atlas.view->zoom(), 4);
    press({key('m')});
    game.tick();
    EXPECT_GT(game.steps(), steps);
}

}  // namespace
}  // namespace vr

namespace vr {
namespace {

TEST_F(GameKeys, GOpensTheSpellbookAndClosesItAgain) {
    press({key('g')});
    const Gump* book = game.world->gumps.top_modal();
    ASSERT_NE(book, nullptr);
    EXPECT_STREQ(book->kind(), "spellbook");
    // The key is let go first, so that the second G is a new press and not a held one. The book it
    // closes is off the list after the tick.
    press({key('g', 0, false, kInputKeyUp), key('g')});
    game.tick();
    EXPECT_EQ(game.world->gumps.top_modal(), nullptr);
    game.world->talk.avatar_stasis = true;  // the Avatar held by a script: no book
    press({key('g', 0, false, kInputKeyUp), key('g')});
    EXPECT_EQ(game.world->gumps.top_modal(), nullptr);
}

// P flips the party bar while the companions are on; the side panel, while shown, hides the bar.
TEST_F(GameKeys, PFlipsThePartyBarAndTheSidePanelHidesIt) {
    Party& party = *party_of(*game.world);
    // The bar needs two things, the companions switched on and at least one joined. They are given
    // one at a time, and P must refuse until both hold.
    party.enabled = false;
    const bool before = party.bar_enabled;
    EXPECT_EQ(press({key('p')}), "toast: There is no party to show.\n");
    EXPECT_EQ(party.bar_enabled, before) << "nothing while the companions are off";
    party.enabled = true;
    EXPECT_EQ(press({key('p')}), "toast: There is no party to show.\n");
    EXPECT_EQ(party.bar_enabled, before) << "nothing while no companion has joined";
    party.joined = {0};
    press({key('p')});
    EXPECT_EQ(party.bar_enabled, !before);
    press({key('p', 0, true)});
    EXPECT_EQ(party.bar_enabled, !before) << "a held key does not flip it back";
    press({key('p', kModCtrl)});
    EXPECT_EQ(party.bar_enabled, !before);
    press({key('p')});
    EXPECT_EQ(party.bar_enabled, before);

    // The panel's width drives a flag separate from the one that P flips: 96 sets bar_hidden and 0
    // clears it.
    game.panel_view.set_width(96);
    EXPECT_TRUE(party.bar_hidden);
    game.panel_view.set_width(0);
    EXPECT_FALSE(party.bar_hidden);
}

// Every player action is answered by what it does or by a clear refusal: no placeholder answer
// ("not built yet") may come back into the game's sources.
TEST(GameSources, HoldNoPlaceholderAnswers) {
    namespace fs = std::filesystem;
    const fs::path sources = fs::path(VOREN_GOLDEN_DIR) / ".." / ".." / "src";
    ASSERT_TRUE(fs::is_directory(sources)) << sources;
    const std::string placeholder = std::string("not built") + " yet";
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(sources)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path());
        // Reads the whole file into one string. The extra parentheses around the first iterator
        // keep the line from being parsed as a function declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find(placeholder) != std::string::npos) found.push_back(entry.path().string());
    }
    // The message is evaluated only when the check fails, so front is not called on an empty list.
    EXPECT_TRUE(found.empty()) << found.front();
}

}  // namespace
}  // namespace vr
