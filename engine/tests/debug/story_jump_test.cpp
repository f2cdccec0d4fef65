// Story jumps: reading the chapters file, the chapter that matches the story, and a jump to a
// checkpoint made from saves of the sample game, with the chapter laid over it.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "debug_fixture.h"
#include "gamedata/game_data.h"
#include "gamedata/save_writer.h"
#include "growth/leveling.h"
#include "growth/virtues.h"
#include "samples/story_pack_writer.h"
#include "party/party.h"
#include "saves/story_pack.h"
#include "world/equipment.h"

namespace vr::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs story jumps on the sample game: a chapters file and a pack of checkpoint images are written
// to a temporary folder, the tools load the file, and a jump replaces the world and lays the
// chapter's stats, items and virtues over it. The fixture builds its checkpoints by saving the
// running game, so what is changed before image() belongs to the checkpoint and what is changed
// afterwards should be gone after a jump. The outcome is read from the world, from jump_result and
// from the captured log.
constexpr std::uint16_t potion = kit::sample::potion, coins = kit::sample::coins, apple = kit::sample::apple,
                        key_shape = kit::sample::key, backpack = kit::sample::backpack;

// Keeps the chapters file and the pack in one folder, because the pack path is worked out from
// where the chapters file lies.
class StoryJump : public DebugGame {
protected:
    // Reads the text as the chapters file; what that logged.
    std::string load(const std::string& text, bool* ok = nullptr) {
        // The load result is not checked here, since some tests want it to fail; pass `ok` to see
        // it.
        const std::string path = data.write_text("story_jump.json", text).string();
        testing::internal::CaptureStderr();
        const bool loaded = tools.load_story_jump(path);
        if (ok) *ok = loaded;
        return testing::internal::GetCapturedStderr();
    }
    // The current game as a save image.
    Bytes image() {
        // Saves whatever the world holds at this moment, so the order of calls around it decides
        // what a checkpoint contains.
        SaveWriter out;
        EXPECT_TRUE(world.save_game(out, "checkpoint"));
        return out.take();
    }
    void write_pack(const std::vector<kit::StoryPackEntryDesc>& entries) {
        // This is where the tools look when the chapters file has no "pack" key. A pack already
        // loaded stays in use, so a test that rewrites the file later has to reset story_pack as
        // well.
        data.write("story/checkpoints.vrs", kit::story_pack_bytes(entries));
    }
    // Gives the Avatar a new item in his backpack; its id.
    std::uint16_t give(std::uint16_t shape, std::uint16_t frame = 0) {
        // The item in slot 7 of object 1, the Avatar, is the container. The Avatar must be wearing
        // his backpack, so this cannot follow a jump that removed it.
        const std::uint16_t id = world.create_item(shape, frame);
        EXPECT_TRUE(world.move_to_container(id, equipped_item(world, 1, 7), false, true));
        return id;
    }
    // How many items of the shape the Avatar carries, and the first of them.
    std::size_t carried(std::uint16_t shape, Item** first = nullptr) const {
        std::size_t n = 0;
        // Ids start at 2 because 1 is the Avatar himself. The root container is compared, so items
        // inside a bag count too, while items on the floor have no parent and are skipped. A pile
        // counts as one item: 50 coins give 1.
        for (std::size_t id = 2; id < world.objects.size(); ++id) {
            Item* item = world.objects.find(static_cast<std::uint32_t>(id));
            if (!item || item->shape != shape || item->parent == 0 || world.root_container(item->objid) != 1) continue;
            if (first && n == 0) *first = item;
            ++n;
        }
        return n;
    }
    std::string jump(std::int32_t index, bool expect = true) {
        testing::internal::CaptureStderr();
        const bool ok = tools.jump_to_chapter(index);
        const std::string log = testing::internal::GetCapturedStderr();
        // A wrong outcome prints the reason and the log, but the test goes on.
        EXPECT_EQ(ok, expect) << tools.jump_result << "\n" << log;
        return log;
    }

