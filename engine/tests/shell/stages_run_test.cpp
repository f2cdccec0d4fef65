// The world stages in a whole run: a deed lifts the virtues to stage 3 at the first step, and the
// start map's look drifts the colours and lets the crates glow as lamps at night; without the stage
// files the picture is the plain one.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/world_fixture.h"
#include "program_run.h"
#include "samples/sample_game.h"
#include "story/world_stages.h"
#include "samples/usecode_writer.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// The deed's condition is plainly true, so it pays without any action by the player.
const std::string stage_three = R"({"max": 100, "deeds": [{"id": "d", "when": true, "pay": {"valor": 60}}]})";
const std::string start_look = R"({"looks": [{"map": 3, "palette": 1, "rays": 1}], "night_periods": [0, 5]})";
// Repeats start_look and adds the lamps alone, so pictures taken with the one and with the other
// differ by the lamps' light.
const std::string lamps = R"({"looks": [{"map": 3, "palette": 1, "rays": 1}], "night_periods": [0, 5],
    "lamps": {"maps": [3], "shapes": [{"shapes": [20], "radius": 60, "strength": 1}]}})";

// A run has to last past the 60 world steps between greeting tries; a smaller value could end it
// before the bark is drawn.
constexpr int greeting_frames = 70;

// A decoded screenshot, row by row; pixels stays empty when the file could not be decoded.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB
};

// Loads the whole file and decodes it from memory. A missing file reads as no bytes, so the
// decoder returns null; that is recorded as a failure and an empty picture is returned, so the
// caller carries on.
Picture read_png(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Picture p;
    int n = 0;
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                                          static_cast<int>(png.size()), &p.width, &p.height, &n, 3);
    EXPECT_NE(data, nullptr) << path;
    if (!data) return p;
    // The decoder was asked for three channels whatever the file holds, so pixel i starts at byte
    // 3 * i. The bytes 12 34 56 (hex) become 0xFF123456.
    for (int i = 0; i < p.width * p.height; ++i)
        p.pixels.push_back(0xFF000000u | std::uint32_t{data[3 * i]} << 16 |
                           std::uint32_t{data[3 * i + 1]} << 8 | data[3 * i + 2]);
    stbi_image_free(data);
    return p;
}

// Runs the program from a work folder inside the test's own folder, so that the data folder it
// reads is the one the tests fill. The constructor writes virtues.json for stage 3; the tests add
// the other files, or replace this one, before they call shot().
class StagesRun : public SampleGameRun {
protected:
    StagesRun() {
        fs::create_directories(folder.path() / "work");
        fs::current_path(folder.path() / "work");
        folder.write_text("work/data/virtues.json", stage_three);
    }
    // This body runs before the base class is torn down, so the process has left the work folder
    // by the time `folder` is destroyed.
    ~StagesRun() override { fs::current_path(saved); }

    // A headless run of `frames` composed at the game's size; its screenshot.
    Picture shot(const std::string& name, int frames, const std::vector<std::string>& more = {}) {
        const std::string path = (folder.path() / name).string();
        std::vector<std::string> args = {"--game",
                                         game_dir,
                                         "--saves",
                                         (folder.path() / "saves").string(),
                                         "--skip-opening",
                                         "--frame-scale",
                                         "1",
                                         "--frames",
                                         std::to_string(frames),
                                         "--screenshot",
                                         path};
        args.insert(args.end(), more.begin(), more.end());
        // Kept so that a test can read the log after the call. The next shot overwrites it, so a
        // log needed later has to be copied first.
        last = run(args);
        EXPECT_EQ(last.exit_code, 0) << last.err;
        return read_png(path);
    }

    // Initialised before the constructor's body changes the working folder, so it holds the folder
    // to go back to.
    fs::path saved = fs::current_path();
    RunOutput last;
};

