// The world's services for scripts: conversations' end, the notify handle, fades, reader and
// container windows, the use and equip rules, the screen position and the character processes.
#include <gtest/gtest.h>

#include <string>

#include "gumps/windows.h"
#include "kit/world_fixture.h"
#include "processes/game_processes.h"
#include "samples/flex_writer.h"
#include "usecode/uc_process.h"
#include "world/equipment.h"
#include "world/process_types.h"

namespace vr {
namespace {

constexpr std::uint16_t ring_shape = 30;  // worn in slot 3
constexpr std::uint16_t rock_shape = 31;  // worn nowhere
constexpr std::uint16_t pack_shape = 32;  // equip slot 7

// A world with two actors, 1 at (1000, 1000) and 7 at (5000, 5000), and type records for the three
// shapes above. Most tests act on actor 7.
struct ServiceWorld : kit::TestWorld {
    ServiceWorld() {
        add_actor(1, 1, 1000, 1000, 0);
        add_actor(7, 1, 5000, 5000, 0);
        for (auto [shape, slot] : {std::pair{ring_shape, 3}, {rock_shape, 0}, {pack_shape, 7}}) {
            TypeFlagRecord r;
            // The slot goes into the low bits of byte 2: the ring gets 0x13, the rock 0x10 and the
            // pack 0x17.
            r.bytes[2] = static_cast<std::uint8_t>(0x10 | slot);
            r.bytes[3] = 0x11;
            data.type_flags.set_record(shape, r);
        }
    }
    // The tests read the terminated flag through this after a process has ended. That relies on
    // the kernel still listing the ended process, so a test that steps the kernel in between must
    // not count on the pointer.
    Process* process(std::uint16_t pid) { return world->kernel.get_process(pid); }
};

// The third argument of start_fade is the strength. A new fade weaker than the running one is
// refused with 0, while one of equal strength terminates the running fade and takes its place:
// 0x7FFF replaces 0x7FFF, and -1 replaces -1.
TEST(WorldServices, FadeStrengthDecidesWhetherARunningFadeIsReplaced) {
    ServiceWorld w;
    PaletteTransform black;
    black.coefficients.fill(0);
    const std::uint16_t to_black = w.world->start_fade(black, 30, 0x7FFF);
    ASSERT_NE(to_black, 0);
    EXPECT_EQ(w.world->start_fade(PaletteTransform{}, 10, -1), 0);  // a flash never interrupts it
    EXPECT_TRUE(w.process(to_black)->live());
    const std::uint16_t again = w.world->start_fade(black, 30, 0x7FFF);
    EXPECT_NE(again, 0);
    EXPECT_TRUE(w.process(to_black)->terminated);
    // The black fade has to end first, or the flash at -1 would be refused as it was above.
    w.process(again)->terminate();
    const std::uint16_t flash = w.world->start_fade(PaletteTransform{}, 10, -1);
    ASSERT_NE(flash, 0);
    EXPECT_NE(w.world->start_fade(PaletteTransform{}, 10, -1), 0);  // a flash replaces a flash
    EXPECT_TRUE(w.process(flash)->terminated);
}

// The world keeps one notify handle, in notify_pid. A second call terminates the process of the
// first, and update_barks ends the handle and clears the pid to 0 only once auto_ui is on.
TEST(WorldServices, NotifyReplacesItsHandleAndAutoUiEndsIt) {
    ServiceWorld w;
    const std::uint16_t first = w.world->notify();
    const std::uint16_t second = w.world->notify();
    EXPECT_TRUE(w.process(first)->terminated);
    EXPECT_EQ(w.world->notify_pid, second);
    w.world->talk.update_barks();
    EXPECT_EQ(w.world->notify_pid, second);  // the player has not answered yet
    w.world->auto_ui = true;
    w.world->talk.update_barks();
    EXPECT_TRUE(w.process(second)->terminated);
    EXPECT_EQ(w.world->notify_pid, 0);
}

TEST(WorldServices, ReaderClosesTheOpenReaderAndItsHandleEndsWithTheWindow) {
    ServiceWorld w;
    const std::uint16_t book = w.world->open_reader_gump(0, 7, 6, "page one");
    ASSERT_NE(book, 0);
    // The open reader pauses the kernel, so its handle has to be able to run during a pause.
    EXPECT_TRUE(w.process(book)->run_while_paused);
    EXPECT_EQ(w.world->kernel.pause_count, 1u);
    const std::uint16_t scroll = w.world->open_reader_gump(1, 7, 19, "scroll");
    EXPECT_TRUE(w.process(book)->terminated);
    ASSERT_EQ(w.world->gumps.size(), 1u);
    EXPECT_EQ(gump_as<ReaderGump>(w.world->gumps.gumps.front().get())->shape, 19);
    // Setting closed only marks the window. The purge is what removes it, and with it go the
    // handle and the pause. A count of 0 at the end also shows that the replaced book gave its own
    // pause back.
    w.world->gumps.gumps.front()->closed = true;
    w.world->gumps.purge();
    EXPECT_TRUE(w.process(scroll)->terminated);
    EXPECT_EQ(w.world->kernel.pause_count, 0u);
}

TEST(WorldServices, UsingADeadBodyTogglesItsWindowAndFarItemsAreRefused) {
    ServiceWorld w;
    // The cast holds because object 7 was made by add_actor.
    auto& body = static_cast<Actor&>(*w.world->objects.find(7));
    body.actor_flags |= actor_flag::dead;
    // The coin borrows the ring's shape. It lies in the body so that the test can see that opening
    // the window marks the contents fast_area too.
    const std::uint16_t coin = w.world->create_item(ring_shape, 0);
    w.world->move_to_container(coin, 7, false, false);
    w.world->use_item(7);
    const ContainerGump* window = w.world->gumps.container_gump_for(7);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->shape, 12);
    EXPECT_TRUE(body.flags & item_flag::gump_open);
    EXPECT_TRUE(w.world->objects.find(coin)->flags & item_flag::fast_area);
    // The same call closes the window when one is already open, and takes the gump_open flag off
    // the body again.
    w.world->use_item(7);
    EXPECT_EQ(w.world->gumps.container_gump_for(7), nullptr);
    EXPECT_FALSE(body.flags & item_flag::gump_open);
    // Neither use of the body was refused, so the timer is still 0 and the 8 checked below can
    // come only from the far rock.
    EXPECT_EQ(w.world->refusal_cursor_time, 0);

