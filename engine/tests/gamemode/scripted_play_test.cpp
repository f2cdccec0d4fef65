/*
 * Plays timed commands into a running sample game and checks the world, the saves and the captured
 * log. A script is entries of frame, command and arguments joined by semicolons; a test parses it
 * first and then ticks, and each entry runs in the update whose frame it names. Frames count from
 * 0, so after a fresh start run(3) plays frames 0, 1 and 2, and a later run goes on from there. A
 * parse only refuses malformed text; a command that fails as it runs reports that in the log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "gamedata/file_write.h"
#include "gamemode/game_mode.h"
#include "kit/loaded_sample.h"
#include "gamedata/surface8.h"
#include "samples/sample_game.h"
#include "samples/sample_talk.h"
#include "samples/temp_dir.h"
#include "world/actor.h"
#include "world/equipment.h"
#include "world/world.h"

namespace vr {
namespace {

constexpr std::int32_t kBackpackSlot = 7;

// A game mode over the sample game, started, with its saves in a folder of its own.
class ScriptedPlay : public testing::Test {
protected:
    ScriptedPlay() : game(kit::loaded_sample_game()) {
        // Set before the start, so that no save can go anywhere but the temporary folder.
        game.save_slots.folder = saves.path().string();
        game.start(false);
    }
    // Runs `frames` game updates with the log captured.
    std::string run(int frames) {
        // GoogleTest allows one stderr capture at a time, so this must not be called while a test
        // holds its own.
        testing::internal::CaptureStderr();
        for (int i = 0; i < frames; ++i) game.tick();
        return testing::internal::GetCapturedStderr();
    }
    // Backpack items of the shape.
    std::vector<const Item*> in_backpack(std::uint16_t shape) {
        std::vector<const Item*> found;
        const Item* pack = game.world->objects.find(equipped_item(*game.world, 1, kBackpackSlot));
        // Without a pack the result is empty, so a missing pack shows up as a wrong count in the
        // caller.
        if (!pack) return found;
        // Keeps the order of the pack's contents, which the tests on the order of gives rely on.
        for (std::uint16_t id : pack->contents)
            if (const Item* item = game.world->objects.find(id); item && item->shape == shape)
                found.push_back(item);
        return found;
    }

    kit::TempDir saves;
    GameMode game;
};

TEST_F(ScriptedPlay, GiveWithAndWithoutACount) {
    World& world = *game.world;
    // The Avatar's load is over what 20 strength carries; a strong one takes the coins.
    world.objects.avatar_item()->as_actor()->strength = 60;
    // A give whose numbers do not read is refused with the script, before anything runs.
    EXPECT_FALSE(game.scripted_input.parse("2:give:22,x"));
    // No count, a count of 0 and a count of 40. The first two share frame 1, the third waits for
    // frame 2.
    ASSERT_TRUE(game.scripted_input.parse("1:give:22;1:give:22,0;2:give:22,40"));
    const std::string log = run(3);
    const auto coins = in_backpack(kit::sample::coins);
    // Three separate items: a give does not join coins to those already in the pack. The assertion
    // also guards the indexing below.
    ASSERT_EQ(coins.size(), 3u) << log;
    // Each goes in at the front of the pack: the last given comes first.
    EXPECT_EQ(coins[0]->quality, 40);
    // A give without a count ends like one with 0, so these two need no telling apart.
    EXPECT_EQ(coins[1]->quality, 0);
    EXPECT_EQ(coins[2]->quality, 0);
    // The log repeats the command without its frame number.
    EXPECT_NE(log.find("script: give:22,40\n"), std::string::npos);
}

TEST_F(ScriptedPlay, EventsRunOnTheirFrameThroughTheKeyboard) {
    // Shift is pressed in the same frame as the arrow and never released, while the arrow is let
    // go on frame 5.
    ASSERT_TRUE(game.scripted_input.parse("3:key:shift;3:key:up;5:keyup:up"));
    run(3);
    EXPECT_FALSE(game.world->steering.key_up);  // frame 3 has not come yet
    // The fourth update is the one that plays frame 3.
    run(1);
    EXPECT_TRUE(game.world->steering.key_up);
    EXPECT_TRUE(game.world->steering.run_held);
    // Frames 4 and 5; the release comes in the second of them.
    run(2);
    EXPECT_FALSE(game.world->steering.key_up);
    EXPECT_EQ(game.frame, 6);
}

TEST_F(ScriptedPlay, WarpMovesTheAvatar) {
    EXPECT_FALSE(game.scripted_input.parse("0:warp:1,2"));  // not four numbers: refused before it runs
    ASSERT_TRUE(game.scripted_input.parse("0:warp:4300,4400,0,3"));
    const std::string log = run(1);
    const Item& avatar = *game.world->objects.avatar_item();
    EXPECT_EQ(avatar.x, 4300);
    EXPECT_EQ(avatar.y, 4400);
    EXPECT_NE(log.find("script: warp:4300,4400,0,3\n"), std::string::npos);
}

TEST_F(ScriptedPlay, AWarpOutsideTheWorldIsRefusedAndTheScriptGoesOn) {
    // The numbers are x, y, z and map. Most rows break one bound by a single step, such as 32768
    // for x or 256 for z; the last has a map number in range, but that map is empty.
    const char* const refused[] = {"2147483647,-2147483648,99999,70000",
                                   "-1,4400,0,3",
                                   "32768,4400,0,3",
                                   "4300,4400,256,3",
                                   "4300,4400,-1,3",
                                   "4300,4400,0,256",
                                   "4300,4400,0,-1",
                                   "4300,4400,0,9"};
    std::string script;
    // All on frame 0, so one update must refuse the whole list. Four readable numbers pass the
    // parse however large they are; their range is tested only when the warp runs.
    for (const char* warp : refused) script += std::string("0:warp:") + warp + ";";
    ASSERT_TRUE(game.scripted_input.parse(script + "1:warp:4300,4400,255,3;2:warp:32767,0,0,3"));
    const Item& avatar = *game.world->objects.avatar_item();
    // Copies, because the reference would show the new place after a warp.
    const std::int32_t x = avatar.x, y = avatar.y, z = avatar.z;
    std::string log = run(1);
    EXPECT_EQ(std::make_tuple(avatar.x, avatar.y, avatar.z), std::make_tuple(x, y, z));
    for (const char* warp : refused) {
        const std::string line = std::string("warp ") + warp + " refused: ";
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    // Only this reason is compared in full; for the other rows the refusal itself is enough.
    EXPECT_NE(log.find("warp 4300,4400,0,9 refused: the map has no items\n"), std::string::npos) << log;
    // Plays frames 1 and 2, whose warps use the outermost values allowed: 255 for z, then 32767
    // for x with 0 for y and z.
    log = run(2);
    EXPECT_EQ(log.find("refused"), std::string::npos) << "the world's edges are in it: " << log;
    EXPECT_EQ(avatar.x, 32767);
}

TEST_F(ScriptedPlay, SaveAndLoadASlot) {
    // The warp to 4200 after the save makes the load visible: x is 4300 at the end only if slot 5
    // brought the old place back. The entry on frame 4 also shows that the script goes on after a
    // load.
    ASSERT_TRUE(game.scripted_input.parse(
        "0:warp:4300,4400,0,3;1:save:5,Before;2:warp:4200,4200,0,3;3:load:5;4:load:6"));
    const std::string log = run(5);
    EXPECT_NE(log.find("save: slot 5 \"Before\" ("), std::string::npos) << log;
    EXPECT_NE(log.find("load: slot 5 \"Before\"\n"), std::string::npos) << log;
    EXPECT_NE(log.find("load: slot 6 is empty or not a savegame\n"), std::string::npos) << log;
    EXPECT_EQ(game.world->objects.avatar_item()->x, 4300);
    // The failed load of slot 6 leaves the current slot alone.
    EXPECT_EQ(game.save_slots.current_slot, 5);
}

TEST_F(ScriptedPlay, ADamagedSaveStartsANewGame) {
    ASSERT_TRUE(game.save_slot(5, "Whole"));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(game.save_slots.read_slot(5, bytes));
    // Half a file stands for a save that was cut short.
    bytes.resize(bytes.size() / 2);
    testing::internal::CaptureStderr();
    // The label is what the log calls the source of the bytes.
    EXPECT_FALSE(game.load_bytes(bytes, "slot 5"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("load: slot 5 failed; starting a new game\n"), std::string::npos) << log;
    ASSERT_NE(game.world->objects.avatar_item(), nullptr);  // a whole new game, not an empty world
    EXPECT_TRUE(game.world->objects.avatar_item()->as_actor());
}

TEST_F(ScriptedPlay, AFailedSaveKeepsTheOldFileAndSaysSo) {
    ASSERT_TRUE(game.save_slot(5, "Old"));
    std::vector<std::uint8_t> before;
    ASSERT_TRUE(game.save_slots.read_slot(5, before));
    // A folder where the temporary file should go makes the write fail.
    const std::string blocker = next_temporary_path(game.save_slots.slot_path(5));
    // A folder cannot be opened as a file for writing. The path is asked for after the first save,
    // so that it is the one the second save will use.
    std::filesystem::create_directory(blocker);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(game.save_slot(5, "New"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("save: slot 5 \"New\" ("), std::string::npos) << log;
    EXPECT_NE(log.find(") FAILED\n"), std::string::npos) << log;
    std::vector<std::uint8_t> after;
    ASSERT_TRUE(game.save_slots.read_slot(5, after));
    // Byte for byte the first save: a failed write must not touch the slot's file.
    EXPECT_EQ(after, before);
    std::filesystem::remove(blocker);
}

TEST_F(ScriptedPlay, IWithoutABackpackSaysSo) {
    World& world = *game.world;
    world.talk.avatar_stasis = false;
    // Empties the slot for real, so the key finds no pack to open.
    world.destroy_item(equipped_item(world, avatar_id, kBackpackSlot));
    ASSERT_TRUE(game.scripted_input.parse("2:key:i;3:keyup:i"));
    const std::string log = run(6);
    // One message reaches three places: the log, the toast on screen and the message channel.
    EXPECT_NE(log.find("toast: You have no backpack.\n"), std::string::npos) << log;
    EXPECT_EQ(game.toast_text, "You have no backpack.");
    EXPECT_EQ(world.messages.channels[0].back().text, "You have no backpack.");
}

// The sample game with the villager who talks when used.
const GameData& talking_sample() {
    // Statics, so the sample is built on the first call and kept for the whole run. They are
    // destroyed in reverse order, the data before its folder.
    static kit::TempDir dir;
    static GameData data;
    static const bool loaded = [] {
        kit::SampleGameDesc desc = kit::sample_game();
        kit::add_villager_talk(desc);
        return kit::load_kept_game_files(dir, kit::game_files(desc), data);
    }();
    // Checked on every call, so each test that uses a sample that failed to load reports the
    // reason.
    EXPECT_TRUE(loaded) << data.error;
    return data;
}

TEST(ScriptedFeed, TheGreetingADoubleClickStartsIsSpeechNotALook) {
    GameMode game(talking_sample());
    testing::internal::CaptureStderr();
    game.world->skip_opening = true;
    game.start(false);
    // This update uses up frame 0, so the script below begins with the loop's first tick, on frame
    // 1.
    game.tick();
    game.world->talk.avatar_stasis = false;
    Surface8 surface(320, 200);
    // A double click on the villager: the first press looks at him at once, the pair uses him.
    ASSERT_TRUE(game.scripted_input.parse("1:move:176,62;2:ldown;3:lup;5:ldown;6:lup"));
    // Frames 1 to 40: the last entry is on frame 6, and the rest is time for the talk to reach the
    // feed.
    for (int i = 0; i < 40; ++i) {
        game.render(surface);
        game.tick();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    std::vector<std::string> said;
    for (const FeedEntry& e : game.world->messages.channels[0]) said.push_back(e.text);
    const auto greeting = std::find(said.begin(), said.end(), std::string("Villager: ") + kit::sample::villager_greeting);
    // Must hold before the next check, which an empty feed would pass as well.
    ASSERT_NE(greeting, said.end()) << log;
    EXPECT_EQ(std::find(said.begin(), said.end(), "You see Hello, stranger."), said.end());
}

}  // namespace
}  // namespace vr
