// The tour with a little magic played by its own script to a save that holds every optional part,
// and that save loaded and saved again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/golden.h"
#include "kit/png_pixels.h"
#include "samples/sample_opening.h"
#include "samples/sample_tour_magic.h"
#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

class TourMagicRun : public SampleGameRun {
protected:
    TourMagicRun() {
        // As make_sample_game writes it, with the opening (which --skip-opening passes by).
        kit::SampleGameDesc game = kit::sample_tour_magic_game();
        kit::add_sample_opening(game);
        std::string error;
        EXPECT_TRUE(kit::write_game_files(tour_game, kit::game_files(game), error)) << error;
        EXPECT_TRUE(kit::write_tour_magic_data(tour_data, error)) << error;
    }

    const std::string tour_game = (folder.path() / "tour/game").string();
    const std::string tour_data = (folder.path() / "tour/data").string();
    const std::string saves = (folder.path() / "saves").string();
};

// Where each tag first stands in the image; npos when it is absent.
std::size_t tag_at(const std::vector<std::uint8_t>& image, const char* tag) {
    const auto at = std::search(image.begin(), image.end(), tag, tag + 4);
    return at == image.end() ? std::string::npos : static_cast<std::size_t>(at - image.begin());
}

// The script's save holds the item power's cooldown, the heard banter, the eel's spawned place, the
// virtue deed's mark, the cast spell in the book and the statue, in the image's order; the target
// cursor of the charm's cast answers the click on Bram. Loaded and saved again in the same frame,
// the image is the same to the byte.
TEST_F(TourMagicRun, ItsScriptSavesEveryOptionalPartAndTheSaveComesBackTheSame) {
    const std::string shot = (folder.path() / "stone.png").string();
    const std::string script = std::string(kit::tour_magic::play_script) + ";1320:shot:" + shot +
                               ";1335:load:2;1335:save:3,Every part";
    const RunOutput r = run({"--game", tour_game, "--data", tour_data, "--saves", saves, "--config",
                             (folder.path() / "tour.cfg").string(), "--skip-opening", "--no-video", "--no-autosave",
                             "--mute", "--frames", std::to_string(kit::tour_magic::play_frames), "--play", script});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> in_order = {
        "ask: answered \"Join me\"",    "creatures: eel (actor 3) at 8704,8704,0 map 4",
        "turn: Victory!",               "banter: pond_talk",
        "target: picked 249",           "spellbook: Rock Flesh entered in the book",
        "rock flesh: actor 249 turned to stone", "item power skull_of_quakes:",
        "save: slot 2 \"Every part\"",  "load: slot 2 \"Every part\"",
        "save: slot 3 \"Every part\""};
    std::size_t from = 0;
    for (const std::string& line : in_order) {
        const std::size_t found = r.err.find(line, from);
        ASSERT_NE(found, std::string::npos) << line << " (after byte " << from << ")\n" << r.err;
        from = found + line.size();
    }

    const std::vector<std::uint8_t> image = kit::read_file(fs::path(saves) / "voren_002.sav");
    ASSERT_FALSE(image.empty());
    std::size_t last = 0;
    for (const char* tag : {"ITPW", "BNTR", "CRTR", "VIRT", "SPBK", "RKFL"}) {
        const std::size_t at = tag_at(image, tag);
        ASSERT_NE(at, std::string::npos) << tag;
        EXPECT_GT(at, last) << tag << " out of order";
        last = at;
    }
    EXPECT_EQ(kit::read_file(fs::path(saves) / "voren_003.sav"), image);
    // Bram stands grey beside the Avatar and Mira, the skull used.
    kit::expect_golden(shot, "tour_magic_bram_stoned");
}

// While the charm's cast waits for its target, the pointer is the aiming cross-hair, and over Bram
// (whom the next click picks) it shows at once: a light dot at the aimed pixel and four light arms,
// each ringed in black against his hair, his face and the floor.
TEST_F(TourMagicRun, TheCharmsCrossHairShowsOverItsTarget) {
    const std::string shot = (folder.path() / "aim.png").string();
    const std::int32_t aim_x = 127, aim_y = 96;  // where the script moves the pointer at frame 1225
    const std::string script = std::string(kit::tour_magic::play_script) + ";1225:shot:" + shot;
    const RunOutput r = run({"--game", tour_game, "--data", tour_data, "--saves", saves, "--config",
                             (folder.path() / "tour.cfg").string(), "--skip-opening", "--no-video", "--no-autosave",
                             "--mute", "--frames", std::to_string(kit::tour_magic::play_frames), "--play", script});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_NE(r.err.find("screenshot: " + shot), std::string::npos) << r.err;
    ASSERT_NE(r.err.find("target: picked 249", r.err.find("screenshot: " + shot)), std::string::npos) << r.err;

    const kit::RgbPicture picture = kit::decoded_png(shot);
    ASSERT_EQ(picture.width, 320);
    const auto light = [&](int dx, int dy) {
        const std::uint32_t c = picture.at(aim_x + dx, aim_y + dy);
        return (c >> 16 & 0xff) + (c >> 8 & 0xff) + (c & 0xff) > 400;
    };
    const auto dark = [&](int dx, int dy) { return picture.at(aim_x + dx, aim_y + dy) == 0x000000; };
    EXPECT_TRUE(light(0, 0));
    for (const auto& [ax, ay] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        SCOPED_TRACE(testing::Message() << "arm " << ax << "," << ay);
        EXPECT_TRUE(dark(ax, ay));  // the dot's ring
        for (int along = 4; along <= 6; ++along) {
            EXPECT_TRUE(light(ax * along, ay * along)) << along;
            EXPECT_TRUE(dark(ax * along + ay, ay * along + ax)) << along;
            EXPECT_TRUE(dark(ax * along - ay, ay * along - ax)) << along;
        }
        EXPECT_TRUE(dark(ax * 7, ay * 7));  // the arm's tip
    }
}

}  // namespace
}  // namespace vr
