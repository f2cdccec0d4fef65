/*
 * Works the "Give item" page of the debug menu by key presses and checks its rows, their limits
 * and what ends up in the backpack. The fixture opens the page on construction; a test then
 * presses a row by its label and reads the log, the row's value or the last item packed. Three
 * sets of game data are used: the sample game as it is, one with a grown shape archive and one
 * with a single shape. The latter two are built on first use and shared by the tests after that,
 * so no test may change them.
 */
#include <gtest/gtest.h>

#include "debug/debug_give_catalogue.h"
#include "debug_page_fixture.h"
#include "kit/loaded_sample.h"
#include "world/equipment.h"

namespace vr {
namespace {

constexpr std::int32_t kBackpackSlot = 7;

// The sample game with its shape archive grown to 846 entries, so that every catalogue shape exists.
const GameData& full_archive_game() {
    // The folder is declared before the data, so it is destroyed after it and the files outlast
    // the game data read from them.
    static kit::TempDir dir;
    static GameData data;
    // The files are written and loaded on the first call alone. The check below runs on each call,
    // so every test that uses a failed load reports it.
    static const bool loaded = [] {
        kit::SampleGameDesc desc = kit::sample_game();
        // Index 845 is the last of 846 entries; a copy of the apple fills it.
        desc.shapes.set(845, *desc.shapes.shapes[kit::sample::apple]);
        return kit::load_kept_game_files(dir, kit::game_files(desc), data);
    }();
    EXPECT_TRUE(loaded) << data.error;
    return data;
}

// The sample game cut down to the one shape 0.
const GameData& one_shape_game() {
    static kit::TempDir dir;
    static GameData data;
    static const bool loaded = [] {
        kit::SampleGameDesc desc = kit::sample_game();
        desc.shapes.shapes.resize(1);
        return kit::load_kept_game_files(dir, kit::game_files(desc), data);
    }();
    EXPECT_TRUE(loaded) << data.error;
    return data;
}

// The game data is a parameter so that the derived fixtures can open the same page over a larger
// or smaller archive.
class GivePage : public test::DebugPageGame {
protected:
    explicit GivePage(const GameData& data = kit::loaded_sample_game()) : DebugPageGame(data) {
        open(tools.items_page());
    }
    // Null when the Avatar wears no backpack, which `last_packed` passes on as null too.
    Item* backpack() {
        const std::uint16_t id = equipped_item(world, 1, kBackpackSlot);
        return id ? world.objects.find(id) : nullptr;
    }
    // The last item put into the backpack.
    const Item* last_packed() {
        Item* pack = backpack();
        return pack && !pack->contents.empty() ? world.objects.find(pack->contents.back()) : nullptr;
    }
};

TEST_F(GivePage, TheCatalogueComesFirstUnderItsHeadings) {
    EXPECT_EQ(menu->pages.back().title, "Give item");
    std::size_t headings = 0, entries = 0;
    for (const DebugRow& row : menu->rows) {
        // The row "Any shape" heads the free entry and so ends the catalogue.
        if (row.label == "Any shape") break;
        (row.separator ? headings : entries) += 1;
        if (!row.separator) {
            // A catalogue row takes no typed text or stepped value, and Enter leaves the menu open
            // so that more can be given.
            EXPECT_FALSE(row.text || row.set || row.close_after_enter) << row.label;
        }
    }
    EXPECT_EQ(headings, 9u);
    EXPECT_EQ(entries, 77u);
    EXPECT_EQ(menu->rows[0].label, "Money");
    EXPECT_TRUE(menu->rows[0].separator);
    struct Hint {
        const char* label;
        const char* hint;
    };
    // The hint reads shape:frame, with the count behind it for a stack. The number in a label need
    // not be the frame: "Helmet (3)" is frame 6.
    for (const Hint& h : {Hint{"Obsidian coins", "143:0  x500"}, Hint{"Mace", "417:0"}, Hint{"Helmet (3)", "531:6"},
                          Hint{"Potion 7", "766:7"}, Hint{"Oil flask", "579:0"}}) {
        const DebugRow* row = this->row(h.label);
        ASSERT_NE(row, nullptr) << h.label;
        EXPECT_EQ(row->hint, h.hint) << h.label;
    }
    const std::vector<std::string> l = labels();
    EXPECT_EQ(std::vector<std::string>(l.end() - 5, l.end()),
              (std::vector<std::string>{"Any shape", "Shape (type digits)", "Frame", "Count (stacks)", "Give it"}));
}

TEST_F(GivePage, TheCatalogueIsMadeOnceForTheWholeRun) {
    // Addresses are compared and not contents, so a catalogue rebuilt with equal entries would
    // fail. Neither reopening the page nor a second game may make a new one.
    const std::vector<GiveCategory>* first = &give_catalogue();
    const GiveItem* mace = &first->at(1).items.at(0);
    open(tools.items_page());
    GameMode other(kit::loaded_sample_game());
    other.debug_tools.items_page().rows();
    EXPECT_EQ(&give_catalogue(), first);
    EXPECT_EQ(&give_catalogue().at(1).items.at(0), mace);
    EXPECT_EQ(mace->label, "Mace");
}

TEST_F(GivePage, NumberRowsStayWithinTheirBounds) {
    // Shapes count from 0, so the highest one that can be chosen is the count less one.
    const std::string last = std::to_string(world.game_data.shapes.count() - 1);
    struct Case {
        const char* row;
        std::int32_t key;
        const char* digits;
        std::string shown;
    };
    // The cases run in order on one menu, each from the value the one before it left. A step past
    // an end stays there: Right at frame 255 still shows 255. Typed values are pulled to the
    // nearest limit, so a shape of 0 becomes 1 and a count of 0 becomes 1.
    const Case cases[] = {
        {"Shape (type digits)", kKeyEnter, "0", "1"},
        {"Shape (type digits)", kKeyEnter, "99999", last},
        {"Shape (type digits)", kKeyRight, "", last},
        {"Shape (type digits)", kKeyEnter, "30", "30"},
        {"Frame", kKeyLeft, "", "0"},
        {"Frame", kKeyEnter, "300", "255"},
        {"Frame", kKeyRight, "", "255"},
        {"Count (stacks)", kKeyEnter, "666", "666"},
        {"Count (stacks)", kKeyRight, "", "666"},
        {"Count (stacks)", kKeyEnter, "0", "1"},
        {"Count (stacks)", kKeyLeft, "", "1"},
    };
    for (const Case& c : cases) {
        press(c.row, c.key, c.digits);
        EXPECT_EQ(value(c.row), c.shown) << c.row << " " << c.digits;
    }
    // Relies on 30 being the last shape entered in the cases above.
    EXPECT_EQ(row("Shape (type digits)")->hint, "CHEST") << "the usecode class of shape 30";
    EXPECT_FALSE(menu->closed);
}

TEST_F(GivePage, TheFreeEntryGivesAStackIntoTheBackpack) {
    // Shape 22 is the coins, whose quality holds the count, so the 5 typed below comes back as the
    // stack's quality.
    press("Shape (type digits)", kKeyEnter, "22");
    press("Count (stacks)", kKeyEnter, "5");
    const std::string log = press("Give it", kKeyEnter);
    EXPECT_NE(log.find("debug: Gave 5 x "), std::string::npos) << log;
    const Item* stack = last_packed();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->shape, kit::sample::coins);
    EXPECT_EQ(stack->quality, 5);
    EXPECT_FALSE(menu->closed) << "several items can be given in a row";
}

TEST_F(GivePage, ACatalogueShapeTheGameLacksIsRefusedByName) {
    // The sample game's archive has no shape 766. The refusal must reach both the log and the
    // menu's own message line.
    const std::string log = press("Potion 3", kKeyEnter);
    EXPECT_NE(log.find("debug: No such item: shape 766"), std::string::npos) << log;
    EXPECT_EQ(menu->message, "No such item: shape 766");
}

class FullArchiveGivePage : public GivePage {
protected:
    FullArchiveGivePage() : GivePage(full_archive_game()) {}
};

TEST_F(FullArchiveGivePage, CatalogueRowsGiveTheirShapeFrameAndQuality) {
    struct Case {
        const char* label;
        std::uint16_t shape, frame;
        std::int32_t quality;  // -1: not looked at
    };
    // Each item is read back as the last one in the pack, so each has to arrive as a new entry and
    // not merge into an earlier one.
    for (const Case& c : {Case{"Potion 3", 766, 3, -1}, Case{"Key to Mordea's chest", 82, 0, 48},
                          Case{"Ethereal Travel book", 288, 0, 86}, Case{"Helmet (3)", 531, 6, -1}}) {
        const std::string log = press(c.label, kKeyEnter);
        EXPECT_NE(log.find(std::string("debug: Gave ") + c.label), std::string::npos) << log;
        const Item* given = last_packed();
        ASSERT_NE(given, nullptr) << c.label;
        EXPECT_EQ(given->shape, c.shape) << c.label;
        EXPECT_EQ(given->frame, c.frame) << c.label;
        if (c.quality >= 0) {
            EXPECT_EQ(given->quality, c.quality) << c.label;
        }
    }
}

class OneShapeGivePage : public GivePage {
protected:
    OneShapeGivePage() : GivePage(one_shape_game()) {}
};

TEST_F(OneShapeGivePage, TheShapeRowHoldsAtOne) {
    ASSERT_EQ(world.game_data.shapes.count(), 1u);
    // With one shape the highest index is 0, which lies below the row's lower limit of 1. The
    // lower limit wins for typed digits and for steps both ways.
    for (const auto& [key, digits] : {std::pair{kKeyEnter, "0"}, {kKeyEnter, "7"}, {kKeyRight, ""}, {kKeyLeft, ""}}) {
        press("Shape (type digits)", key, digits);
        EXPECT_EQ(value("Shape (type digits)"), "1");
    }
    // Shape 1 can be shown but does not exist in this archive, so the refusal comes when it is
    // given.
    const std::string log = press("Give it", kKeyEnter);
    EXPECT_NE(log.find("debug: No such item: shape 1"), std::string::npos) << log;
}

}  // namespace
}  // namespace vr
