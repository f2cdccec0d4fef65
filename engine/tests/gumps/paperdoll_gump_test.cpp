#include <gtest/gtest.h>

#include "gamedata/game_data.h"
#include "gumps/gump_fixture.h"
#include "gumps/gump_windows.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/scaled_icon.h"
#include "party/party.h"
#include "samples/temp_dir.h"
#include "world/actor.h"
#include "world/equipment.h"
#include "world/world.h"

namespace vr {
namespace {

constexpr std::uint16_t helmet_shape = 50;
constexpr std::uint16_t apple_shape = 51;
constexpr std::uint16_t pack_shape = 529;
constexpr std::uint16_t sword_shape = 52;

// The Avatar with a backpack, strong enough for anything, beside a helmet and an apple.
struct DollWorld : test::GumpWorld {
    std::uint16_t pack = 0;
    std::uint16_t helmet = 0;
    std::uint16_t apple = 0;

    DollWorld() {
        for (int i = 0; i < 256; ++i)
            data.palette8[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3),
                                                          static_cast<std::uint8_t>(i * 7)};
        data.gump_pages.resize(2);
        data.gump_pages[1] = {8, 8, 80, 110};
        gump_shape(1, {test::solid_frame(150, 112, 20)});
        item_shape(helmet_shape, {test::solid_frame(4, 4, 30, 2, 3), test::solid_frame(6, 4, 31, 3, 3)});
        item_shape(apple_shape, {test::solid_frame(3, 3, 32, 1, 2)});
        set_shape(pack_shape, 0, 0x60, 1, 1, 1, 0, 2);
        set_shape(apple_shape, 0, 0, 1, 1, 1, 0, 1);
        TypeFlagRecord worn;
        worn.bytes[2] = 0x13;  // slot 3 (helmet), a 1-unit footprint
        worn.bytes[6] = 3;
        data.type_flags.set_record(helmet_shape, worn);
        Actor& avatar = add_actor(1, 5, 1000, 1000, 0);
        avatar.strength = 20;
        avatar.intelligence = 12;
        avatar.dexterity = 15;
        avatar.hit_points = 30;
        pack = w.create_item(pack_shape, 0);
        EXPECT_TRUE(w.move_to_container(pack, 1, false, true));
        Item* p = w.objects.find(pack);
        p->flags |= item_flag::equipped;
        p->z = backpack_slot;
        helmet = place(helmet_shape, 1010, 1000, 0);
        apple = place(apple_shape, 1020, 1000, 0);
    }

