/*
 * Reads the command line into `RunOptions` by way of one table, `kOptions`, whose entries each
 * hold a function that checks a value and stores it. `parse_run_options` walks the arguments from
 * left to right, looks each up and calls its function; the first fault ends the walk, and a
 * repeated option keeps its last value. After the walk `derive_run_switches` works out the
 * headless and audio switches, and `cross_check` then tests values that depend on each other. That
 * order matters, because the checks read the headless switch. `report_parse_result` prints the
 * outcome and gives the caller an exit code.
 */
#include "shell/run_options.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string_view>

#include "gamemode/input_script.h"
#include "gamemode/view_mapping.h"
#include "shell/option_values.h"
#include "shell/usage.h"

namespace vr {
namespace {

// Whether an option takes a value (the next argument, or the text after "=").
enum class Takes { nothing, value };

// One command-line option: its name, whether it takes the next argument, what a good value is (for
// the line that refuses a bad one), and what it sets. `apply` returns false for a bad value; it gets
// an empty text for options that take nothing.
struct OptionDef {
    std::string_view name;
    Takes takes;
    std::string_view wants;
    // A plain function pointer, so the lambdas in the table cannot capture anything; all they need
    // comes in through `o` and `value`.
    bool (*apply)(RunOptions& o, std::string_view value);
};

// A choice word: `field` becomes the word's place among `words`; false for any other text.
bool pick(std::int32_t& field, std::string_view value, std::initializer_list<std::string_view> words) {
    // The order of `words` at the call decides the stored number, so reordering a list there
    // changes what the option means: for {"classic", "panel"}, "panel" stores 1. With no match the
    // field keeps its earlier value.
    std::int32_t index = 0;
    for (const std::string_view word : words) {
        if (word == value) {
            field = index;
            return true;
        }
        ++index;
    }
    return false;
}

// Stores 0 for "off" and 1 for "on". The match is exact, so "On" or "1" is refused.
bool on_off(std::int32_t& field, std::string_view value) {
    return pick(field, value, {"off", "on"});
}

// A text value: any text but an empty one, which would read as "not given".
bool text(std::string& field, std::string_view value) {
    if (value.empty()) return false;
    field = value;
    return true;
}

// The field is written only after the whole text has been read as a number within the limits; a
// bad value leaves it as it was.
bool number(std::int32_t& field, std::string_view value, std::int32_t low, std::int32_t high) {
    const std::optional<std::int32_t> n = read_whole_int(value, low, high);
    if (!n) return false;
    field = *n;
    return true;
}

// Reads exactly N numbers separated by commas and stores them through `fields` in the order of the
// pointers. They are read into a local array first, so a bad list changes none of the fields.
// `given` records that the option was used, which the numbers alone could not tell: 0,0,0 is a
// position like another.
template <std::size_t N>
bool int_list(std::string_view value, bool& given, std::array<std::int32_t*, N> fields) {
    std::array<std::int32_t, N> read{};
    if (!read_int_list(value, read)) return false;
    for (std::size_t i = 0; i < N; ++i) *fields[i] = read[i];
    given = true;
    return true;
}

// What is stored is the shift, not the divisor: 1/1 is shift 0 and 1/2 is shift 1. `--zoom` passes
// a `min_shift` of 1 and so refuses 1/1, while `--export-scale` leaves it at 0 and accepts it.
bool zoom(std::int32_t& field, std::string_view value, std::int32_t max_shift, std::int32_t min_shift = 0) {
    const std::optional<std::int32_t> shift = read_zoom_shift(value, max_shift);
    if (!shift || *shift < min_shift) return false;
    field = *shift;
    return true;
}

// --export-sound: "N:FILE" (a sound number) or "mT:FILE" / "mT:SECS:FILE" (a music track and
// seconds above 0, at most an hour). Whether the game has the sound is the tool's to say.
bool export_sound_spec(std::string_view value) {
    // Traced for "m3:30:out.wav": the "m" is removed, "3" is the track, "30" is the seconds and
    // "out.wav" is what remains for the file. For a sound, as in "5:a:b.wav", the second colon is
    // part of the file name. This function only checks the form; the table entry stores the whole
    // text, and it has to be taken apart again where it is used.
    const bool music = value.starts_with('m');
    if (music) value.remove_prefix(1);
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos || !read_whole_int(value.substr(0, colon), 0, 0xFFFF)) return false;
    std::string_view rest = value.substr(colon + 1);
    if (const std::size_t second = rest.find(':'); music && second != std::string_view::npos) {
        // `strtod` needs text that ends in a zero byte, which a view into the argument does not
        // promise.
        const std::string secs(rest.substr(0, second));
        char* end = nullptr;
        const double v = std::strtod(secs.c_str(), &end);
        // The comparison with `end` refuses text after the number, as in "30s". The range test is
        // written as a negated "within" so that NaN, for which each comparison is false, is
        // refused too.
        if (secs.empty() || end != secs.c_str() + secs.size() || !(v > 0 && v <= kMostExportSeconds)) return false;
        rest.remove_prefix(second + 1);
    }
    return !rest.empty();
}

constexpr std::string_view kOnOff = "on or off";

// The options as the usage text lists them, then those it leaves out.
constexpr OptionDef kOptions[] = {
    {"--game", Takes::value, "a folder", [](RunOptions& o, std::string_view v) { return text(o.game_dir, v); }},
    {"--view-map", Takes::value, "a map number, 0 to 255",
     [](RunOptions& o, std::string_view v) { return number(o.view_map, v, 0, kMaxMapNumber); }},
    {"--view-area", Takes::value, "a dressed area file",
     [](RunOptions& o, std::string_view v) { return text(o.view_area, v); }},
    {"--at", Takes::value, "three numbers X,Y,Z",
     [](RunOptions& o, std::string_view v) { return int_list<3>(v, o.at_given, {&o.at_x, &o.at_y, &o.at_z}); }},
    {"--screenshot", Takes::value, "a PNG file name",
     [](RunOptions& o, std::string_view v) { return text(o.screenshot, v); }},
    {"--frames", Takes::value, "a number of frames, 1 or more",
     [](RunOptions& o, std::string_view v) { return number(o.frames, v, 1, kMaxFrames); }},
    {"--shot-scale", Takes::value, "a number from 1 to 8",
     [](RunOptions& o, std::string_view v) { return number(o.shot_scale, v, 1, kMaxShotScale); }},
    {"--shot-every", Takes::value, "a number of frames, 1 or more",
     [](RunOptions& o, std::string_view v) { return number(o.shot_every, v, 1, kMaxFrames); }},
    {"--mouse", Takes::value, "two numbers X,Y",
     [](RunOptions& o, std::string_view v) { return int_list<2>(v, o.mouse_given, {&o.mouse_x, &o.mouse_y}); }},
    {"--test-pattern", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.test_pattern = true; }},
    {"--no-roof", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.no_roof = true; }},
    {"--show-editor", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.show_editor = true; }},
    {"--list-items", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.list_items = true; }},
    {"--status-line", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.hud_status = true; }},
    {"--auto-ui", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.auto_ui = true; }},
    {"--trace-events", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.trace_events = true; }},
    {"--dump-npcs", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.dump_npcs = true; }},
    {"--warp", Takes::value, "four numbers X,Y,Z,MAP",
     [](RunOptions& o, std::string_view v) {
         // The pointers stand in the order the numbers are typed, with the map last.
         return int_list<4>(v, o.warp_given, {&o.warp_x, &o.warp_y, &o.warp_z, &o.warp_map});
     }},
    {"--play", Takes::value, "a script FRAME:ACTION[:ARG];...",
     [](RunOptions& o, std::string_view v) { return o.play_given = true, text(o.play_script, v); }},
    {"--skip-opening", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.skip_opening = true; }},
    {"--no-name", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.no_name = true; }},
    {"--saves", Takes::value, "a folder", [](RunOptions& o, std::string_view v) { return text(o.saves_dir, v); }},
    {"--load", Takes::value, "a save slot, 2 to 101",
     [](RunOptions& o, std::string_view v) { return number(o.load_slot, v, kFirstLoadSlot, kLastLoadSlot); }},
    {"--no-video", Takes::nothing, "",
     [](RunOptions& o, std::string_view) { return o.platform_config.no_video = true; }},
    // 1/1 is the viewer's own scale, which --view-map gives: --zoom is for zooming out.
    {"--zoom", Takes::value, "1/N with N = 2, 4 ... 128",
     [](RunOptions& o, std::string_view v) { return zoom(o.zoom_shift, v, kMaxViewerZoomShift, 1); }},
    {"--atlas", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.atlas = true; }},
    {"--edit", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.edit = true; }},
    {"--data", Takes::value, "a folder", [](RunOptions& o, std::string_view v) { return text(o.data_dir, v); }},
    {"--atlas-layout", Takes::value, "a file", [](RunOptions& o, std::string_view v) { return text(o.atlas_layout, v); }},
    {"--write-atlas-layout", Takes::value, "a file",
     [](RunOptions& o, std::string_view v) { return text(o.atlas_layout_out, v); }},
    {"--write-world-layout", Takes::value, "a file",
     [](RunOptions& o, std::string_view v) { return text(o.world_layout_out, v); }},
    {"--world", Takes::value, "stitched or original",
     [](RunOptions& o, std::string_view v) { return pick(o.world, v, {"original", "stitched"}); }},
    {"--world-layout", Takes::value, "a file", [](RunOptions& o, std::string_view v) { return text(o.world_layout, v); }},
    {"--export-atlas", Takes::value, "a PNG file name",
     [](RunOptions& o, std::string_view v) { return text(o.export_atlas, v); }},
    {"--export-scale", Takes::value, "1/N with N = 1, 2, 4 ... 1024",
     [](RunOptions& o, std::string_view v) { return zoom(o.export_scale, v, kMaxExportShift); }},
    {"--export-plain", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.export_plain = true; }},
    {"--controls", Takes::value, "responsive or classic",
     [](RunOptions& o, std::string_view v) { return pick(o.controls, v, {"classic", "responsive"}); }},
    {"--classic", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.controls = 0, true; }},
    {"--smooth", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.smooth = 1, true; }},
    {"--no-smooth", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.smooth = 0, true; }},
    {"--frame-scale", Takes::value, "a number from 1 to 4",
     [](RunOptions& o, std::string_view v) { return number(o.frame_scale, v, kMinFrameScale, kMaxFrameScale); }},
    {"--zoom-step", Takes::value, "a number from 0 to 6",
     [](RunOptions& o, std::string_view v) { return number(o.zoom_step, v, kMinZoomStep, kMaxZoomStep); }},
    {"--debug-assist", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.debug_assist = true; }},
    {"--debug", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.debug = true; }},
    {"--show-crit", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.show_crit = true; }},
    {"--critpath", Takes::value, "files F[,F]", [](RunOptions& o, std::string_view v) { return text(o.critpath, v); }},
    {"--no-autosave", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.no_autosave = true; }},
    {"--companions", Takes::value, kOnOff, [](RunOptions& o, std::string_view v) { return on_off(o.companions, v); }},
    {"--bug-fixes", Takes::value, kOnOff, [](RunOptions& o, std::string_view v) { return on_off(o.bug_fixes, v); }},
    {"--leveling", Takes::value, kOnOff, [](RunOptions& o, std::string_view v) { return on_off(o.leveling, v); }},
    {"--creatures", Takes::value, kOnOff, [](RunOptions& o, std::string_view v) { return on_off(o.creatures, v); }},
    {"--virtues", Takes::value, kOnOff, [](RunOptions& o, std::string_view v) { return on_off(o.virtues, v); }},
    {"--underworld-entrance", Takes::value, kOnOff,
     [](RunOptions& o, std::string_view v) { return on_off(o.underworld_entrance, v); }},
    {"--npc-dialog", Takes::value, kOnOff, [](RunOptions& o, std::string_view v) { return on_off(o.npc_dialog, v); }},
    {"--combat", Takes::value, "turn or realtime",
     [](RunOptions& o, std::string_view v) { return pick(o.combat, v, {"realtime", "turn"}); }},
    {"--intro", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.intro = 1, true; }},
    {"--no-intro", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.intro = 0, true; }},
    {"--start-menu", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.start_menu = 1, true; }},
    {"--no-start-menu", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.start_menu = 0, true; }},
    {"--soundfont", Takes::value, "a SoundFont file", [](RunOptions& o, std::string_view v) { return text(o.soundfont, v); }},
    {"--record-audio", Takes::value, "a WAV file name",
     [](RunOptions& o, std::string_view v) { return text(o.record_audio, v); }},
    {"--mute", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.mute = true; }},
    {"--export-sound", Takes::value, "N:FILE with a sound number, or mT:FILE or mT:SECS:FILE for music",
     [](RunOptions& o, std::string_view v) { return export_sound_spec(v) && text(o.export_sound, v); }},
    {"--config", Takes::value, "a settings file", [](RunOptions& o, std::string_view v) { return text(o.config, v); }},
    {"--scale", Takes::value, "a number from 1 to 16",
     [](RunOptions& o, std::string_view v) { return number(o.platform_config.scale, v, 1, kMaxWindowScale); }},
    {"--scale-mode", Takes::value, "integer, fit or stretch",
     [](RunOptions& o, std::string_view v) {
         // The word's place is read into a local and turned into the enum by hand. So a bad word
         // leaves the mode alone, and the enumerators of `ScaleMode` may stand in any order.
         std::int32_t mode = 0;
         if (!pick(mode, v, {"integer", "fit", "stretch"})) return false;
         o.platform_config.scale_mode = mode == 1 ? ScaleMode::fit : mode == 2 ? ScaleMode::stretch : ScaleMode::integer;
         return true;
     }},
    {"--no-aspect", Takes::nothing, "",
     [](RunOptions& o, std::string_view) { return o.platform_config.aspect_correction = false, true; }},
    {"--fullscreen", Takes::nothing, "",
     [](RunOptions& o, std::string_view) { return o.platform_config.fullscreen = true; }},
    {"--window", Takes::value, "WxH, each from 1 to 8192",
     [](RunOptions& o, std::string_view v) {
         // Both sides are read before either is stored, so the configuration never holds half a
         // size from a bad value.
         const auto size = read_size_pair(v, kMaxWindowSide);
         if (!size) return false;
         o.platform_config.window_width = size->width;
         o.platform_config.window_height = size->height;
         return true;
     }},
    {"--hud", Takes::value, "panel or classic",
     [](RunOptions& o, std::string_view v) { return pick(o.hud_mode, v, {"classic", "panel"}); }},
    {"--write-known-table", Takes::value, "a file",
     [](RunOptions& o, std::string_view v) { return text(o.known_table_out, v); }},
    {"--zoom-roundtrip", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.zoom_roundtrip = true; }},
    {"--bench", Takes::nothing, "", [](RunOptions& o, std::string_view) { return o.bench = true; }},
};

