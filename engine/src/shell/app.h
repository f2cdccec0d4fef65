#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_mixer.h"
#include "editor/edit_mode.h"
#include "gamedata/game_data.h"
#include "gamedata/surface8.h"
#include "gamemode/game_mode.h"
#include "platform/input_event.h"
#include "shell/map_viewer.h"
#include "shell/data_paths.h"
#include "shell/platform.h"
#include "shell/run_options.h"

namespace vr {

// The application state of one run, created once at the start and owning everything for the whole
// run: the options, the platform layer, the game data, the mixer and the current mode. Neither
// copied nor moved (the audio thread and the modes hold references into it).
struct App {
    RunOptions options;
    Platform platform;
    GameData game_data;
    AudioMixer mixer;
    // The mixed output of a headless run with --record-audio, stereo interleaved.
    std::vector<std::int16_t> recorded_audio;
    // The map viewer, when that mode was chosen.
    std::unique_ptr<MapViewer> viewer;
    std::unique_ptr<GameMode> game_mode;
    // Created on first use: in the editor mode, or when the game's debug tools ask for it.
    std::unique_ptr<EditMode> edit_mode;
    // The editor has the input and the screen.
    bool editing = false;
    // The folder user edits are written to (the editor's files): the folder of --atlas-layout when
    // given, else the edit folder (data_paths.h). The data the engine ships is only read.
    std::string data_folder;
    // The atlas layout read, and the file the atlas's S writes, with whether S makes its folder.
    std::string atlas_layout_path;
    std::string atlas_save_path;
    bool make_edit_folder = false;
    // The program's folder (where data files beside it are looked up); "" when unknown. Start-up
    // asks SDL for it unless it was set before.
    std::string program_dir;
    // The engine's data files set-up looked for and did not find, "NAME (what runs without it)"
    // each; start-up logs them all in one line.
    std::vector<std::string> missing_data_files;
    // The mixer renders for an audio device or a recording, so the game's sounds go to it.
    bool mixer_attached = false;
    Surface8 surface{320, 200};
    std::vector<std::uint32_t> frame;
    // Whether `frame` holds the picture of the game frame drawn last, or which picture is still to
    // be made from it: a headless run makes a frame's colours only for the shots that take them
    // (`finish_frame`), at `owed_scale` for a composed one.
    enum class FrameColours { made, plain_owed, composed_owed };
    FrameColours frame_colours = FrameColours::made;
    std::int32_t owed_scale = 1;
    // The game frame at the game's size that a window's renderer enlarges (`shown_frame`); kept
    // between frames.
    std::vector<std::uint32_t> game_pixels;
    // The world under that picture while the camera lies between pixels; kept between frames.
    WorldLayer game_world;
    // How many times that picture repeats each game pixel across and down for the scale and the
    // game's place it was worked out for (0 × 0 before the first).
    struct ShownRepeats {
        std::int32_t scale = 0, w = 0, h = 0, across = 1, down = 1;
        bool centres = false;
    };
    ShownRepeats shown_repeats;
    // The plain picture's palette through the world's fade, made again only when either changes.
    ColourTable plain_colours;
    // The plain picture's indices whose colours `frame` holds, so that a frame makes only the
    // colours that changed; forgotten whenever `frame` is written otherwise.
    KeptColours plain_kept;
    // The game view's surface as colours before a composed frame enlarges it; kept between frames.
    std::vector<std::uint32_t> surface_pixels;
    // The side panel drawn this frame (panel_width × panel_height of `panel_pixels`); 0 × 0 when none.
    std::vector<std::uint32_t> panel_pixels;
    std::int32_t panel_width = 0, panel_height = 0;
    std::vector<InputEvent> events;
    std::uint64_t last_tick_ms = 0;
    std::uint64_t accumulator = 0;
    std::uint64_t last_frame_ms = 0;
    double world_ms_sum = 0, compose_ms_sum = 0;
    double longest_gap = 0;
    std::int32_t bench_frames = 0, bench_ticks = 0;
    std::uint64_t bench_start_ms = 0;
    // For the frame statistics: when the last game frame was drawn, and how long a headless run's
    // world step took (a window's is measured with its drawing).
    std::uint64_t bench_last_frame_ms = 0;
    double headless_step_ms = 0;
    std::int32_t frame_width = 320, frame_height = 200;
    std::int32_t frame_count = 0;
    bool quit = false;
    std::int32_t exit_code = 0;
    std::function<void()> game_start;

    // Where this run looks up its data files: the program's folder and --data.
    DataPlaces data_places() const { return {program_dir, options.data_dir}; }

    App() = default;
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    // Takes the modes down before the platform, and closes the audio device before the mixer goes.
    ~App();
};

}  // namespace vr