    PaperdollGump& open() {
        auto doll = std::make_unique<PaperdollGump>(w, 1);
        doll->x = 0;
        doll->y = 0;
        return static_cast<PaperdollGump&>(w.gumps.add(std::move(doll)));
    }
};

// Where slot 3 (the helmet) is drawn.
constexpr std::int32_t head_x = 7 + 40;
constexpr std::int32_t head_y = 9 + 26;

TEST(Paperdoll, AHelmetOnTheFigureIsWornAndASecondGoesIntoTheBackpack) {
    DollWorld t;
    PaperdollGump& doll = t.open();
    EXPECT_EQ(doll.drag_over(t.helmet, 20, 20, 0, 0), 1);
    EXPECT_EQ(doll.preview_x, head_x);
    ASSERT_TRUE(doll.drop(t.helmet, 20, 20, 0, 0));
    EXPECT_EQ(equipped_item(t.w, 1, 3), t.helmet);
    EXPECT_EQ(doll.item_at(head_x, head_y), t.helmet);
    std::int32_t sx = 0;
    std::int32_t sy = 0;
    ASSERT_TRUE(doll.item_screen_pos(t.helmet, sx, sy));
    EXPECT_EQ(sx, head_x);
    EXPECT_EQ(sy, head_y);

    const std::uint16_t second = t.place(helmet_shape, 1030, 1000, 0);
    EXPECT_EQ(doll.drag_over(second, 20, 20, 0, 0), 2);
    ASSERT_TRUE(doll.drop(second, 20, 20, 0, 0));
    EXPECT_EQ(t.w.objects.find(second)->parent, t.pack);
    // The backpack's square takes wearable equipment into the pack, an apple anywhere goes there too.
    const std::uint16_t third = t.place(helmet_shape, 1040, 1000, 0);
    EXPECT_EQ(doll.drag_over(third, 60, 40, 0, 0), 2);
    EXPECT_EQ(doll.drag_over(t.apple, 20, 20, 0, 0), 2);
    EXPECT_EQ(doll.preview_x, 85);
}

TEST(Paperdoll, EachSlotHasItsPlaceOnTheFigure) {
    DollWorld t;
    PaperdollGump& doll = t.open();
    doll.x = 10;
    doll.y = 20;
    const std::int32_t expected[8][2] = {{0, 0}, {31, 69}, {43, 59}, {47, 35}, {47, 72}, {47, 101}, {23, 27}, {7, 9}};
    for (std::uint8_t slot = 1; slot <= 6; ++slot) {
        const auto shape = static_cast<std::uint16_t>(70 + slot);
        TypeFlagRecord r;
        r.bytes[2] = static_cast<std::uint8_t>(0x10 | slot);
        t.data.type_flags.set_record(shape, r);
        t.item_shape(shape, {test::solid_frame(2, 2, 30), test::solid_frame(2, 2, 31, 1, 1)});
        const std::uint16_t id = t.place(shape, 1000 + slot, 1000, 0);
        ASSERT_TRUE(t.w.equip_item(1, id)) << int{slot};
        std::int32_t sx = 0;
        std::int32_t sy = 0;
        ASSERT_TRUE(doll.item_screen_pos(id, sx, sy));
        EXPECT_EQ(sx, 10 + expected[slot][0]) << int{slot};
        EXPECT_EQ(sy, 20 + expected[slot][1]) << int{slot};
        EXPECT_EQ(doll.item_at(expected[slot][0], expected[slot][1]), id) << int{slot};
    }
    std::int32_t sx = 0;
    std::int32_t sy = 0;
    ASSERT_TRUE(doll.item_screen_pos(t.pack, sx, sy));
    EXPECT_EQ(sx, 10 + 7);
    EXPECT_EQ(sy, 20 + 9);
    EXPECT_FALSE(doll.item_screen_pos(t.apple, sx, sy)) << "only what the owner wears";
}

TEST(Paperdoll, TheBackpackStaysAndWithoutOneNothingIsTaken) {
    DollWorld t;
    PaperdollGump& doll = t.open();
    EXPECT_EQ(doll.item_at(60, 40), t.pack);
    EXPECT_FALSE(doll.can_take(t.pack));
    EXPECT_TRUE(doll.can_take(t.apple));
    EXPECT_EQ(doll.hover_text(60, 40), "");
    EXPECT_EQ(doll.drag_over(t.pack, 20, 20, 0, 0), 0);
    t.w.destroy_item(t.pack);
    EXPECT_EQ(doll.drag_over(t.apple, 20, 20, 0, 0), 0);
    EXPECT_EQ(doll.text, "No backpack");
}

// The hover text names what is worn under the pointer, as the party's equipment list calls it.
TEST(Paperdoll, HoverNamesTheWornItemFromTheEquipmentList) {
    DollWorld t;
    kit::TempDir dir;
    dir.write_text("data/items/equipment.json", R"({"items": {"50:0": {"name": "iron cap", "grade": "light"}}})");
    auto& party = *party_of(t.w);
    party.data_folder = (dir.path() / "data").string();
    PaperdollGump& doll = t.open();
    EXPECT_EQ(doll.hover_text(head_x, head_y), "") << "nothing worn there yet";
    ASSERT_TRUE(t.w.equip_item(1, t.helmet));
    testing::internal::CaptureStderr();
    EXPECT_EQ(doll.hover_text(head_x, head_y), "Iron cap");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(doll.hover_text(60, 40), "") << "the backpack has no name here";
}

// A party that gives companion 40 a paperdoll sheet, names only the helmet, and keeps weapons
// from it.
struct PicturedParty : Party {
    using Party::Party;
    bool has_paperdoll_for(std::uint16_t actor) override { return actor == 40; }
    std::string equipment_name(std::uint32_t shape, std::uint32_t) const override {
        return shape == helmet_shape ? "iron cap" : "";
    }
    bool has_gear_for_slot(std::uint16_t, std::int32_t slot) const override { return slot != 6; }
    std::string display_name(std::uint16_t) const override { return "Mira"; }
    std::string equip_refusal(std::uint16_t, std::uint16_t item) const override {
        const Item* it = objects.objects.find(item);
        return it && it->shape == sword_shape ? "Mira will not fight" : "";
    }
};

// A pictured companion's slots are a column of cells: each row holds one slot, top to bottom
// helmet, armour, arm guards, leggings, weapon, shield and backpack.
TEST(Paperdoll, APicturedCompanionsSlotColumnNamesWhatEachRowHolds) {
    DollWorld t;
    t.w.party = std::make_unique<PicturedParty>(t.w);
    t.add_actor(40, 5, 1100, 1000, 0);
    const auto wear = [&](std::uint16_t shape, std::int32_t slot) {
        const std::uint16_t id = t.w.create_item(shape, 0);
        EXPECT_TRUE(t.w.move_to_container(id, 40, false, true));
        Item* item = t.w.objects.find(id);
        item->flags |= item_flag::equipped;
        item->z = slot;
        return id;
    };
    const std::uint16_t cap = wear(helmet_shape, 3);
    const std::uint16_t guards = wear(apple_shape, 2);
    const std::uint16_t pack = wear(pack_shape, backpack_slot);
    auto owned = std::make_unique<PaperdollGump>(t.w, 40);
    owned->x = 100;
    owned->y = 50;
    PaperdollGump& doll = static_cast<PaperdollGump&>(t.w.gumps.add(std::move(owned)));

    struct Case {
        std::int32_t cx, cy;
        std::uint16_t item;
        const char* hover;
    };
    const Case cases[] = {
        {50, 16, cap, "Iron cap"},           // the helmet row's top-left corner
        {71, 27, cap, "Iron cap"},           // and its bottom-right one
        {60, 30, 0, "Armor or clothes: empty"},
        {60, 45, guards, "Arm guards"},      // unnamed by the party: the slot's name
        {60, 55, 0, "Leggings: empty"},
        {60, 70, 0, "Weapon: not for Mira"},
        {60, 80, 0, "Shield: empty"},
        {60, 99, pack, "Backpack (double-click opens it)"},
        {49, 20, 0, ""},                     // beside the column
        {72, 20, 0, ""},
        {60, 15, 0, ""},                     // above it
        {60, 100, 0, ""},                    // below it
        {head_x, head_y, 0, ""},             // where the figure wears a helmet
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doll.item_at_content(c.cx, c.cy), c.item) << c.cx << "," << c.cy;
        // The hover comes from a window point: the column sits right of the sheet's widening.
        const std::int32_t lx = c.cx >= 50 ? c.cx + PaperdollGump::pictured_extra : c.cx;
        EXPECT_EQ(doll.hover_text(lx, c.cy), c.hover) << c.cx << "," << c.cy;
    }

