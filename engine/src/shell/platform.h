#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "gamedata/view_layout.h"
#include "platform/input_event.h"
#include "shell/platform_config.h"
#include "shell/sdl_handles.h"

namespace vr {

// Mixes `frames` stereo sample frames of signed 16-bit samples (2 × frames values) into `samples`,
// which arrive zeroed. Runs on SDL's audio thread.
using AudioCallback = std::function<void(std::int16_t* samples, std::int32_t frames)>;

// A pointer position in game pixels: truncated toward zero, and with its fraction.
struct GamePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    float fx = 0;
    float fy = 0;
};

// A picture a window shows in the game's place: `pixels` (width × height, 0xAARRGGBB, rows without
// gaps) alone, or, with a world layer (world_w above 0), laid over the world, which lies shift_x and
// shift_y of its pixels left of and above the picture's place (`layer_place`); the picture's pixels
// of alpha 0 show the world. `change` tells, when the picture knows, whether its pixels (and its
// world's) differ from those of the picture handed over last in the same buffers.
enum class PictureChange : std::uint8_t { unknown, changed, same };
struct ShownFrame {
    std::span<const std::uint32_t> pixels;
    std::int32_t width = 0, height = 0;
    std::span<const std::uint32_t> world = {};
    std::int32_t world_w = 0, world_h = 0;
    double shift_x = 0.0, shift_y = 0.0;
    // Over a world layer: the rectangle of `pixels` outside which all are clear (0 × 0: none drawn).
    std::int32_t drawn_x = 0, drawn_y = 0, drawn_w = 0, drawn_h = 0;
    PictureChange change = PictureChange::unknown;
};

// One open game controller.
struct OpenController {
    std::int32_t instance = 0;
    ControllerHandle handle;
};

// The one object that talks to SDL for video, input, timing and the audio device: the window and
// renderer with the streaming textures of the game picture and the side panel, the event pump with
// the window keys and the game controllers, and the audio device. One lives for the whole run; it
// neither copies nor moves, since SDL's audio thread holds its address.
class Platform {
public:
    Platform() = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
    ~Platform();

    // Sets SDL up for `config`: video with window and renderer (an accelerated renderer with vertical
    // sync, else the software renderer; a headless run opens them hidden and only when it is given
    // a window size, and starts no SDL video without one), the audio subsystem when
    // asked, and controller support. SDL
    // is loaded here, and not at all without video, nor for a headless run without a window size,
    // sound or a named controller database unless the process holds SDL already. False when the program cannot run: SDL cannot be
    // loaded ("window: cannot load SDL: REASON"), or SDL, the window or the renderer failed, and the
    // run is not headless. A headless run goes on with what could be made. Failures are logged.
    bool init(const PlatformConfig& config);

    // Closes the controllers and the audio device, destroys textures, renderer and window, and ends
    // SDL. Safe to call more than once; the destructor calls it.
    void shutdown();

    // Milliseconds since `init`, from the engine's own clock (a run without video loads no SDL).
    std::uint64_t ticks() const;

    // The output size: the renderer's (in physical pixels), else a headless run's window size as it
    // would first open, else the configured window size when both sides are above 0, else the game
    // size.
    WindowSize output_size() const;

    // Where the game picture and the side panel lie in the current output.
    ViewLayout output_layout() const;

    // The whole factor (1 to `limit`, a limit below 1 counting as 1) by which the game picture is
    // enlarged in the output; 1 without a renderer, a headless run's window size or a configured one.
    std::int32_t integer_scale(std::int32_t limit) const;

    // Shows one frame: `frame` (frame_w × frame_h pixels 0xAARRGGBB, rows without gaps) in the
    // game rectangle and, when given and the layout has room, the panel in the panel rectangle, on
    // black. Nothing happens without a renderer; a picture smaller than its stated size is left out
    // (the frame: the whole frame is dropped). Textures are re-made only when a size changes.
    void present(std::span<const std::uint32_t> frame, std::int32_t frame_w, std::int32_t frame_h,
                 std::span<const std::uint32_t> panel = {}, std::int32_t panel_w = 0,
                 std::int32_t panel_h = 0);
    // The same for a picture that may lie over a world layer. A world layer whose pixels are short of
    // its size drops the frame.
    void present(const ShownFrame& frame, std::span<const std::uint32_t> panel = {}, std::int32_t panel_w = 0,
                 std::int32_t panel_h = 0);

    // Whether the renderer samples a stretched picture at the output pixels' centres (every one but
    // SDL's software renderer, which steps in fixed point): only such a renderer is handed pictures
    // at the game's size with a world layer between pixels; false without a renderer.
    bool samples_at_centres() const { return m_samples_at_centres; }

    // Opens the default audio device for `rate` Hz, signed 16-bit stereo, 1024-frame buffers, keeps
    // `callback` and starts the device. False when the audio subsystem is not up (the callback is
    // then not kept) or the device cannot be opened; `audio_error` then says why.
    bool open_audio(std::int32_t rate, AudioCallback callback);
    // SDL's reason the audio subsystem or device failed; empty when neither did.
    const std::string& audio_error() const { return m_audio_error; }