    // A member of the base fixture, so the folder already exists when the constructor of a derived
    // fixture writes its pack.
    kit::TempDir data;
};

TEST_F(StoryJump, ReadsChaptersWithDefaultsAndClamps) {
    const std::string log = load(R"({"chapters": [
        {"id": "bare"},
        {"id": "low", "level": 0, "xp": -5, "stats_original": [1, 2], "virtues": [3, 4, 5]},
        {"id": "high", "title": "The end", "level": 12, "xp": 1e30, "step": 99999999999,
         "stats_original": [1, 2, 3, 4], "virtues": [1, 2, 3, 4, 5, 6, 7, 8, 9, -7e20]},
        "not an object", 7,
        {"id": "typed", "level": "5", "title": 3, "checkpoint": ["c"], "stats_original": [20, "x", 22.9],
         "virtues": ["a", 9], "equip": {"no": 1}},
        {"id": "items", "checkpoint": "c1", "kit": "k",
         "equip": [[520, 0], [521, 2, 9], [522], "x", ["a", 0], [1e12, -3.5]],
         "pack": [[22, 0, 50], [24, 0, 0], [25, 1, "many"]],
         "remove": [[520], [520, -1], [21, 0, 4]]}
    ]})");
    // Of the seven entries, the string and the number are dropped without a message, which leaves
    // five.
    EXPECT_EQ(log, "story jump: 5 chapters (" + data.path().string() + "/story/checkpoints.vrs)\n");
    ASSERT_EQ(tools.chapters.size(), 5u);
    const StoryChapter& bare = tools.chapters[0];
    EXPECT_EQ(bare.title, "bare");
    EXPECT_EQ(bare.checkpoint, "");
    EXPECT_EQ(bare.level, 1);
    EXPECT_EQ(bare.xp, 0);
    EXPECT_EQ(bare.stats_original, (std::array<std::int32_t, 3>{15, 15, 15}));
    EXPECT_EQ(bare.virtues, (std::array<std::int32_t, 8>{}));

    const StoryChapter& low = tools.chapters[1];
    EXPECT_EQ(low.level, 1);
    EXPECT_EQ(low.xp, 0);
    // Two numbers are not a full set of stats, so all three fall back to 15 and the 1 and 2 are
    // not used; four numbers, as in "high", are refused the same way.
    EXPECT_EQ(low.stats_original, (std::array<std::int32_t, 3>{15, 15, 15}));
    // Virtues are more lenient than stats: a short list is filled up with zeros, and a list of ten
    // keeps its first eight.
    EXPECT_EQ(low.virtues, (std::array<std::int32_t, 8>{3, 4, 5, 0, 0, 0, 0, 0}));

    const StoryChapter& high = tools.chapters[2];
    EXPECT_EQ(high.title, "The end");
    EXPECT_EQ(high.level, 8);
    // Numbers too large for 32 bits, here 1e30 and 99999999999, stop at INT_MAX instead of
    // wrapping.
    EXPECT_EQ(high.xp, INT_MAX);
    EXPECT_EQ(high.step, INT_MAX);
    EXPECT_EQ(high.stats_original, (std::array<std::int32_t, 3>{15, 15, 15}));
    EXPECT_EQ(high.virtues, (std::array<std::int32_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));

    // A key of the wrong type reads as its default; so does an element of the wrong type.
    const StoryChapter& typed = tools.chapters[3];
    EXPECT_EQ(typed.level, 1);
    EXPECT_EQ(typed.title, "typed");
    EXPECT_EQ(typed.checkpoint, "");
    // One bad element costs just its own place: "x" becomes 15, while 22.9 loses its fraction and
    // reads as 22.
    EXPECT_EQ(typed.stats_original, (std::array<std::int32_t, 3>{20, 15, 22}));
    EXPECT_EQ(typed.virtues, (std::array<std::int32_t, 8>{0, 9, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(typed.equip.empty());

    const StoryChapter& items = tools.chapters[4];
    EXPECT_EQ(items.kit, "k");
    // Turns the items into plain arrays, which compare with == and can be written as short lists.
    auto as_tuples = [](const std::vector<ChapterItem>& list) {
        std::vector<std::array<std::int32_t, 3>> out;
        for (const ChapterItem& i : list) out.push_back({i.shape, i.frame, i.count});
        return out;
    };
    using Rows = std::vector<std::array<std::int32_t, 3>>;
    // An entry needs at least a shape and a frame, so [522] is dropped, as are "x" and the one
    // whose shape is text. A missing count is 1, and -3.5 is cut toward zero to -3.
    EXPECT_EQ(as_tuples(items.equip), (Rows{{520, 0, 1}, {521, 2, 9}, {INT_MAX, -3, 1}}));
    // A count of 0 is kept as it is, and a count of the wrong type reads as 1.
    EXPECT_EQ(as_tuples(items.pack), (Rows{{22, 0, 50}, {24, 0, 0}, {25, 1, 1}}));
    // In this list a missing count is 0, not 1. Frame -1 is kept and stands for any frame when the
    // jump removes things.
    EXPECT_EQ(as_tuples(items.remove), (Rows{{520, -1, 0}, {21, 0, 4}}));
}

TEST_F(StoryJump, RefusesFilesThatAreNotAChaptersObject) {
    const std::vector<std::string> bad = {"", "{", "[]", R"({"chapter": []})", R"({"chapters": {}})",
                                          R"({"chapters": [] // no comments
                                          })"};
    for (const std::string& text : bad) {
        // Puts a chapter in first, so the check below shows that a failed load clears what was
        // there before.
        tools.chapters.push_back({});
        bool ok = true;
        const std::string log = load(text, &ok);
        EXPECT_FALSE(ok) << text;
        EXPECT_TRUE(tools.chapters.empty()) << text;
        EXPECT_EQ(log, "story jump: " + (data.path() / "story_jump.json").string() + " is not valid\n") << text;
    }
    testing::internal::CaptureStderr();
    // A missing file is an ordinary case: the load returns false but logs nothing, unlike a file
    // that is there and does not parse.
    EXPECT_FALSE(tools.load_story_jump((data.path() / "missing.json").string()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(StoryJump, ThePackStaysInTheFolderOfTheFile) {
    const std::string folder = data.path().string();
    // A relative path is joined to the folder of the chapters file, and a value of the wrong type
    // gives the default. A path that leaves the folder gives an empty one, also when it does so in
    // the middle: "x/../../a.vrs" comes down to "../a.vrs".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"("pack": "packs/a.vrs")", folder + "/packs/a.vrs"},
        {R"("pack": 5)", folder + "/story/checkpoints.vrs"},
        {R"("pack": "../a.vrs")", ""},
        {R"("pack": "x/../../a.vrs")", ""},
        {R"("pack": "/etc/a.vrs")", ""},
    };
    for (const auto& [key, path] : cases) {
        load("{" + key + R"(, "chapters": []})");
        EXPECT_EQ(tools.pack_path, path) << key;
        // Holds for the accepted paths too, since no pack has been written.
        EXPECT_EQ(tools.has_story_checkpoints(), false) << key;
    }
}

TEST_F(StoryJump, CurrentChapterFollowsTheFirstOpenStep) {
    load(R"({"chapters": [{"id": "a", "step": 0}, {"id": "b", "step": 10}, {"id": "c", "step": 20}]})");
    EXPECT_EQ(tools.current_chapter(), -1);  // no steps
    // Steps 0 to 20, so that the last chapter begins exactly at the last step.
    tools.crit_path.steps.resize(21);
    for (std::size_t i = 0; i < tools.crit_path.steps.size(); ++i) tools.crit_path.steps[i].id = std::to_string(i);
    // Steps below done_through count as done, so 9 leaves step 9 open, still in chapter 0, and 10
    // opens step 10, where chapter 1 begins. With 21 all steps are done and the last chapter stays
    // current.
    const std::vector<std::pair<std::int32_t, std::int32_t>> cases = {{-1, 0}, {0, 0}, {9, 0}, {10, 1}, {15, 1},
                                                                       {20, 2}, {21, 2}};
    for (const auto& [through, chapter] : cases) {
        tools.crit_path.done_through = through;
        EXPECT_EQ(tools.current_chapter(), chapter) << through;
    }
    tools.chapters.clear();
    EXPECT_EQ(tools.current_chapter(), -1);
}

TEST_F(StoryJump, BadIndexChangesNothing) {
    load(R"({"chapters": [{"id": "a"}]})");
    // With a single chapter, 1 is the first index past the end.
    for (std::int32_t index : {-1, 1, INT_MAX}) {
        const std::string log = jump(index, false);
        EXPECT_EQ(tools.jump_result, "no such chapter");
        EXPECT_EQ(log, "");
    }
}

// A checkpoint made of the sample game with an apple and a key in the backpack and a potion on
// the floor beside the Avatar.
class CheckpointJump : public StoryJump {
protected:
    // The order matters: the first image has the apple and both keys, the second also has the
    // potion in the backpack, and the coins come after both. Entry c2 is stored as a delta against
    // entry 0, the first image.
    CheckpointJump() {
        give(apple);
        give(key_shape, 1);
        give(key_shape, 2);
        ground_potion = world.create_item(potion, 0);
        world.move_item(ground_potion, avatar().x + 64, avatar().y, avatar().z, false);
        first = image();
        give(potion);
        second = image();
        write_pack({{"c1", first}, {"c2", second, 0}});
        // Things change after the checkpoint was made.
        give(coins);
    }
    // Lies on the floor in both images, so tests can check that a jump takes away carried things
    // and leaves the rest of the world alone.
    std::uint16_t ground_potion = 0;
    // Kept so that a test can write the pack again, whole or damaged.
    Bytes first, second;
};

TEST_F(CheckpointJump, LaysTheChapterOverTheCheckpoint) {
    // Shape 21 is the potion, 22 the coins, 23 the key and 24 the apple. The pack list also has
    // two shapes that do not exist, 60000 and -4; the jump must still succeed.
    load(R"({"chapters": [{"id": "start"},
        {"id": "one", "title": "Chapter one", "checkpoint": "c1", "level": 3, "stats_original": [20, 21, 22],
         "equip": [[21, 0]], "pack": [[22, 0, 50], [24, 1, 3], [24, 2, 0], [60000, 0, 2], [-4, 0, 1]],
         "remove": [[24, -1], [23, 2]]},
        {"id": "two", "checkpoint": "c2"}]})");
    const std::string log = jump(1);
    EXPECT_NE(log.find("story jump: could not equip shape 21\n"), std::string::npos) << log;
    // The chapter asks for level 3, but levelling is off here, so the level stays 1 while the
    // stats are still set.
    EXPECT_NE(log.find("story jump: one (c1), level 1, STR 20 DEX 21 INT 22\n"), std::string::npos) << log;
    EXPECT_NE(log.find("debug: Story: Chapter one\n"), std::string::npos) << log;
    EXPECT_EQ(tools.status_text, "Story: Chapter one");

    // The checkpoint's world: the later coins are gone, the removed apple and key frame 2 too.
    Item* pile = nullptr;
    EXPECT_EQ(carried(coins, &pile), 1u);
    ASSERT_NE(pile, nullptr);
    // The 50 coins come as one pile with the amount in its quality.
    EXPECT_EQ(pile->quality, 50);
    // Apples do not pile up like coins: a count of 3 makes three items, and a count of 0 still
    // makes one.
    EXPECT_EQ(carried(apple), 4u);  // 3 of frame 1 and 1 of frame 2, the checkpoint's apple gone
    // Removing [23, 2] takes the key of frame 2 and leaves the one of frame 1.
    EXPECT_EQ(carried(key_shape), 1u);
    EXPECT_EQ(carried(potion), 1u);  // not wearable: it stays in the backpack
    EXPECT_NE(world.objects.find(ground_potion), nullptr);
    EXPECT_EQ(avatar().strength, 20);
    // Health is full for the new stats, not what the checkpoint had stored.
    EXPECT_EQ(avatar().hit_points, party_of(world)->max_hp(1));

    // The delta entry rebuilds the later image.
    jump(2);
    // The carried things match the second image again, with nothing left over from chapter one.
    EXPECT_EQ(carried(potion), 1u);
    EXPECT_EQ(carried(apple), 1u);
    EXPECT_EQ(carried(key_shape), 2u);
}

TEST_F(CheckpointJump, ABagAndWhatIsInItBothGo) {
    // The backpack, shape 529, is first in the list and holds the potion and the keys named after
    // it, so removing the bag must not upset the removal of its contents.
    load(R"({"chapters": [{"id": "bag", "checkpoint": "c2", "remove": [[529, -1], [21, -1], [23, -1]],
                           "equip": [[24, 0]], "pack": [[22, 0, 5]]}]})");
    jump(0);
    EXPECT_EQ(carried(backpack), 0u);
    EXPECT_EQ(carried(potion), 0u);
    EXPECT_EQ(carried(key_shape), 0u);
    // The new coins would go into the backpack, which has just been removed.
    EXPECT_EQ(carried(coins), 0u);  // without a backpack the pack is left out
    // Potions of any frame were to be removed, but that reaches carried ones and not the one on
    // the floor.
    EXPECT_NE(world.objects.find(ground_potion), nullptr);
}