    // Each worn thing is placed at the top-left of its cell.
    struct Placed {
        std::uint16_t id;
        std::int32_t cell_y;
    };
    for (const Placed& p : {Placed{cap, 17}, Placed{guards, 41}, Placed{pack, 89}}) {
        std::int32_t sx = 0;
        std::int32_t sy = 0;
        ASSERT_TRUE(doll.item_screen_pos(p.id, sx, sy)) << p.id;
        EXPECT_EQ(sx, 100 + PaperdollGump::pictured_extra + 51) << p.id;
        EXPECT_EQ(sy, 50 + p.cell_y) << p.id;
    }

    // A helmet being dragged off leaves its row empty, and without a backpack its row says nothing.
    doll.dragged_item = cap;
    EXPECT_EQ(doll.item_at_content(60, 20), 0);
    EXPECT_EQ(doll.hover_text(116, 20), "Helmet: empty");
    t.w.destroy_item(pack);
    EXPECT_EQ(doll.hover_text(116, 95), "");
}

// Companion 40 with a paperdoll sheet, a backpack and a helmet on its head; a sword lies near.
struct PicturedWorld : DollWorld {
    std::uint16_t cap = 0, sword = 0, mira_pack = 0;

    PicturedWorld() {
        w.party = std::make_unique<PicturedParty>(w);
        add_actor(40, 5, 1100, 1000, 0).strength = 20;
        item_shape(sword_shape, {test::solid_frame(8, 2, 33)});
        TypeFlagRecord weapon;
        weapon.bytes[2] = 0x16;
        weapon.bytes[6] = 3;
        data.type_flags.set_record(sword_shape, weapon);
        mira_pack = wear(pack_shape, backpack_slot);
        cap = wear(helmet_shape, 3);
        sword = place(sword_shape, 1030, 1000, 0);
    }
    std::uint16_t wear(std::uint16_t shape, std::int32_t slot) {
        const std::uint16_t id = w.create_item(shape, 0);
        EXPECT_TRUE(w.move_to_container(id, 40, false, true));
        Item* item = w.objects.find(id);
        item->flags |= item_flag::equipped;
        item->z = slot;
        return id;
    }
    PaperdollGump& open_mira() {
        auto doll = std::make_unique<PaperdollGump>(w, 40);
        doll->x = 0;
        doll->y = 0;
        return static_cast<PaperdollGump&>(w.gumps.add(std::move(doll)));
    }
};

