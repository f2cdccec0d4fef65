// The spellbook window: its pages and spreads, moving the selection, casting with its refusal shown
// for a while, the status lines, and a book that follows what the Avatar carries.
#include <gtest/gtest.h>

#include "combat/spells.h"
#include "gumps/gump_fixture.h"
#include "gumps/key_codes.h"
#include "gumps/spellbook_gump.h"

namespace vr {
namespace {

// Drives the spellbook window through its keys, clicks and ticks and reads the results back from
// its public fields. Each test first sets up the world (spells learned, items carried, mana), then
// opens a book, because the pages are built from what is known at that moment. Later changes to
// what the Avatar carries reach an open book at its next tick. Status texts are checked apart from
// the world, with hand-made cast checks.
struct SpellbookTest : test::GumpWorld, ::testing::Test {
    Spells& spells = *spells_of(w);
    Actor& avatar = add_actor(1, 1, 1000, 1000, 0);

    SpellbookTest() {
        avatar.mana = 20;
        avatar.intelligence = 20;
    }
    // Puts a new item into container 1, the Avatar's id. The quality is set before the move, so
    // the item is complete once carried. A failed move is reported by EXPECT, since ASSERT cannot
    // be used in a function that returns a value.
    std::uint16_t carry(std::uint16_t shape, std::uint16_t frame, std::uint16_t quality) {
        const std::uint16_t id = w.create_item(shape, frame);
        w.objects.find(id)->quality = quality;
        EXPECT_TRUE(w.move_to_container(id, 1, false, true));
        return id;
    }
    std::unique_ptr<SpellbookGump> open() { return std::make_unique<SpellbookGump>(w); }
};

TEST_F(SpellbookTest, AnEmptyBookHasOneEmptyPagePerSchoolAndNothingSelected) {
    const auto book = open();
    ASSERT_EQ(book->pages.size(), 6u);
    for (std::size_t p = 0; p < 6; ++p) {
        EXPECT_EQ(book->pages[p].school, static_cast<std::int32_t>(p));
        EXPECT_TRUE(book->pages[p].spells.empty());
    }
    // Two facing pages make a spread, so 6 pages give 3.
    EXPECT_EQ(book->spread_count(), 3);
    EXPECT_EQ(book->spread, 0);
    EXPECT_EQ(book->selected, -1);
    EXPECT_TRUE(book->entries.empty());
    Surface8 screen(320, 200);
    book->paint(screen);  // the fallback page and the empty-page texts
}

TEST_F(SpellbookTest, AFullPageGoesOnToANewPageOfTheSameSchool) {
    // Keys 0 to 4 are five spells of school 0: four fill page 0 and the fifth opens page 1. Key
    // 1008 belongs to school 1, which moves to page 2. The other four schools keep their empty
    // pages, so 2 + 5 = 7 pages, and the odd one rounds up to 4 spreads.
    for (std::int32_t key : {0, 1, 2, 3, 4, 1008}) spells.learn(key);
    const auto book = open();
    ASSERT_EQ(book->per_page, 4);
    ASSERT_EQ(book->pages.size(), 7u);
    EXPECT_EQ(book->pages[0].school, 0);
    EXPECT_EQ(book->pages[0].spells.size(), 4u);
    EXPECT_EQ(book->pages[1].school, 0);
    EXPECT_EQ(book->pages[1].spells.size(), 1u);
    EXPECT_EQ(book->pages[2].school, 1);
    EXPECT_EQ(book->spread_count(), 4);
    EXPECT_EQ(book->selected, 0);  // opened at the first spell
    // Entries cover the open spread alone: 4 + 1 spells, without 1008 on page 2.
    EXPECT_EQ(book->entries.size(), 5u);
}

TEST_F(SpellbookTest, TheSelectionStopsAtTheBooksEndsAndCrossesSpreads) {
    spells.learn(0);
    // School 2 has page 2, the left page of spread 1.
    spells.learn(2003);
    const auto book = open();
    ASSERT_EQ(book->selected, 0);
    book->key_down(keys::up, 0);  // the first entry of the first spread
    EXPECT_EQ(book->selected, 0);
    EXPECT_EQ(book->spread, 0);
    book->key_down(keys::down, 0);  // over to the next spread with a spell: sorcery's page
    EXPECT_EQ(book->spread, 1);
    EXPECT_EQ(book->selected, 2003);
    book->key_down(keys::down, 0);  // no spell further on: nothing changes
    EXPECT_EQ(book->spread, 1);
    EXPECT_EQ(book->selected, 2003);
    // Turning pages, unlike moving the selection, also reaches spreads without spells, and there
    // nothing is selected.
    book->key_down(keys::page_down, 0);
    EXPECT_EQ(book->spread, 2);
    EXPECT_EQ(book->selected, -1);
    book->key_down(keys::page_down, 0);  // the last spread
    EXPECT_EQ(book->spread, 2);
    book->key_down(keys::left, 0);
    EXPECT_EQ(book->spread, 1);
    EXPECT_EQ(book->selected, 2003);
    book->key_down(keys::up, 0);
    EXPECT_EQ(book->spread, 0);
    EXPECT_EQ(book->selected, 0);
}

TEST_F(SpellbookTest, ARefusalShowsForNinetyStepsAndASuccessClosesTheBook) {
    spells.learn(2003);  // Flash: reagents for one cast, too little mana
    carry(398, 0, 2);
    carry(398, 2, 1);
    avatar.mana = 4;
    const auto book = open();
    // The book opened at spread 1 with 2003 selected, its only spell, so Enter casts at once.
    book->key_down(keys::enter, 0);
    EXPECT_EQ(book->message, "Need 5 mana");
    EXPECT_EQ(book->message_timer, SpellbookGump::message_steps);
    EXPECT_FALSE(book->closed);
    Surface8 screen(320, 200);
    book->paint(screen);
    for (int i = 0; i < SpellbookGump::message_steps; ++i) book->tick();
    EXPECT_EQ(book->message_timer, 0);

    carry(827, 0, 50);  // a scroll: its spell shows at the next tick
    book->tick();
    ASSERT_EQ(book->pages.back().spells.size(), 1u);
    // Quality 50 on the scroll becomes key 5050, on the last page. One turn from spread 1 reaches
    // it.
    book->key_down(keys::page_down, 0);
    ASSERT_EQ(book->selected, 5050);
    book->key_down(' ', 0);
    EXPECT_TRUE(book->closed);
}

TEST_F(SpellbookTest, StatusLinesTellCastsCostsAndReasons) {
    // An empty book will do, as each check is passed in and not worked out from the world.
    const auto book = open();
    struct Case {
        std::int32_t key;
        CastCheck check;
        const char* first;
        const char* second;
        bool greyed;
    };
    // The values fill CastCheck by position. The fourth number is the casts shown and the fifth
    // those the mana allows: 3 against 1 adds "Mana for 1", 3 against 3 adds nothing. In these
    // rows a false sixth value greys the entry and brings in the reason.
    const Case cases[] = {
        {0, {2, false, 1, 3, 3, true, ""}, "3 casts, 1 mana", "", false},
        {0, {0, false, 0, 1, 0, false, "Need 1 mana"}, "1 cast, 1 mana", "Need 1 mana", true},
        {1008, {0, true, 0, -1, 1, true, ""}, "Focus, 3 mana", "", false},
        {1008, {0, false, 0, 0, 6, false, "No focus"}, "No focus", "", true},
        {2003, {0, false, 3, 3, 1, true, ""}, "3 casts (3 by reagents)", "Mana for 1", false},
        {3082, {1, false, 0, 1, -1, true, ""}, "1 charged", "", false},
        {5001, {1, false, 0, 1, -1, true, ""}, "1 scroll", "Not used up", false},
        {5050, {0, false, 0, 0, -1, false, "None charged"}, "0 scrolls", "None charged", true},
    };
    for (const Case& c : cases) {
        const SpellbookGump::Status s = book->status_text(*spell_by_key(c.key), c.check);
        EXPECT_EQ(s.first, c.first) << c.key;
        EXPECT_EQ(s.second, c.second) << c.key;
        EXPECT_EQ(s.greyed, c.greyed) << c.key;
    }
    // Set after the table, because it replaces the first line whatever the check holds.
    spells.unlimited = true;
    EXPECT_EQ(book->status_text(*spell_by_key(0), {}).first, "Unlimited (debug)");
}

TEST_F(SpellbookTest, ClicksSelectTurnAndClose) {
    spells.learn(0);
    spells.learn(1);
    const auto book = open();
    // Copied, so the position stays usable even if a click rebuilds the entries.
    const SpellbookGump::Entry second = book->entries.at(1);
    book->mouse_down(1, second.x + 5, second.y + 5);
    EXPECT_EQ(book->selected, 1);
    const std::int32_t h4 = w.font(4).height();
    // The corner is measured up from the bottom, with a height of at least 72: for a height of 60
    // and a font of 10, y is 72 - 10 - 5 = 57.
    book->mouse_down(1, 265, std::max(72, book->h) - h4 - 5);  // the right corner
    EXPECT_EQ(book->spread, 1);
    book->mouse_down(1, 10, std::max(72, book->h) - h4 - 5);  // the left corner
    EXPECT_EQ(book->spread, 0);
    EXPECT_FALSE(book->closed);
    book->mouse_down(3, 50, 50);
    EXPECT_TRUE(book->closed);
}

}  // namespace
}  // namespace vr
