/*
 * Drives the debug menu's travel pages: warping to maps, teleporting to characters, listing
 * companions and the party commands on the root page. A test opens a page, presses a key on the
 * row whose label starts with the given text, and checks the log, the Avatar's position and
 * whether the menu closed. Most run in the sample game; those that need a teleporter or the atlas
 * use the sample world.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "atlas/atlas_view.h"
#include "debug_page_fixture.h"
#include "kit/sample_world.h"
#include "party/party.h"
#include "story/crit_path.h"

namespace vr {
namespace {

using kit::sample_world_numbers::cellar_map;
using kit::sample_world_numbers::cellar_x;
using kit::sample_world_numbers::cellar_y;

// The game data is a constructor argument, so that a derived fixture can start in another world
// while the default keeps gtest able to construct this one.
class TravelPages : public test::DebugPageGame {
protected:
    explicit TravelPages(const GameData& data = kit::loaded_sample_game()) : DebugPageGame(data) {}
    std::uint32_t map() const { return world.map.map_number; }
};

// The sample world: its start map holds a trapdoor egg that sends to the cellar, map 4.
class WorldTravelPages : public TravelPages {
protected:
    WorldTravelPages() : TravelPages(kit::loaded_sample_world()) {}
};

TEST_F(TravelPages, TheWarpPageAlwaysListsTheThirtyTwoNamedMaps) {
    // Both data sets must give the same list, as it depends on the named maps and not on what the
    // data holds.
    for (const GameData* data : {&kit::loaded_sample_game(), &kit::loaded_sample_world()}) {
        GameMode other(*data);
        const std::vector<DebugRow> rows = other.debug_tools.maps_page().rows();
        ASSERT_EQ(rows.size(), 32u);
        // The number is padded to three columns and followed by two spaces. The other tests find
        // their row by this prefix, as with "  4  ", so a change of the format breaks them too.
        EXPECT_EQ(rows.front().label, "  3  " + map_name(3));
        EXPECT_EQ(rows[1].label, "  4  " + map_name(4));
        EXPECT_EQ(rows.back().label, " 63  " + map_name(63));
        for (const DebugRow& row : rows) {
            EXPECT_FALSE(row.separator);
            // Each row needs both functions, even though the text is empty: act carries out the
            // warp.
            ASSERT_TRUE(row.text && row.act) << row.label;
            EXPECT_EQ(row.text(), "");
        }
    }
    open(tools.maps_page());
    EXPECT_EQ(menu->pages.back().title, "Warp to map (Enter: entry point, Right: pick in atlas)");
}

TEST_F(WorldTravelPages, EnterWarpsToTheLandingPointOfTheTeleporterIntoTheMap) {
    open(tools.maps_page());
    const std::string log = press("  4  ", kKeyEnter);
    EXPECT_EQ(map(), cellar_map);
    // The arrival egg lies at (cellar_x + 192, cellar_y + 192); the middle of the cellar's floor lies
    // 320 units further on each axis, beyond the reach of the free-spot search.
    EXPECT_LE(std::abs(avatar().x - (cellar_x + 192)), 128) << log;
    EXPECT_LE(std::abs(avatar().y - (cellar_y + 192)), 128) << log;
    EXPECT_NE(log.find("debug: Warped to map 4 at "), std::string::npos) << log;
    // A warp that succeeds also closes the menu.
    EXPECT_EQ(tools.find_menu(), nullptr);
}

TEST_F(TravelPages, WithoutATeleporterEnterWarpsToTheMiddleOfTheMapsItems) {
    open(tools.maps_page());
    // The sample room and its people span chunks 8 and 9; the Avatar starts at (4480, 4544).
    const std::string log = press("  3  ", kKeyEnter);
    EXPECT_EQ(map(), 3u);
    EXPECT_LE(std::abs(avatar().x - 4608), 128) << log;
    EXPECT_LE(std::abs(avatar().y - 4608), 128) << log;
    EXPECT_EQ(tools.find_menu(), nullptr);
}

TEST_F(TravelPages, AMapWithoutItemsCannotBeEnteredAndTheAvatarStays) {
    open(tools.maps_page());
    // Kept from before the key press, since a refused warp must leave the position as it was.
    const std::int32_t x = avatar().x, y = avatar().y;
    const std::string log = press("  5  ", kKeyEnter);
    EXPECT_NE(log.find("debug: Cannot warp to map 5: it holds nothing"), std::string::npos) << log;
    EXPECT_EQ(log.find("Warped"), std::string::npos) << log;
    EXPECT_EQ(map(), 3u);
    EXPECT_EQ(avatar().x, x);
    EXPECT_EQ(avatar().y, y);
    EXPECT_EQ(avatar().mapnum, 3);
}

TEST_F(WorldTravelPages, LeftDoesNothingAndRightOpensTheAtlasOnTheMap) {
    open(tools.maps_page());
    // Left must not count as a choice: the same menu is still open, the atlas stays shut and the
    // Avatar has not moved.
    const std::int32_t x = avatar().x;
    press("  4  ", kKeyLeft);
    EXPECT_EQ(tools.find_menu(), menu);
    EXPECT_FALSE(game.atlas_shown());
    EXPECT_EQ(avatar().x, x);

    const std::string log = press("  4  ", kKeyRight);
    EXPECT_EQ(tools.find_menu(), nullptr);
    EXPECT_TRUE(game.atlas_shown());
    // Armed means that the next spot picked in the atlas is a warp target. Opening the atlas alone
    // moves nobody, so the map is still 3.
    EXPECT_TRUE(tools.atlas_warp_armed);
    ASSERT_NE(game.atlas_view(), nullptr);
    EXPECT_EQ(game.atlas_view()->zoom(), 2);
    EXPECT_EQ(map(), 3u) << "nothing is warped until a spot is picked";
    EXPECT_NE(log.find("debug: Click a spot in the atlas to warp there"), std::string::npos) << log;
}

// The cases build on each other: the villager dies in the second and stays dead in those after it,
// so their order matters.
TEST_F(TravelPages, TheNpcPageListsCharactersWhereverTheyAre) {
    Actor& villager = *world.objects.find(2)->as_actor();
    villager.name = "Villager";
    // An actor numbered above 255 and a plain item numbered below it are never listed.
    ASSERT_TRUE(world.objects.assign_id(300, std::make_unique<Actor>()));
    const std::uint16_t chest = world.create_item(kit::sample::chest, 0);
    ASSERT_NE(chest, 0);
    world.move_item(chest, avatar().x + 128, avatar().y, avatar().z, true);

    struct Case {
        const char* what;
        std::function<void()> change;
        std::string label, hint;
    };
    const Case cases[] = {
        {"standing", [] {}, "  2  Villager", "map 3"},
        {"dead", [&] { villager.actor_flags |= actor_flag::dead; }, "  2  Villager (dead)", "map 3"},
        {"carried in a chest on the map",
         [&] {
             // Characters lie in containers only as the game data puts them there.
             world.unlink_item(2);
             // The link is made in both directions by hand: the villager names the chest as his
             // parent, and the chest lists him in its contents.
             villager.parent = chest;
             villager.flags |= item_flag::contained;
             // A map number that is wrong on purpose. The hint must still read map 3, which shows
             // that it comes from the chest he lies in and not from his own field.
             villager.mapnum = 9;
             world.objects.find(chest)->contents.push_back(2);
         },
         "  2  Villager (dead)", "map 3"},
        {"long name", [&] { villager.name = std::string(200, 'n'); }, "  2  " + std::string(90, 'n'), "map 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        const std::vector<DebugRow> rows = tools.npcs_page().rows();
        // One row also means that the Avatar is left out, besides the high-numbered actor and the
        // chest.
        ASSERT_EQ(rows.size(), 1u);
        // A name of 200 letters is cut to 90, and the mark for the dead no longer shows after it.
        EXPECT_EQ(rows[0].label, c.label);
        EXPECT_EQ(rows[0].hint, c.hint);
        EXPECT_TRUE(rows[0].close_after_enter);
        // These rows show their place as a hint and have no value text.
        EXPECT_FALSE(rows[0].text);
    }
}

TEST_F(TravelPages, EnterOnAnNpcRowTeleportsNextToHim) {
    open(tools.npcs_page());
    EXPECT_EQ(menu->pages.back().title, "Teleport to NPC");
    const Actor& villager = *world.objects.find(2)->as_actor();
    const std::string log = press("  2  ", kKeyEnter);
    EXPECT_NE(log.find("debug: Teleported to "), std::string::npos) << log;
    EXPECT_TRUE(menu->closed);
    // The Avatar lands beside the villager and not on him, so the distance over both axes is only
    // bounded, at 256 units in all.
    EXPECT_LE(std::abs(avatar().x - villager.x) + std::abs(avatar().y - villager.y), 256);
}

// Definitions and records go together by index: the first companion has an untouched record and
// counts as not here, while the second is tied to actor 2 and waits. A definition without a home
// place is listed with the beach as home.
TEST_F(TravelPages, TheCompanionPageShowsWhereEachOneIsAndHisHome) {
    Party& party = *party_of(world);
    EXPECT_TRUE(tools.companions_page().rows().empty()) << "no definitions";
    CompanionDef beach, house;
    beach.name = "Beachcomber";
    house.name = "Housekeeper";
    house.home_place = "the keep";
    party.definitions = {beach, house};
    party.records.resize(2);
    party.records[1].actor = 2;
    party.records[1].state = member_state::waiting;
    const Actor& villager = *world.objects.find(2)->as_actor();

    open(tools.companions_page());
    EXPECT_EQ(menu->pages.back().title, "Where the companions are");
    EXPECT_EQ(labels(), (std::vector<std::string>{"Beachcomber", "  home: the beach", "Housekeeper",
                                                  "  home: the keep"}));
    EXPECT_EQ(value("Beachcomber"), "not here");
    EXPECT_EQ(value("Housekeeper"),
              "waits, map " + std::to_string(villager.mapnum) + " " + std::to_string(villager.x) + "," +
                  std::to_string(villager.y));
    // The page only informs, so no row may react to Enter.
    for (const DebugRow& row : menu->rows) EXPECT_FALSE(row.act) << row.label;
}

TEST_F(TravelPages, TheRootPageRevivesTheDeadAndReportsNobodyToSendHome) {
    Party& party = *party_of(world);
    party.enabled = true;
    CompanionDef keeper;
    keeper.name = "Housekeeper";
    party.definitions = {keeper};
    party.records.resize(1);
    party.records[0].actor = 2;
    // Death is kept in two places, the party record and the actor's flag. Reviving has to change
    // both and also give hit points back, or the two would disagree.
    party.records[0].state = member_state::dead;
    Actor& villager = *world.objects.find(2)->as_actor();
    villager.actor_flags |= actor_flag::dead;
    villager.hit_points = 0;

    open(tools.root_page());
    press("Revive dead companions", kKeyEnter);
    EXPECT_FALSE(villager.actor_flags & actor_flag::dead);
    EXPECT_GT(villager.hit_points, 0);
    EXPECT_NE(party.records[0].state, member_state::dead);

    // Without records there is nobody to send, and the command must say so instead of staying
    // silent.
    party.records.clear();
    press("Send all companions home", kKeyEnter);
    EXPECT_EQ(tools.status_text, "Nobody to send home");
}

}  // namespace
}  // namespace vr
