#pragma once
// Runs the whole program in-process over a sample game folder, for the shell's tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/fix_switches.h"
#include "gamedata/settings.h"
#include "samples/sample_game.h"
#include "shell/data_paths.h"
#include "samples/temp_dir.h"
#include "shell/startup.h"
#include "world/map_patches.h"

namespace vr {

// What one in-process run of the program printed and returned.
struct RunOutput {
    int exit_code = -1;
    std::string out;
    std::string err;
};

inline std::vector<const char*> argv_of(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"voren"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return argv;
}

// Whether `text` holds `line` as a whole line.
inline bool has_line(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// The lines of `log` that begin with one of the prefixes, in order.
inline std::vector<std::string> lines_with(const std::string& log, std::initializer_list<std::string_view> prefixes) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < log.size()) {
        const std::size_t end = std::min(log.find('\n', at), log.size());
        const std::string_view line(log.data() + at, end - at);
        for (const std::string_view p : prefixes)
            if (line.starts_with(p)) out.emplace_back(line);
        at = end + 1;
    }
    return out;
}

// The final screenshot's report of the camera point: "x,y,z" after "camera ".
inline std::string camera_of(const std::string& log) {
    const auto at = log.find(", camera ");
    if (at == std::string::npos) return {};
    const auto from = at + 9;
    return log.substr(from, log.find(',', log.find(',', log.find(',', from) + 1) + 1) - from);
}

// Whether the start-up line of the missing data files, "data files: NAME (WHAT), ... not found in
// <folders>" of a run without --data, names `name_and_what` ("virtues.json (built-in ...)").
inline bool names_missing_data_file(const std::string& log, const std::string& name_and_what) {
    const std::string tail = data_file_not_found({program_folder("voren"), ""}, "");
    for (const std::string& line : lines_with(log, {"data files: "})) {
        if (!line.ends_with(tail)) continue;
        const std::string names = line.substr(12, line.size() - 12 - tail.size());
        if ((", " + names + ",").find(", " + name_and_what + ",") != std::string::npos) return true;
    }
    return false;
}

// The log of a run less the notes that the sample game has no FIRST egg, which its new game gives:
// the log line and the toast's.
inline std::string without_start_egg_note(std::string text) {
    for (const std::string note :
         {"startup: FIRST egg not found; the opening is skipped\n", "toast: This game has no opening scene; you start at once.\n"})
        for (auto at = text.find(note); at != std::string::npos; at = text.find(note))
            text.erase(at, note.size());
    return text;
}

// A WAV file's channels, rate, frame count and whether any sample is not 0.
struct WavFacts {
    int channels = 0;
    int rate = 0;
    std::size_t frames = 0;
    bool sounds = false;
};
inline WavFacts wav_facts(const std::string& path) {
    std::vector<std::uint8_t> b;
    EXPECT_TRUE(read_file_bytes(path, b)) << path;
    if (b.size() < 44) return {};
    auto le = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
        return v;
    };
    WavFacts f;
    f.channels = static_cast<int>(le(22, 2));
    f.rate = static_cast<int>(le(24, 4));
    f.frames = le(40, 4) / (2u * static_cast<std::uint32_t>(std::max(f.channels, 1)));
    f.sounds = std::any_of(b.begin() + 44, b.end(), [](std::uint8_t v) { return v != 0; });
    return f;
}

// Each test starts with empty settings, the default switches and map patches, and the sample game
// written to `game_dir`.
class SampleGameRun : public testing::Test {
protected:
    SampleGameRun() {
        Settings::instance().values.clear();
        Settings::instance().path.clear();
        std::string error;
        game_dir = (folder.path() / "game").string();
        EXPECT_TRUE(kit::write_game_files(game_dir, kit::game_files(kit::sample_game()), error)) << error;
    }
    ~SampleGameRun() override {
        Settings::instance().values.clear();
        Settings::instance().path.clear();
        map_patches() = named_spots();
    }

    // The whole program with `args` after its name.
    RunOutput run(const std::vector<std::string>& args) {
        const std::vector<const char*> argv = argv_of(args);
        RunOutput r;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        r.exit_code = run_program(static_cast<int>(argv.size()), argv.data());
        r.err = testing::internal::GetCapturedStderr();
        r.out = testing::internal::GetCapturedStdout();
        return r;
    }

    // Start-up alone, keeping the App for a look at what it set up.
    std::optional<int> start(App& app, const std::vector<std::string>& args, std::string* err = nullptr) {
        const std::vector<const char*> argv = argv_of(args);
        testing::internal::CaptureStderr();
        std::optional<int> code = start_up(app, static_cast<int>(argv.size()), argv.data());
        const std::string text = testing::internal::GetCapturedStderr();
        if (err) *err = text;
        return code;
    }

    ScopedFixSwitches switches;
    kit::TempDir folder;
    std::string game_dir;
};

}  // namespace vr
