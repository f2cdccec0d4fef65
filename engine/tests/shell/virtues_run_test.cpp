// The virtues in a whole run: virtues.json found in the data folder, a deed paid by the start
// script's global, its label over the Avatar in the screenshot, and the "VIRT" section of a save.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "gamedata/save_writer.h"
#include "growth/virtues.h"
#include "samples/sample_start_script.h"
#include "shell/program_run.h"
#include "world/world.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// The start script: the music egg's cache-in (run at every start) sets G[800:1].
constexpr std::uint16_t flag_offset = 800;
// Deed d1 pays 3 valor once the global at 800, size 1, is set. The 800 is written out in the text,
// so it must change together with flag_offset.
const std::string paying_deed = R"({"deeds": [{"id": "d1", "when": {"global": [800, 1]}, "pay": {"valor": 3}}]})";

// Reads a whole file with its zero bytes kept. A file that cannot be opened gives an empty string,
// not an error, so a caller that looks for missing text must check for that first.
std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The virtues section as written for these values and marks.
std::string section(const std::array<std::int32_t, 8>& values, const std::vector<std::string>& marks) {
    // The expected bytes come from SaveWriter, so number and string encoding need not be repeated
    // here. The tests search a save for this exact run of bytes, so the order of the calls, of the
    // values and of the marks all count.
    SaveWriter out;
    out.put_tag("VIRT");
    out.put_u8(1);
    out.put_u8(8);
    for (std::int32_t v : values) out.put_i32(v);
    // The count goes before the strings, and is written even when there are no marks.
    out.put_u32(static_cast<std::uint32_t>(marks.size()));
    for (const std::string& m : marks) out.put_string(m);
    const std::vector<std::uint8_t> bytes = out.take();
    return {bytes.begin(), bytes.end()};
}

// Gives each test a game whose start script sets the flag, and a working folder of its own,
// because the program looks for data/virtues.json under the current folder. The current folder
// belongs to the whole process, so it is changed in the constructor and put back in the
// destructor.
class VirtuesRun : public SampleGameRun {
protected:
    VirtuesRun() {
        std::string error;
        const kit::GameFiles files = kit::game_files(kit::sample_game_with_start_script(flag_offset));
        // EXPECT and not ASSERT, since a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(kit::write_game_files(game_dir, files, error)) << error;
        fs::create_directories(folder.path() / "work");
        fs::current_path(folder.path() / "work");
    }
    // Runs before the base class is torn down, so the process has already left the temporary
    // folder by then.
    ~VirtuesRun() override { fs::current_path(saved); }

    // The path is given from the temporary folder's root; seen from the working folder it is
    // data/virtues.json.
    void data_file(const std::string& text) { folder.write_text("work/data/virtues.json", text); }
    std::string saves() const { return (folder.path() / "saves").string(); }

    // How many pixels of the screenshot have Valor's label colour: the sample palette's nearest
    // colour to (255, 90, 70) among indexes 16 to 254.
    int valor_pixels(const std::string& shot) {
        // The palette is read from the same game folder that the runs use, with its loading
        // messages caught and dropped.
        GameData data;
        GameFolder game;
        testing::internal::CaptureStderr();
        const bool loaded = game.open(game_dir) && data.load(game);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(loaded);
        std::int64_t best = std::numeric_limits<std::int64_t>::max();
        Rgb main{};
        for (int i = 16; i <= 254; ++i) {
            const Rgb c = data.palette8[static_cast<std::size_t>(i)];
            const std::int64_t dr = c.r - 255, dg = c.g - 90, db = c.b - 70;
            // A weighted squared distance in which green counts most and blue least. Being 10 off
            // in red costs 3 * 100 = 300, and 10 off in green costs 400, so the first would win.
            const std::int64_t d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            // The strict comparison keeps the lowest index when two colours are equally near.
            if (d < best) {
                best = d;
                main = c;
            }
        }
        int w = 0, h = 0, n = 0;
        const std::string png = file_bytes(shot);
        // The last argument asks for three bytes a pixel whatever the file holds; n receives the
        // file's own channel count and is not used for the offsets.
        stbi_uc* p = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), static_cast<int>(png.size()),
                                           &w, &h, &n, 3);
        EXPECT_NE(p, nullptr) << shot;
        // A count of -1 fails both the "more than 5" and the "exactly 0" check, so an unreadable
        // picture cannot pass as one without a label.
        if (!p) return -1;
        int count = 0;
        // Above the Avatar, who stands in the middle of the 320 x 200 view.
        for (int y = 0; y < 100 && y < h; ++y)
            for (int x = 100; x < 220 && x < w; ++x) {
                // Rows follow each other without gaps: in a picture 320 wide, x 100 on row 2
                // starts at byte 3 * (2 * 320 + 100) = 2220.
                const stbi_uc* px = p + 3 * (y * w + x);
                if (px[0] == main.r && px[1] == main.g && px[2] == main.b) ++count;
            }
        // The pixels belong to stb_image and must be given back through its own call.
        stbi_image_free(p);
        return count;
    }

    // Members are initialised before the constructor's body, so this holds the folder from before
    // the change.
    fs::path saved = fs::current_path();
};

