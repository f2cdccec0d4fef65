/*
 * Drives a started sample game with made-up pointer and key events and checks what clicks, drags,
 * thrown items and window moves do to the world. Input goes in through handle_event and time
 * passes through tick, about 30 to the second, so the number of ticks between two presses decides
 * whether they pair. Results are read from the game's state and from the lines it writes to
 * stderr. Points come from searching the picture or an open window rather than from fixed
 * coordinates. The second fixture adds a chest window with two coin piles to the first one's
 * setup.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gamedata/surface8.h"
#include "gamemode/game_mode.h"
#include "input_events.h"
#include "gumps/slider_gump.h"
#include "kit/loaded_sample.h"
#include "samples/sample_game.h"
#include "usecode/process.h"
#include "world/actor.h"
#include "world/equipment.h"
#include "world/gump.h"
#include "world/world.h"

namespace vr {
namespace {

using test::mouse;

// A started game over the sample game, drawn once so that the pointer can pick items.
class PointerActions : public testing::Test {
protected:
    // The stasis flag is cleared after start and the first tick, so whatever those two left in it
    // cannot hold the Avatar still in a test. The render comes last and shows the room as the
    // tests find it.
    PointerActions() : game(kit::loaded_sample_game()), surface(320, 200) {
        game.world->skip_opening = true;
        game.start(false);
        game.tick();
        game.world->talk.avatar_stasis = false;
        game.render(surface);
    }
    // A point of the picture where the item of `shape` is painted on top; false when none.
    bool find(std::uint16_t shape, std::int32_t& x, std::int32_t& y, std::uint16_t& id) {
        // Tries every second pixel, row by row. The id is assigned inside the condition, so a pick
        // of 0 stops there and is never looked up. On success x, y and id keep the values of the
        // hit.
        for (y = 0; y < 200; y += 2)
            for (x = 0; x < 320; x += 2)
                if ((id = game.pick_item_at(x, y)) != 0 && game.world->objects.find(id)->shape == shape) return true;
        // After a failed search x is 320 and y is 200, both outside the picture, and id holds the
        // last pick of whatever shape. Callers therefore assert the result before using any of
        // them.
        return false;
    }
    // Sends the events in order with no tick between them, so the whole list happens at one moment
    // of game time, and returns what they logged. googletest allows one stderr capture at a time,
    // so a test that captures by itself must call handle_event and tick directly.
    std::string events(std::initializer_list<InputEvent> list) {
        testing::internal::CaptureStderr();
        for (const InputEvent& e : list) game.handle_event(e);
        return testing::internal::GetCapturedStderr();
    }
    // Lets n updates pass and drops their log. A test that needs the log, or wants to stop early,
    // runs its own loop.
    void ticks(int n) {
        testing::internal::CaptureStderr();
        for (int i = 0; i < n; ++i) game.tick();
        testing::internal::GetCapturedStderr();
    }

    GameMode game;
    Surface8 surface;
};

TEST_F(PointerActions, ADoubleClickUsesTheItemUnderThePointer) {
    // The crates stand across the room, out of reach: the Avatar walks there first.
    std::int32_t x, y;
    std::uint16_t crate;
    ASSERT_TRUE(find(kit::sample::crate, x, y, crate));
    events({mouse(kInputPointerMove, 0, x, y), mouse(kInputButtonDown, kButtonLeft, x, y),
            mouse(kInputButtonUp, kButtonLeft)});
    ticks(3);  // 100 ms: the second press pairs with the first
    // The first click alone has put up no words, so what follows comes from the pair.
    EXPECT_EQ(game.world->status_text, "");
    events({mouse(kInputButtonDown, kButtonLeft), mouse(kInputButtonUp, kButtonLeft)});
    EXPECT_TRUE(game.mouse.buttons[0].is_double);
    EXPECT_EQ(game.mouse.selected_object, crate);
    // Both presses came without a step of the walk between them and the checks: the double click
    // only records what to do and to which item, and the ticks below carry it out.
    EXPECT_EQ(game.walk_act.pending.action, kActUse);
    EXPECT_EQ(game.walk_act.pending.target, crate);
    // The walk ends within its limit, by arriving or by giving up, and never walks on forever.
    testing::internal::CaptureStderr();
    // 700 ticks are about 23 seconds of game time. The loop leaves as soon as the pending action
    // is cleared, so reaching the limit shows up as a failure in the check below.
    for (int i = 0; i < 700 && game.walk_act.pending.action != kActNone; ++i) game.tick();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(game.walk_act.pending.action, kActNone);
    // Any of three endings will do, since the test is about the walk ending and not about the
    // crate being reachable. The log is printed when none of them is found.
    EXPECT_TRUE(log.find("walk to act: arrived at") != std::string::npos ||
                log.find("walk to act: gave up on") != std::string::npos ||
                log.find("walk to act: " + std::to_string(crate) + " cancelled") != std::string::npos)
        << log;
}

TEST_F(PointerActions, OpenWindowsArePaintedOverTheWorldAndTakeThePress) {
    std::uint16_t chest = 0;
    // Takes the lowest id whose item is a chest. Ids without an item give null, which is why the
    // pointer is tested before the shape.
    for (std::uint16_t id = 1; id < 2000 && !chest; ++id)
        if (const Item* item = game.world->objects.find(id); item && item->shape == kit::sample::chest) chest = id;
    ASSERT_NE(chest, 0);
    game.render(surface);
    // A copy is needed because the next render paints into the same surface.
    const std::vector<std::uint8_t> world_only(surface.pixels().begin(), surface.pixels().end());
    game.world->open_container_gump(chest, kit::sample::chest_gump);
    Gump* window = game.world->gumps.container_window_for(chest);
    ASSERT_NE(window, nullptr);
    game.render(surface);
    // The window's x and y are screen pixels, so its centre can serve directly as the point of the
    // press. The loop below skips pixels off the picture, as y * 320 + x would otherwise name a
    // wrong or missing one.
    const std::int32_t cx = window->x + window->w / 2, cy = window->y + window->h / 2;
    int changed = 0;
    for (std::int32_t y = window->y; y < window->y + window->h; ++y)
        for (std::int32_t x = window->x; x < window->x + window->w; ++x)
            if (x >= 0 && x < 320 && y >= 0 && y < 200)
                changed += surface.pixels()[static_cast<std::size_t>(y * 320 + x)] !=
                           world_only[static_cast<std::size_t>(y * 320 + x)];
    // Half the area is enough, because a painted pixel may happen to have the colour the world had
    // there and counts as unchanged.
    EXPECT_GT(changed, window->w * window->h / 2);
    events({mouse(kInputButtonDown, kButtonLeft, cx, cy)});
    EXPECT_EQ(game.mouse.buttons[0].gump, window);
    EXPECT_EQ(game.mouse.selected_object, 0);  // the press went to the window, not the world
}

TEST_F(PointerActions, PressesFarApartAreTwoSingleClicks) {
    const struct {
        int gap_frames;
        bool is_double;
    } cases[] = {{12, true}, {13, false}};  // 400 ms pairs, 433 ms does not
    for (const auto& c : cases) {
        // Press and release arrive together, so the gap counted by the ticks below runs from press
        // to press.
        events({mouse(kInputButtonDown, kButtonLeft, 10, 10), mouse(kInputButtonUp, kButtonLeft)});
        ticks(c.gap_frames);
        events({mouse(kInputButtonDown, kButtonLeft), mouse(kInputButtonUp, kButtonLeft)});
        EXPECT_EQ(game.mouse.buttons[0].is_double, c.is_double) << c.gap_frames;
        // Twenty ticks are well past the 12 that still pair, so the first press of the next case
        // cannot pair with the last press of this one.
        ticks(20);
    }
}

// The target cursor a cast or a script puts up answers the mouse as the turn-based fight's pick does:
// a left press on an item picks it (and neither looks at nor walks), a press on nothing leaves the
// cursor up, and a right press cancels with nothing picked.
TEST_F(PointerActions, TheTargetCursorPicksByTheLeftButtonAndTheRightOneCancels) {
    std::int32_t x, y;
    std::uint16_t crate;
    ASSERT_TRUE(find(kit::sample::crate, x, y, crate));
    // A negative nx means not found yet. Both loops test it, so the search stops at the first
    // point where the pick gives 0.
    std::int32_t nx = -1, ny = -1;
    for (std::int32_t py = 0; py < 200 && nx < 0; py += 2)
        for (std::int32_t px = 0; px < 320 && nx < 0; px += 2)
            if (game.pick_item_at(px, py) == 0) nx = px, ny = py;
    ASSERT_GE(nx, 0) << "a spot with nothing under it";
    const struct {
        std::int32_t button, x, y;
        bool still_up;
        std::uint32_t result;
    } cases[] = {
        {kButtonLeft, x, y, false, crate},
        {kButtonLeft, nx, ny, true, 0},
        {kButtonRight, x, y, false, 0},
    };
    for (const auto& c : cases) {
        // Each case gets its own target cursor. It is a kernel process, found again by the pid
        // returned here.
        const std::uint16_t pid = game.world->notify();
        Process* pick = game.world->kernel.get_process(pid);
        ASSERT_NE(pick, nullptr);
        // 77 is a marker. The cancelling case expects 0, and without the marker a result that was
        // never written could pass for one.
        pick->result = 77;
        ticks(20);  // no double click with an earlier press
        const std::string log = events({mouse(kInputPointerMove, 0, c.x, c.y), mouse(kInputButtonDown, c.button, c.x, c.y),
                                        mouse(kInputButtonUp, c.button)});
        EXPECT_EQ(pick->live(), c.still_up) << c.button << " at " << c.x << "," << c.y;
        // While the cursor is still up there is no answer to compare, so the result is checked
        // only for the cases that end it.
        if (!c.still_up) {
            EXPECT_EQ(pick->result, c.result) << c.button;
        }
        EXPECT_EQ(game.walk_act.pending.action, kActNone);
        // Buttons are indexed 0 for left and 2 for right. A press already marked handled leaves no
        // single click to act later.
        EXPECT_TRUE(game.mouse.buttons[c.button == kButtonLeft ? 0 : 2].handled)
            << "no look at what was picked";
        // The press on nothing leaves its cursor running, so it is ended by hand; otherwise it
        // would still be there to take the next case's press. The tick after it lets the kernel
        // drop the finished process, which the last check confirms.
        if (c.still_up) pick->terminate();
        ticks(1);
        EXPECT_EQ(game.world->kernel.get_process(pid), nullptr);
    }
}

TEST_F(PointerActions, ASingleClickWaitsOutTheDoubleClickTimeWithClassicControls) {
    game.world->controls_responsive = false;
    events({mouse(kInputButtonDown, kButtonLeft, 10, 10)});
    ticks(3);
    events({mouse(kInputButtonUp, kButtonLeft)});
    // Counted from the press, 3 + 10 = 13 ticks leave the click unhandled and the 14th handles it.
    // Only then is it certain that no second press can pair with it.
    ticks(10);  // the update 400 ms after the press: not yet
    EXPECT_FALSE(game.mouse.buttons[0].handled);
    ticks(1);
    EXPECT_TRUE(game.mouse.buttons[0].handled);

    game.world->controls_responsive = true;
    // This press comes 14 ticks after the one before, past the 12 that still pair, so it is a
    // single click again. With responsive controls one tick is enough to handle it.
    events({mouse(kInputButtonDown, kButtonLeft, 10, 10), mouse(kInputButtonUp, kButtonLeft)});
    EXPECT_FALSE(game.mouse.buttons[0].handled);
    ticks(1);
    EXPECT_TRUE(game.mouse.buttons[0].handled);
}

TEST_F(PointerActions, MovingAHeldPressPastTwoPixelsStartsADrag) {
    // Nothing lies at the top left corner: the drag is refused and held until the release.
    events({mouse(kInputButtonDown, kButtonLeft, 1, 1)});
    // From the press at 1,1 this is two pixels on both axes, and still no drag.
    events({mouse(kInputPointerMove, 0, 3, 3)});
    EXPECT_EQ(game.drag.state, kDragNone);
    // Three pixels on x from the press. From the last point, 3,3, it would be only one on x and
    // two on y, so the distance is measured from where the button went down.
    events({mouse(kInputPointerMove, 0, 4, 1)});
    EXPECT_EQ(game.drag.state, kDragRefused);
    events({mouse(kInputButtonUp, kButtonLeft)});
    EXPECT_EQ(game.drag.state, kDragNone);
}

TEST_F(PointerActions, AnItemOutOfReachDraggedOntoTheAvatarIsFetchedByAWalk) {
    std::int32_t kx, ky, ax, ay;
    std::uint16_t rock_id, avatar;
    ASSERT_TRUE(find(kit::sample::rock, kx, ky, rock_id));
    ASSERT_TRUE(find(kit::sample::avatar_shape, ax, ay, avatar));
    // The rest of the test depends on the rock being out of reach; if it were near, the drop would
    // need no walk. Item 1 is the Avatar.
    ASSERT_FALSE(game.world->can_reach(1, rock_id, 128));
    // The item in slot 7 is the backpack, the parent the rock should end up with.
    const std::uint16_t pack = equipped_item(*game.world, 1, 7);

    // Over the floor it may go nowhere from here.
    std::string log =
        events({mouse(kInputPointerMove, 0, kx, ky), mouse(kInputButtonDown, kButtonLeft, kx, ky),
                mouse(kInputPointerMove, 0, kx + 5, ky), mouse(kInputPointerMove, 0, ax + 30, ay + 20)});
    EXPECT_EQ(game.drag.state, kDragItem);
    EXPECT_EQ(game.drag.refusal, "Too far away: only your pack or a companion's can take it from here");
    // The refusal is known while the item still hangs on the pointer, and the release turns it
    // into the status text.
    events({mouse(kInputButtonUp, kButtonLeft)});
    EXPECT_EQ(game.world->status_text, "Too far away: only your pack or a companion's can take it from here");
    EXPECT_EQ(game.walk_act.pending.action, kActNone);

    // Onto the Avatar: the Avatar walks to it and puts it into the backpack.
    ticks(20);
    // The step of five pixels passes the two-pixel limit, so the drag starts from the rock before
    // the pointer goes on to the Avatar. Sending it all in one call gathers the drop line and the
    // walk line in one log.
    log = events({mouse(kInputPointerMove, 0, kx, ky), mouse(kInputButtonDown, kButtonLeft, kx, ky),
                  mouse(kInputPointerMove, 0, kx + 5, ky), mouse(kInputPointerMove, 0, ax, ay),
                  mouse(kInputButtonUp, kButtonLeft)});
    const std::string id = std::to_string(rock_id);
    // The drop is logged at the release although the rock has not moved: the target is settled
    // first, and the walk carries it out.
    EXPECT_NE(log.find("drop " + id + ": world into the backpack at 0,0,0 (target 1)\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("walk to act: walking to " + id + " to pick it up\n"), std::string::npos) << log;
    EXPECT_EQ(game.walk_act.pending.action, kActTake);
    EXPECT_NE(game.world->objects.find(rock_id)->parent, pack) << "not before the walk";
    testing::internal::CaptureStderr();
    // Up to 300 ticks, about ten seconds, stopping once nothing is pending. The loop is written
    // out because ticks() would throw away the arrival line.
    for (int i = 0; i < 300 && game.walk_act.pending.action != kActNone; ++i) game.tick();
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("walk to act: arrived at " + id + " after "), std::string::npos) << log;
    EXPECT_EQ(game.world->objects.find(rock_id)->parent, pack);
}

TEST_F(PointerActions, AWalkToActEndsOnANewPressButNotOnARepeat) {
    std::int32_t kx, ky;
    std::uint16_t rock_id;
    ASSERT_TRUE(find(kit::sample::rock, kx, ky, rock_id));
    // One capture spans both key events and the tick between them, so they are sent to the game
    // directly and not through events().
    testing::internal::CaptureStderr();
    ASSERT_TRUE(game.walk_act.start(kActUse, rock_id, nullptr));
    InputEvent held;
    held.type = kInputKeyDown;
    held.key = 'q';
    held.repeat = true;
    game.handle_event(held);
    // The tick gives the walk a chance to react to the repeated key, so the check after it shows
    // that a held key leaves it alone.
    game.tick();
    EXPECT_EQ(game.walk_act.pending.action, kActUse);
    held.repeat = false;
    // The same key, now as a fresh press. No tick follows, so the cancelling, its log line and the
    // end of the process looked up below all happen within this event.
    game.handle_event(held);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(game.walk_act.pending.action, kActNone);
    EXPECT_NE(log.find("walk to act: " + std::to_string(rock_id) + " cancelled (input)\n"), std::string::npos)
        << log;
    EXPECT_TRUE(game.world->kernel.find_process(1, 0x204) == nullptr);
}

TEST_F(PointerActions, AWalkToActReachesOnlySoFar) {
    // 512 units beyond the Avatar's box and 64 up may be walked; one more is too far.
    World& world = *game.world;
    const ItemBox a = world.collision.item_box(1);
    const std::uint16_t rock = world.create_item(kit::sample::rock, 0);
    const struct {
        std::int32_t dx, dz;
        bool walks;
    } cases[] = {{512, 0, true}, {513, 0, false}, {0, 64, true}, {0, 65, false}};
    world.move_item(rock, a.x + 200, a.y, a.z, false);
    // The rock is put down first and measured there, because the cases need its width to place its
    // near side exactly.
    const std::int32_t extent = world.collision.item_box(rock).dx;
    for (const auto& c : cases) {
        // An item's x names its far side, and its box runs from there towards lower x. Adding the
        // rock's own width puts its near side at a.x + c.dx: for 512 the gap to the Avatar's box
        // is exactly 512.
        world.move_item(rock, a.x + c.dx + extent, a.y, a.z + c.dz, false);
        EXPECT_EQ(game.walk_act.can_reach(rock), c.walks) << c.dx << " " << c.dz;
    }
    // A range of 0 rules out walking altogether: the rock is now at most 200 units off, well
    // inside the 512 allowed above, and is still refused.
    game.walk_act.range = 0;
    world.move_item(rock, a.x + 200, a.y, a.z, false);
    EXPECT_FALSE(game.walk_act.can_reach(rock));
}

TEST_F(PointerActions, AnItemLiftedOffAPaperdollIsWornAgainWhenItsDragLeftItThere) {
    World& world = *game.world;
    const std::uint16_t ring = world.create_item(kit::sample::key, 0);
    // Item 1 as the container means the Avatar wears the ring directly rather than carrying it in
    // the backpack.
    ASSERT_TRUE(world.move_to_container(ring, 1, false, false));
    // Sets by hand the state a drag leaves after lifting a worn item: no longer equipped, marked
    // as contained, and its id noted in unequip_item. The cast is needed because the bit
    // operations yield an int.
    const auto lifted = [&] {
        Item& item = *world.objects.find(ring);
        item.flags = static_cast<std::uint16_t>((item.flags & ~item_flag::equipped) | item_flag::contained);
        game.drag.unequip_item = ring;
    };
    // While a quantity is still asked, it waits; then it is worn again.
    lifted();
    // An open slider is the top modal window, which stands for a question about quantity that has
    // no answer yet.
    world.gumps.add(std::make_unique<SliderGump>(world, 0, 5, 1, 5));
    ticks(1);
    EXPECT_EQ(game.drag.unequip_item, ring);
    // Marking the window closed is not enough for the next tick; purge takes it out of the list,
    // so no modal window is left to wait for.
    world.gumps.top_modal()->closed = true;
    world.gumps.purge();
    ticks(1);
    EXPECT_EQ(game.drag.unequip_item, 0);
    // Masking with both flags checks two things at once: equipped is set again and contained is
    // gone.
    EXPECT_EQ(world.objects.find(ring)->flags & (item_flag::equipped | item_flag::contained),
              item_flag::equipped);

    // Moved on into the chest on the floor, it stays a plain item there.
    lifted();
    std::uint16_t chest = 0;
    for (std::uint16_t id = 256; id < 2000 && !chest; ++id)
        if (const Item* item = world.objects.find(id); item && item->shape == kit::sample::chest) chest = id;
    ASSERT_TRUE(world.move_to_container(ring, chest, false, false));
    // The flag is set so that the ring looks like any item in a container. Its parent is now the
    // chest and not the Avatar, so the tick forgets the note without putting the ring on.
    world.objects.find(ring)->flags |= item_flag::contained;
    ticks(1);
    EXPECT_EQ(game.drag.unequip_item, 0);
    EXPECT_EQ(world.objects.find(ring)->flags & item_flag::equipped, 0);
}

// The chest's window open, holding two piles of coins.
class DragFromAWindow : public PointerActions {
protected:
    // The base fixture has already started the game and drawn it. The chest is moved first, then
    // filled, then opened, and the last render brings the picture up to date for find(). A
    // constructor cannot use ASSERT, so each test checks the window itself.
    DragFromAWindow() {
        World& world = *game.world;
        for (std::uint16_t id = 1; id < 2000 && !chest; ++id)
            if (const Item* item = world.objects.find(id); item && item->shape == kit::sample::chest) chest = id;
        // The sample room's chest stands across the room; bring it within the Avatar's reach.
        const Item& avatar = *world.objects.avatar_item();
        world.move_item(chest, avatar.x + 96, avatar.y, avatar.z, false);
        small = coin_pile(5);
        large = coin_pile(664);
        world.open_container_gump(chest, kit::sample::chest_gump);
        window = world.gumps.container_window_for(chest);
        game.render(surface);
    }
    // A pile's count is kept in its quality, set before the move so that the pile enters the chest
    // at full size. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    std::uint16_t coin_pile(std::uint16_t count) {
        World& world = *game.world;
        const std::uint16_t id = world.create_item(kit::sample::coins, 0);
        world.objects.find(id)->quality = count;
        EXPECT_TRUE(world.move_to_container(id, chest, false, false));
        return id;
    }
    // A point of the window where the item is hit.
    bool point_of(std::uint16_t item, std::int32_t& x, std::int32_t& y) {
        // item_at takes points relative to the window, while x and y come back as screen points
        // ready for mouse events. Every pixel is tried, as a pile can be small. The point holds
        // only while the window stays where it is.
        for (y = window->y; y < window->y + window->h; ++y)
            for (x = window->x; x < window->x + window->w; ++x)
                if (window->item_at(x - window->x, y - window->y) == item) return true;
        return false;
    }
    // One whole drag: press on the item, five pixels aside to start it, on to the target, release.
    // No time passes in it, so a test that drags twice waits in between to keep the presses from
    // pairing.
    std::string drag_to(std::int32_t fx, std::int32_t fy, std::int32_t tx, std::int32_t ty) {
        return events({mouse(kInputPointerMove, 0, fx, fy), mouse(kInputButtonDown, kButtonLeft, fx, fy),
                       mouse(kInputPointerMove, 0, fx + 5, fy), mouse(kInputPointerMove, 0, tx, ty),
                       mouse(kInputButtonUp, kButtonLeft)});
    }

    // The zeros matter: they are set before the constructor body runs, and its search goes on only
    // while chest is 0.
    std::uint16_t chest = 0, small = 0, large = 0;
    Gump* window = nullptr;
};

TEST_F(DragFromAWindow, APileDroppedOnALikePileFillsItTo666) {
    ASSERT_NE(window, nullptr);
    std::int32_t fx, fy, tx, ty;
    ASSERT_TRUE(point_of(small, fx, fy));
    ASSERT_TRUE(point_of(large, tx, ty));
    const std::string log = drag_to(fx, fy, tx, ty);
    EXPECT_NE(log.find("drop " + std::to_string(small) + ": container merge at 0,0,0 (target " +
                       std::to_string(large) + ")\n"),
              std::string::npos)
        << log;
    // The large pile has room for 666 - 664 = 2 coins, so the small one keeps 5 - 2 = 3 and stays
    // in the chest.
    EXPECT_EQ(game.world->objects.find(large)->quality, 666);
    EXPECT_EQ(game.world->objects.find(small)->quality, 3);
    EXPECT_EQ(game.drag.state, kDragNone);
}

TEST_F(DragFromAWindow, AnItemDroppedOnTheAvatarGoesIntoTheBackpack) {
    ASSERT_NE(window, nullptr);
    game.world->objects.avatar_item()->as_actor()->strength = 200;
    std::int32_t fx, fy, ax, ay;
    std::uint16_t avatar;
    ASSERT_TRUE(point_of(small, fx, fy));
    ASSERT_TRUE(find(kit::sample::avatar_shape, ax, ay, avatar));
    const std::string log = drag_to(fx, fy, ax, ay);
    EXPECT_NE(log.find("drop " + std::to_string(small) + ": world into the backpack at 0,0,0 (target 1)\n"),
              std::string::npos)
        << log;
    // The chest is within reach, so the pile is in the backpack as soon as the button is released,
    // with no tick and no walk.
    EXPECT_EQ(game.world->objects.find(small)->parent, equipped_item(*game.world, 1, 7));
}

TEST_F(DragFromAWindow, AWindowHeldByAnEmptySpotMovesWithThePointerAndStaysThere) {
    ASSERT_NE(window, nullptr);
    const std::int32_t x0 = window->x, y0 = window->y;
    // The left edge of the frame, below the buttons: part of the window, no item there.
    const std::int32_t fx = x0 + 4, fy = y0 + window->h / 2;
    // These two checks prove the chosen point: it belongs to the window, yet no item lies under
    // it. On an item the same press would start an item drag.
    ASSERT_TRUE(window->hit_test(fx - x0, fy - y0));
    ASSERT_EQ(window->item_at(fx - x0, fy - y0), 0);
    const std::string log =
        events({mouse(kInputPointerMove, 0, fx, fy), mouse(kInputButtonDown, kButtonLeft, fx, fy),
                mouse(kInputPointerMove, 0, fx + 3, fy)});
    EXPECT_EQ(game.drag.state, kDragWindow);
    EXPECT_EQ(window->x, x0 + 3);
    events({mouse(kInputPointerMove, 0, fx - 20, fy + 7), mouse(kInputButtonUp, kButtonLeft)});
    EXPECT_EQ(game.drag.state, kDragNone);
    // The window moves by the pointer's whole distance from the press, 20 to the left, not by
    // steps added to the 3 pixels of the earlier move.
    EXPECT_EQ(window->x, x0 - 20);
    EXPECT_EQ(window->y, y0 + 7);
    ticks(5);  // the window follows its chest from the new place
    EXPECT_EQ(window->x, x0 - 20);
    EXPECT_EQ(window->y, y0 + 7);
    EXPECT_EQ(log.find("drop "), std::string::npos) << log;
}

TEST_F(DragFromAWindow, TheGameHoldsStillWhileAnItemHangsOnThePointer) {
    ASSERT_NE(window, nullptr);
    std::int32_t fx, fy;
    ASSERT_TRUE(point_of(small, fx, fy));
    // The pause is a count and not a flag, and something else may hold it already, so the test
    // compares with the count before the drag.
    const std::uint32_t before = game.world->kernel.pause_count;
    events({mouse(kInputPointerMove, 0, fx, fy), mouse(kInputButtonDown, kButtonLeft, fx, fy),
            mouse(kInputPointerMove, 0, fx + 5, fy)});
    ASSERT_EQ(game.drag.state, kDragItem);
    EXPECT_EQ(game.world->kernel.pause_count, before + 1);
    events({mouse(kInputButtonUp, kButtonLeft)});
    EXPECT_EQ(game.world->kernel.pause_count, before);
    // A refused drag holds nothing.
    events({mouse(kInputButtonDown, kButtonLeft, 1, 1), mouse(kInputPointerMove, 0, 9, 1)});
    EXPECT_EQ(game.drag.state, kDragRefused);
    EXPECT_EQ(game.world->kernel.pause_count, before);
    events({mouse(kInputButtonUp, kButtonLeft)});
}

TEST_F(DragFromAWindow, EscLetsGoOfTheDraggedItemAndDoesNotEndTheRun) {
    ASSERT_NE(window, nullptr);
    std::int32_t fx, fy;
    ASSERT_TRUE(point_of(small, fx, fy));
    events({mouse(kInputPointerMove, 0, fx, fy), mouse(kInputButtonDown, kButtonLeft, fx, fy),
            mouse(kInputPointerMove, 0, fx + 5, fy)});
    ASSERT_EQ(game.drag.state, kDragItem);
    InputEvent esc;
    esc.type = kInputKeyDown;
    esc.key = kKeyEscape;
    // The release after Esc is part of the test: the item has already been let go, so the button
    // coming up must not drop it. An empty log shows that no drop was made.
    const std::string log = events({esc, mouse(kInputButtonUp, kButtonLeft)});
    EXPECT_EQ(game.drag.state, kDragNone);
    EXPECT_FALSE(game.quit_requested);
    EXPECT_EQ(log, "");
    EXPECT_EQ(game.world->objects.find(small)->parent, chest);
}

TEST_F(DragFromAWindow, AHeavyPileIsThrownOnlyAsFarAsStrengthAllows) {
    // Speed is strength less weight plus 64, the range half its square: the 664 coins weigh 67,
    // so strength 20 throws them 144 units and strength 200 far across the room.
    ASSERT_NE(window, nullptr);
    std::int32_t px, py, ax, ay;
    std::uint16_t avatar;
    ASSERT_TRUE(find(kit::sample::avatar_shape, ax, ay, avatar));
    // Strength 20 gives a speed of 20 - 67 + 64 = 17 and a range of 17 * 17 / 2 = 144. Strength
    // 200 gives 197 and 19404. The refused case has to come first, because it leaves the pile in
    // the chest for the second one to throw.
    const struct {
        std::uint16_t strength;
        const char* line;
        const char* refusal;
    } cases[] = {{20, ": world refused at ", "Too far to throw it there"}, {200, ": world throw at ", ""}};
    for (const auto& c : cases) {
        game.world->objects.avatar_item()->as_actor()->strength = c.strength;
        // Cleared so that the refusal of the first case cannot remain and spoil the empty text
        // expected of the second.
        game.world->status_text.clear();
        ticks(20);
        ASSERT_TRUE(point_of(large, px, py));
        const std::string log = drag_to(px, py, ax + 100, ay + 16);
        EXPECT_NE(log.find("drop " + std::to_string(large) + c.line), std::string::npos) << log;
        EXPECT_EQ(game.world->status_text, c.refusal);
    }
}

// Builds a key press with no release after it, so a list of these counts as that many presses.
InputEvent key(std::int32_t code) {
    InputEvent e;
    e.type = kInputKeyDown;
    e.key = code;
    return e;
}

TEST_F(DragFromAWindow, APileDroppedInAWindowedRunAsksHowManyGo) {
    ASSERT_NE(window, nullptr);
    // With this set, dropping a pile opens a slider first. The other tests leave it alone, and
    // their piles move at the release.
    game.ask_quantity = true;
    game.world->objects.avatar_item()->as_actor()->strength = 200;
    const std::uint16_t pack = equipped_item(*game.world, 1, 7);
    std::int32_t fx, fy, ax, ay;
    std::uint16_t avatar;
    ASSERT_TRUE(point_of(small, fx, fy));
    ASSERT_TRUE(find(kit::sample::avatar_shape, ax, ay, avatar));
    drag_to(fx, fy, ax, ay);
    auto* slider = gump_as<SliderGump>(game.world->gumps.top_modal());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->min, 0);
    EXPECT_EQ(slider->max, 5);
    // The slider starts at the whole pile, so Enter alone moves everything.
    EXPECT_EQ(slider->value, 5);
    EXPECT_EQ(game.world->objects.find(small)->parent, chest) << "nothing moves before the answer";

    // Three fewer, then Enter: two go into the backpack as a new pile, three stay.
    events({key(kKeyLeft), key(kKeyLeft), key(kKeyLeft), key(kKeyEnter)});
    EXPECT_EQ(game.world->gumps.top_modal(), nullptr);
    EXPECT_EQ(game.world->objects.find(small)->quality, 3);
    EXPECT_EQ(game.world->objects.find(small)->parent, chest);
    const Item& pack_item = *game.world->objects.find(pack);
    ASSERT_EQ(pack_item.contents.size(), 1u);
    // This reference is read again at the end of the test. That works because the second drop adds
    // to this pile instead of replacing it.
    const Item& piece = *game.world->objects.find(pack_item.contents.front());
    EXPECT_EQ(piece.shape, kit::sample::coins);
    EXPECT_EQ(piece.quality, 2);

    // All three: the pile itself goes, onto the two already there.
    ticks(20);
    ASSERT_TRUE(point_of(small, fx, fy));
    drag_to(fx, fy, ax, ay);
    events({key(kKeyEnter)});
    // The slider now started at 3, the whole rest, so the pile is used up and its item is gone: 2
    // + 3 = 5 in the backpack.
    EXPECT_EQ(game.world->objects.find(small), nullptr);
    EXPECT_EQ(piece.quality, 5);
}

TEST_F(DragFromAWindow, AnItemDroppedOnTheFloorNearbyLiesThere) {
    ASSERT_NE(window, nullptr);
    std::int32_t fx, fy, ax, ay;
    std::uint16_t avatar;
    ASSERT_TRUE(point_of(small, fx, fy));
    ASSERT_TRUE(find(kit::sample::avatar_shape, ax, ay, avatar));
    // A spot of floor just left of the Avatar, clear of the window.
    std::int32_t tx = ax - 24, ty = ay + 8;
    // The point is only a guess from the Avatar's place on the screen, so the pick must confirm
    // that bare floor lies there before the drop means anything.
    const Item* floor = game.world->objects.find(game.pick_item_at(tx, ty));
    ASSERT_NE(floor, nullptr);
    ASSERT_EQ(floor->shape, kit::sample::floor_tile);
    const std::string log = drag_to(fx, fy, tx, ty);
    EXPECT_NE(log.find("drop " + std::to_string(small) + ": world place at "), std::string::npos) << log;
    const Item& coins = *game.world->objects.find(small);
    // A parent of 0 means the item lies in the world and in no container.
    EXPECT_EQ(coins.parent, 0);
    const Item& a = *game.world->objects.avatar_item();
    EXPECT_LT(std::abs(coins.x - a.x) + std::abs(coins.y - a.y), 256) << coins.x << "," << coins.y;

    // Across the room, out of reach but within a throw: it flies there, a little off the mark.
    game.world->objects.avatar_item()->as_actor()->strength = 200;  // strong enough to lift the big pile
    ticks(20);  // so that the next press makes no double click with the last
    tx = ax + 100;
    ty = ay + 16;
    WorldPoint aimed;
    const Item* far_floor = game.world->objects.find(game.pick_item_at(tx, ty));
    ASSERT_NE(far_floor, nullptr);
    ASSERT_EQ(far_floor->shape, kit::sample::floor_tile);
    std::int32_t px, py;
    ASSERT_TRUE(point_of(large, px, py));
    const std::string far = drag_to(px, py, tx, ty);
    const std::string thrown = "drop " + std::to_string(large) + ": world throw at ";
    const auto line = far.find(thrown);
    ASSERT_NE(line, std::string::npos) << far;
    // Reads the aimed point out of the log, just behind the text that was found. All three numbers
    // must be read, or the distances below would compare with nothing.
    ASSERT_EQ(std::sscanf(far.c_str() + line + thrown.size(), "%d,%d,%d", &aimed.x, &aimed.y, &aimed.z), 3);
    EXPECT_GT(std::abs(aimed.x - a.x) + std::abs(aimed.y - a.y), 256);
    // Ninety ticks, about three seconds, let the pile fly and come to rest before its place is
    // read.
    ticks(90);
    const Item& landed = *game.world->objects.find(large);
    EXPECT_EQ(landed.parent, 0);
    // The bound is lower than the 256 asked of the aimed point, because the throw may fall short
    // of its mark.
    EXPECT_GT(std::abs(landed.x - a.x) + std::abs(landed.y - a.y), 200) << "it flew";
    // Dexterity 20 strays at most 40 units each way; the pile may slide a little as it lands.
    EXPECT_LE(std::abs(landed.x - aimed.x), 40 + 32) << landed.x << "," << landed.y;
    EXPECT_LE(std::abs(landed.y - aimed.y), 40 + 32) << landed.x << "," << landed.y;
}

}  // namespace
}  // namespace vr
