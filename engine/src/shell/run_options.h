#pragma once
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "shell/platform_config.h"

namespace vr {

// Everything the command line sets for one run. Tri-state overrides are −1 for "not given" (the
// setting applies), 0 for off and 1 for on.
struct RunOptions {
    std::string game_dir;
    std::int32_t view_map = -1;
    std::string view_area;
    bool at_given = false;
    std::int32_t at_x = 0, at_y = 0, at_z = 0;
    // A non-empty path makes the run headless.
    std::string screenshot;
    std::int32_t frames = 1;
    std::int32_t shot_scale = 1;
    std::int32_t shot_every = 0;
    bool test_pattern = false, no_roof = false, show_editor = false, list_items = false;
    // --status-line: the game's status line shown from the start.
    bool hud_status = false, auto_ui = false, trace_events = false, dump_npcs = false;
    bool warp_given = false;
    std::int32_t warp_x = 0, warp_y = 0, warp_z = 0, warp_map = 0;
    // --play: given (with or without its script) and the script; an empty script counts as missing.
    bool play_given = false;
    std::string play_script;
    bool skip_opening = false, no_name = false;
    std::string saves_dir;
    // Save slot to load; 0 means none.
    std::int32_t load_slot = 0;
    bool mouse_given = false;
    std::int32_t mouse_x = 0, mouse_y = 0;
    // Viewer zoom as a power of two; 1 or more also selects the viewer.
    std::int32_t zoom_shift = 0;
    bool zoom_roundtrip = false, atlas = false;
    std::string atlas_layout, export_atlas, atlas_layout_out;
    // --data: the folder looked in first for the engine's data files, and where edits are saved.
    std::string data_dir;
    // Zoom shift of the atlas export against native pixels: 3 is 1/8.
    std::int32_t export_scale = 3;
    bool export_plain = false;
    PlatformConfig platform_config;
    std::string soundfont, record_audio, config, export_sound;
    std::int32_t intro = -1, start_menu = -1;
    bool mute = false;
    // 0: not given; else 1 to 4 output pixels per game pixel.
    std::int32_t frame_scale = 0;
    // 1 side panel, 0 classic overlay.
    std::int32_t hud_mode = -1;
    // 1 responsive, 0 classic.
    std::int32_t controls = -1;
    std::int32_t smooth = -1;
    // −1: not given; else 0 to 6.
    std::int32_t zoom_step = -1;
    bool debug_assist = false, bench = false, edit = false, debug = false, show_crit = false;
    bool no_autosave = false;
    std::int32_t companions = -1, bug_fixes = -1, leveling = -1, creatures = -1, virtues = -1;
    std::int32_t underworld_entrance = -1, npc_dialog = -1;
    // 1 turn-based, 0 real time.
    std::int32_t combat = -1;
    std::string critpath;
    // 1 stitched, 0 original maps.
    std::int32_t world = -1;
    std::string world_layout, world_layout_out, known_table_out;
};

// Bounds of values given on the command line. A screenshot enlarged 8 times from the largest composed
// frame (1280 × 800 at frame scale 4) is 10240 × 6400, 256 MiB of pixels; more only wastes memory.
inline constexpr std::int32_t kMaxShotScale = 8;
inline constexpr std::int32_t kMinFrameScale = 1, kMaxFrameScale = 4;
inline constexpr std::int32_t kMinZoomStep = 0, kMaxZoomStep = 6;
inline constexpr std::int32_t kMaxMapNumber = 255;
inline constexpr std::int32_t kMaxFrames = std::numeric_limits<std::int32_t>::max();
// --load takes the slots a save can be in: the diary's, the autosaves', the debug and the quick slot.
inline constexpr std::int32_t kFirstLoadSlot = 2, kLastLoadSlot = 101;
// The viewer zooms out to 1/128; the atlas export goes to 1/1024.
inline constexpr std::int32_t kMaxViewerZoomShift = 7, kMaxExportShift = 10;
// One call of the mixer renders a music export into memory; an hour is 318 MB of samples.
inline constexpr double kMostExportSeconds = 3600.0;

// The line after a refused command line: where the options are told, in place of all of them.
inline constexpr const char* kHelpPointer = "voren --help lists the options";

// How parsing ended.
enum class ParseOutcome {
    run,           // options parsed; the program goes on
    help,          // -h or --help: print the usage text, exit code 0
    version,       // --version: print the version line, exit code 0
    bad_argument,  // unknown argument, a missing value, or a value given to an option that takes none
                   // ("bad argument: --gmae (did you mean --game?)"): the line and the help pointer, exit 2
    bad_value,     // a value the option does not take ("bad value for --frames: abc (a number of frames,
                   // 1 or more)"), or a bad --play script: the line and the help pointer, exit code 2
};

// The result of parsing the command line.
struct ParseResult {
    ParseOutcome outcome = ParseOutcome::run;
    RunOptions options;
    // The line for the standard error stream; empty for run, help and version.
    std::string error;
    // The argument that ended parsing (help, version or a bad argument; an option and its bad value
    // together), else empty.
    std::string argument;

    // 0 for run, help and version; 2 for a bad argument or value.
    int exit_code() const;
};

// Parses the arguments after the program name (argv[0] is skipped), left to right, each compared
// exactly with the option names; "--name=value" is the same as "--name value", and an option's value
// is the next argument whatever it looks like. Every value is checked whole (numbers within their
// bounds, words among their choices, texts not empty). Parsing stops at help, version or the first
// fault. After the last argument the switches that follow from the options are derived (see
// `derive_run_switches`), the zoom step is checked against the frame scale, and the --play script is
// parsed whole, its frames against --frames in a headless run. Never throws, never exits.
ParseResult parse_run_options(int argc, const char* const* argv);
ParseResult parse_run_options(const std::vector<std::string>& args_after_program_name);

// The names of every option the parser knows, in the order the usage text lists them.
std::vector<std::string_view> option_names();

// Sets `headless` and `audio` of the platform configuration: headless with a screenshot file or
// with --no-video (a run without video and without an end would otherwise run on unseen and
// unstoppable); audio on unless headless or muted. Parsing calls it; start-up needs both early (the
// error box is shown only when not headless).
void derive_run_switches(RunOptions& options);

// For every outcome but `run`: writes what the command line asked for or the fault (the error line
// and the help pointer to `err`, the usage text or version to `out`) and gives the exit code. For
// `run` it writes nothing and gives −1.
int report_parse_result(const ParseResult& result, std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace vr