// Only a full, exact name matches; shortened names are not accepted. The pointer leads into the
// constant table and stays valid for the whole run. Null means there is no such option.
const OptionDef* find_option(std::string_view name) {
    for (const OptionDef& def : kOptions)
        if (def.name == name) return &def;
    return nullptr;
}

// The option a mistyped name most likely meant: the nearest by edit distance, when it is near
// enough to be a typo (at most two edits, and fewer than a third of the name).
std::string_view closest_option(std::string_view name) {
    // Stays empty when no name is near enough, which the caller takes as having nothing to
    // suggest.
    std::string_view best;
    std::size_t best_distance = std::numeric_limits<std::size_t>::max();
    const auto consider = [&](std::string_view candidate) {
        // Names whose lengths differ by more than two are more than two edits apart and never
        // suggested; skipping them keeps a long mistyped argument from costing its length times every name.
        if (name.size() > candidate.size() + 2 || candidate.size() > name.size() + 2) return;
        const std::size_t d = edit_distance(name, candidate);
        // Strictly less, so among equally near names the earliest in the table wins.
        if (d < best_distance) {
            best_distance = d;
            best = candidate;
        }
    };
    for (const OptionDef& def : kOptions) consider(def.name);
    // These two are handled in `parse_run_options` and have no table entry, so they are offered by
    // hand.
    consider("--help");
    consider("--version");
    // "--scal" is one edit from "--scale", and 1 × 3 is below its 7 characters, so it is
    // suggested. Two edits from "--hud" are too many, as 2 × 3 is not below 5. A distance of 0
    // occurs for "--help=x", where the name is right and suggesting it again would not help. The
    // test for more than 2 stands before the multiplication, which would wrap around on the
    // starting distance.
    if (best_distance == 0 || best_distance > 2 || best_distance * 3 >= best.size()) return {};
    return best;
}

