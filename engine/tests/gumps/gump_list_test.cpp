/*
 * Exercises the window list of a world from adding a window to rebuilding it from a save. Each
 * case makes a fresh GumpWorld, hands windows to w.gumps.add, which takes ownership, and then sets
 * their public fields directly. Setting closed only marks a window: lookups skip it at once, but
 * it stays in the list until purge or tick removes it and runs its closing work. References kept
 * from add are therefore good only until that removal.
 */
#include "world/gump_list.h"

#include <gtest/gtest.h>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "gump_fixture.h"
#include "gumps/windows.h"
#include "processes/wait_and_service_processes.h"
#include "usecode/uc_process.h"

namespace vr {
namespace {

using test::GumpWorld;

// A plain window whose close handler may close another one.
struct Plain : Gump {
    // The layer is set in the body because it belongs to Gump and cannot appear in this
    // initialiser list. Neither next nor closes is owned; both must outlive the window's closing.
    Plain(World& world, std::int32_t layer_, Gump* next = nullptr, int* closes = nullptr)
        : Gump(world), next(next), closes(closes) {
        layer = layer_;
        w = 10;
        h = 10;
    }
    const char* kind() const override { return "plain"; }
    // The count lives outside the window, since the window itself is gone after the purge that
    // calls this. Marking next during a purge is what builds a chain: each close uncovers one more
    // window to remove.
    void on_close() override {
        if (closes) ++*closes;
        if (next) next->closed = true;
    }
    Gump* next;
    int* closes;
};

// The caller gets a reference to a window the list owns. No shape is set, so hit tests go by the
// 10 by 10 box.
Gump& add_plain(World& w, std::int32_t layer, std::int32_t x, std::int32_t y) {
    Gump& g = w.gumps.add(std::make_unique<Plain>(w, layer));
    g.x = x;
    g.y = y;
    return g;
}

TEST(GumpList, StackingRaiseAndTheWindowUnderAPoint) {
    GumpWorld t;
    Gump& modal = t.w.gumps.add(std::make_unique<QuitGump>(t.w));
    Gump& a = add_plain(t.w, 0, 0, 0);
    Gump& b = add_plain(t.w, 0, 5, 5);
    // The modal one, added first, stays above the layer-0 windows.
    EXPECT_EQ(t.w.gumps.gumps.back().get(), &modal);
    // The list runs from bottom to top: a, b, modal. Serials follow the order of adding instead,
    // so modal has 1, a 2 and b 3.
    EXPECT_EQ(t.w.gumps.gumps[1].get(), &b);
    EXPECT_EQ(modal.serial, 1);
    EXPECT_EQ(b.serial, 3);
    // With a modal window up it is found everywhere.
    EXPECT_EQ(t.w.gumps.gump_at(319, 199), &modal);
    EXPECT_EQ(t.w.gumps.top_modal(), &modal);
    // No purge follows, so the modal window is still in the list; the lookups below must pass over
    // it by its flag alone.
    modal.closed = true;
    EXPECT_EQ(t.w.gumps.top_modal(), nullptr);
    // Window a covers 0 to 9 and b covers 5 to 14 on both axes. Point (7, 7) lies in both and
    // shows which is on top, while (12, 12) lies in b alone.
    EXPECT_EQ(t.w.gumps.gump_at(7, 7), &b);
    t.w.gumps.raise(a);
    EXPECT_EQ(t.w.gumps.gump_at(7, 7), &a);
    EXPECT_EQ(t.w.gumps.gump_at(12, 12), &b);
    EXPECT_EQ(t.w.gumps.gump_at(50, 50), nullptr);
    // Raising a changed the stacking but not the age: b was still opened last.
    EXPECT_EQ(t.w.gumps.latest_window(), &b);
    EXPECT_FALSE(t.w.gumps.is_open(&modal));
    EXPECT_TRUE(t.w.gumps.is_open(&a));
}

TEST(GumpList, HitTestFollowsTheFramesOpaquePixels) {
    GumpWorld t;
    kit::FrameDesc f = test::solid_frame(4, 4, 7);
    // Pixel 0 is the top-left one, which lands on the window's own place, (100, 100).
    f.pixels[0] = kit::kTransparent;
    t.gump_shape(60, {f});
    Gump& g = add_plain(t.w, 0, 100, 100);
    g.shape = 60;
    EXPECT_EQ(t.w.gumps.gump_at(100, 100), nullptr);  // the transparent corner
    EXPECT_EQ(t.w.gumps.gump_at(101, 100), &g);
    EXPECT_EQ(t.w.gumps.gump_at(104, 100), nullptr);  // outside the frame, inside w
    g.shape = 61;                                     // missing shape: never hit
    EXPECT_EQ(t.w.gumps.gump_at(101, 100), nullptr);
}

TEST(GumpList, PurgeWakesTheNotifiedProcessAndCountsBlockingOnce) {
    GumpWorld t;
    auto* notify = t.start<NotifyProcess>();
    auto reader = std::make_unique<ReaderGump>(t.w, ReaderGump::book, 0, 0, "text");
    // On closing, the window's result, here 9, is passed to the process with this pid, which then
    // ends.
    reader->notify_pid = notify->pid;
    reader->result = 9;
    Gump& r = t.w.gumps.add(std::move(reader));
    EXPECT_EQ(t.w.kernel.pause_count, 1u);
    r.closed = true;
    t.w.gumps.purge();
    EXPECT_EQ(t.w.kernel.pause_count, 0u);
    EXPECT_TRUE(notify->terminated);
    EXPECT_EQ(notify->result, 9u);
    // A blocking window purged with the count already at 0 leaves it there.
    Gump& q = t.w.gumps.add(std::make_unique<QuitGump>(t.w));
    // Forced to 0 while the window is still open, so its closing finds no pause left to take back.
    t.w.kernel.pause_count = 0;
    q.closed = true;
    t.w.gumps.purge();
    EXPECT_EQ(t.w.kernel.pause_count, 0u);
}

TEST(GumpList, CloseChainsEndWithinEightRounds) {
    // One chain is shorter than the limit on rounds and one is longer, so both ways a purge can
    // end are covered.
    for (const int chain : {3, 10}) {
        GumpWorld t;
        int closes = 0;
        Gump* next = nullptr;
        std::vector<Gump*> all;
        for (int i = 0; i < chain; ++i) {
            // Each window points to the one added before it, so closing the last one runs the
            // chain back towards the first.
            all.push_back(&t.w.gumps.add(std::make_unique<Plain>(t.w, 0, next, &closes)));
            next = all.back();
        }
        all.back()->closed = true;
        t.w.gumps.purge();
        // One window goes per round. With eight rounds, the chain of 10 loses its last eight and
        // keeps the first two.
        const int purged = std::min(chain, GumpList::max_purge_rounds);
        EXPECT_EQ(closes, purged) << chain;
        EXPECT_EQ(t.w.gumps.size(), static_cast<std::size_t>(chain - purged)) << chain;
        if (chain > purged) {
            // The last close of the purge had already marked this window, so a second purge picks
            // the chain up where it stopped.
            EXPECT_TRUE(t.w.gumps.gumps.back()->closed);
            t.w.gumps.purge();
            EXPECT_EQ(t.w.gumps.size(), 0u);
        }
    }
}

TEST(GumpList, CreditsAndMovieHooksRunWhenTheyClose) {
    GumpWorld t;
    int ended = 0;
    auto credits = std::make_unique<CreditsGump>(t.w, std::vector<std::string>{"x"}, 51);
    // The hooks add 1 and 10, so the total of 11 stands for one call of each.
    credits->on_closed = [&] { ++ended; };
    Flex none;
    auto movie = std::make_unique<MovieGump>(t.w, none, false, 0);
    movie->on_end = [&] { ended += 10; };
    t.w.gumps.add(std::move(credits));
    t.w.gumps.add(std::move(movie));
    EXPECT_EQ(t.w.kernel.pause_count, 2u);
    for (auto& g : t.w.gumps.gumps) g->closed = true;
    // No purge is called here: tick alone has to remove the closed windows, run their hooks and
    // give back both pauses.
    t.w.gumps.tick();
    EXPECT_EQ(ended, 11);
    EXPECT_EQ(t.w.kernel.pause_count, 0u);
}

TEST(GumpList, PaintsTheLayerRangeWithTheClipReset) {
    GumpWorld t;
    // The hot spot of (1, 1) does not shift the drawing. Placed at (2, 1), the 3 by 2 frame fills
    // columns 2 to 4 of rows 1 and 2.
    t.gump_shape(60, {test::solid_frame(3, 2, 5, 1, 1)});
    t.gump_shape(61, {test::solid_frame(3, 2, 6)});
    Gump& low = add_plain(t.w, 0, 2, 1);
    low.shape = 60;
    Gump& high = add_plain(t.w, 12, 3, 2);
    high.shape = 61;
    high.x = 3;
    high.y = 2;
    Surface8 s(8, 4);
    // A clip of one pixel would hide both windows if paint kept it; paint must widen it to the
    // whole surface.
    s.set_clip(0, 0, 1, 1);
    t.w.gumps.paint(s, -100, 7);
    EXPECT_EQ(test::row_of(s, 1, 0, 8), (std::vector<int>{0, 0, 5, 5, 5, 0, 0, 0}));
    EXPECT_EQ(test::row_of(s, 2, 0, 8), (std::vector<int>{0, 0, 5, 5, 5, 0, 0, 0}));
    EXPECT_EQ(s.clip(), (ClipRect{0, 0, 8, 4}));
    // Painted over the first result: the high window covers columns 3 to 5 from row 2, so a single
    // 5 is left at column 2.
    t.w.gumps.paint(s, 8, 100);
    EXPECT_EQ(test::row_of(s, 2, 0, 8), (std::vector<int>{0, 0, 5, 6, 6, 6, 0, 0}));
}

TEST(GumpList, SavesItemWindowsAndRebuildsThemInOrder) {
    GumpWorld t;
    t.add_actor(1, 5, 100, 100, 0);
    const std::uint16_t chest = t.place(20, 200, 200, 0);
    auto& c = static_cast<ContainerGump&>(t.w.gumps.add(std::make_unique<ContainerGump>(t.w, chest, 9)));
    c.x = -20;
    // Too large for 16 bits, as -20 is below zero: the saved place must keep both sign and full
    // size.
    c.y = 70000;
    c.offset_x = -3;
    c.placed = true;
    Gump& doll = t.w.gumps.add(std::make_unique<PaperdollGump>(t.w, 1));
    doll.x = 40;
    // Copied now because loading replaces the windows, after which the reference to the old one
    // must not be used.
    const std::int32_t doll_serial = doll.serial;
    t.w.gumps.add(std::make_unique<MenuGump>(t.w, 0));
    // Neither the menu nor this closed window comes back, which is why only two of the four are
    // expected after the load.
    t.w.gumps.add(std::make_unique<MiniStatsGump>(t.w, t.w)).closed = true;
    SaveWriter out;
    t.w.windows->save_windows(out);
    SaveReader in(out.bytes());
    ASSERT_TRUE(t.w.windows->load_windows(in));
    ASSERT_EQ(t.w.gumps.size(), 2u);
    auto* loaded = gump_as<ContainerGump>(t.w.gumps.gumps[0].get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->owner, chest);
    EXPECT_EQ(loaded->shape, 9u);
    EXPECT_EQ(loaded->x, -20);
    EXPECT_EQ(loaded->y, 70000);
    EXPECT_EQ(loaded->offset_x, -3);
    EXPECT_TRUE(loaded->placed);
    EXPECT_STREQ(t.w.gumps.gumps[1]->kind(), "paperdoll");
    EXPECT_EQ(t.w.gumps.gumps[1]->x, 40);
    // The four windows above took serials 1 to 4, and the rebuilt ones count on from there.
    EXPECT_GT(t.w.gumps.gumps[1]->serial, doll_serial + 2);  // new serials

    // Cut data and unknown kinds fail the section.
    for (std::size_t cut = 1; cut < out.size(); cut += 7) {
        // Lengths 1, 8, 15 and so on are tried, each short of the full data by at least one byte.
        SaveReader part(out.bytes().data(), cut);
        EXPECT_FALSE(t.w.windows->load_windows(part)) << cut;
    }
    // Written by hand, since the point is a kind name that reads well but that the loader does not
    // rebuild.
    SaveWriter slider;
    slider.put_u16(1);
    slider.put_string("slider");
    slider.put_u16(41);
    SaveReader bad(slider.bytes());
    EXPECT_FALSE(t.w.windows->load_windows(bad));
}

}  // namespace
}  // namespace vr