    const std::uint16_t far = w.place(rock_shape, 9000, 9000, 0);
    // A refusal leaves its trace in three places: the status text, how long that text stays, and
    // how long the refusal cursor shows.
    w.world->use_item(far);
    EXPECT_EQ(w.world->status_text, "Too far away");
    EXPECT_EQ(w.world->refusal_cursor_time, 8);
    EXPECT_EQ(w.world->status_time, 75);
}

TEST(WorldServices, EquipRulesAndSlots) {
    ServiceWorld w;
    const std::uint16_t ring = w.place(ring_shape, 5000, 4900, 0);
    const std::uint16_t rock = w.place(rock_shape, 5000, 4900, 0);
    const std::uint16_t pack = w.place(pack_shape, 5000, 4900, 0);
    // The rock's slot is 0, which means it cannot be worn. The pack is refused although its record
    // names a slot, 7.
    EXPECT_FALSE(w.world->can_equip(7, rock));
    EXPECT_FALSE(w.world->can_equip(7, pack));
    // The arguments are the wearer and then the item. Swapped round, the ring would be the wearer,
    // and it is no actor.
    EXPECT_FALSE(w.world->can_equip(ring, 7));
    ASSERT_TRUE(w.world->equip_item(7, ring));
    const Item& worn = *w.world->objects.find(ring);
    EXPECT_EQ(worn.parent, 7);
    // A worn item has no place of its own on the map, so its z holds the slot number, here 3 for
    // the ring.
    EXPECT_EQ(worn.z, 3);
    EXPECT_TRUE(worn.flags & item_flag::equipped);
    // Worn and carried are kept apart by flags: both have the wearer as parent, but a worn item is
    // equipped and not contained.
    EXPECT_FALSE(worn.flags & item_flag::contained);
    EXPECT_EQ(equipped_item(*w.world, 7, 3), ring);
    EXPECT_TRUE(w.world->equip_item(7, ring));  // already worn: nothing moves
    // A second ring without a backpack to take the first cannot go on.
    const std::uint16_t other = w.place(ring_shape, 5000, 4900, 0);
    EXPECT_FALSE(w.world->can_equip(7, other));
}

TEST(WorldServices, ScreenPositionAroundTheViewCentre) {
    ServiceWorld w;
    const WorldPoint c = w.world->view_center();
    // The rock is 40 from the view centre in x and 12 below it in z, from -20 + 8.
    const std::uint16_t rock = w.place(rock_shape, c.x + 40, c.y, c.z - 20 + 8);
    std::int32_t sx = 0;
    std::int32_t sy = 0;
    w.world->screen_position(rock, sx, sy);
    EXPECT_EQ(sx, 170);
    // Height counts one to one and downward on the screen, so the 12 below the centre adds 12 to
    // the 105, giving 117.
    EXPECT_EQ(sy, 105 + 20 - 8);
    // Once set, the hook alone decides the result: the same rock now gives (1, 2) whatever its
    // position.
    w.world->screen_position_hook = [](std::int32_t, std::int32_t, std::int32_t, std::int32_t& x,
                                       std::int32_t& y) {
        x = 1;
        y = 2;
    };
    w.world->screen_position(rock, sx, sy);
    EXPECT_EQ(sx, 1);
    EXPECT_EQ(sy, 2);
}

TEST(WorldServices, EndTalkEndsBarksMenuScriptAndStasis) {
    ServiceWorld w;
    auto owned = std::make_unique<UCProcess>(w.world->usecode, 0, 0, false, std::vector<std::uint8_t>{},
                                             std::vector<std::uint8_t>{});
    // The raw pointer is taken before ownership passes on, because the checks at the end still
    // need the script. The move to a unique_ptr of Process gives add_process the type it takes.
    UCProcess* script = owned.get();
    std::unique_ptr<Process> p = std::move(owned);
    const std::uint16_t talk = w.world->kernel.add_process(p);
    // The conversation is put together by hand: its script, the item spoken to and a stasis that
    // belongs to the same script. end_talk has to undo all of it, along with the barks of both
    // speakers.
    w.world->talk.talk_pid = talk;
    w.world->talk.talk_item = 7;
    w.world->talk.avatar_stasis = true;
    w.world->talk.stasis_pid = talk;
    const std::uint16_t avatar_bark = w.world->talk.item_bark(1, "hello");
    const std::uint16_t npc_bark = w.world->talk.item_bark(7, "greetings");
    EXPECT_TRUE(w.world->talk.conversation_blocks());
    // The capture lets the test read the log line, which names the reason passed in, the process
    // and the item.
    testing::internal::CaptureStderr();
    w.world->talk.end_talk("test");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("talk: test: the conversation ends (process " + std::to_string(talk) + ", item 7)"),
              std::string::npos);
    EXPECT_TRUE(w.process(avatar_bark)->terminated);
    EXPECT_TRUE(w.process(npc_bark)->terminated);
    EXPECT_TRUE(script->terminated);
    EXPECT_FALSE(w.world->talk.avatar_stasis);
    EXPECT_EQ(w.world->talk.ended_conversations, 1);
    EXPECT_FALSE(w.world->talk.conversation_blocks());
}

