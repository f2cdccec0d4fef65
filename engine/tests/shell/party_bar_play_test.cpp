// The party bar and banter as a player meets them: Mira, who has a portrait, joins and the bar opens
// in the top left corner with her picture and bars; P hides it and brings it back; down in the
// cellar Bram joins too, and at the cellar's banter point the two of them talk in turn.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/png_pixels.h"
#include "kit/png_writer.h"
#include "kit/sample_world.h"
#include "party/companion_world.h"
#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

constexpr const char* banter_text = R"({"pairs": [{"pair": ["mira", "bram"], "mood": "dry", "exchanges": [
  {"id": "cellar_talk", "lines": [{"mira": "Damp down here, {avatar}."}, {"bram": "Smells of old wine."},
                                   {"mira": "Let us not linger."}]}]}]})";
constexpr const char* points_text =
    R"({"points": [{"id": "cellar", "place": "the cellar", "map": 4, "x": 8300, "y": 8500, "z": 0, "r": 1024}]})";

// A 20 × 22 face: a dark frame of hair around a skin-coloured face with two eyes and a mouth.
std::vector<std::uint32_t> face_pixels() {
    std::vector<std::uint32_t> out(20 * 22, 0x5A3418FF);
    for (int y = 4; y < 21; ++y)
        for (int x = 3; x < 17; ++x) out[static_cast<std::size_t>(y) * 20 + x] = 0xE8B890FF;
    for (const int x : {6, 7, 12, 13}) out[9 * 20 + x] = 0x203060FF;
    for (int x = 7; x < 13; ++x) out[16 * 20 + x] = 0xA03030FF;
    out[0] = out[19] = 0;  // rounded corners
    return out;
}

class PartyBarPlay : public SampleGameRun {
protected:
    PartyBarPlay() {
        std::string error;
        world_dir = (folder.path() / "world").string();
        EXPECT_TRUE(kit::write_game_files(world_dir, kit::game_files(kit::sample_world()), error)) << error;
        std::string companions = kit::world_companions;
        const std::string art = R"("art": {"shape": 2, "recolour")";
        companions.replace(companions.find(art), art.size(), R"("art": {"portrait": "mira.png", "shape": 2, "recolour")");
        folder.write_text("work/data/companions.json", companions);
        folder.write_text("work/data/banter.json", banter_text);
        folder.write_text("work/data/banter_points.json", points_text);
        EXPECT_TRUE(kit::write_rgba_png((folder.path() / "work/data/mira.png").string(), 20, 22, face_pixels()));
        fs::current_path(folder.path() / "work");
    }
    ~PartyBarPlay() override { fs::current_path(saved); }
    std::string shot(const char* name) const { return (folder.path() / name).string(); }

    fs::path saved = fs::current_path();
    std::string world_dir;
};

// The pixels of a rectangle of a screenshot.
std::vector<std::uint32_t> region(const kit::RgbPicture& p, int x0, int y0, int x1, int y1) {
    std::vector<std::uint32_t> out;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) out.push_back(p.at(x, y));
    return out;
}

TEST_F(PartyBarPlay, MiraJoinsTheBarShowsHerPortraitPHidesItAndTheTwoTalkInTheCellar) {
    // Mira is talked to and joins (1, then bye 5); P twice; a walk down the trapdoor; Bram is talked
    // to and joins (1, then bye 2); then the Avatar stands at the cellar's banter point.
    const std::string script = "41:move:262,85;42:ldown;43:lup;45:ldown;46:lup;110:key:1;111:keyup:1;200:key:5;"
                               "201:keyup:5;230:shot:" + shot("bar.png") + ";240:key:p;241:keyup:p;245:shot:" +
                               shot("hidden.png") + ";250:key:p;251:keyup:p;255:shot:" + shot("back.png") +
                               ";260:move:176,156;261:rdown;266:rup;330:rdown;345:rup;390:move:82,78;391:ldown;"
                               "392:lup;394:ldown;395:lup;470:key:1;471:keyup:1;490:key:2;491:keyup:2";
    std::string shots;
    for (const int frame : {520, 600, 680, 800})
        shots += ";" + std::to_string(frame) + ":shot:" + shot(("talk" + std::to_string(frame) + ".png").c_str());
    const std::vector<std::string> args = {"--game", world_dir, "--skip-opening", "--play", script + shots,
                                           "--screenshot", shot("end.png"), "--frames", "801"};
    const RunOutput r = run(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("banter: 1 pairs, 1 points\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("banter: cellar_talk\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("party: picture"), std::string::npos) << "the portrait loads";

    const kit::RgbPicture bar = kit::decoded_png(shot("bar.png"));
    const kit::RgbPicture hidden = kit::decoded_png(shot("hidden.png"));
    const kit::RgbPicture back = kit::decoded_png(shot("back.png"));
    ASSERT_EQ(bar.width, 320);
    // The bar at (4, 3), two cells of 26 × 33: its frame colour runs along the top of both cells.
    const std::uint32_t frame_colour = bar.at(4, 3);
    for (const int x : {4, 29, 32, 57}) EXPECT_EQ(bar.at(x, 3), frame_colour) << x;
    EXPECT_NE(bar.at(60, 3), frame_colour) << "no third cell: 56 pixels wide";
    // Mira's portrait in her cell: the face's skin in the middle, and her bars below it.
    EXPECT_NE(bar.at(44, 16), bar.at(44, 5)) << "the face on its frame of hair";
    EXPECT_EQ(region(bar, 32, 3, 58, 36), region(back, 32, 3, 58, 36)) << "P twice brings the same bar back";
    EXPECT_NE(region(bar, 32, 3, 58, 36), region(hidden, 32, 3, 58, 36)) << "P hides it";

    // In the cellar the three lines follow one another over the speakers' heads, then quiet.
    std::vector<std::vector<std::uint32_t>> talk;
    for (const char* name : {"talk520.png", "talk600.png", "talk680.png", "talk800.png"})
        talk.push_back(region(kit::decoded_png(shot(name)), 0, 60, 320, 90));
    for (std::size_t i = 1; i < talk.size(); ++i) EXPECT_NE(talk[i], talk[i - 1]) << i;
}

}  // namespace
}  // namespace vr