TEST_F(CheckpointJump, FailuresSayWhyAndKeepTheWorld) {
    load(R"({"chapters": [{"id": "gone", "checkpoint": "c9"}, {"id": "one", "checkpoint": "c1"}]})");
    const std::string log = jump(0, false);
    EXPECT_EQ(tools.jump_result, "no such checkpoint");
    EXPECT_NE(log.find("debug: Story jump: no such checkpoint\n"), std::string::npos) << log;
    // The coins are not in any checkpoint, so finding them proves that the current world was kept.
    EXPECT_EQ(carried(coins), 1u);

    // A pack that is missing is tried again at the next jump.
    std::filesystem::remove(data.path() / "story/checkpoints.vrs");
    // Without this reset the pack in memory would still be used and the missing file would not be
    // noticed.
    tools.story_pack.reset();
    EXPECT_FALSE(tools.has_story_checkpoints());
    const std::string missing = jump(1, false);
    const std::string expected = "no story checkpoints (" + tools.pack_path + " not found)";
    EXPECT_EQ(tools.jump_result, expected);
    EXPECT_NE(missing.find("debug: " + expected + "\n"), std::string::npos) << missing;
    // Staying null after the failure is what lets the next jump read the file again.
    EXPECT_EQ(tools.story_pack, nullptr);
    EXPECT_EQ(carried(coins), 1u);
    write_pack({{"c1", first}});
    EXPECT_TRUE(tools.has_story_checkpoints());
    jump(1);
    // The coins are gone, so this time the checkpoint really replaced the world.
    EXPECT_EQ(carried(coins), 0u);
    // A loaded pack counts even when its file has gone since.
    std::filesystem::remove(data.path() / "story/checkpoints.vrs");
    EXPECT_TRUE(tools.has_story_checkpoints());

    // A pack path refused at reading names no file.
    tools.story_pack.reset();
    tools.pack_path.clear();
    jump(1, false);
    EXPECT_EQ(tools.jump_result, "no story checkpoints (no pack file)");

    // An image that does not load leaves the new game in its place.
    load(R"({"chapters": [{"id": "gone", "checkpoint": "c9"}, {"id": "one", "checkpoint": "c1"}]})");
    // Half an image is still found in the pack under its name; the failure comes later, when the
    // save itself is read. The load above has also set pack_path again, which was cleared before.
    Bytes broken = first;
    broken.resize(broken.size() / 2);
    write_pack({{"c1", broken}});
    tools.story_pack.reset();
    const std::string failed = jump(1, false);
    EXPECT_EQ(tools.jump_result, "the checkpoint did not load");
    EXPECT_NE(failed.find("debug: Story jump: the checkpoint did not load\n"), std::string::npos) << failed;
}

