#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "gamemode/input_doc.h"
#include "shell/run_options.h"
#include "shell/usage.h"

namespace vr {
namespace {

ParseResult parse(std::vector<std::string> args) {
    return parse_run_options(args);
}

RunOptions parsed(std::vector<std::string> args) {
    ParseResult r = parse(args);
    EXPECT_EQ(r.outcome, ParseOutcome::run) << r.error;
    return r.options;
}

TEST(RunOptions, NoArgumentsGiveTheDefaults) {
    const RunOptions o = parsed({});
    EXPECT_EQ(o.view_map, -1);
    EXPECT_EQ(o.frames, 1);
    EXPECT_EQ(o.shot_scale, 1);
    EXPECT_EQ(o.export_scale, 3);
    EXPECT_EQ(o.hud_mode, -1);
    EXPECT_EQ(o.zoom_step, -1);
    EXPECT_EQ(o.companions, -1);
    EXPECT_EQ(o.world, -1);
    EXPECT_EQ(o.platform_config.title, "U8 Lumen Arch");
    EXPECT_EQ(o.platform_config.scale, 3);
    EXPECT_EQ(o.platform_config.scale_mode, ScaleMode::integer);
    EXPECT_TRUE(o.platform_config.aspect_correction);
    EXPECT_FALSE(o.platform_config.headless);
    EXPECT_TRUE(o.platform_config.audio);
    EXPECT_EQ(o.platform_config.window_width, 0);
}

// Each row: the arguments and a check of what they set.
struct OptionCase {
    std::vector<std::string> args;
    std::function<bool(const RunOptions&)> check;
};

TEST(RunOptions, EachOptionSetsItsField) {
    const OptionCase cases[] = {
        {{"--game", "--edit"}, [](const RunOptions& o) { return o.game_dir == "--edit" && !o.edit; }},
        {{"--view-map", "5"}, [](const RunOptions& o) { return o.view_map == 5; }},
        {{"--view-map", "  -7xyz"}, [](const RunOptions& o) { return o.view_map == -7; }},
        {{"--view-map", "abc"}, [](const RunOptions& o) { return o.view_map == 0; }},
        {{"--at", "100,200,30xyz"},
         [](const RunOptions& o) { return o.at_given && o.at_x == 100 && o.at_y == 200 && o.at_z == 30; }},
        {{"--at", "1, -2,+3"},
         [](const RunOptions& o) { return o.at_x == 1 && o.at_y == -2 && o.at_z == 3; }},
        {{"--warp", "1,2,3,4"},
         [](const RunOptions& o) { return o.warp_given && o.warp_z == 3 && o.warp_map == 4; }},
        {{"--mouse", "160,100"}, [](const RunOptions& o) { return o.mouse_given && o.mouse_y == 100; }},
        {{"--screenshot", "a.png"}, [](const RunOptions& o) { return o.screenshot == "a.png"; }},
        {{"--frames", "0"}, [](const RunOptions& o) { return o.frames == 1; }},
        {{"--shot-every", "-5"}, [](const RunOptions& o) { return o.shot_every == 0; }},
        {{"--shot-every", "10"}, [](const RunOptions& o) { return o.shot_every == 10; }},
        {{"--frame-scale", "9"}, [](const RunOptions& o) { return o.frame_scale == 4; }},
        {{"--frame-scale", "0"}, [](const RunOptions& o) { return o.frame_scale == 1; }},
        {{"--zoom-step", "9"}, [](const RunOptions& o) { return o.zoom_step == 6; }},
        {{"--scale", "0"}, [](const RunOptions& o) { return o.platform_config.scale == 1; }},
        {{"--scale", "4"}, [](const RunOptions& o) { return o.platform_config.scale == 4; }},
        {{"--hud", "panel"}, [](const RunOptions& o) { return o.hud_mode == 1 && !o.hud_status; }},
        {{"--hud", "classic"}, [](const RunOptions& o) { return o.hud_mode == 0; }},
        {{"--hud", "--edit"}, [](const RunOptions& o) { return o.hud_status && o.edit && o.hud_mode == -1; }},
        {{"--hud"}, [](const RunOptions& o) { return o.hud_status; }},
        {{"--world", "stitched"}, [](const RunOptions& o) { return o.world == 1; }},
        {{"--world", "original"}, [](const RunOptions& o) { return o.world == 0; }},
        {{"--companions", "on"}, [](const RunOptions& o) { return o.companions == 1; }},
        {{"--companions", "off"}, [](const RunOptions& o) { return o.companions == 0; }},
        {{"--bug-fixes", "off", "--leveling", "off", "--creatures", "on", "--virtues", "off"},
         [](const RunOptions& o) {
             return o.bug_fixes == 0 && o.leveling == 0 && o.creatures == 1 && o.virtues == 0;
         }},
        {{"--underworld-entrance", "off", "--npc-dialog", "on"},
         [](const RunOptions& o) { return o.underworld_entrance == 0 && o.npc_dialog == 1; }},
        {{"--combat", "turn"}, [](const RunOptions& o) { return o.combat == 1; }},
        {{"--combat", "realtime"}, [](const RunOptions& o) { return o.combat == 0; }},
        {{"--controls", "classic"}, [](const RunOptions& o) { return o.controls == 0; }},
        {{"--classic", "--controls", "responsive"}, [](const RunOptions& o) { return o.controls == 1; }},
        {{"--controls", "responsive", "--classic"}, [](const RunOptions& o) { return o.controls == 0; }},
        {{"--intro", "--no-intro"}, [](const RunOptions& o) { return o.intro == 0; }},
        {{"--no-start-menu", "--start-menu"}, [](const RunOptions& o) { return o.start_menu == 1; }},
        {{"--no-smooth"}, [](const RunOptions& o) { return o.smooth == 0; }},
        {{"--scale-mode", "fit"},
         [](const RunOptions& o) { return o.platform_config.scale_mode == ScaleMode::fit; }},
        {{"--scale-mode", "stretch"},
         [](const RunOptions& o) { return o.platform_config.scale_mode == ScaleMode::stretch; }},
        {{"--scale-mode", "fit", "--scale-mode", "integer"},
         [](const RunOptions& o) { return o.platform_config.scale_mode == ScaleMode::integer; }},
        {{"--no-aspect", "--fullscreen"},
         [](const RunOptions& o) {
             return !o.platform_config.aspect_correction && o.platform_config.fullscreen;
         }},
        {{"--window", "1280x720"},
         [](const RunOptions& o) {
             return o.platform_config.window_width == 1280 && o.platform_config.window_height == 720;
         }},
        {{"--window", " 800x 600junk"},
         [](const RunOptions& o) { return o.platform_config.window_height == 600; }},
        {{"--zoom", "1/128"}, [](const RunOptions& o) { return o.zoom_shift == 7; }},
        {{"--export-scale", "1/2"}, [](const RunOptions& o) { return o.export_scale == 1; }},
        {{"--load", "3", "--saves", "s"},
         [](const RunOptions& o) { return o.load_slot == 3 && o.saves_dir == "s"; }},
        {{"--frames", "3", "--frames", "7"}, [](const RunOptions& o) { return o.frames == 7; }},
        {{"--mute"}, [](const RunOptions& o) { return o.mute && !o.platform_config.audio; }},
        {{"--write-known-table", "k.txt", "--zoom-roundtrip", "--bench"},
         [](const RunOptions& o) { return o.known_table_out == "k.txt" && o.zoom_roundtrip && o.bench; }},
    };
    for (const OptionCase& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        const ParseResult r = parse(c.args);
        ASSERT_EQ(r.outcome, ParseOutcome::run) << joined << r.error;
        EXPECT_TRUE(c.check(r.options)) << joined;
    }
}

// Every option the usage text names is known to the parser, with a value where it needs one.
TEST(RunOptions, EveryOptionOfTheUsageTextIsAccepted) {
    const std::string text(usage_text());
    const std::regex option_name("--[a-z0-9-]+");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option_name); it != std::sregex_iterator();
         ++it)
        names.insert(it->str());
    ASSERT_GT(names.size(), 60u);
    for (const std::string& name : names) {
        if (name == "--help" || name == "--version") continue;
        bool accepted = parse({name}).outcome == ParseOutcome::run;
        for (const char* value : {"1,2,3,4", "2x3", "on", "stitched", "classic", "turn", "fit"})
            accepted = accepted || parse({name, value}).outcome == ParseOutcome::run;
        EXPECT_TRUE(accepted) << name;
    }
}

