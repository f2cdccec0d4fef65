#include "shell/run_options.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "shell/option_values.h"

namespace vr {
namespace {

// How an option takes its value: none, any text, or one of a few words (any other word is a bad
// argument, since a typo must not quietly mean the other choice).
enum class Takes { nothing, value, word };

// One command-line option: its name, whether it takes the next argument, and what it sets. `apply`
// returns false for a malformed value; it gets nullptr for options that take nothing.
struct OptionDef {
    std::string_view name;
    Takes takes;
    bool (*apply)(RunOptions& o, const char* value);
};

// A choice word: `field` becomes the word's place among `words`; false for any other text.
bool pick(std::int32_t& field, const char* value, std::initializer_list<std::string_view> words) {
    std::int32_t index = 0;
    for (const std::string_view word : words) {
        if (word == std::string_view(value)) {
            field = index;
            return true;
        }
        ++index;
    }
    return false;
}

bool on_off(std::int32_t& field, const char* value) {
    return pick(field, value, {"off", "on"});
}

template <std::size_t N>
bool int_list(const char* value, bool& given, std::array<std::int32_t*, N> fields) {
    std::array<std::int32_t, N> read{};
    if (!read_int_list(value, read)) return false;
    for (std::size_t i = 0; i < N; ++i) *fields[i] = read[i];
    given = true;
    return true;
}

// The options as the usage text lists them, then those it leaves out.
constexpr OptionDef kOptions[] = {
    {"--game", Takes::value, [](RunOptions& o, const char* v) { return o.game_dir = v, true; }},
    {"--view-map", Takes::value, [](RunOptions& o, const char* v) { return o.view_map = read_int(v), true; }},
    {"--view-area", Takes::value, [](RunOptions& o, const char* v) { return o.view_area = v, true; }},
    {"--at", Takes::value,
     [](RunOptions& o, const char* v) { return int_list<3>(v, o.at_given, {&o.at_x, &o.at_y, &o.at_z}); }},
    {"--screenshot", Takes::value, [](RunOptions& o, const char* v) { return o.screenshot = v, true; }},
    {"--frames", Takes::value,
     [](RunOptions& o, const char* v) { return o.frames = std::max(1, read_int(v)), true; }},
    {"--shot-scale", Takes::value,
     [](RunOptions& o, const char* v) { return o.shot_scale = std::clamp(read_int(v), 1, kMaxShotScale), true; }},
    {"--shot-every", Takes::value,
     [](RunOptions& o, const char* v) {
         const std::int32_t n = read_int(v);
         return o.shot_every = n < 1 ? 0 : n, true;
     }},
    {"--mouse", Takes::value,
     [](RunOptions& o, const char* v) { return int_list<2>(v, o.mouse_given, {&o.mouse_x, &o.mouse_y}); }},
    {"--test-pattern", Takes::nothing, [](RunOptions& o, const char*) { return o.test_pattern = true; }},
    {"--no-roof", Takes::nothing, [](RunOptions& o, const char*) { return o.no_roof = true; }},
    {"--show-editor", Takes::nothing, [](RunOptions& o, const char*) { return o.show_editor = true; }},
    {"--list-items", Takes::nothing, [](RunOptions& o, const char*) { return o.list_items = true; }},
    {"--auto-ui", Takes::nothing, [](RunOptions& o, const char*) { return o.auto_ui = true; }},
    {"--trace-events", Takes::nothing, [](RunOptions& o, const char*) { return o.trace_events = true; }},
    {"--dump-npcs", Takes::nothing, [](RunOptions& o, const char*) { return o.dump_npcs = true; }},
    {"--warp", Takes::value,
     [](RunOptions& o, const char* v) {
         return int_list<4>(v, o.warp_given, {&o.warp_x, &o.warp_y, &o.warp_z, &o.warp_map});
     }},
    {"--play", Takes::value, [](RunOptions& o, const char* v) { return o.play_given = true, o.play_script = v, true; }},
    {"--skip-opening", Takes::nothing, [](RunOptions& o, const char*) { return o.skip_opening = true; }},
    {"--no-name", Takes::nothing, [](RunOptions& o, const char*) { return o.no_name = true; }},
    {"--saves", Takes::value, [](RunOptions& o, const char* v) { return o.saves_dir = v, true; }},
    {"--load", Takes::value, [](RunOptions& o, const char* v) { return o.load_slot = read_int(v), true; }},
    {"--no-video", Takes::nothing, [](RunOptions& o, const char*) { return o.platform_config.no_video = true; }},
    {"--zoom", Takes::value, [](RunOptions& o, const char* v) { return o.zoom_shift = parse_zoom_shift(v), true; }},
    {"--atlas", Takes::nothing, [](RunOptions& o, const char*) { return o.atlas = true; }},
    {"--edit", Takes::nothing, [](RunOptions& o, const char*) { return o.edit = true; }},
    {"--data", Takes::value, [](RunOptions& o, const char* v) { return o.data_dir = v, true; }},
    {"--atlas-layout", Takes::value, [](RunOptions& o, const char* v) { return o.atlas_layout = v, true; }},
    {"--write-atlas-layout", Takes::value,
     [](RunOptions& o, const char* v) { return o.atlas_layout_out = v, true; }},
    {"--write-world-layout", Takes::value,
     [](RunOptions& o, const char* v) { return o.world_layout_out = v, true; }},
    {"--world", Takes::word, [](RunOptions& o, const char* v) { return pick(o.world, v, {"original", "stitched"}); }},
    {"--world-layout", Takes::value, [](RunOptions& o, const char* v) { return o.world_layout = v, true; }},
    {"--export-atlas", Takes::value, [](RunOptions& o, const char* v) { return o.export_atlas = v, true; }},
    {"--export-scale", Takes::value,
     [](RunOptions& o, const char* v) { return o.export_scale = parse_zoom_shift(v), true; }},
    {"--export-plain", Takes::nothing, [](RunOptions& o, const char*) { return o.export_plain = true; }},
    {"--controls", Takes::word,
     [](RunOptions& o, const char* v) { return pick(o.controls, v, {"classic", "responsive"}); }},
    {"--classic", Takes::nothing, [](RunOptions& o, const char*) { return o.controls = 0, true; }},
    {"--smooth", Takes::nothing, [](RunOptions& o, const char*) { return o.smooth = 1, true; }},
    {"--no-smooth", Takes::nothing, [](RunOptions& o, const char*) { return o.smooth = 0, true; }},
    {"--frame-scale", Takes::value,
     [](RunOptions& o, const char* v) {
         return o.frame_scale = std::clamp(read_int(v), kMinFrameScale, kMaxFrameScale), true;
     }},
    {"--zoom-step", Takes::value,
     [](RunOptions& o, const char* v) {
         return o.zoom_step = std::clamp(read_int(v), kMinZoomStep, kMaxZoomStep), true;
     }},
    {"--debug-assist", Takes::nothing, [](RunOptions& o, const char*) { return o.debug_assist = true; }},
    {"--debug", Takes::nothing, [](RunOptions& o, const char*) { return o.debug = true; }},
    {"--show-crit", Takes::nothing, [](RunOptions& o, const char*) { return o.show_crit = true; }},
    {"--critpath", Takes::value, [](RunOptions& o, const char* v) { return o.critpath = v, true; }},
    {"--no-autosave", Takes::nothing, [](RunOptions& o, const char*) { return o.no_autosave = true; }},
    {"--companions", Takes::word, [](RunOptions& o, const char* v) { return on_off(o.companions, v); }},
    {"--bug-fixes", Takes::word, [](RunOptions& o, const char* v) { return on_off(o.bug_fixes, v); }},
    {"--leveling", Takes::word, [](RunOptions& o, const char* v) { return on_off(o.leveling, v); }},
    {"--creatures", Takes::word, [](RunOptions& o, const char* v) { return on_off(o.creatures, v); }},
    {"--virtues", Takes::word, [](RunOptions& o, const char* v) { return on_off(o.virtues, v); }},
    {"--underworld-entrance", Takes::word,
     [](RunOptions& o, const char* v) { return on_off(o.underworld_entrance, v); }},
    {"--npc-dialog", Takes::word, [](RunOptions& o, const char* v) { return on_off(o.npc_dialog, v); }},
    {"--combat", Takes::word, [](RunOptions& o, const char* v) { return pick(o.combat, v, {"realtime", "turn"}); }},
    {"--intro", Takes::nothing, [](RunOptions& o, const char*) { return o.intro = 1, true; }},
    {"--no-intro", Takes::nothing, [](RunOptions& o, const char*) { return o.intro = 0, true; }},
    {"--start-menu", Takes::nothing, [](RunOptions& o, const char*) { return o.start_menu = 1, true; }},
    {"--no-start-menu", Takes::nothing, [](RunOptions& o, const char*) { return o.start_menu = 0, true; }},
    {"--soundfont", Takes::value, [](RunOptions& o, const char* v) { return o.soundfont = v, true; }},
    {"--record-audio", Takes::value, [](RunOptions& o, const char* v) { return o.record_audio = v, true; }},
    {"--mute", Takes::nothing, [](RunOptions& o, const char*) { return o.mute = true; }},
    {"--export-sound", Takes::value, [](RunOptions& o, const char* v) { return o.export_sound = v, true; }},
    {"--config", Takes::value, [](RunOptions& o, const char* v) { return o.config = v, true; }},
    {"--scale", Takes::value,
     [](RunOptions& o, const char* v) {
         return o.platform_config.scale = std::clamp(read_int(v), 1, kMaxWindowScale), true;
     }},
    {"--scale-mode", Takes::word,
     [](RunOptions& o, const char* v) {
         std::int32_t mode = 0;
         if (!pick(mode, v, {"integer", "fit", "stretch"})) return false;
         o.platform_config.scale_mode = mode == 1 ? ScaleMode::fit : mode == 2 ? ScaleMode::stretch : ScaleMode::integer;
         return true;
     }},
    {"--no-aspect", Takes::nothing,
     [](RunOptions& o, const char*) { return o.platform_config.aspect_correction = false, true; }},
    {"--fullscreen", Takes::nothing, [](RunOptions& o, const char*) { return o.platform_config.fullscreen = true; }},
    {"--window", Takes::value,
     [](RunOptions& o, const char* v) {
         const auto size = read_size_pair(v);
         if (!size) return false;
         // Zero or less means "no explicit size", so negatives need no other meaning.
         o.platform_config.window_width = std::clamp(size->width, 0, kMaxWindowSide);
         o.platform_config.window_height = std::clamp(size->height, 0, kMaxWindowSide);
         return true;
     }},
    {"--write-known-table", Takes::value, [](RunOptions& o, const char* v) { return o.known_table_out = v, true; }},
    {"--zoom-roundtrip", Takes::nothing, [](RunOptions& o, const char*) { return o.zoom_roundtrip = true; }},
    {"--bench", Takes::nothing, [](RunOptions& o, const char*) { return o.bench = true; }},
};

const OptionDef* find_option(std::string_view name) {
    for (const OptionDef& def : kOptions)
        if (def.name == name) return &def;
    return nullptr;
}

}  // namespace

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

ParseResult parse_run_options(int argc, const char* const* argv) {
    ParseResult result;
    auto stop = [&result](ParseOutcome outcome, const std::string& argument) {
        result.outcome = outcome;
        result.argument = argument;
        if (outcome == ParseOutcome::bad_argument) result.error = "bad argument: " + result.argument;
        return result;
    };
    RunOptions& o = result.options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") return stop(ParseOutcome::help, argv[i]);
        if (arg == "--version") return stop(ParseOutcome::version, argv[i]);
        if (arg == "--hud") {
            // The value is optional: only the two words are taken as one.
            const std::string_view next = i + 1 < argc ? argv[i + 1] : "";
            if (next == "panel" || next == "classic") {
                o.hud_mode = next == "panel" ? 1 : 0;
                ++i;
            } else {
                o.hud_status = true;
            }
            continue;
        }
        const OptionDef* def = find_option(arg);
        if (!def) return stop(ParseOutcome::bad_argument, argv[i]);
        const char* value = nullptr;
        if (def->takes != Takes::nothing) {
            // A --play at the end has lost its script: the game mode reports it as a bad script.
            if (i + 1 >= argc && arg == "--play") {
                o.play_given = true;
                continue;
            }
            if (i + 1 >= argc) return stop(ParseOutcome::bad_argument, argv[i]);
            value = argv[++i];
        }
        if (!def->apply(o, value)) {
            if (def->takes == Takes::word) return stop(ParseOutcome::bad_argument, std::string(arg) + " " + value);
            return stop(ParseOutcome::bad_value, argv[i]);
        }
    }
    derive_run_switches(o);
    return result;
}

