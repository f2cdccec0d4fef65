// The companions' equipment rules: names, grades by gear class, the refusal sentences, the world's
// equip test and the equipping intrinsic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/world_ids.h"
#include "kit/intrinsic_calls.h"
#include "party/party.h"
#include "party/party_fixture.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

// The ids 10 and 11 are actor ids, not indexes: EquipWorld ties them to records 0 and 1, while the
// gear class sits in `party.definitions` under the same index.
constexpr std::uint16_t mira = 10;  // companion 0, gear "caster"
constexpr std::uint16_t bram = 11;  // companion 1, gear "warrior"
constexpr std::uint16_t mace = 600, halberd = 601, sling = 650;  // weapons
constexpr std::uint16_t plate = 700, robe = 702;                 // armour
constexpr std::uint16_t stone = 800;                             // worn nowhere

// 16777816 is 600 + 2^24: shifted by 8 in 32 bits it would land on the mace's key, as would frame
// 256 of shape 599.
constexpr const char* rules = R"({
  "items": {"600:0": {"name": "mace", "grade": "light"}, "601:0": {"name": "halberd", "grade": "heavy"},
            "601:3": {"name": "odd halberd", "grade": "light"}, "700:0": {"grade": "plate"},
            "702:0": {"name": "robe", "grade": "cloth"}, "16777816:0": {"name": "wrapped", "grade": "heavy"},
            "599:256": {"name": "overflowing frame", "grade": "heavy"}, "x:1": {}, "800": {}},
  "gear": {"caster": {"armour": ["cloth"], "weapon": ["light"]}, "warrior": {"armour": ["cloth"], "weapon": ["light"]},
           "rogue": {"armour": ["cloth"]}}
})";

// A party world with its own data folder, so a test decides which equipment file the party finds.
// The rules are read by the first query and not by the constructor, so the file, the slots and the
// gear classes set up here or early in a test are in place when that read happens.
struct EquipWorld : kit::PartyWorld {
    kit::TempDir dir;

    // Null writes no file at all, which is how the case of a missing file is made.
    explicit EquipWorld(const char* equipment = rules) {
        if (equipment) dir.write_text("data/items/equipment.json", equipment);
        party.data_folder = (dir.path() / "data").string();
        // The refusal and slot checks need each shape's equip slot: the three weapons go in slot
        // 6, the armour in slot 2. The stone gets slot 0, so it is worn nowhere.
        for (const std::uint16_t shape : {mace, halberd, sling}) slot(shape, 6);
        for (const std::uint16_t shape : {plate, robe}) slot(shape, 2);
        slot(stone, 0);
        // All three actors get the same strength, so when the Avatar may equip an item and Mira
        // may not, strength can't be what sets them apart.
        t.add_actor(avatar_id, 1, 900, 900, 0).strength = 50;
        member(0, mira).strength = 50;
        member(1, bram).strength = 50;
    }
    // Byte 2 of the type flag record carries the equip slot. The other bytes keep the defaults of
    // a fresh record.
    void slot(std::uint16_t shape, std::uint8_t equip_slot) {
        TypeFlagRecord r;
        r.bytes[2] = equip_slot;
        t.data.type_flags.set_record(shape, r);
    }
    // Each call places a new item, well away from the actors. The frame is set afterwards through
    // the id, because place() is given only the shape and a position.
    std::uint16_t item(std::uint16_t shape, std::uint16_t frame = 0) {
        const std::uint16_t id = t.place(shape, 2000, 2000, 0);
        w.objects.find(id)->frame = frame;
        return id;
    }
    // The refusal after the file's line, which the first query logs.
    std::string refusal(std::uint16_t actor, std::uint16_t shape, std::uint16_t frame = 0) {
        return party.equip_refusal(actor, item(shape, frame));
    }
};