// The sheet widens the window; the layout beside it keeps the Avatar's coordinates.
TEST(Paperdoll, APicturedCompanionsWindowIsWiderAndMapsPointsPastTheSheet) {
    PicturedWorld t;
    const std::int32_t plain_w = t.open().w;
    PaperdollGump& doll = t.open_mira();
    EXPECT_EQ(doll.w, plain_w + 56);
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0, 0}, {49, 49}, {50, 49}, {60, 49}, {105, 49}, {106, 50}, {120, 64}, {200, 144}};
    for (const auto& [lx, cx] : cases) EXPECT_EQ(doll.content_x(lx), cx) << lx;
    EXPECT_EQ(t.open().content_x(60), 60);  // no widening for the Avatar

    // The column is drawn right of the widening: the helmet row's cell is usable, the weapon's not.
    Surface8 surface(320, 200);
    surface.fill(0);
    doll.paint(surface);
    const auto at = [&](std::int32_t px, std::int32_t py) { return surface.pixels()[static_cast<std::size_t>(py * 320 + px)]; };
    const std::uint8_t usable = at(56 + 51, 17);
    const std::uint8_t refused = at(56 + 51, 17 + 12 * 4);
    EXPECT_NE(usable, 0);
    EXPECT_NE(usable, refused);
    EXPECT_EQ(at(56 + 51, 17 + 12), usable);  // the empty armour row
    EXPECT_EQ(at(56 + 51 + 9, 17 + 4), 30) << "the helmet's icon, centred in its cell";
    EXPECT_EQ(at(56 + 51 + 7, 17 + 4), usable);

    // A point over the column hits it; a point on the widening (no sheet here) misses.
    EXPECT_EQ(doll.item_at(56 + 60, 20), t.cap);
    EXPECT_TRUE(doll.hit_test(56 + 60, 20));
}