    // The sample rate of the open audio device; 0 when none is open.
    std::int32_t audio_rate() const { return m_audio_rate; }

    // The open audio device's SDL id; 0 when none is open.
    SDL_AudioDeviceID audio_device() const { return m_audio_device.get(); }

    // Drains SDL's event queue and appends one record per event the engine uses, in SDL's order.
    // Window keys are handled here and make no record; controllers are opened and closed as SDL
    // reports them. Does nothing without video.
    void poll_events(std::vector<InputEvent>& events);

    // A window position in game pixels of the game picture (x from game width on over the panel).
    GamePoint window_to_game(std::int32_t window_x, std::int32_t window_y) const;

    // Opens SDL joystick device `device_index` as a game controller and adds it to the list, unless
    // it has no controller mapping (logged), cannot be opened, or is open already.
    void open_controller(std::int32_t device_index);
    // Opens SDL's controller subsystem once, when init left it waiting.
    void open_controllers();

    // Switches between windowed and desktop fullscreen; nothing without a window.
    void toggle_fullscreen();

    // Whether the side panel is laid out beside the picture; the main loop sets it each frame.
    void set_panel_shown(bool shown) { m_panel_shown = shown; }
    bool panel_shown() const { return m_panel_shown; }

    // On while the debug tools are on: F10 then goes to the game unless Shift is held.
    void set_debug_keys(bool on) { m_debug_keys = on; }
    bool debug_keys() const { return m_debug_keys; }

    // The configuration as `init` took it, with the window keys' changes.
    const PlatformConfig& config() const { return m_config; }

    // Non-owning views of the SDL objects; null when there are none.
    SDL_Window* window() const { return m_window.get(); }
    SDL_Renderer* renderer() const { return m_renderer.get(); }

    // The instance ids of the open controllers, in the order they were opened.
    std::vector<std::int32_t> controller_instances() const;

    // The function SDL's audio thread calls with `user` = the Platform: zeroes the buffer, then
    // hands it to the callback as len ÷ 4 stereo sample frames.
    static void audio_trampoline(void* user, std::uint8_t* stream, int len);

private:
    void translate(const SDL_Event& event, std::vector<InputEvent>& events);
    // Fills the output outside the picture's and the panel's rectangles with the draw colour.
    void clear_around(const ViewLayout& layout);
    bool handle_window_key(std::int32_t key, std::int32_t mods, bool repeat);
    void remove_controller(std::int32_t instance, std::vector<InputEvent>& events);
    bool upload(StreamingTexture& target, std::span<const std::uint32_t> pixels, std::int32_t w,
                std::int32_t h, bool log_failure);

    // Whether the picture and panel, laid out as given, are the ones on the window already (and
    // nothing has uncovered or resized it since); else keeps them as the ones shown.
    // A picture that tells its change is taken at its word, without a copy kept, when the one shown
    // last told it too and lay in the same buffers; one that does not is compared with a copy.
    bool already_shown(const ShownFrame& frame, std::span<const std::uint32_t> panel, std::int32_t panel_w,
                       std::int32_t panel_h, const ViewLayout& layout);

    bool m_panel_shown = false;
    StreamingTexture m_panel_texture;
    // The picture and panel last presented, the layout they were presented in, and whether the
    // window must be drawn again whatever they are (it was uncovered, resized or never drawn).
    std::vector<std::uint32_t> m_shown_frame, m_shown_panel;
    std::int32_t m_shown_w = 0, m_shown_h = 0, m_shown_panel_w = 0, m_shown_panel_h = 0;
    ViewLayout m_shown_layout;
    bool m_redraw = true;
    // The last picture shown was one that tells its changes: its buffers, its world layer's size
    // and shift.
    bool m_shown_told = false;
    const std::uint32_t* m_shown_pixels = nullptr;
    const std::uint32_t* m_shown_world = nullptr;
    std::int32_t m_shown_world_w = 0, m_shown_world_h = 0;
    double m_shown_shift_x = 0.0, m_shown_shift_y = 0.0;
    StreamingTexture m_world_texture;
    bool m_samples_at_centres = false;
    // The window's size before fullscreen, given back when it ends.
    WindowSize m_windowed_size;
    PlatformConfig m_config;
    bool m_debug_keys = false;
    // The modifiers of the last key press, which the text it types is judged by.
    std::int32_t m_typing_mods = 0;
    bool m_sdl_started = false;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    WindowHandle m_window;
    RendererHandle m_renderer;
    StreamingTexture m_frame_texture;
    AudioDeviceHandle m_audio_device;
    std::int32_t m_audio_rate = 0;
    std::string m_audio_error;
    AudioCallback m_audio_callback;
    std::vector<OpenController> m_controllers;
    bool m_controllers_waiting = false;  // SDL started, its controller subsystem not yet opened
    bool m_window_stand_in = false;      // headless: no window, its first size stands in for it
};

// The 64 × 64 window icon as red, green, blue, alpha bytes, 256 bytes a row.
std::vector<std::uint8_t> window_icon_rgba();

}  // namespace vr
