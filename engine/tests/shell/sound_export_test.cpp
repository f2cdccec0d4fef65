#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/soundfont_writer.h"
#include "samples/sample_music.h"
#include "samples/sonarc_writer.h"
#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

using SoundExport = SampleGameRun;

TEST_F(SoundExport, AnEffectIsWrittenMonoAtItsOwnRate) {
    const std::string out = (folder.path() / "x.wav").string();
    RunOutput r = run({"--game", game_dir, "--export-sound", "12:" + out});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::size_t count = kit::sample_sound_values(12).size();
    EXPECT_TRUE(has_line(r.err, "wrote sound 12 (" + std::to_string(count) + " samples, 11025 Hz) to " + out))
        << r.err;
    const WavFacts wav = wav_facts(out);
    EXPECT_EQ(std::tuple(wav.channels, wav.rate, wav.frames), std::tuple(1, 11025, count));
    EXPECT_TRUE(wav.sounds);

    // No file, no success: each of these names the sound and writes nothing.
    const std::string never = (folder.path() / "never.wav").string();
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"12", "no sound 12"},
        {"-3:" + never, "no sound -3"},
        {std::to_string(kit::kSampleSoundCount) + ":" + never,
         "no sound " + std::to_string(kit::kSampleSoundCount)},
    };
    for (const auto& [spec, line] : refused) {
        r = run({"--game", game_dir, "--export-sound", spec});
        EXPECT_EQ(r.exit_code, 1) << spec;
        EXPECT_TRUE(has_line(r.err, line)) << spec << ": " << r.err;
    }
    const std::string nowhere = (folder.path() / "no/such/x.wav").string();
    r = run({"--game", game_dir, "--export-sound", "12:" + nowhere});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(has_line(r.err, "could not write sound 12 (" + std::to_string(count) + " samples, 11025 Hz) to " +
                                    nowhere))
        << r.err;
    EXPECT_FALSE(fs::exists(never));
}

TEST_F(SoundExport, MusicIsRenderedForTheSecondsAsked) {
    const std::vector<std::uint8_t> font = kit::write_soundfont();
    const std::string sf = folder.write_text("gm.sf2", std::string(font.begin(), font.end())).string();
    const std::string track = "m" + std::to_string(kit::kSampleSongTrack);
    const std::string out = (folder.path() / "m.wav").string();
    RunOutput r = run({"--game", game_dir, "--soundfont", sf, "--export-sound", track + ":1.5:" + out});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "wrote music track 65 (2 s) to " + out)) << r.err;
    const WavFacts wav = wav_facts(out);
    EXPECT_EQ(std::tuple(wav.channels, wav.rate, wav.frames), std::tuple(2, 22050, 33075u));
    EXPECT_TRUE(wav.sounds);

    const std::string never = (folder.path() / "never.wav").string();
    for (const std::string secs : {"0", "-1", "nan", "inf", "3600.5", "abc", ""}) {
        r = run({"--game", game_dir, "--soundfont", sf, "--export-sound", track + ":" + secs + ":" + never});
        EXPECT_EQ(r.exit_code, 1) << secs;
        EXPECT_NE(r.err.find("the seconds must be a number above 0 and at most 3600"), std::string::npos)
            << secs << ": " << r.err;
    }
    r = run({"--game", game_dir, "--soundfont", (folder.path() / "none.sf2").string(), "--export-sound",
             track + ":1:" + never});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(has_line(r.err, "no SoundFont")) << r.err;
    EXPECT_FALSE(fs::exists(never));
}

}  // namespace
}  // namespace vr