TEST(EquipmentRules, RefusalsFollowTheGearClassAndTheItemsGrade) {
    struct Case {
        const char* what;
        std::uint16_t actor, shape, frame;
        const char* gear;  // Bram's gear class; null keeps "warrior"
        const char* refusal;
    };
    // The wording depends on the gear class as well as the item: Mira's sentences name no item,
    // while Bram's put in the item's name, or "that" when the rule has none. An unknown class and
    // a class without a weapon list are opposites: "monk" is not in the file and may use anything,
    // while "rogue" is listed without weapons and so may wield no graded one.
    const std::vector<Case> cases = {
        {"a heavy weapon to a caster", mira, halberd, 0, nullptr, "Mira only carries a dagger or a mace"},
        {"a heavy weapon to a warrior", bram, halberd, 0, nullptr, "Bram can't wield the halberd"},
        {"an odd frame is judged by the even one", bram, halberd, 1, nullptr, "Bram can't wield the halberd"},
        {"a rule of an odd frame is never used", bram, halberd, 3, nullptr, ""},
        {"armour without a name", bram, plate, 0, nullptr, "Bram can't wear the that"},
        {"armour to a caster", mira, plate, 0, nullptr, "Mira can't wear armor"},
        {"an allowed grade", mira, robe, 0, nullptr, ""},
        {"an allowed weapon", bram, mace, 0, nullptr, ""},
        {"an item without a rule", bram, sling, 0, nullptr, ""},
        {"an item worn nowhere", bram, stone, 0, nullptr, ""},
        {"a gear class the file does not know", bram, halberd, 0, "monk", ""},
        {"a gear class without weapons", bram, halberd, 0, "rogue", "Bram can't wield the halberd"},
        {"the Avatar", avatar_id, halberd, 0, nullptr, ""},
    };
    for (const Case& c : cases) {
        // A new world for each case keeps a changed gear class from reaching the next one, and
        // makes each case read the rules file itself.
        EquipWorld e;
        if (c.gear) e.party.definitions[1].gear = c.gear;
        testing::internal::CaptureStderr();
        EXPECT_EQ(e.refusal(c.actor, c.shape, c.frame), c.refusal) << c.what;
        // The rules hold keys that can't be used, such as "x:1" and "800", yet loading them must
        // log nothing.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
    }
}

TEST(EquipmentRules, NamesAndSlotsAndKeysThatWouldCollide) {
    EquipWorld e;
    // Frame 1 has no rule of its own. It is looked up as frame 0, which gives the mace's name.
    EXPECT_EQ(e.party.equipment_name(mace, 1), "mace");
    EXPECT_EQ(e.party.equipment_name(halberd, 0), "halberd") << "frame 256 of shape 599 stays out";
    // With the shape shifted by 8 and the frame added, the mace's key is 600 * 256 = 153600. Shape
    // 599 with frame 256 gives 153344 + 256, the same number, and shape 2^24 + 600 gives 2^32 +
    // 153600, which wraps to it in 32 bits.
    EXPECT_EQ(e.party.equipment_name(mace, 0), "mace") << "shape 2^24 + 600 stays out";
    EXPECT_EQ(e.party.equipment_name(sling, 0), "");
    // Without a limit on the frame, 600 * 256 + 256 = 153856 would be the key of 601:0, and the
    // mace would answer with the halberd's name.
    EXPECT_EQ(e.party.equipment_name(mace, 256), "") << "no frame beyond 255 has a rule";
    // Of the nine entries five are kept: 600:0, 601:0, 601:3, 700:0 and 702:0. The rule for the
    // odd frame is stored although lookups go to the even one. The shape and the frame that are
    // too large, "x:1" and "800" are dropped.
    EXPECT_EQ(e.party.item_rules.size(), 5u);

    // A caster may use light weapons and cloth armour, so the mace fills slot 6 and the robe slot
    // 2.
    EXPECT_TRUE(e.party.has_gear_for_slot(mira, 6));
    EXPECT_TRUE(e.party.has_gear_for_slot(mira, 2));
    EXPECT_FALSE(e.party.has_gear_for_slot(mira, 3)) << "nothing listed is worn there";
    // Slots 0 and 7 answer true although no listed item is worn there, unlike slot 3 above.
    for (const std::int32_t slot : {0, 7}) EXPECT_TRUE(e.party.has_gear_for_slot(mira, slot)) << slot;
    EXPECT_TRUE(e.party.has_gear_for_slot(avatar_id, 3));
    // The rules are already loaded here, so these checks also need the gear class to be looked up
    // again at each query.
    e.party.definitions[1].gear = "rogue";
    EXPECT_FALSE(e.party.has_gear_for_slot(bram, 6)) << "an empty weapon list";
    e.party.definitions[1].gear = "monk";
    EXPECT_TRUE(e.party.has_gear_for_slot(bram, 6)) << "a class the file lacks";
}