// What a pictured companion accepts where: its rules refuse a weapon on its figure and slots, the
// backpack row takes anything the backpack takes.
TEST(Paperdoll, APicturedCompanionsDropCheck) {
    PicturedWorld t;
    PaperdollGump& doll = t.open_mira();
    const std::uint16_t helmet = t.helmet;
    struct Case {
        std::uint16_t item;
        std::int32_t cx, cy;
        std::int32_t verdict;
        const char* text;
    };
    const Case cases[] = {
        {t.sword, 30, 50, 0, "Mira will not fight"},  // on the figure
        {t.sword, 60, 70, 0, "Mira will not fight"},  // on the weapon row
        {t.sword, 60, 87, 0, "Mira will not fight"},  // the shield row's last line
        {t.sword, 60, 95, 2, ""},                     // on the backpack row
        {helmet, 60, 20, 2, ""},                      // a helmet is worn already: into the pack
        {t.apple, 30, 50, 2, ""},                     // not wearable
        {t.mira_pack, 60, 95, 0, ""},                 // a backpack is never dropped
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doll.drop_check(c.item, c.cx, c.cy), c.verdict) << c.item << " at " << c.cx << "," << c.cy;
        EXPECT_EQ(doll.text, c.text) << c.item << " at " << c.cx << "," << c.cy;
    }
    // With the head free a helmet is worn, and its icon previews in the helmet row.
    t.w.destroy_item(t.cap);
    EXPECT_EQ(doll.drop_check(helmet, 30, 50), 1);
    EXPECT_EQ(doll.drop_target, 40);
    EXPECT_EQ(doll.preview_item, helmet);
    EXPECT_TRUE(doll.drop(helmet, 56 + 60, 20, 0, 0));
    EXPECT_EQ(equipped_item(t.w, 40, 3), helmet);
}

// A double click on a companion's worn piece takes it off into the backpack; without a backpack
// nothing can hold it and the piece is used instead.
TEST(Paperdoll, ADoubleClickMovesACompanionsWornPieceIntoItsBackpack) {
    PicturedWorld t;
    PaperdollGump& doll = t.open_mira();
    doll.double_click(1, 56 + 60, 20);
    const Item* cap = t.w.objects.find(t.cap);
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->parent, t.mira_pack);
    EXPECT_FALSE(cap->flags & item_flag::equipped);
    EXPECT_EQ(equipped_item(t.w, 40, 3), 0);
}

TEST(Paperdoll, TheStatisticsShowTheItemBeingDraggedOver) {
    DollWorld t;
    t.data.type_flags.set_record(helmet_shape, [] {
        TypeFlagRecord r;
        r.bytes[2] = 0x13;
        r.bytes[6] = 30;
        return r;
    }());
    PaperdollGump& doll = t.open();
    const auto before = doll.stat_values();
    EXPECT_EQ(before[0], 20);
    EXPECT_EQ(before[1], 12);
    EXPECT_EQ(before[2], 15);
    EXPECT_EQ(before[4], 30);
    growth_view(t.w).armour_value = [](std::uint16_t) { return 4; };
    doll.drag_over(t.helmet, 20, 20, 0, 0);
    const auto during = doll.stat_values();
    EXPECT_EQ(during[6], before[6] + 30);
    EXPECT_EQ(during[3], before[3] + 4);
    doll.drag_leave();
    EXPECT_EQ(doll.stat_values(), before);
}

TEST(Paperdoll, TheStatusButtonOpensTheStatsWindowInTheCorner) {
    DollWorld t;
    t.gump_shape(38, {test::solid_frame(10, 8, 40), test::solid_frame(10, 8, 41)});
    t.gump_shape(33, {test::solid_frame(30, 20, 42)});
    PaperdollGump& doll = t.open();
    doll.mouse_down(1, 85, 88);
    EXPECT_TRUE(doll.status_down);
    doll.mouse_up(1, 85, 88);
    ASSERT_EQ(t.w.gumps.size(), 2u);
    const Gump& stats = *t.w.gumps.gumps.back();
    EXPECT_STREQ(stats.kind(), "ministats");
    EXPECT_EQ(stats.x, 315 - stats.w);
    EXPECT_EQ(stats.y, 195 - stats.h);
    doll.mouse_down(1, 85, 88);
    doll.mouse_up(1, 0, 0);
    EXPECT_EQ(t.w.gumps.size(), 2u);
}