// The checks that need the whole command line: the zoom step against the frame scale it is drawn
// at, and the input script, parsed whole now so that a fault stops the run before anything opens.
std::string cross_check(const RunOptions& o) {
    const PlatformConfig& pc = o.platform_config;
    // The width alone is enough here, because `--window` sets both sides together and accepts none
    // below 1.
    const bool window_shot = pc.headless && pc.window_width >= 1;
    // The step is checked when a frame scale was given or when the picture is the plain headless
    // one. In a run with a window, or with a window-size screenshot, and no frame scale, it passes
    // unchecked here.
    if (o.zoom_step > 0 && (o.frame_scale > 0 || (pc.headless && !window_shot))) {
        // A headless picture without a frame scale is the plain 320 x 200 one, which never zooms.
        const std::int32_t scale = o.frame_scale > 0 ? o.frame_scale : 1;
        // The debug option raises the limit. Since this runs after all arguments are read, it does
        // not matter whether `--debug` came before or after `--zoom-step`.
        const std::int32_t most = max_zoom_level(scale, o.debug);
        if (o.zoom_step > most)
            return "bad value for --zoom-step: " + std::to_string(o.zoom_step) + " (at most " + std::to_string(most) +
                   " at frame scale " + std::to_string(scale) +
                   (o.frame_scale > 0 ? "" : ", as without --frame-scale") +
                   "; a larger --frame-scale or --debug allows more)";
    }
    if (o.play_given) {
        // A headless run ends after its last frame: an item after it would never run.
        const std::int64_t last = pc.headless ? std::int64_t{o.frames} - 1 : kMaxScriptFrame;
        // The parsed events are thrown away; only the fault text matters here. With `--frames 10`
        // in a headless run the last frame is 9, and an item for frame 10 is a fault.
        std::vector<ScriptedEvent> events;
        std::string fault;
        if (!parse_input_script(o.play_script, 0, 0, events, &fault, last)) {
            // This depends on the wording of the fault from `parse_input_script`. If that text
            // changes, the hint about `--frames` disappears without any error.
            if (pc.headless && fault.find("after the run's last frame") != std::string::npos)
                fault += " (--frames " + std::to_string(o.frames) + ")";
            return "bad --play " + fault;
        }
    }
    // An empty text means that no fault was found.
    return {};
}

}  // namespace