TEST(EquipmentRules, WithoutAGoodFileEveryoneMayUseEverything) {
    struct Case {
        const char* what;
        const char* file;  // null: none
        const char* log;   // after the folder
    };
    // The file must be strict JSON. The companions' own text may hold comments, as the fixture's
    // does, but the same in this file makes it unusable.
    for (const Case& c : {Case{"no file", nullptr, " not found: companions may use any equipment"},
                          Case{"not JSON", "{\"items\": ", ": bad JSON"},
                          Case{"comments are not allowed", "// rules\n{}", ": bad JSON"},
                          Case{"an item that is not an object", R"({"items": {"601:0": 5}})",
                               ": items: 601:0: expected an object, found a number"},
                          Case{"a grade that is not text", R"({"gear": {"warrior": {"armour": ["light", 2]}}})",
                               ": armour: expected a list of grades, found a number"}}) {
        EquipWorld e(c.file);
        const std::string path = e.party.data_folder + "/items/equipment.json";
        testing::internal::CaptureStderr();
        // This first query triggers the read, so the capture must start before it and must hold
        // exactly one line.
        EXPECT_EQ(e.refusal(bram, halberd), "") << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "party: " + path + c.log + "\n") << c.what;
        // A good file now lies at the same path. Had it been read, the halberd would have its name
        // and Mira would be refused it, so the free answers below show that a failed read is
        // remembered and not tried again.
        e.dir.write_text("data/items/equipment.json", rules);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(e.party.has_gear_for_slot(mira, 6)) << c.what;
        EXPECT_EQ(e.party.equipment_name(halberd, 0), "") << c.what << ": the file is read once a run";
        EXPECT_EQ(e.refusal(mira, halberd), "") << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
    }
}

TEST(EquipmentRules, TheWorldsEquipTestAndTheIntrinsicRefuseWhatTheGearForbids) {
    EquipWorld e;
    // The log is captured only to keep it out of the test's output; its text is not checked here.
    testing::internal::CaptureStderr();
    const std::uint16_t halberd_item = e.item(halberd);
    EXPECT_EQ(e.party.equip_refusal(mira, halberd_item), "Mira only carries a dagger or a mace");
    EXPECT_FALSE(e.w.can_equip(mira, halberd_item));
    EXPECT_TRUE(e.w.can_equip(avatar_id, halberd_item));
    EXPECT_TRUE(e.w.can_equip(mira, e.item(mace)));

    // The arguments go in the order actor, a zero word, item. The result is 1 when the item was
    // equipped and 0 when it was refused.
    const auto set_equip = [&](std::uint16_t actor, std::uint16_t id) {
        return kit::call_intrinsic(e.w, 0xB3, kit::ArgBytes{}.item(actor).u16(0).u16(id).bytes);
    };
    // A refusal must leave the item where it was, with parent 0. The same halberd then goes to the
    // Avatar, which shows that the first attempt did not use it up.
    EXPECT_EQ(set_equip(mira, halberd_item), 0);
    EXPECT_EQ(e.w.objects.find(halberd_item)->parent, 0);
    EXPECT_EQ(set_equip(avatar_id, halberd_item), 1);
    EXPECT_EQ(e.w.objects.find(halberd_item)->parent, avatar_id);
    testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace vr