TEST_F(StoryJump, GodModeKeepsInvulnerabilityAndCombatEnds) {
    // Both flags are set before the image is made, so the checkpoint itself brings them back and
    // the jump has to sort them out.
    avatar().actor_flags |= 0x1 | 0x800;
    write_pack({{"c1", image()}});
    load(R"({"chapters": [{"id": "c", "checkpoint": "c1"}, {"id": "new"}]})");
    struct Case {
        bool god, on;
        std::uint32_t invulnerable;
    };
    // Invulnerability survives when god mode and the tools are both on; with either one off, the
    // jump clears it from the loaded Avatar.
    for (const Case& c : {Case{true, true, 0x1}, Case{true, false, 0}, Case{false, true, 0}}) {
        tools.god = c.god;
        tools.forced = c.on;
        // Set before each jump, so that the check below shows the jump resetting it.
        tools.god_made_invulnerable = true;
        jump(0);
        EXPECT_EQ(avatar().actor_flags & 0x1, c.invulnerable) << c.god << c.on;
        EXPECT_EQ(avatar().actor_flags & 0x800, 0u);
        EXPECT_FALSE(tools.god_made_invulnerable);
    }
}

TEST_F(CheckpointJump, VirtuesAfterTheJumpFollowTheOption) {
    Virtues& v = *virtues_of(world);
    Deed deed;
    deed.id = "held";
    // The condition is already met whenever it is looked at, so the deed would be due right after
    // a jump; it pays 3 points to virtue 2.
    deed.when.kind = CritCond::always;
    deed.pay = {{2, 3}};
    v.deeds = {deed};
    load(R"({"chapters": [{"id": "one", "checkpoint": "c1", "virtues": [9, 9, 9, 9, 9, 9, 9, 70]},
                          {"id": "new", "virtues": [4, 4, 4, 4, 4, 4, 4, 4]}]})");
    // The checkpoint has none; before the jump the player has these.
    const std::array<std::int32_t, 8> mine{1, 2, 3, 4, 5, 6, 7, 8};
    // Options are 0 to keep the player's virtues, 1 to take the chapter's and 2 to take the
    // checkpoint's.
    struct Case {
        std::int32_t option;
        std::int32_t chapter;
        std::array<std::int32_t, 8> scores;
        bool mark_kept;
        bool deed_paid;
    };
    // In the first row the deed is marked as paid, yet virtue 2 is still 3 and not 6: deeds
    // already fulfilled in the checkpoint are recorded without adding points. The chapter's 70 is
    // cut to 50. Option 2 gives zeros, because the checkpoint was made before any virtue was set.
    const std::vector<Case> cases = {
        {0, 0, mine, true, true},
        {1, 0, {9, 9, 9, 9, 9, 9, 9, 50}, false, true},
        {2, 0, {}, false, false},
        {1, 1, {4, 4, 4, 4, 4, 4, 4, 4}, false, false},  // a new game pays nothing
        {0, 1, mine, true, false},
    };
    for (const Case& c : cases) {
        for (std::int32_t i = 0; i < 8; ++i) v.debug_set(i, mine[static_cast<std::size_t>(i)]);
        // Replaces the whole set, so a deed mark from the case before cannot carry over.
        v.marks = {"mark/mine"};
        tools.jump_virtues = c.option;
        jump(c.chapter);
        EXPECT_EQ(v.values, c.scores) << c.option << " " << c.chapter;
        EXPECT_EQ(v.has_story_mark("mine"), c.mark_kept) << c.option << " " << c.chapter;
        EXPECT_EQ(v.marks.contains("Valor/deed/held"), c.deed_paid) << c.option << " " << c.chapter;
    }
}