// Running, help and version count as success and give 0; both kinds of bad input give 2. The
// switch has no default, so that a compiler can warn when a new outcome is not listed.
int ParseResult::exit_code() const {
    switch (outcome) {
        case ParseOutcome::run:
        case ParseOutcome::help:
        case ParseOutcome::version:
            return 0;
        case ParseOutcome::bad_argument:
        case ParseOutcome::bad_value:
            break;
    }
    return 2;
}

// Stops at the first fault or at a request for help or the version, with `outcome` telling which.
// On such a stop during the walk the options hold what was read up to then, and the derived
// switches have not been worked out, so they are meant for use only when the outcome is `run`.
ParseResult parse_run_options(int argc, const char* const* argv) {
    ParseResult result;
    // Fills in the outcome and returns a copy of `result`, so that each stop is a single return
    // statement.
    auto stop = [&result](ParseOutcome outcome, std::string argument, std::string error = {}) {
        result.outcome = outcome;
        result.argument = std::move(argument);
        result.error = std::move(error);
        return result;
    };
    RunOptions& o = result.options;
    // Starts at 1, because argument 0 is the program's name.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes effect at its place in the line: with "--help --bogus" the help is shown, while
        // "--bogus --help" reports the bad argument. Directly after an option that wants a value
        // it is taken as that value.
        if (arg == "-h" || arg == "--help") return stop(ParseOutcome::help, argv[i]);
        if (arg == "--version") return stop(ParseOutcome::version, argv[i]);
        // "--name=value" is the same as "--name value".
        const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string_view::npos;
        // Without an equals sign the position is `npos`, and the name is the whole argument. The
        // split is at the first sign, so the value may hold further ones, as a file name can.
        const std::string_view name = arg.substr(0, equals);
        const OptionDef* def = find_option(name);
        if (!def) {
            std::string line = "bad argument: " + std::string(arg);
            // Only the name is compared, without any "=value"; the message shows the argument as
            // it was typed.
            if (const std::string_view near = closest_option(name); !near.empty())
                line += " (did you mean " + std::string(near) + "?)";
            return stop(ParseOutcome::bad_argument, argv[i], line);
        }
        std::string_view value;
        if (def->takes == Takes::nothing) {
            // The sign alone is enough to refuse it: "--mute=" fails just as "--mute=1" does.
            if (equals != std::string_view::npos)
                return stop(ParseOutcome::bad_argument, argv[i],
                            "bad argument: " + std::string(arg) + " (" + std::string(name) + " takes no value)");
        } else if (equals != std::string_view::npos) {
            // May be empty, as in "--game="; the option's own function then refuses it.
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            // The next argument is taken whatever it looks like. That lets a value begin with a
            // minus sign, as in "--at -1,2,3", but it also makes "--game --mute" use "--mute" as
            // the folder. The increment keeps the loop from reading the value again as an option.
            value = argv[++i];
        } else {
            return stop(ParseOutcome::bad_argument, argv[i],
                        "missing value for " + std::string(name) + " (" + std::string(def->wants) + ")");
        }
        if (!def->apply(o, value)) {
            // An empty value is shown as a pair of quotes, so that the message does not seem to
            // break off.
            const std::string shown = value.empty() ? "\"\"" : std::string(value);
            return stop(ParseOutcome::bad_value, std::string(name) + " " + std::string(value),
                        "bad value for " + std::string(name) + ": " + shown + " (" + std::string(def->wants) + ")");
        }
    }
    // Must come before `cross_check`, which reads the headless switch set here.
    derive_run_switches(o);
    // No argument is named, since such a fault can lie in several options together; the error text
    // says which.
    if (std::string fault = cross_check(o); !fault.empty()) return stop(ParseOutcome::bad_value, {}, fault);
    return result;
}