TEST(RunOptions, BadArgumentsStopParsing) {
    struct Case {
        std::vector<std::string> args;
        ParseOutcome outcome;
        std::string argument;
    };
    const Case cases[] = {
        {{"--game"}, ParseOutcome::bad_argument, "--game"},
        {{"--frobnicate"}, ParseOutcome::bad_argument, "--frobnicate"},
        {{"--Edit"}, ParseOutcome::bad_argument, "--Edit"},
        {{"--game=dir"}, ParseOutcome::bad_argument, "--game=dir"},
        {{"-x"}, ParseOutcome::bad_argument, "-x"},
        {{"map.png"}, ParseOutcome::bad_argument, "map.png"},
        {{"--bogus", "--help"}, ParseOutcome::bad_argument, "--bogus"},
        {{"--help", "--bogus"}, ParseOutcome::help, "--help"},
        {{"-h"}, ParseOutcome::help, "-h"},
        {{"--version", "--game"}, ParseOutcome::version, "--version"},
        {{"--at", "100,200"}, ParseOutcome::bad_value, "100,200"},
        {{"--at", "100,,3"}, ParseOutcome::bad_value, "100,,3"},
        {{"--at", "1 ,2,3"}, ParseOutcome::bad_value, "1 ,2,3"},
        {{"--warp", "1,2,3"}, ParseOutcome::bad_value, "1,2,3"},
        {{"--mouse", "x,y"}, ParseOutcome::bad_value, "x,y"},
        {{"--window", "800"}, ParseOutcome::bad_value, "800"},
        {{"--window", "800X600"}, ParseOutcome::bad_value, "800X600"},
        {{"--window", "800 x600"}, ParseOutcome::bad_value, "800 x600"},
        {{"--window", "x600"}, ParseOutcome::bad_value, "x600"},
    };
    for (const Case& c : cases) {
        const ParseResult r = parse(c.args);
        EXPECT_EQ(r.outcome, c.outcome) << c.args[0];
        EXPECT_EQ(r.argument, c.argument) << c.args[0];
        EXPECT_EQ(r.error, c.outcome == ParseOutcome::bad_argument ? "bad argument: " + c.argument : "");
        EXPECT_EQ(r.exit_code(),
                  c.outcome == ParseOutcome::help || c.outcome == ParseOutcome::version ? 0 : 2);
    }
}