// The drifted picture is predicted from the plain one, pixel by pixel, instead of being compared
// with a stored image. Turning the virtues off gives the plain picture although stages.json is
// there.
TEST_F(StagesRun, TheFirstFrameIsThePlainOneDriftedAndTheLampsGlowAtNight) {
    folder.write_text("work/data/stages.json", start_look);
    const Picture plain = shot("plain.png", 1, {"--virtues", "off"});
    const Picture look = shot("look.png", 1);
    ASSERT_EQ(look.pixels.size(), plain.pixels.size());
    ASSERT_FALSE(plain.pixels.empty());
    // This second world is made for its WorldStages, whose drift_colour serves as the reference.
    // It runs no steps here, so the strength is set by hand.
    kit::TestWorld w;
    WorldStages& graded = *stages_of(*w.world);
    graded.drift_strength = 1.0f;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < look.pixels.size(); ++i) {
        ASSERT_EQ(look.pixels[i], graded.drift_colour(plain.pixels[i])) << i;
        changed += look.pixels[i] != plain.pixels[i];
    }
    // If the drift left colours as they were, the loop above would pass as well; more than half
    // the pixels must really change.
    EXPECT_GT(changed, look.pixels.size() / 2);

    folder.write_text("work/data/stages.json", lamps);
    const Picture on = shot("on.png", 30);
    const Picture unlit = shot("unlit.png", 30, {"--virtues", "off"});
    EXPECT_NE(on.pixels, unlit.pixels);
    folder.write_text("work/data/stages.json", start_look);
    const Picture looked = shot("looked.png", 30);
    // Lamps may add light but not take it away, so no channel may be darker than in the run
    // without them. The count is of colour channels, so one pixel can add up to three.
    std::size_t brighter = 0;
    for (std::size_t i = 0; i < on.pixels.size(); ++i)
        for (int shift : {0, 8, 16}) {
            const std::uint32_t a = on.pixels[i] >> shift & 0xFF, b = looked.pixels[i] >> shift & 0xFF;
            EXPECT_GE(a, b) << i;
            brighter += a > b;
        }
    EXPECT_GT(brighter, 500u) << "the crates' circles";
}

TEST_F(StagesRun, WithoutTheStageFilesThePictureIsPlain) {
    // The first frame already stands at stage 3; later ones carry the virtue's label as well.
    const Picture staged = shot("staged.png", 1);
    // The missing file is named in the log, yet the run goes on and its picture matches the one
    // with the virtues off.
    EXPECT_TRUE(names_missing_data_file(last.err, "stages.json (no world stages)")) << last.err;
    const Picture plain = shot("plain.png", 1, {"--virtues", "off"});
    EXPECT_EQ(staged.pixels, plain.pixels);

    folder.write_text("work/data/stages.json", R"({"thresholds": [3, 2, 1]})");
    // The picture is dropped and the log is what matters. shot() still expects exit code 0, so a
    // faulty file must not stop the program.
    shot("bad.png", 1);
    EXPECT_TRUE(has_line(last.err, "world stages: " + (folder.path() / "work/data").string() +
                                       "/stages.json: \"thresholds\" must be three rising whole numbers"))
        << last.err;
}

TEST_F(StagesRun, TheVillagerGreetsTheAvatarAtTheFirstTry) {
    // Stage 3 from the first step; greetings are tried every 60 world steps.
    folder.write_text("work/data/stages.json", "{}");
    // A chance of 1 in all four places takes luck out of the test: the first try has to succeed.
    folder.write_text("work/data/greetings.json",
                      R"({"maps": [3], "chance": [1, 1, 1, 1], "lines": [{"text": "Well met, {you}."}]})");
    const Picture greeted = shot("greeted.png", greeting_frames);
    const Picture silent = shot("silent.png", greeting_frames, {"--virtues", "off"});
    ASSERT_FALSE(greeted.pixels.empty());
    EXPECT_NE(greeted.pixels, silent.pixels) << "the bark is drawn";
}

// A monster egg in the room whose class, once the egg comes into the fast area, waits two world steps and then
// hatches it six times: monster_egg_hatch(this) in a row. It would hatch a villager.
constexpr std::uint16_t monster_egg = 44;
// Both coordinates have to lie within 4600 to 4800, the heartland rectangle the egg test writes,
// or no hatch would be held back.
constexpr std::int32_t monster_egg_x = kit::sample::room_x + 640, monster_egg_y = kit::sample::room_y + 640;

// Takes the sample game and adds what the egg needs: type flags, one item on the start map and a
// usecode class stored under the same shape number, which ties the code to the egg.
kit::SampleGameDesc game_with_hatching_egg() {
    using namespace kit::sample;
    kit::SampleGameDesc g = kit::sample_game();
    kit::TypeFlagDesc flags;
    flags.family = 7;
    flags.editor = true;
    g.type_flags.set(monster_egg, flags);
    kit::MapItemDesc e = kit::map_item_at(monster_egg, monster_egg_x, monster_egg_y);
    // The quality carries the shape to hatch, which the log later gives as shape 2.
    e.quality = villager;
    g.fixed[start_map].push_back(e);

    constexpr std::uint32_t enter_fast_area = 0x0F;
    constexpr std::uint8_t suspend = 0x53, push_dword_local = 0x40, call_intrinsic = 0x0F, move_sp = 0x6E,
                           ret = 0x50;
    constexpr std::uint8_t this_local = 6, arg_bytes = 4;
    constexpr std::uint16_t monster_egg_hatch = 0x79;
    kit::UsecodeClassDesc c;
    c.name = "HATCHER";
    // The code follows the event table, so the table's size is the offset of its first byte.
    c.events[enter_fast_area] = kit::kUsecodeEventTableSize;
    c.code.assign(4, suspend);
    // One round is the bytes 40 06 0F 04 79 00 6E FC: push the four bytes of `this`, call the
    // intrinsic with its number low byte first, then move the stack pointer by -4 to drop the
    // argument. Without that last step the stack would grow with every round.
    for (int i = 0; i < 6; ++i)
        c.code.insert(c.code.end(), {push_dword_local, this_local, call_intrinsic, arg_bytes,
                                     static_cast<std::uint8_t>(monster_egg_hatch),
                                     static_cast<std::uint8_t>(monster_egg_hatch >> 8), move_sp,
                                     static_cast<std::uint8_t>(-arg_bytes)});
    c.code.push_back(ret);
    g.usecode.classes[monster_egg] = std::move(c);
    return g;
}

