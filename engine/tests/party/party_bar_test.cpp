// The party bar: when it opens and closes (joining, the side panel, a modal window), which cell a
// point falls on and what a click opens, and how a cell is painted (bars, combat mark, focus frame,
// the figure in place of a missing portrait).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gamedata/surface8.h"
#include "party/companion_world.h"
#include "party/party_bar_gump.h"
#include "world/gump_list.h"

namespace vr {
namespace {

// Mira with a portrait file that is not there.
std::string companions_with_missing_portrait() {
    std::string text = kit::world_companions;
    const std::string art = R"("art": {"shape": 2, "recolour")";
    // The text searched for must occur in the companions' definitions: if find() fails, replace()
    // throws std::out_of_range. Only the first match is changed, so the other companions keep
    // their art.
    text.replace(text.find(art), art.size(), R"("art": {"portrait": "missing.png", "shape": 2, "recolour")");
    return text;
}

// The companions stand in the world but none has joined, so each test starts without a bar and
// chooses who joins.
struct BarWorld : kit::CompanionWorld {
    explicit BarWorld(const std::string& companions = kit::world_companions) : kit::CompanionWorld(companions) {
        spawn();
        testing::internal::CaptureStderr();
        party.spawn_all_here();
        testing::internal::GetCapturedStderr();
    }
    // Looks the bar up anew at each call and gives null while none is open. A pointer kept from
    // before must not be used once the bar may have closed.
    PartyBarGump* bar() { return gump_as<PartyBarGump>(w.gumps.first_open("partybar")); }
    bool join(std::int32_t index) {
        testing::internal::CaptureStderr();
        const bool ok = party.join(index);
        testing::internal::GetCapturedStderr();
        return ok;
    }
};

// A window that holds the player's attention, as a menu does.
class ModalGump : public Gump {
public:
    // The modal flag is the only thing this window adds to a plain Gump, so it alone is what keeps
    // the bar from changing.
    explicit ModalGump(World& world) : Gump(world) { modal = true; }
    const char* kind() const override { return "test-modal"; }
};

// Each member takes 28 pixels, a cell of 26 and a gap of 2: the Avatar and Mira make 56, and with
// Bram it is 84. The bar must be there right after the first join, without a step in between.
TEST(PartyBar, TheFirstCompanionToJoinOpensItAndTheWidthFollowsTheParty) {
    BarWorld b;
    b.steps(2);
    EXPECT_EQ(b.bar(), nullptr) << "the Avatar alone shows no bar";
    ASSERT_TRUE(b.join(0));
    PartyBarGump* bar = b.bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->x, 4);
    EXPECT_EQ(bar->y, 3);
    EXPECT_EQ(bar->w, 56);
    EXPECT_EQ(bar->h, 33);
    EXPECT_FALSE(bar->modal);
    EXPECT_EQ(b.party.bar_actors(), (std::vector<std::uint16_t>{1, b.party.records[0].actor}));
    ASSERT_TRUE(b.join(1));
    b.steps(1);
    // The open window is resized, not replaced, so the pointer from before the second join still
    // holds.
    EXPECT_EQ(b.bar(), bar) << "the same window";
    EXPECT_EQ(bar->w, 84);
}

TEST(PartyBar, TheSidePanelAndTheSwitchHideItButNotWhileAModalWindowIsOpen) {
    BarWorld b;
    ASSERT_TRUE(b.join(0));
    ASSERT_NE(b.bar(), nullptr);
    b.party.bar_hidden = true;  // the side panel is shown
    b.party.sync_party_bar();
    EXPECT_EQ(b.bar(), nullptr);
    b.party.bar_hidden = false;
    // The bar is brought back by an ordinary step here, with no direct call to sync_party_bar().
    b.steps(1);
    ASSERT_NE(b.bar(), nullptr) << "back once the panel goes";

    Gump& modal = b.w.gumps.add(std::make_unique<ModalGump>(b.w));
    b.party.bar_enabled = false;
    b.party.sync_party_bar();
    EXPECT_NE(b.bar(), nullptr) << "left alone under a modal window";
    // Setting `closed` only marks the window; purge() then clears it from the list, which must
    // happen before the sync. The `modal` reference must not be used after that.
    modal.closed = true;
    b.w.gumps.purge();
    b.party.sync_party_bar();
    EXPECT_EQ(b.bar(), nullptr);
    // The bar's own switch goes back on first, so that only `enabled` can keep the bar away in the
    // last check.
    b.party.bar_enabled = true;
    b.party.enabled = false;
    b.party.sync_party_bar();
    EXPECT_EQ(b.bar(), nullptr) << "nor while the companions are off";
}

TEST(PartyBar, APointFallsOnACellOrAGapAndAClickOpensThatMembersWindows) {
    BarWorld b;
    ASSERT_TRUE(b.join(0));
    PartyBarGump& bar = *b.bar();
    struct Case {
        std::int32_t x, y, cell;
    };
    // Points are relative to the bar's corner. Cell n covers columns 28n to 28n + 25 and rows 0 to
    // 32, so 53 = 28 + 25 is the last column of cell 1, and 54 already lies in the gap after it.
    const Case cases[] = {
        {0, 0, 0}, {25, 32, 0}, {26, 5, -1}, {27, 5, -1}, {5, 33, -1}, {-1, 5, -1},
        {28, 0, 1}, {30, 5, 1}, {53, 32, 1}, {54, 5, -1}, {56, 5, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bar.cell_at(c.x, c.y), c.cell) << c.x << "," << c.y;
        // The gaps don't count as part of the window, so hit_test() must agree with cell_at() at
        // each point.
        EXPECT_EQ(bar.hit_test(c.x, c.y), c.cell >= 0) << c.x << "," << c.y;
    }
    const std::uint16_t mira = b.party.records[0].actor;
    bar.click(1, 27, 5);
    EXPECT_EQ(b.w.gumps.container_gump_for(mira), nullptr) << "the gap does nothing";
    bar.click(1, 30, 5);
    b.steps(1);
    EXPECT_NE(b.w.gumps.container_gump_for(mira), nullptr) << "the second cell is Mira's";
    b.party.bar_click(5);  // past the cells: nothing
}

TEST(PartyBar, EachCellShowsBarsTheCombatMarkAndTheFocusFrame) {
    BarWorld b;
    ASSERT_TRUE(b.join(0));
    ASSERT_TRUE(b.join(1));
    b.steps(1);
    PartyBarGump& bar = *b.bar();
    Surface8 screen(320, 200);
    // Clearing to 0 first means that a pixel the bar leaves alone reads 0, and that nothing from
    // an earlier paint can pass a check.
    const auto paint = [&] {
        screen.fill(0);
        bar.paint(screen);
    };
    paint();
    // The bar's colours are ready only once it has been painted, so the comparisons below must
    // come after this.
    ASSERT_TRUE(bar.colours_ready);
    // Mira's cell starts at column 32, Bram's at 60.
    EXPECT_EQ(screen.at(32, 3), bar.frame_colour);
    // Column 33 is the first one inside the cell's frame. A bar fills from there, so this one
    // column tells an empty bar from one that holds something.
    EXPECT_EQ(screen.at(33, 29), 39) << "Mira's hit points";
    EXPECT_EQ(screen.at(33, 33), 139) << "Mira's mana";
    EXPECT_EQ(screen.at(61, 33), bar.bar_background) << "Bram has no mana to show";
    EXPECT_EQ(screen.at(31, 2), 0) << "no focus yet";

    // Her hit points are left as they are: the dead flag alone must empty the bar, and it must not
    // hide the combat mark.
    b.actor(0).actor_flags |= actor_flag::dead | actor_flag::in_combat;
    // The focus counts cells, with the Avatar as 0, so 1 is Mira even though her record has index
    // 0.
    b.party.bar_focus = 1;
    paint();
    EXPECT_EQ(screen.at(33, 29), bar.bar_background) << "a dead member's bar is empty";
    EXPECT_EQ(screen.at(45, 3), 39) << "the combat mark";
    EXPECT_EQ(screen.at(73, 3), bar.frame_colour) << "only on Mira's cell";
    // Mira's cell covers columns 32 to 57 and rows 3 to 35. The focus frame runs one pixel outside
    // it, which puts its corners at 31 and 58, 2 and 36.
    for (const auto& [x, y] : {std::pair{31, 2}, std::pair{58, 2}, std::pair{31, 36}, std::pair{58, 36}})
        EXPECT_EQ(screen.at(x, y), bar.focus_colour) << x << "," << y;
    EXPECT_EQ(screen.at(59, 2), 0) << "the frame ends there";
}

TEST(PartyBar, AMissingPortraitShowsTheFigureAndIsLoggedOnce) {
    BarWorld b(companions_with_missing_portrait());
    ASSERT_TRUE(b.join(0));
    PartyBarGump& bar = *b.bar();
    Surface8 screen(320, 200);
    testing::internal::CaptureStderr();
    bar.paint(screen);
    // The second paint must not log the missing file again.
    bar.paint(screen);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "party: picture missing.png: missing data/missing.png\n");
    int figure = 0;
    // These rows and columns lie inside the cell's frame and above the hit point bar at row 29, so
    // only the portrait area is counted.
    for (int y = 4; y < 29; ++y)
        for (int x = 33; x < 57; ++x) figure += screen.at(x, y) != bar.portrait_background;
    EXPECT_GT(figure, 20) << "the head and shoulders of the figure";
}

}  // namespace
}  // namespace vr