// Switches the level and virtue displays on with chosen values.
void show_growth(DollWorld& t, std::int32_t level, std::int32_t xp) {
    t.w.leveling->enabled = true;
    t.w.leveling->started = true;
    t.w.virtues->enabled = true;
    GrowthView& g = growth_view(t.w);
    g.level_of = [level](std::uint16_t) { return level; };
    g.xp_of = [xp](std::uint16_t) { return xp; };
    g.virtue_value = [](std::int32_t v) { return v * 6; };
    g.virtue_maximum = [] { return 50; };
}

TEST(Paperdoll, TheXpBarAndItsHint) {
    struct Case {
        std::int32_t level, xp;
        std::int32_t bar;
        const char* hint;
    };
    for (const Case& c : {Case{3, 250, 6, "XP 250, 150 to level 4"}, Case{3, 200, 0, "XP 200, 200 to level 4"},
                          Case{8, 9000, 24, "XP 9000, the top level"}}) {
        DollWorld t;
        show_growth(t, c.level, c.xp);
        PaperdollGump& doll = t.open();
        EXPECT_EQ(doll.level_hint(130, 104), c.hint);
        Surface8 s(320, 200);
        doll.paint(s);
        std::int32_t bar = 0;
        while (bar < 26 && s.at(121 + bar, 103) != s.at(120, 103)) ++bar;
        EXPECT_EQ(bar, c.bar) << c.level << " " << c.xp;
    }
}

TEST(Paperdoll, AClickOnAGemShowsItsVirtueAndTheCentreShowsNothing) {
    DollWorld t;
    show_growth(t, 1, 0);
    PaperdollGump& doll = t.open();
    // Marker 2 (Valor) stands right of the centre: (39, 86).
    doll.click(1, 39, 86);
    EXPECT_EQ(doll.text, "Valor 12");
    EXPECT_EQ(doll.bubble_ticks, 180);
    EXPECT_EQ(t.w.messages.channels[0].back().text, "Valor 12");
    doll.text.clear();
    doll.click(1, 30, 86);
    EXPECT_EQ(doll.text, "");
    // Without the displays the same place is only a place on the figure.
    t.w.virtues->enabled = false;
    EXPECT_EQ(doll.level_hint(39, 86), "");
}

TEST(Paperdoll, TheBubbleGoesAfterItsTimeAndStaysInsideTheWindow) {
    DollWorld t;
    show_growth(t, 1, 0);
    PaperdollGump& doll = t.open();
    doll.click(1, 130, 104);
    EXPECT_EQ(doll.text, "XP 0, 100 to level 2");
    for (int i = 0; i < 179; ++i) doll.tick();
    EXPECT_FALSE(doll.text.empty());
    doll.tick();
    EXPECT_TRUE(doll.text.empty());
}

TEST(ScaledIcon, ShrinksToFitAndNeverGrows) {
    test::GumpWorld t;
    t.item_shape(60, {test::solid_frame(40, 40, 30), test::solid_frame(8, 4, 31), test::solid_frame(10, 10, 255)});
    const ShapeFrame* big = scaled_icon(t.w, 60, 0, 20, 10);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->width, 10);
    EXPECT_EQ(big->height, 10);
    EXPECT_NE(big->pixels[0], ShapeFrame::transparent);
    EXPECT_EQ(scaled_icon(t.w, 60, 0, 20, 10), big) << "kept for the run";
    const ShapeFrame* small = scaled_icon(t.w, 60, 1, 20, 10);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->width, 8);
    EXPECT_EQ(small->height, 4);
    EXPECT_EQ(small->pixels[0], 31);
    const ShapeFrame* clear = scaled_icon(t.w, 60, 2, 5, 5);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->pixels[0], ShapeFrame::transparent) << "a transparent area stays transparent";
    EXPECT_EQ(scaled_icon(t.w, 60, 9, 20, 10), nullptr);
}

}  // namespace
}  // namespace vr
