/*
 * Checks how a command line becomes run options, what is reported when it does not, and how the
 * single values in it are read. Each test hands argument lists to the parser through a small
 * helper and compares the outcome, the options, the error line and the exit code with a table of
 * expected results. Two tests also take the option names out of the usage text and try each one,
 * so the text, the parser and the tables are held together. The last tests call the number, ratio
 * and edit distance readers directly. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <cstdio>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gamemode/input_doc.h"
#include "shell/option_values.h"
#include "shell/run_options.h"
#include "shell/usage.h"

namespace vr {
namespace {

// The list is taken by value so that a braced list can be written right at the call. It holds only
// the arguments: the program's own name is not among them.
ParseResult parse(std::vector<std::string> args) {
    return parse_run_options(args);
}

// The option names in a text, in order: "--" and the lower-case letters, digits and dashes after it.
std::vector<std::string> option_names(std::string_view text) {
    // Capitals, blanks, '=' and brackets end a name, so "--frames=5" in a text gives "--frames".
    // The dash belongs to the set, which keeps a name such as "--scale-mode" in one piece.
    const auto in_name = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; };
    std::vector<std::string> names;
    // The search goes on from the end of the last match, which is at least two characters further
    // along, so the loop ends even on a text full of bare dashes.
    for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at)) {
        std::size_t end = at + 2;
        while (end < text.size() && in_name(text[end])) ++end;
        // A lone "--" with no name after it leaves end at at + 2 and is skipped. Names are copied
        // into strings of their own and kept as often as they occur; a caller that wants each once
        // puts them in a set.
        if (end > at + 2) names.emplace_back(text.substr(at, end - at));
        at = end;
    }
    return names;
}

// For tests that need a command line to be accepted. A refusal is recorded as a failure with the
// parser's error, but the options still come back and the caller's checks go on: the ASSERT macros
// return without a value, so they cannot be used in a function that returns one.
RunOptions parsed(std::vector<std::string> args) {
    ParseResult r = parse(args);
    EXPECT_EQ(r.outcome, ParseOutcome::run) << r.error;
    return r.options;
}

// The fields that start at -1 have it as "not given". Their options set only 0 or more (a map from
// 0 to 255, a step from 0 to 6, a choice of 0 or 1), so -1 stays distinct from every value a user
// can pick.
TEST(RunOptions, NoArgumentsGiveTheDefaults) {
    const RunOptions o = parsed({});
    EXPECT_EQ(o.view_map, -1);
    EXPECT_EQ(o.frames, 1);
    EXPECT_EQ(o.shot_scale, 1);
    // The export scale is held as a power of two, not as the divisor: "1/2" sets 1 and "1/1024"
    // sets 10 in the table below, so the default 3 stands for 1/8.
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
    // Zero means that no window size was asked for; --window takes sizes from 1 to 8192, so it
    // cannot produce this value itself.
    EXPECT_EQ(o.platform_config.window_width, 0);
}

// Each row: the arguments and a check of what they set.
struct OptionCase {
    std::vector<std::string> args;
    // Gets the parsed options and tells whether the row holds. It gives a single yes or no, so a
    // failure shows the row's arguments but not which part of the condition was false.
    std::function<bool(const RunOptions&)> check;
};

// The rows fix the reading order as well as the fields. An option that wants a value takes the
// next word whatever it looks like, so "--game --edit" names a folder "--edit" and leaves edit
// off. When two options set the same field the later one wins: "--classic --controls responsive"
// ends with controls 1, and the other way round with 0.
TEST(RunOptions, EachOptionSetsItsField) {
    const OptionCase cases[] = {
        {{"--game", "--edit"}, [](const RunOptions& o) { return o.game_dir == "--edit" && !o.edit; }},
        {{"--view-map", "5"}, [](const RunOptions& o) { return o.view_map == 5; }},
        {{"--view-map", " 7 "}, [](const RunOptions& o) { return o.view_map == 7; }},
        {{"--at", "100,200,30"},
         [](const RunOptions& o) { return o.at_given && o.at_x == 100 && o.at_y == 200 && o.at_z == 30; }},
        {{"--at", "1, -2,+3"},
         [](const RunOptions& o) { return o.at_x == 1 && o.at_y == -2 && o.at_z == 3; }},
        {{"--warp", "1,2,3,4"},
         [](const RunOptions& o) { return o.warp_given && o.warp_z == 3 && o.warp_map == 4; }},
        {{"--mouse", "160,100"}, [](const RunOptions& o) { return o.mouse_given && o.mouse_y == 100; }},
        {{"--screenshot", "a.png"}, [](const RunOptions& o) { return o.screenshot == "a.png"; }},
        {{"--frames", "1"}, [](const RunOptions& o) { return o.frames == 1; }},
        {{"--shot-every", "10"}, [](const RunOptions& o) { return o.shot_every == 10; }},
        {{"--frame-scale", "4"}, [](const RunOptions& o) { return o.frame_scale == 4; }},
        {{"--frame-scale", "4", "--zoom-step", "2"}, [](const RunOptions& o) { return o.zoom_step == 2; }},
        {{"--zoom-step", "6"}, [](const RunOptions& o) { return o.zoom_step == 6; }},  // a window's scale decides
        {{"--screenshot", "s.png", "--frame-scale", "2", "--debug", "--zoom-step", "4"},
         [](const RunOptions& o) { return o.zoom_step == 4; }},
        {{"--scale", "4"}, [](const RunOptions& o) { return o.platform_config.scale == 4; }},
        {{"--hud", "panel"}, [](const RunOptions& o) { return o.hud_mode == 1 && !o.hud_status; }},
        {{"--hud", "classic"}, [](const RunOptions& o) { return o.hud_mode == 0; }},
        {{"--status-line", "--edit"}, [](const RunOptions& o) { return o.hud_status && o.edit && o.hud_mode == -1; }},
        {{"--world", "stitched"}, [](const RunOptions& o) { return o.world == 1; }},
        {{"--world", "original"}, [](const RunOptions& o) { return o.world == 0; }},
        {{"--companions", "on"}, [](const RunOptions& o) { return o.companions == 1; }},
        {{"--companions", "off"}, [](const RunOptions& o) { return o.companions == 0; }},
        {{"--bug-fixes", "off", "--leveling", "off", "--creatures", "on", "--virtues", "off"},
         [](const RunOptions& o) {
             // On is held as 1 and off as 0. One option is on among three that are off, so a
             // parser that stored creatures in a neighbour's field would fail this row.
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
             // Aspect correction is on by default, so this option has to clear a field where
             // --fullscreen sets one.
             return !o.platform_config.aspect_correction && o.platform_config.fullscreen;
         }},
        {{"--window", "1280x720"},
         [](const RunOptions& o) {
             // The number before the 'x' is the width and the one after it the height; both are
             // compared so that a swap shows.
             return o.platform_config.window_width == 1280 && o.platform_config.window_height == 720;
         }},
        {{"--window", " 800x 600 "},
         [](const RunOptions& o) { return o.platform_config.window_height == 600; }},
        {{"--zoom", "1/128"}, [](const RunOptions& o) { return o.zoom_shift == 7; }},
        {{"--zoom", "0.25"}, [](const RunOptions& o) { return o.zoom_shift == 2; }},
        {{"--zoom", "8"}, [](const RunOptions& o) { return o.zoom_shift == 3; }},
        {{"--export-scale", "1/2"}, [](const RunOptions& o) { return o.export_scale == 1; }},
        {{"--export-scale", "1/1024"}, [](const RunOptions& o) { return o.export_scale == 10; }},
        {{"--export-sound", "3:a.wav"}, [](const RunOptions& o) { return o.export_sound == "3:a.wav"; }},
        {{"--export-sound", "m2:1.5:a.wav"}, [](const RunOptions& o) { return o.export_sound == "m2:1.5:a.wav"; }},
        // "--name=value" for every option that takes a value; the value may hold '=' itself.
        {{"--game=dir", "--frames=5", "--hud=classic", "--world=stitched"},
         [](const RunOptions& o) { return o.game_dir == "dir" && o.frames == 5 && o.hud_mode == 0 && o.world == 1; }},
        {{"--play=1:type:a=b", "--at=1,2,3"},
         [](const RunOptions& o) { return o.play_script == "1:type:a=b" && o.at_z == 3; }},
        {{"--play", "5:shot:a.png", "--screenshot", "s.png", "--frames", "6"},
         [](const RunOptions& o) { return o.play_given && o.frames == 6; }},
        // A window runs on past any --frames: its script may go on too.
        {{"--play", "500:key:a", "--frames", "6"}, [](const RunOptions& o) { return o.play_given; }},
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
        // A row that does not parse ends the whole test here, because its check would look at the
        // options of a parse that stopped early. A row that parses but fails its check only
        // records the failure, and the next rows still run.
        ASSERT_EQ(r.outcome, ParseOutcome::run) << joined << r.error;
        EXPECT_TRUE(c.check(r.options)) << joined;
    }
}

// Every option the usage text names is known to the parser, with a value where it needs one.
TEST(RunOptions, EveryOptionOfTheUsageTextIsAccepted) {
    // The usage text may name an option in several places; the set leaves one try for each.
    std::set<std::string> names;
    for (const std::string& name : option_names(usage_text())) names.insert(name);
    // Guards the loop below: were the text cut short or the names no longer found in it, the loop
    // would have little or nothing to test and would pass.
    ASSERT_GT(names.size(), 60u);
    for (const std::string& name : names) {
        // These two are accepted as well, but with outcomes of their own instead of run.
        if (name == "--help" || name == "--version") continue;
        // A switch is accepted alone. An option with a value is refused here for the missing value
        // and then tried with one sample value after another until one fits: --view-map refuses
        // "1,2,3,4", "1,2,3" and "1,2" and takes "2", while --window gets as far as "2x3". An
        // option whose values have a new form needs a sample of that form in the list.
        bool accepted = parse({name}).outcome == ParseOutcome::run;
        for (const char* value : {"1,2,3,4", "1,2,3", "1,2", "2", "1/2", "1:a.wav", "1:key:a", "2x3", "on",
                                  "stitched", "classic", "turn", "fit"})
            accepted = accepted || parse({name, value}).outcome == ParseOutcome::run;
        EXPECT_TRUE(accepted) << name;
    }
}

// The first word that settles the outcome ends the parse, so order decides: "--bogus --help" is a
// fault, while "--help --bogus" is a call for help and the bad word goes unreported. Likewise
// --version hides the missing value of the --game after it. A near miss gets a hint with the
// closest name, "--help" included; "--frobnicate" is close to none and gets no hint. With
// "--frame=3" the name is matched without its value, but the line shows the word as typed.
TEST(RunOptions, BadArgumentsStopParsing) {
    struct Case {
        std::vector<std::string> args;
        ParseOutcome outcome;
        // The whole expected line, compared exactly; empty for help and version, which are not
        // faults.
        std::string error;
    };
    const Case cases[] = {
        {{"--game"}, ParseOutcome::bad_argument, "missing value for --game (a folder)"},
        {{"--frobnicate"}, ParseOutcome::bad_argument, "bad argument: --frobnicate"},
        {{"--gmae", "dir"}, ParseOutcome::bad_argument, "bad argument: --gmae (did you mean --game?)"},
        {{"--Edit"}, ParseOutcome::bad_argument, "bad argument: --Edit (did you mean --edit?)"},
        {{"--hlep"}, ParseOutcome::bad_argument, "bad argument: --hlep (did you mean --help?)"},
        {{"--frame=3"}, ParseOutcome::bad_argument, "bad argument: --frame=3 (did you mean --frames?)"},
        {{"--mute=1"}, ParseOutcome::bad_argument, "bad argument: --mute=1 (--mute takes no value)"},
        {{"-x"}, ParseOutcome::bad_argument, "bad argument: -x"},
        {{"map.png"}, ParseOutcome::bad_argument, "bad argument: map.png"},
        {{"--bogus", "--help"}, ParseOutcome::bad_argument, "bad argument: --bogus"},
        {{"--help", "--bogus"}, ParseOutcome::help, ""},
        {{"-h"}, ParseOutcome::help, ""},
        {{"--version", "--game"}, ParseOutcome::version, ""},
        {{"--play"}, ParseOutcome::bad_argument, "missing value for --play (a script FRAME:ACTION[:ARG];...)"},
    };
    for (const Case& c : cases) {
        const ParseResult r = parse(c.args);
        EXPECT_EQ(r.outcome, c.outcome) << c.args[0];
        EXPECT_EQ(r.error, c.error) << c.args[0];
        // The comparisons bind before the "||" and that before the "?", so help and version both
        // expect 0 and everything else expects 2.
        EXPECT_EQ(r.exit_code(),
                  c.outcome == ParseOutcome::help || c.outcome == ParseOutcome::version ? 0 : 2);
    }
}

// Every option that takes a value, with a value it does not take: one line naming the option, the
// value and what it takes. Parsing stops there, so the --edit after it is never read.
TEST(RunOptions, EveryOptionRefusesABadValueWithOneLine) {
    // Several rows sit just outside a range: map 256 where 255 is the last, slot 1 where 2 is the
    // first, zoom 1/256 after 1/128. The very long numbers do not fit the integer they are read
    // into and must be refused, not wrapped or cut. Words have to match exactly, case and blanks
    // included, so "Off" and "on " are refused, though a number may have blanks around it.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--game", ""}, "bad value for --game: \"\" (a folder)"},
        {{"--view-map", "abc"}, "bad value for --view-map: abc (a map number, 0 to 255)"},
        {{"--view-map", "256"}, "bad value for --view-map: 256 (a map number, 0 to 255)"},
        {{"--view-area", ""}, "bad value for --view-area: \"\" (a dressed area file)"},
        {{"--at", "abc"}, "bad value for --at: abc (three numbers X,Y,Z)"},
        {{"--at", "100,200"}, "bad value for --at: 100,200 (three numbers X,Y,Z)"},
        {{"--at", "100,200,30xyz"}, "bad value for --at: 100,200,30xyz (three numbers X,Y,Z)"},
        {{"--at", "99999999999,1,2"}, "bad value for --at: 99999999999,1,2 (three numbers X,Y,Z)"},
        {{"--screenshot", ""}, "bad value for --screenshot: \"\" (a PNG file name)"},
        {{"--frames", "abc"}, "bad value for --frames: abc (a number of frames, 1 or more)"},
        {{"--frames", "0"}, "bad value for --frames: 0 (a number of frames, 1 or more)"},
        {{"--frames", "99999999999999999999"},
         "bad value for --frames: 99999999999999999999 (a number of frames, 1 or more)"},
        {{"--shot-scale", "0"}, "bad value for --shot-scale: 0 (a number from 1 to 8)"},
        {{"--shot-scale", "4294967296"}, "bad value for --shot-scale: 4294967296 (a number from 1 to 8)"},
        {{"--shot-every", "-5"}, "bad value for --shot-every: -5 (a number of frames, 1 or more)"},
        {{"--mouse", "5"}, "bad value for --mouse: 5 (two numbers X,Y)"},
        {{"--warp", "abc"}, "bad value for --warp: abc (four numbers X,Y,Z,MAP)"},
        {{"--warp", "1,2,3"}, "bad value for --warp: 1,2,3 (four numbers X,Y,Z,MAP)"},
        {{"--play", ""}, "bad value for --play: \"\" (a script FRAME:ACTION[:ARG];...)"},
        {{"--saves", ""}, "bad value for --saves: \"\" (a folder)"},
        {{"--load", "abc"}, "bad value for --load: abc (a save slot, 2 to 101)"},
        {{"--load", "1"}, "bad value for --load: 1 (a save slot, 2 to 101)"},
        {{"--zoom", "abc"}, "bad value for --zoom: abc (1/N with N = 2, 4 ... 128)"},
        {{"--zoom", "1/3"}, "bad value for --zoom: 1/3 (1/N with N = 2, 4 ... 128)"},
        {{"--zoom", "1/256"}, "bad value for --zoom: 1/256 (1/N with N = 2, 4 ... 128)"},
        {{"--zoom", "-8"}, "bad value for --zoom: -8 (1/N with N = 2, 4 ... 128)"},
        {{"--zoom", "1/1"}, "bad value for --zoom: 1/1 (1/N with N = 2, 4 ... 128)"},
        {{"--data", ""}, "bad value for --data: \"\" (a folder)"},
        {{"--atlas-layout", ""}, "bad value for --atlas-layout: \"\" (a file)"},
        {{"--write-atlas-layout", ""}, "bad value for --write-atlas-layout: \"\" (a file)"},
        {{"--write-world-layout", ""}, "bad value for --write-world-layout: \"\" (a file)"},
        {{"--world", "Stitched"}, "bad value for --world: Stitched (stitched or original)"},
        {{"--world-layout", ""}, "bad value for --world-layout: \"\" (a file)"},
        {{"--export-atlas", ""}, "bad value for --export-atlas: \"\" (a PNG file name)"},
        {{"--export-scale", "1/3"}, "bad value for --export-scale: 1/3 (1/N with N = 1, 2, 4 ... 1024)"},
        {{"--controls", "modern"}, "bad value for --controls: modern (responsive or classic)"},
        {{"--frame-scale", "9"}, "bad value for --frame-scale: 9 (a number from 1 to 4)"},
        {{"--frame-scale", "0"}, "bad value for --frame-scale: 0 (a number from 1 to 4)"},
        {{"--zoom-step", "9"}, "bad value for --zoom-step: 9 (a number from 0 to 6)"},
        {{"--critpath", ""}, "bad value for --critpath: \"\" (files F[,F])"},
        {{"--companions", "no"}, "bad value for --companions: no (on or off)"},
        {{"--bug-fixes", "Off"}, "bad value for --bug-fixes: Off (on or off)"},
        {{"--leveling", "0"}, "bad value for --leveling: 0 (on or off)"},
        {{"--creatures", ""}, "bad value for --creatures: \"\" (on or off)"},
        {{"--virtues", "false"}, "bad value for --virtues: false (on or off)"},
        {{"--underworld-entrance", "x"}, "bad value for --underworld-entrance: x (on or off)"},
        {{"--npc-dialog", "on "}, "bad value for --npc-dialog: on  (on or off)"},
        {{"--combat", "real-time"}, "bad value for --combat: real-time (turn or realtime)"},
        {{"--soundfont", ""}, "bad value for --soundfont: \"\" (a SoundFont file)"},
        {{"--record-audio", ""}, "bad value for --record-audio: \"\" (a WAV file name)"},
        {{"--export-sound", "abc:F"},
         "bad value for --export-sound: abc:F (N:FILE with a sound number, or mT:FILE or mT:SECS:FILE for music)"},
        {{"--export-sound", "3"},
         "bad value for --export-sound: 3 (N:FILE with a sound number, or mT:FILE or mT:SECS:FILE for music)"},
        {{"--export-sound", "m1:0:F"},
         "bad value for --export-sound: m1:0:F (N:FILE with a sound number, or mT:FILE or mT:SECS:FILE for music)"},
        {{"--config", ""}, "bad value for --config: \"\" (a settings file)"},
        {{"--scale", "abc"}, "bad value for --scale: abc (a number from 1 to 16)"},
        {{"--scale", "0"}, "bad value for --scale: 0 (a number from 1 to 16)"},
        {{"--scale-mode", "zoom"}, "bad value for --scale-mode: zoom (integer, fit or stretch)"},
        {{"--window", "10x"}, "bad value for --window: 10x (WxH, each from 1 to 8192)"},
        {{"--window", "800X600"}, "bad value for --window: 800X600 (WxH, each from 1 to 8192)"},
        {{"--window", "0x600"}, "bad value for --window: 0x600 (WxH, each from 1 to 8192)"},
        {{"--hud", "--edit"}, "bad value for --hud: --edit (panel or classic)"},
        {{"--write-known-table", ""}, "bad value for --write-known-table: \"\" (a file)"},
        {{"--frames=abc"}, "bad value for --frames: abc (a number of frames, 1 or more)"},
    };
    std::set<std::string> covered;
    for (const auto& [args, line] : cases) {
        // The rows are const, so each is copied before the extra argument goes on its end.
        std::vector<std::string> with_more = args;
        with_more.push_back("--edit");
        const ParseResult r = parse(with_more);
        // A known option with a wrong value has an outcome of its own, apart from the bad_argument
        // of an unknown word or a missing value; the exit code is 2 for both.
        EXPECT_EQ(r.outcome, ParseOutcome::bad_value) << args[0];
        EXPECT_EQ(r.error, line);
        EXPECT_EQ(r.exit_code(), 2) << args[0];
        EXPECT_FALSE(r.options.edit) << "parsing stops at " << args[0];
        // The row written as "--frames=abc" goes in under that whole word, which matches no
        // option's name; --frames counts as covered through its rows with a separate value.
        covered.insert(args[0]);
    }
    // Every option that wants a value has its row: the ones a lone name leaves missing a value.
    for (const std::string& name : option_names(usage_text()))
        if (parse({name}).error.starts_with("missing value for ")) {
            // When the usage text gains an option with a value, this fails until the table above
            // has a row for it.
            EXPECT_TRUE(covered.count(name)) << name;
        }
}

// A zoom step is drawn at a frame scale: a headless picture without one never zooms, and each scale
// goes only so far (further with the debug tools).
TEST(RunOptions, AZoomStepNeedsAFrameScaleThatReachesIt) {
    // An empty line marks a command line that must be accepted. Frame scale 1 reaches step 0 and
    // frame scale 2 reaches step 1, so steps 3 and 2 are one line each of refusal, while scale 4
    // with --debug goes up to step 6. The limit in the message is the one for the scale in force,
    // which is 1 when --frame-scale is left out.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--screenshot", "s.png", "--zoom-step", "3"},
         "bad value for --zoom-step: 3 (at most 0 at frame scale 1, as without --frame-scale; a larger "
         "--frame-scale or --debug allows more)"},
        {{"--frame-scale", "2", "--zoom-step", "2"},
         "bad value for --zoom-step: 2 (at most 1 at frame scale 2; a larger --frame-scale or --debug allows more)"},
        {{"--no-video", "--debug", "--frame-scale", "4", "--zoom-step", "6", "--edit"}, ""},
    };
    for (const auto& [args, line] : cases) {
        const ParseResult r = parse(args);
        EXPECT_EQ(r.error, line);
        // A command line that leads to a run has exit code 0 here; the -1 for "carry on" comes
        // from report_parse_result, not from the parse result.
        EXPECT_EQ(r.exit_code(), line.empty() ? 0 : 2);
    }
}

// The script is parsed whole with the command line, so a fault stops the run before anything
// opens; in a headless run its frames must fall within --frames.
TEST(RunOptions, APlayScriptIsCheckedWhole) {
    // Items are counted from 1 but frames from 0, so the last frame is one less than --frames: 9
    // for --frames 10. With the default of one frame the last is 0, and an action at frame 1 comes
    // too late; --frames 2 makes the same script valid. The first row has its fault in the third
    // item, which shows that the items after a good one are checked too.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--play", "1:key:a;2:key:b;5:key:zz"}, "bad --play item 3 (frame 5): key:zz: not a key name"},
        {{"--frames", "10", "--no-video", "--play", "3:key:a;50:shot:F"},
         "bad --play item 2 (frame 50): shot:F: after the run's last frame, 9 (--frames 10)"},
        {{"--screenshot", "s.png", "--play", "1:key:a"},
         "bad --play item 1 (frame 1): key:a: after the run's last frame, 0 (--frames 1)"},
        {{"--screenshot", "s.png", "--frames", "2", "--play", "1:key:a"}, ""},
        {{"--play", "7"}, "bad --play item 1 (frame 7): 7: not FRAME:ACTION"},
    };
    for (const auto& [args, line] : cases) {
        const ParseResult r = parse(args);
        EXPECT_EQ(r.error, line);
        EXPECT_EQ(r.exit_code(), line.empty() ? 0 : 2);
    }
}

// Reads a file that was just written through the same handle. The rewind goes back to the start
// and is also what C requires between writing to a stream and reading from it. The file stays open
// and belongs to the caller.
std::string read_all(std::FILE* f) {
    std::rewind(f);
    std::string s;
    // The character is kept in an int so that EOF stays distinct from a byte of value 255; it is
    // narrowed only once it is known to be a byte.
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    return s;
}

// Checks the report's return value together with both streams, so a text sent to the wrong one
// fails twice. Help and version go to the output with 0, a fault to the error stream with 2, and a
// command line that should run prints nothing and gives -1, which no exit code of the parser uses.
TEST(RunOptions, ReportWritesWhatEachOutcomeAsks) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out, err;
    };
    // The usage text itself ends without a newline, as checked further down, and the report adds
    // one.
    const std::string usage = std::string(usage_text()) + "\n";
    const Case cases[] = {
        // A fault gets its line and the pointer to --help, never the whole usage text.
        {{"--nope"}, 2, "", "bad argument: --nope\nvoren --help lists the options\n"},
        {{"--mouse", "1"}, 2, "", "bad value for --mouse: 1 (two numbers X,Y)\nvoren --help lists the options\n"},
        {{"--help"}, 0, usage, ""},
        {{"--version"}, 0, "U8 Lumen Arch 0.27.1\n", ""},
        {{"--edit"}, -1, "", ""},
    };
    for (const Case& c : cases) {
        // Each row gets fresh files, so nothing written for one row can show up in the next. A
        // temporary file is removed when it is closed.
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        // A temporary file can fail to open; the test stops here before a null handle reaches the
        // report.
        ASSERT_TRUE(out && err);
        EXPECT_EQ(report_parse_result(parse(c.args), out, err), c.code) << c.args[0];
        EXPECT_EQ(read_all(out), c.out) << c.args[0];
        EXPECT_EQ(read_all(err), c.err) << c.args[0];
        std::fclose(out);
        std::fclose(err);
    }
    // The program's name is 13 characters long, blanks included, and must open the text.
    EXPECT_EQ(usage_text().substr(0, 13), "U8 Lumen Arch");
    EXPECT_NE(usage_text().back(), '\n');
    // The game's input lines come from its tables, between the data files and the viewer's keys.
    const std::string text(usage_text());
    // The newline in front and the heading behind pin the whole block: the key lines must start on
    // a line of their own and be followed at once by the fight keys. A changed word or a line
    // slipped in between makes the search fail.
    const std::size_t keys = text.find("\n" + game_keys_usage() + "\nTurn-based fight keys: ");
    EXPECT_NE(keys, std::string::npos);
    // A missing "Data files" heading fails here too, since npos is larger than any position.
    EXPECT_LT(text.find("\nData files: "), keys);
    const std::string mouse_and_pad = game_mouse_usage() + "\n" + game_pad_usage();
    EXPECT_NE(text.find("\n" + mouse_and_pad + "\nViewer keys: "), std::string::npos);
}

// No option sets these two fields by name alone: headless follows from a screenshot or from
// --no-video, and audio is off when the run is muted or, in these rows, headless. They are read
// from platform_config after the parse, where the result must already stand.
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

TEST(OptionValues, ZoomRatiosArePowersOfTwo) {
    // The number is the power of two, and an empty optional means refused. "1/8", "8" and "0.125"
    // all give 3, since 2 to the power 3 is 8. The limit passed in is 7, so 1/128 is the last
    // ratio taken and 1/256 would need 8. "1" gives 0 here although --zoom refuses "1/1": the
    // reader sets only the upper limit, and the option adds its own lower one.
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"1/8", 3},  {"8", 3},       {"0.125", 3},       {"1", 0},           {"1/1", 0},         {" 1/128 ", 7},
        {"1/256", {}}, {"1/3", {}}, {"0.3", {}},        {"", {}},           {"abc", {}},        {"0", {}},
        {"1/0", {}}, {"-8", {}},     {"1/-8", {}},       {"inf", {}},        {"nan", {}},        {"1e3", {}},
        {"1/0.5", {}}, {"1.5", {}},
    };
    for (const auto& [text, shift] : cases) EXPECT_EQ(read_zoom_shift(text, 7), shift) << text;
}

TEST(OptionValues, NumbersAreReadWhole) {
    EXPECT_EQ(read_whole_int(" +7 ", 0, 9), 7);
    // The lowest 32-bit number is the hard case: its digits without the sign, 2147483648, are one
    // more than the type can hold, so they cannot be read as a positive 32-bit number and then
    // negated.
    EXPECT_EQ(read_whole_int("-2147483648", std::numeric_limits<std::int32_t>::min(), 0),
              std::numeric_limits<std::int32_t>::min());
    // Two kinds of refusal share this list: text that is not one whole number, such as "7x" or "1
    // 2", and good numbers outside the range, such as "10" with a limit of 9.
    for (const char* bad : {"", "+", "-", "+-1", "7x", "x7", "1 2", "2147483648", "10"})
        EXPECT_EQ(read_whole_int(bad, 0, 9), std::nullopt) << bad;
    // The size of the array says how many numbers the list must have, so "1,2" is too short for it
    // and "1,2,3,4" too long.
    std::array<std::int32_t, 3> v{};
    EXPECT_TRUE(read_int_list("1, -2,+3", v));
    EXPECT_EQ(v, (std::array<std::int32_t, 3>{1, -2, 3}));
    for (const char* bad : {"1,2", "1,2,3,4", "1,,3", "1,2,3x", ",1,2"}) EXPECT_FALSE(read_int_list(bad, v)) << bad;
    // Two neighbouring letters swapped count as one edit; with single-letter changes alone "gmae"
    // would be two away from "game".
    EXPECT_EQ(edit_distance("--gmae", "--game"), 1u);
    EXPECT_EQ(edit_distance("--frame", "--frames"), 1u);
    EXPECT_EQ(edit_distance("", "abc"), 3u);
    // Three edits: k becomes s, e becomes i, and a g is added at the end.
    EXPECT_EQ(edit_distance("kitten", "sitting"), 3u);
}

}  // namespace
}  // namespace vr