TEST(WorldServices, AFightEndsTheConversationOnlyWhenItConcernsIt) {
    ServiceWorld w;
    // With no conversation there is nothing to end, so the answer is false.
    EXPECT_FALSE(w.world->talk.end_talk_for_fight(0, "none running"));
    UCMachine& uc = w.world->usecode;
    const std::uint16_t list = uc.new_list(2);
    // The question opens a menu on an empty list. The test sets up no script, so it is the open
    // menu and the item that the fight meets.
    w.world->talk.item_ask(list, 0, 0);
    w.world->talk.talk_item = 7;
    EXPECT_TRUE(w.world->talk.end_talk_for_fight(7, "combat mode"));  // with a menu open it ends
    EXPECT_FALSE(w.world->talk.ask_menu);
}

TEST(WorldServices, AConversationsOwnScriptStartingAFightKeepsItGoing) {
    ServiceWorld w;
    std::unique_ptr<Process> p = std::make_unique<UCProcess>(
        w.world->usecode, 0, 0, false, std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{});
    // Each raw pointer is taken before its process goes to the kernel. The test needs both, to set
    // which one counts as running.
    Process* script = p.get();
    w.world->talk.talk_pid = w.world->kernel.add_process(p);
    w.world->talk.talk_item = 7;
    // Another script running: without a menu the fight leaves the conversation alone.
    std::unique_ptr<Process> q = std::make_unique<UCProcess>(
        w.world->usecode, 0, 0, false, std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{});
    Process* other = q.get();
    w.world->kernel.add_process(q);
    // The kernel is not stepped here, so the test sets current itself. It tells end_talk_for_fight
    // whose script is starting the fight.
    w.world->kernel.current = other;
    EXPECT_FALSE(w.world->talk.end_talk_for_fight(0, "a brawl"));
    EXPECT_EQ(w.world->talk.talk_pid, script->pid);
    // The conversation's own script: the link goes, the script goes on.
    w.world->kernel.current = script;
    testing::internal::CaptureStderr();
    // The result is false in both cases, since neither ends the script. What differs is the link:
    // talk_pid stays with another script running, and is cleared together with talk_item when the
    // script is the conversation's own.
    EXPECT_FALSE(w.world->talk.end_talk_for_fight(0, "a brawl"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("it goes on"), std::string::npos);
    // Both processes were made current only for the checks, so the kernel is left with none
    // running.
    w.world->kernel.current = nullptr;
    EXPECT_EQ(w.world->talk.talk_pid, 0);
    EXPECT_EQ(w.world->talk.talk_item, 0);
    EXPECT_TRUE(script->live());
}

TEST(WorldServices, ActivitiesStartTheirProcesses) {
    ServiceWorld w;
    const std::uint16_t first = w.world->pathfind_to(7, 10, 10, 0, 0);
    ASSERT_NE(first, 0);
    // An actor has one pathfinder at a time: the second call terminates the first one's process.
    w.world->pathfind_to(7, 20, 20, 0, 0);
    EXPECT_TRUE(w.process(first)->terminated);
    // There is no actor 40, so no process starts.
    EXPECT_EQ(w.world->pathfind_to(40, 0, 0, 0, 0), 0);

    // Activity 0 starts a loiter process and ends the pathfinder still running from above.
    const std::uint16_t delay = w.world->set_activity(7, 0);
    ASSERT_NE(delay, 0);
    EXPECT_NE(w.world->kernel.find_process(7, process_type::loiter), nullptr);
    EXPECT_EQ(w.world->kernel.find_process(7, process_type::pathfind), nullptr);
    EXPECT_EQ(w.world->set_activity(7, 9), 0);
    // Activity 9 starts no process and returns 0, yet the number is still stored on the actor.
    EXPECT_EQ(static_cast<Actor*>(w.world->objects.find(7))->activity, 9);

    // The combat process and the in_combat flag go together: both appear here, and clear_in_combat
    // takes both away.
    w.world->set_in_combat(7);
    EXPECT_NE(w.world->kernel.find_process(7, process_type::combat), nullptr);
    EXPECT_TRUE(static_cast<Actor*>(w.world->objects.find(7))->actor_flags & actor_flag::in_combat);
    w.world->clear_in_combat(7);
    EXPECT_EQ(w.world->kernel.find_process(7, process_type::combat), nullptr);
    EXPECT_FALSE(static_cast<Actor*>(w.world->objects.find(7))->actor_flags & actor_flag::in_combat);
}

TEST(WorldServices, MayActWaitsForModalWindowsAndStartUp) {
    ServiceWorld w;
    EXPECT_FALSE(w.world->may_act(nullptr));  // the start-up has not finished
    w.world->startup_done = 1;
    EXPECT_TRUE(w.world->may_act(nullptr));
    w.world->open_reader_gump(0, 0, 6, "x");
    // The argument is the window that wants to act, null for none. While the reader is open only
    // the reader itself may act.
    const Gump* reader = w.world->gumps.gumps.front().get();
    EXPECT_FALSE(w.world->may_act(nullptr));
    EXPECT_TRUE(w.world->may_act(reader));
}

TEST(WorldServices, AMissingMovieOpensNothing) {
    ServiceWorld w;
    testing::internal::CaptureStderr();
    // The fixture loads no ending movie, so the call logs that, returns 0 and leaves no window
    // behind.
    EXPECT_EQ(w.world->play_movie(World::movie_endgame, true), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("movie: the ending movie is not in this copy"),
              std::string::npos);
    EXPECT_EQ(w.world->gumps.size(), 0u);
    MenuGump& menu = w.world->open_menu(MenuPage::load_diary);
    // An open menu is reused: the second call returns the same object and only turns it to the new
    // page, which is 3 for save_diary.
    EXPECT_EQ(&w.world->open_menu(MenuPage::save_diary), &menu);
    EXPECT_EQ(menu.page, 3);
}

TEST(WorldServices, TheEndgameMovieEndsInTheMenuWithoutAnEpilogue) {
    ServiceWorld w;
    kit::FlexDesc movie;
    // Three bytes in entry 1 are enough for the movie to count as present; the test never plays
    // it.
    movie.set(1, {1, 2, 3});
    ASSERT_TRUE(w.data.endgame.parse(kit::flex_bytes(movie)));
    // With the virtues disabled no epilogue follows, so the menu must come straight after the
    // movie.
    w.world->virtues->enabled = false;
    const std::uint16_t pid = w.world->play_movie(World::movie_endgame, false);
    ASSERT_NE(pid, 0);
    ASSERT_EQ(w.world->gumps.size(), 1u);
    w.world->gumps.gumps.front()->closed = true;
    // The purge removes the closed movie window, which ends its process and opens the menu. The
    // count is 1 again, but for another window.
    w.world->gumps.purge();
    EXPECT_TRUE(w.process(pid)->terminated);
    ASSERT_EQ(w.world->gumps.size(), 1u);
    const auto* menu = gump_as<MenuGump>(w.world->gumps.gumps.front().get());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->page, 0);
}

TEST(WorldServices, AWorldWithoutWindowsOpensNone) {
    ServiceWorld w;
    w.world->windows.reset();
    kit::FlexDesc movie;
    // The intro is loaded here on purpose: a 0 from play_movie then comes from the lack of windows
    // and not from a missing movie.
    movie.set(1, {1, 2, 3});
    ASSERT_TRUE(w.data.intro.parse(kit::flex_bytes(movie)));
    // Counted after the set-up, so that the last check shows that no refused call left a handle
    // process behind.
    const std::size_t processes = w.world->kernel.process_count();
    EXPECT_EQ(w.world->open_reader_gump(0, 7, 6, "page one"), 0);
    EXPECT_EQ(w.world->play_movie(World::movie_intro, false), 0);
    w.world->open_container_gump(7, 12);
    // The flag must stay clear, or the object would be marked open with no window whose closing
    // could clear it.
    EXPECT_FALSE(w.world->objects.find(7)->flags & item_flag::gump_open);
    EXPECT_EQ(w.world->gumps.size(), 0u);
    EXPECT_EQ(w.world->kernel.process_count(), processes);
}

}  // namespace
}  // namespace vr