ParseResult parse_run_options(const std::vector<std::string>& args_after_program_name) {
    std::vector<const char*> argv;
    argv.reserve(args_after_program_name.size() + 1);
    argv.push_back("voren");
    for (const std::string& arg : args_after_program_name) argv.push_back(arg.c_str());
    return parse_run_options(static_cast<int>(argv.size()), argv.data());
}

void derive_run_switches(RunOptions& options) {
    PlatformConfig& pc = options.platform_config;
    pc.headless = !options.screenshot.empty() || pc.no_video;
    pc.audio = !pc.headless && !options.mute;
}

int report_parse_result(const ParseResult& result, std::FILE* out, std::FILE* err) {
    switch (result.outcome) {
        case ParseOutcome::run:
            return -1;
        case ParseOutcome::version:
            print_version(out);
            break;
        case ParseOutcome::bad_argument:
            std::fprintf(err, "%s\n", result.error.c_str());
            print_usage(out);
            break;
        case ParseOutcome::help:
        case ParseOutcome::bad_value:
            print_usage(out);
            break;
    }
    return result.exit_code();
}

std::int32_t parse_zoom_shift(const char* text) {
    // 2^12 = 4096 is the largest ratio that means anything; it also keeps the conversion below defined.
    constexpr std::int32_t kMaxShift = 12;
    if (std::strncmp(text, "1/", 2) == 0) text += 2;
    double v = std::strtod(text, nullptr);
    if (std::isnan(v) || v <= 0) return 0;
    if (v < 1) v = 1 / v;
    if (v >= double{1 << kMaxShift}) return kMaxShift;
    std::int32_t n = static_cast<std::int32_t>(v + 0.5);
    std::int32_t shift = 0;
    while (n >= 2) {
        n /= 2;
        ++shift;
    }
    return shift;
}

}  // namespace vr