TEST_F(StoryJump, ChapterWithoutCheckpointPlaysTheOpening) {
    load(R"({"chapters": [{"id": "start", "title": "From the start"}]})");
    // Set to true so that the check shows the jump turning it off; otherwise the new game would
    // start without its opening.
    world.skip_opening = true;
    give(coins);
    const std::string log = jump(0);
    EXPECT_FALSE(world.skip_opening);
    EXPECT_EQ(carried(coins), 0u);
    EXPECT_NE(log.find("story jump: start (a new game), level 1, STR "), std::string::npos) << log;
    EXPECT_NE(log.find("debug: Story: From the start\n"), std::string::npos) << log;
}

TEST_F(StoryJump, LevellingSetsTheLevelAndTheMessageShowsIt) {
    Leveling& leveling = *leveling_of(world);
    // Levelling has to be on before the jump; with it off the chapter's level is ignored and the
    // message shows none.
    testing::internal::CaptureStderr();
    leveling.set_enabled(true);
    leveling.start();
    testing::internal::GetCapturedStderr();
    write_pack({{"c1", image()}});
    load(R"({"chapters": [{"id": "l", "title": "Later", "checkpoint": "c1", "level": 4, "xp": 5}]})");
    const std::string log = jump(0);
    EXPECT_EQ(leveling.level_of(1), 4);
    EXPECT_EQ(tools.status_text, "Story: Later (level 4)");
    EXPECT_NE(log.find("story jump: l (c1), level 4, STR "), std::string::npos) << log;
}