// Counts matches that do not overlap, as the search goes on behind the one just found. `part` must
// not be empty: the search would then stay at one place and not end.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

TEST_F(StagesRun, HeartlandEggStaysEmptyEveryThirdHatchAndLifeAppearsAwayFromTheAvatar) {
    std::string error;
    // Replaces the fixture's game files, so it has to come before the first shot.
    ASSERT_TRUE(kit::write_game_files(game_dir, kit::game_files(game_with_hatching_egg()), error)) << error;
    // A deed puts the world at stage 2 on the first step: one hatch in 3 stays empty.
    folder.write_text("work/data/virtues.json",
                      R"({"max": 100, "deeds": [{"id": "d", "when": true, "pay": {"valor": 45}}]})");
    // The Avatar starts at 4480,4544: one spot lies 300 units west of it, the other 150 off on
    // both axes, too near for anything to appear.
    folder.write_text("work/data/stages.json", R"({"thresholds": [20, 40, 60],
        "heartland": {"one_in": [0, 4, 3, 2], "areas": [{"map": 3, "rect": [4600, 4600, 4800, 4800]}]},
        "life": [{"id": "far", "shape": 2, "count": [0, 1, 1, 1], "spots": [[3, 4180, 4544, 0]]},
                 {"id": "near", "shape": 2, "count": [0, 1, 1, 1], "spots": [[3, 4330, 4394, 0]]}]})");
    // 45 valor lies between the thresholds 40 and 60, hence stage 2. The lists are indexed by
    // stage from 0: one_in [0, 4, 3, 2] gives 3 and count [0, 1, 1, 1] gives 1. Two runs one frame
    // apart pin down when things happen.
    shot("early.png", 10);
    const std::string early = last.err;
    shot("hatched.png", 11);
    const std::string log = last.err;

    // Ends up with the last such line, or stays empty if there is none, in which case the check
    // below fails.
    std::string empty_line;
    for (std::size_t at = log.find("world stages: monster egg "); at != std::string::npos;
         at = log.find("world stages: monster egg ", at + 1))
        empty_line = log.substr(at, log.find('\n', at) - at);
    const std::string where = " (shape 2) at " + std::to_string(monster_egg_x) + "," +
                              std::to_string(monster_egg_y) + ",0 stays empty (one hatch in 3)";
    EXPECT_TRUE(empty_line.ends_with(where)) << log;
    // Six attempts: the 3rd and 6th stay empty, the other four try to hatch the villager.
    EXPECT_EQ(count_of(log, where), 2u) << log;
    // The lines about empty hatches contain these words too, so this counts all the attempts, held
    // back or not.
    EXPECT_EQ(count_of(log, "monster egg "), 6u) << log;
    std::vector<std::string> attempts;
    // Cuts out each attempt up to its line's end, in log order, so that the position in the list
    // is the number of the hatch less one.
    for (std::size_t at = log.find("monster egg "); at != std::string::npos; at = log.find("monster egg ", at + 1))
        attempts.push_back(log.substr(at, log.find('\n', at) - at));
    ASSERT_EQ(attempts.size(), 6u) << log;
    for (std::size_t i = 0; i < attempts.size(); ++i)
        EXPECT_EQ(attempts[i].ends_with(where), i == 2 || i == 5) << i << ": " << attempts[i];

    // Nothing may have appeared after 10 frames, and the spot far enough away has its one line
    // after 11.
    EXPECT_EQ(count_of(early, "world stages: far "), 0u) << early;
    EXPECT_EQ(count_of(log, "world stages: far "), 1u) << log;
    EXPECT_EQ(count_of(log, "world stages: near "), 0u) << log;
}

}  // namespace
}  // namespace vr