TEST_F(VirtuesRun, StartUpLogsAMissingOrRejectedFileAndStaysOn) {
    App app;
    std::string err;
    ASSERT_FALSE(start(app, {"--game", game_dir, "--no-video", "--no-name"}, &err));
    EXPECT_TRUE(names_missing_data_file(err, "virtues.json (built-in virtues, maximum 50)")) << err;
    EXPECT_TRUE(virtues_of(*app.game_mode->world)->enabled);

    // The maximum comes before the faulty deed on purpose: "Valour" is refused as a name, while
    // the 40 read earlier must remain.
    data_file(R"({"max": 40, "deeds": [{"id": "x", "when": true, "pay": {"Valour": 1}}]})");
    App rejected;
    ASSERT_FALSE(start(rejected, {"--game", game_dir, "--no-video", "--no-name"}, &err));
    const std::string data = (folder.path() / "work/data").string();  // the working folder's, whole
    EXPECT_TRUE(has_line(err, "virtues: " + data + "/virtues.json: deed x: bad pay Valour")) << err;
    const Virtues& v = *virtues_of(*rejected.game_mode->world);
    EXPECT_TRUE(v.enabled);
    EXPECT_EQ(v.maximum, 40);  // what was read before the fault stays

    data_file(paying_deed);
    App off;
    // Switched off, the file is still read without a message: its one deed is there, but enabled
    // is false.
    ASSERT_FALSE(start(off, {"--game", game_dir, "--no-video", "--no-name", "--virtues", "off"}, &err));
    EXPECT_EQ(err.find("virtues:"), std::string::npos) << err;
    EXPECT_FALSE(virtues_of(*off.game_mode->world)->enabled);
    EXPECT_EQ(virtues_of(*off.game_mode->world)->deeds.size(), 1u);
    // Settings are shared by the whole process, so this comes after the starts that must not see
    // it.
    Settings::instance().values["virtues"] = "0";
    App by_setting;
    ASSERT_FALSE(start(by_setting, {"--game", game_dir, "--no-video", "--no-name"}, &err));
    EXPECT_FALSE(virtues_of(*by_setting.game_mode->world)->enabled);
}

TEST_F(VirtuesRun, APaidDeedShowsItsLabelOverTheAvatar) {
    data_file(paying_deed);
    const std::string on_shot = (folder.path() / "on.png").string();
    const std::string off_shot = (folder.path() / "off.png").string();
    // The two runs differ only in --virtues off and the picture's name, so label-coloured pixels
    // in the first alone must come from the virtues.
    const RunOutput on = run({"--game", game_dir, "--saves", saves(), "--skip-opening", "--frames", "60",
                              "--screenshot", on_shot});
    ASSERT_EQ(on.exit_code, 0) << on.err;
    const RunOutput off = run({"--game", game_dir, "--saves", saves(), "--skip-opening", "--frames", "60",
                               "--screenshot", off_shot, "--virtues", "off"});
    ASSERT_EQ(off.exit_code, 0) << off.err;
    EXPECT_GT(valor_pixels(on_shot), 5);
    EXPECT_EQ(valor_pixels(off_shot), 0);
}

TEST_F(VirtuesRun, TheSaveKeepsThePaymentAndALoadRestoresIt) {
    data_file(paying_deed);
    const std::string shot = (folder.path() / "s.png").string();
    // Frame 40 saves to slot 5 under the name Paid, and the run ends at 42, after the deed has
    // been paid.
    const RunOutput paid = run({"--game", game_dir, "--saves", saves(), "--skip-opening", "--play",
                                "40:save:5,Paid", "--frames", "42", "--screenshot", shot});
    ASSERT_EQ(paid.exit_code, 0) << paid.err;
    // Valor is the third of the eight values, and the mark names the virtue and the deed that paid
    // it.
    const std::string paid_section = section({0, 0, 3, 0, 0, 0, 0, 0}, {"Valor/deed/d1"});
    EXPECT_NE(file_bytes(fs::path(saves()) / "voren_005.sav").find(paid_section), std::string::npos);

    // Without the deed in the data, only the load can bring the payment back.
    data_file("{}");
    const RunOutput loaded = run({"--game", game_dir, "--saves", saves(), "--load", "5", "--play",
                                  "5:save:6,Again", "--frames", "7", "--screenshot", shot});
    ASSERT_EQ(loaded.exit_code, 0) << loaded.err;
    EXPECT_NE(file_bytes(fs::path(saves()) / "voren_006.sav").find(paid_section), std::string::npos);

    // The same empty data with a new game in place of the load: this shows that the payment in
    // slot 6 came from slot 5.
    const RunOutput fresh = run({"--game", game_dir, "--saves", saves(), "--skip-opening", "--play",
                                 "5:save:7,Fresh", "--frames", "7", "--screenshot", shot});
    ASSERT_EQ(fresh.exit_code, 0) << fresh.err;
    const std::string fresh_image = file_bytes(fs::path(saves()) / "voren_007.sav");
    // Searching an empty string would also find no "VIRT", so the save must be shown to exist
    // first.
    ASSERT_FALSE(fresh_image.empty());
    EXPECT_EQ(fresh_image.find("VIRT"), std::string::npos);
}

}  // namespace
}  // namespace vr