// Companions of the sample room: Mira, and Bram whom the checkpoint has not met.
const char* const two_companions = R"({"companions": [
    {"id": "mira", "name": "Mira", "art": {"shape": 2}, "stats": {"str": 10, "dex": 11, "int": 12, "hp": 25},
     "home": {"map": 3, "x": 4600, "y": 4300, "z": 0, "dir": 6}},
    {"id": "bram", "name": "Bram", "art": {"shape": 2}, "stats": {"str": 30},
     "home": {"map": 3, "x": 4300, "y": 4600, "z": 0, "dir": 4}}]})";

TEST_F(StoryJump, AWaitingCompanionComesBackAliveAndOneNeverMetStaysAway) {
    Party& party = *party_of(world);
    std::string error;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(party.parse_companions(two_companions, error)) << error;
    party.enabled = true;
    ASSERT_TRUE(party.spawn_companions());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(party.join(0));
    // The checkpoint: Mira fell in the party; Bram was not there yet.
    party.records[0].state = member_state::dead;
    // Death is held in two places, the party record and the actor's flag, and both are set so that
    // the saved image agrees with itself.
    world.objects.find(party.records[0].actor)->as_actor()->actor_flags |= 0x1000;
    party.records[1].state = member_state::absent;
    write_pack({{"c1", image()}});
    // Before the jump both are with the party, Mira waiting.
    party.records[0].state = member_state::waiting;
    // Bram needs a state other than absent before he can join, and this gives the player a
    // companion the checkpoint does not know.
    party.records[1].state = member_state::in_world;
    ASSERT_TRUE(party.join(1));
    load(R"({"chapters": [{"id": "c", "checkpoint": "c1"}]})");
    jump(0);

    // Looked up after the jump, because loading the checkpoint replaces the world's objects.
    const Actor& mira = *world.objects.find(party.records[0].actor)->as_actor();
    EXPECT_EQ(mira.actor_flags & actor_flag::dead, 0u);
    // She was waiting, not following, before the jump and dead in the checkpoint; she still ends
    // up following.
    EXPECT_EQ(party.records[0].state, member_state::following);
    EXPECT_TRUE(party.find_joined(0));
    EXPECT_EQ(mira.hit_points, party.max_hp(mira.objid));
    // Close to the Avatar, measured as the sum of both distances, and not at her home or where she
    // fell.
    EXPECT_LT(std::abs(mira.x - avatar().x) + std::abs(mira.y - avatar().y), 512);
    // The checkpoint decides for someone not met yet, even though he was in the party a moment
    // ago.
    EXPECT_EQ(party.records[1].state, member_state::absent);
    EXPECT_FALSE(party.find_joined(1));
}

}  // namespace
}  // namespace vr::test
