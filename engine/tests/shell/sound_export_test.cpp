/*
 * Runs the program with --export-sound and checks the exit code, the log line and the WAV file,
 * for a sound effect and then for music. Both tests read the written file back with wav_facts.
 * They then go through requests that must fail and share one target path, and check at the end
 * that nothing was written there. Exit code 2 stands for a malformed spec, 1 for a well-formed one
 * that could not be carried out.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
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
    // The expected length comes from the sample's own values, not from the file, so a lost sample
    // shows in both the log line and the frame count.
    const std::size_t count = kit::sample_sound_values(12).size();
    EXPECT_TRUE(has_line(r.err, "wrote sound 12 (" + std::to_string(count) + " samples, 11025 Hz) to " + out))
        << r.err;
    const WavFacts wav = wav_facts(out);
    EXPECT_EQ(std::tuple(wav.channels, wav.rate, wav.frames), std::tuple(1, 11025, count));
    EXPECT_TRUE(wav.sounds);

    // No file, no success: a spec that is not N:FILE is refused with the command line (exit code 2), a
    // sound the game does not have by the tool (1); neither writes anything.
    const std::string never = (folder.path() / "never.wav").string();
    const std::string form = " (N:FILE with a sound number, or mT:FILE or mT:SECS:FILE for music)";
    const std::vector<std::tuple<std::string, int, std::string>> refused = {
        {"12", 2, "bad value for --export-sound: 12" + form},
        {"-3:" + never, 2, "bad value for --export-sound: -3:" + never + form},
        {std::to_string(kit::kSampleSoundCount) + ":" + never, 1,
         "no sound " + std::to_string(kit::kSampleSoundCount)},
    };
    for (const auto& [spec, code, line] : refused) {
        r = run({"--game", game_dir, "--export-sound", spec});
        EXPECT_EQ(r.exit_code, code) << spec;
        EXPECT_TRUE(has_line(r.err, line)) << spec << ": " << r.err;
    }
    // The sound exists and the spec is well formed; just the folder is absent, so this failure
    // comes from saving.
    const std::string nowhere = (folder.path() / "no/such/x.wav").string();
    r = run({"--game", game_dir, "--export-sound", "12:" + nowhere});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(has_line(r.err, "sound: Could not save " + nowhere + ": No such file or directory")) << r.err;
    EXPECT_FALSE(fs::exists(never));
}

TEST_F(SoundExport, MusicIsRenderedForTheSecondsAsked) {
    const std::vector<std::uint8_t> font = kit::write_soundfont();
    const std::string sf = folder.write_text("gm.sf2", std::string(font.begin(), font.end())).string();
    const std::string track = "m" + std::to_string(kit::kSampleSongTrack);
    const std::string out = (folder.path() / "m.wav").string();
    RunOutput r = run({"--game", game_dir, "--soundfont", sf, "--export-sound", track + ":1.5:" + out});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // 1.5 s at 22050 Hz makes 33075 frames, while the log gives whole seconds and so says 2.
    EXPECT_TRUE(has_line(r.err, "wrote music track 65 (2 s) to " + out)) << r.err;
    const WavFacts wav = wav_facts(out);
    EXPECT_EQ(std::tuple(wav.channels, wav.rate, wav.frames), std::tuple(2, 22050, 33075u));
    EXPECT_TRUE(wav.sounds);

    const std::string never = (folder.path() / "never.wav").string();
    // Seconds that are no number above 0 and at most an hour are refused with the command line.
    for (const std::string secs : {"0", "-1", "nan", "inf", "3600.5", "abc", ""}) {
        // The empty entry gives two colons in a row, which must be refused and not read as
        // mT:FILE.
        const std::string spec = track + ":" + secs + ":" + never;
        r = run({"--game", game_dir, "--soundfont", sf, "--export-sound", spec});
        EXPECT_EQ(r.exit_code, 2) << secs;
        EXPECT_TRUE(has_line(r.err, "bad value for --export-sound: " + spec +
                                        " (N:FILE with a sound number, or mT:FILE or mT:SECS:FILE for music)"))
            << secs << ": " << r.err;
    }
    // The spec is good here and the font path is not, so the code is 1 instead of 2.
    r = run({"--game", game_dir, "--soundfont", (folder.path() / "none.sf2").string(), "--export-sound",
             track + ":1:" + never});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(has_line(r.err, "no SoundFont")) << r.err;
    EXPECT_FALSE(fs::exists(never));
}

}  // namespace
}  // namespace vr