// A choice option's words are exact: any other word is a bad argument, never the other choice.
TEST(RunOptions, AChoiceWordItDoesNotKnowIsABadArgument) {
    struct Case {
        const char* option;
        const char* word;
    };
    const Case cases[] = {
        {"--combat", "real-time"}, {"--combat", "turns"},          {"--companions", "no"},
        {"--bug-fixes", "Off"},    {"--leveling", "0"},            {"--creatures", ""},
        {"--virtues", "false"},    {"--underworld-entrance", "x"}, {"--npc-dialog", "on "},
        {"--world", "Stitched"},   {"--controls", "modern"},       {"--scale-mode", "zoom"},
    };
    for (const Case& c : cases) {
        const ParseResult r = parse({c.option, c.word, "--edit"});
        const std::string both = std::string(c.option) + " " + c.word;
        EXPECT_EQ(r.outcome, ParseOutcome::bad_argument) << both;
        EXPECT_EQ(r.error, "bad argument: " + both);
        EXPECT_EQ(r.exit_code(), 2) << both;
        EXPECT_FALSE(r.options.edit) << "parsing stops at " << both;
    }
}

std::string read_all(std::FILE* f) {
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    return s;
}

TEST(RunOptions, ReportWritesWhatEachOutcomeAsks) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out, err;
    };
    const std::string usage = std::string(usage_text()) + "\n";
    const Case cases[] = {
        {{"--nope"}, 2, usage, "bad argument: --nope\n"},
        {{"--mouse", "1"}, 2, usage, ""},
        {{"--combat", "real-time"}, 2, usage, "bad argument: --combat real-time\n"},
        {{"--help"}, 0, usage, ""},
        {{"--version"}, 0, "U8 Lumen Arch 0.27.1\n", ""},
        {{"--edit"}, -1, "", ""},
    };
    for (const Case& c : cases) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        ASSERT_TRUE(out && err);
        EXPECT_EQ(report_parse_result(parse(c.args), out, err), c.code) << c.args[0];
        EXPECT_EQ(read_all(out), c.out) << c.args[0];
        EXPECT_EQ(read_all(err), c.err) << c.args[0];
        std::fclose(out);
        std::fclose(err);
    }
    EXPECT_EQ(usage_text().substr(0, 13), "U8 Lumen Arch");
    EXPECT_NE(usage_text().back(), '\n');
    // The game's input lines come from its tables, between the data files and the viewer's keys.
    const std::string text(usage_text());
    const std::size_t keys = text.find("\n" + game_keys_usage() + "\nTurn-based fight keys: ");
    EXPECT_NE(keys, std::string::npos);
    EXPECT_LT(text.find("\nData files: "), keys);
    const std::string mouse_and_pad = game_mouse_usage() + "\n" + game_pad_usage();
    EXPECT_NE(text.find("\n" + mouse_and_pad + "\nViewer keys: "), std::string::npos);
}