// Gives the names in table order. `-h`, `--help` and `--version` are not among them, as they are
// not in the table. The views point to constant text and outlive the returned list.
std::vector<std::string_view> option_names() {
    std::vector<std::string_view> names;
    for (const OptionDef& def : kOptions) names.push_back(def.name);
    return names;
}

// For callers that hold the arguments as strings. The pointers are borrowed from
// `args_after_program_name` only during the call; the text options copy what they keep.
ParseResult parse_run_options(const std::vector<std::string>& args_after_program_name) {
    std::vector<const char*> argv;
    argv.reserve(args_after_program_name.size() + 1);
    // Fills place 0, which the other overload skips, so that the first real argument stands at 1.
    argv.push_back("voren");
    for (const std::string& arg : args_after_program_name) argv.push_back(arg.c_str());
    return parse_run_options(static_cast<int>(argv.size()), argv.data());
}

// Sets both switches anew from the other options, overwriting what they held. A screenshot name
// makes the run headless, and a headless run has no audio even without `--mute`. Call it again
// after changing the screenshot, video or mute options in code, or the switches keep their old
// state.
void derive_run_switches(RunOptions& options) {
    PlatformConfig& pc = options.platform_config;
    pc.headless = !options.screenshot.empty() || pc.no_video;
    pc.audio = !pc.headless && !options.mute;
}

// Returns -1 when the program should go on, a number that `exit_code` never gives; anything else
// is the code to end with. Help and version text goes to `out` and faults go to `err`, so
// redirected output is not mixed with errors.
int report_parse_result(const ParseResult& result, std::FILE* out, std::FILE* err) {
    switch (result.outcome) {
        case ParseOutcome::run:
            return -1;
        case ParseOutcome::version:
            print_version(out);
            break;
        case ParseOutcome::bad_argument:
        case ParseOutcome::bad_value:
            // The error is passed as an argument, not as the format, because it can contain a
            // percent sign from the command line.
            std::fprintf(err, "%s\n%s\n", result.error.c_str(), kHelpPointer);
            break;
        case ParseOutcome::help:
            print_usage(out);
            break;
    }
    return result.exit_code();
}

}  // namespace vr