TEST(RunOptions, HeadlessAndAudioAreDerivedWhenParsed) {
    struct Case {
        std::vector<std::string> args;
        bool headless, audio;
    };
    const Case cases[] = {
        {{}, false, true},
        {{"--mute"}, false, false},
        {{"--screenshot", "s.png"}, true, false},
        {{"--screenshot", "s.png", "--no-video"}, true, false},
        // Without video and without a screenshot nothing could ever end the run: it is headless too.
        {{"--no-video"}, true, false},
    };
    for (const Case& c : cases) {
        const RunOptions o = parsed(c.args);
        EXPECT_EQ(o.platform_config.headless, c.headless) << c.args.size();
        EXPECT_EQ(o.platform_config.audio, c.audio) << c.args.size();
    }
}

TEST(RunOptions, OutsizedNumbersAreHeldWithinBounds) {
    const std::string huge = "99999999999999999999999";
    RunOptions o = parsed({"--view-map", huge, "--load", "-" + huge, "--frames", huge, "--at",
                           huge + ",-" + huge + ",2147483648"});
    EXPECT_EQ(o.view_map, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(o.load_slot, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(o.frames, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(o.at_x, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(o.at_y, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(o.at_z, std::numeric_limits<std::int32_t>::max());

    o = parsed({"--shot-scale", "4294967297", "--scale", huge, "--window", huge + "x" + huge});
    EXPECT_EQ(o.shot_scale, kMaxShotScale);
    EXPECT_EQ(o.platform_config.scale, kMaxWindowScale);
    EXPECT_EQ(o.platform_config.window_width, kMaxWindowSide);
    EXPECT_EQ(o.platform_config.window_height, kMaxWindowSide);

    // 4294967296 would wrap to 0 in 32 bits; it must not become a small or negative scale.
    o = parsed({"--shot-scale", "4294967296", "--window", "-5x4294967296"});
    EXPECT_EQ(o.shot_scale, kMaxShotScale);
    EXPECT_EQ(o.platform_config.window_width, 0);
    EXPECT_EQ(o.platform_config.window_height, kMaxWindowSide);

    o = parsed({"--shot-scale", "-3"});
    EXPECT_EQ(o.shot_scale, 1);
}

TEST(ZoomShift, RatiosBecomeShifts) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"1/8", 3},   {"8", 3},    {"0.125", 3}, {"1/3", 1},   {"0.3", 1},    {"2", 1},
        {"1/128", 7}, {"1", 0},    {"", 0},      {"abc", 0},   {"0", 0},      {"1/0", 0},
        {"-8", 0},    {"1/-8", 0}, {"4095", 11}, {"4096", 12}, {"1e300", 12}, {"1e-300", 12},
        {"inf", 12},  {"-inf", 0}, {"nan", 0},   {"1/nan", 0}, {"1.4", 0},    {"1.5", 1},
    };
    for (const auto& [text, shift] : cases) EXPECT_EQ(parse_zoom_shift(text), shift) << text;
}

}  // namespace
}  // namespace vr
