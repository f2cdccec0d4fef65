#include "shell/platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gamedata/log_line.h"
#include "gamedata/pixel_count.h"
#include "shell/sdl_library.h"

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace vr {
namespace {

#if defined(__linux__)
void no_alsa_message(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints every probe that fails on a machine without a sound card (nine lines and more) to
// the terminal by itself. SDL opens the same library later and shares this loaded copy, so the quiet
// handler set here holds for SDL's calls too. Without the library there is nothing to quiet.
void quiet_alsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(&no_alsa_message);
}
#else
void quiet_alsa() {}
#endif

// The side panel's width and its limit in game pixels, as the layout gets them.
constexpr std::int32_t kPanelWidth = 96;
constexpr std::int32_t kPanelLimit = 320;

// SDL's audio buffer, in stereo sample frames.
constexpr Uint16 kAudioBufferFrames = 1024;

constexpr int kIconSide = 64;

void set_window_icon(SDL_Window* window) {
    std::vector<std::uint8_t> pixels = window_icon_rgba();
    SurfaceHandle icon(sdl().CreateRGBSurfaceWithFormatFrom(pixels.data(), kIconSide, kIconSide, 32,
                                                            kIconSide * 4, SDL_PIXELFORMAT_RGBA32));
    if (icon) sdl().SetWindowIcon(window, icon.get());
}

// True when `pixels` holds w × h values and both sides are positive.
bool picture_fits(std::span<const std::uint32_t> pixels, std::int32_t w, std::int32_t h) {
    if (w < 1 || h < 1) return false;
    const auto count = checked_pixel_count(w, h);
    return count && pixels.size() >= *count;
}

// The first display's area, or its usable part (without the desktop's own panels); none when SDL
// cannot tell.
WindowSize display_area(int display, bool usable) {
    SDL_Rect r{};
    const int failed = usable ? sdl().GetDisplayUsableBounds(display, &r) : sdl().GetDisplayBounds(display, &r);
    return failed != 0 ? WindowSize{} : WindowSize{r.w, r.h};
}

// The size a shown window opens at. A window larger than the display would open with its edges,
// the side panel and the title bar off the screen, so it is shrunk to fit, in its own ratio. A
// fullscreen window opens at the display's whole size: an X server without a window manager keeps a
// window at the size it was made whatever SDL asks of it, and the picture is laid out for the size
// SDL reports.
WindowSize shown_window_size(const PlatformConfig& config) {
    const WindowSize wanted = initial_window_size(config);
    // SDL's drivers without a screen make up a display, which no window has to fit.
    const char* driver = sdl().GetCurrentVideoDriver();
    const bool screen = driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
    if (config.headless || !screen) return wanted;
    if (config.fullscreen) {
        const WindowSize whole = display_area(0, false);
        return whole.width > 0 && whole.height > 0 ? whole : wanted;
    }
    return fit_window_size(wanted, display_area(0, true));
}

constexpr int kFrameWaits = 25, kFrameWaitMs = 10;

// A window manager's frame round a window shown too large for the display with it: the window is
// made smaller again, so that the frame (its title bar) stays on the screen too. Then one line says
// what the window was shrunk to.
void fit_frame(SDL_Window* window, const PlatformConfig& config) {
    const WindowSize wanted = initial_window_size(config);
    WindowSize shown;
    sdl().GetWindowSize(window, &shown.width, &shown.height);
    if (config.headless || config.fullscreen || shown == wanted) return;
    const WindowSize room = display_area(std::max(0, sdl().GetWindowDisplayIndex(window)), true);
    // A window manager frames the window a moment after it is shown: a quarter of a second is given
    // for that, and a screen without one costs no more than that, only when a window was shrunk.
    int top = 0, left = 0, bottom = 0, right = 0;
    bool framed = false;
    for (int wait = 0; wait < kFrameWaits && !framed; ++wait) {
        sdl().PumpEvents();
        framed = sdl().GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 && top + left + bottom + right > 0;
        if (!framed) sdl().Delay(kFrameWaitMs);
    }
    if (framed && room.width > left + right && room.height > top + bottom) {
        const WindowSize inside = fit_window_size(shown, {room.width - left - right, room.height - top - bottom});
        if (inside != shown) {
            // Placed by hand within the room, frame and all: a centred window is centred without its
            // frame.
            SDL_Rect area{};
            sdl().GetDisplayUsableBounds(std::max(0, sdl().GetWindowDisplayIndex(window)), &area);
            sdl().SetWindowSize(window, inside.width, inside.height);
            sdl().SetWindowPosition(window, area.x + left + (room.width - left - right - inside.width) / 2,
                                    area.y + top + (room.height - top - bottom - inside.height) / 2);
            shown = inside;
        }
    }
    log_line("window: %dx%d does not fit the display's usable %dx%d; opened at %dx%d", wanted.width, wanted.height,
             room.width, room.height, shown.width, shown.height);
}

}  // namespace

Platform::~Platform() {
    shutdown();
}

bool Platform::init(const PlatformConfig& config) {
    shutdown();
    m_config = config;
    m_start = std::chrono::steady_clock::now();
    // Without video a run needs nothing of SDL: its clock is the engine's own and it takes no events.
    if (config.no_video) return true;

    // Nobody sees a headless run's window, and SDL's hidden one with its software renderer cost a
    // frame buffer of the window's size: the run goes on as if it had that window, at its first size.
    // A run given a window size keeps its hidden window, so that its pictures can be presented.
    const bool window_stand_in = config.headless && !(config.window_width > 0 && config.window_height > 0);
    // Such a run without sound or a named controller database then has no use for SDL: loading its
    // forty-odd libraries and starting it is most of a headless run's start. Only a program that has
    // SDL in it already (one hosting the engine) can hand it controllers or events, and it costs
    // nothing to load there.
    const char* db = std::getenv("VOREN_CONTROLLER_DB");
    const bool named_controllers = db && *db;
    if (window_stand_in && !config.audio && !named_controllers && !sdl_in_process(config.sdl_library.c_str())) {
        m_window_stand_in = true;
        return true;
    }

    std::string load_error;
    if (!load_sdl(config.sdl_library.c_str(), load_error)) {
        log_line("window: cannot load SDL: %s", load_error.c_str());
        return config.headless;
    }
    sdl().SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // A headless run draws in memory and never shows its hidden window, so it needs no display:
    // unless the user picked a video driver, take SDL's dummy one. Without a window it needs no video
    // at all: the dummy driver's start watches the machine's input devices, which a run that reads
    // no keyboard has no use for, and costs a good part of a millisecond.
    if (config.headless && !std::getenv("SDL_VIDEODRIVER")) sdl().SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    const Uint32 video = window_stand_in ? 0 : SDL_INIT_VIDEO;
    if (sdl().Init(SDL_INIT_TIMER | video | SDL_INIT_EVENTS) != 0) {
        log_line("SDL_Init: %s", sdl().GetError());
        if (!config.headless) return false;
        m_sdl_started = sdl().Init(SDL_INIT_TIMER | SDL_INIT_EVENTS) == 0;
        return true;
    }
    m_sdl_started = true;

    m_audio_error.clear();
    if (config.audio) {
        quiet_alsa();
        if (sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) m_audio_error = sdl().GetError();
    }

    // Opening controllers costs SDL its device watcher and its table of known mappings, a few
    // milliseconds. A window is opened for a player, who may plug one in at any time; a headless run
    // opens them when a controller database is named or a joystick is attached (see poll_events).
    m_controllers_waiting = true;
    if (!config.headless || named_controllers) open_controllers();

    if (window_stand_in) {
        m_window_stand_in = true;
        return true;
    }

    const WindowSize size = shown_window_size(config);
    Uint32 flags = 0;
    if (config.headless)
        flags = SDL_WINDOW_HIDDEN;
    else if (config.fullscreen)
        flags = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    else
        flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    m_window.reset(sdl().CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      size.width, size.height, flags));
    if (!m_window) {
        log_line("SDL_CreateWindow: %s", sdl().GetError());
        return config.headless;
    }
    set_window_icon(m_window.get());
    fit_frame(m_window.get(), config);

    // Without a GPU (a server, SDL's dummy driver) only the software renderer is there; it draws
    // the same picture, just slower.
    m_renderer.reset(
        sdl().CreateRenderer(m_window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
    if (!m_renderer) m_renderer.reset(sdl().CreateRenderer(m_window.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!m_renderer) {
        log_line("SDL_CreateRenderer: %s", sdl().GetError());
        return config.headless;
    }
    SDL_RendererInfo info{};
    m_samples_at_centres = sdl().GetRendererInfo(m_renderer.get(), &info) == 0 && info.name &&
                           std::strcmp(info.name, "software") != 0;
    m_windowed_size = config.fullscreen ? fit_window_size(initial_window_size(config), display_area(0, true)) : size;
    if (!config.headless) sdl().ShowCursor(SDL_DISABLE);
    return true;
}

void Platform::open_controllers() {
    if (!m_controllers_waiting) return;
    m_controllers_waiting = false;
    sdl().SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, m_config.headless ? "1" : "0");
    if (sdl().InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log_line("controllers unavailable: %s", sdl().GetError());
    } else if (const char* db = std::getenv("VOREN_CONTROLLER_DB"); db && *db) {
        // A missing or broken mapping file only means fewer controllers are known.
        if (SDL_RWops* file = sdl().RWFromFile(db, "rb")) sdl().GameControllerAddMappingsFromRW(file, 1);
    }
}

void Platform::shutdown() {
    m_controllers_waiting = false;
    m_window_stand_in = false;
    m_controllers.clear();
    m_audio_device.reset();
    m_audio_rate = 0;
    m_frame_texture = {};
    m_world_texture = {};
    m_panel_texture = {};
    m_samples_at_centres = false;
    m_shown_told = false;
    m_redraw = true;
    m_renderer.reset();
    m_window.reset();
    if (m_sdl_started) {
        m_sdl_started = false;
        sdl().Quit();
    }
}

std::uint64_t Platform::ticks() const {
    const auto since = std::chrono::steady_clock::now() - m_start;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

WindowSize Platform::output_size() const {
    int w = 0, h = 0;
    if (m_renderer && sdl().GetRendererOutputSize(m_renderer.get(), &w, &h) == 0) return {w, h};
    if (m_window_stand_in) return initial_window_size(m_config);
    if (m_config.window_width > 0 && m_config.window_height > 0)
        return {m_config.window_width, m_config.window_height};
    return {m_config.game_width, m_config.game_height};
}

ViewLayout Platform::output_layout() const {
    const WindowSize out = output_size();
    return compute_view_layout(out.width, out.height, m_config.game_width, m_config.game_height,
                               m_config.aspect_correction, m_config.scale_mode, m_panel_shown, kPanelWidth,
                               kPanelLimit);
}

std::int32_t Platform::integer_scale(std::int32_t limit) const {
    if (!m_renderer && !m_window_stand_in && !(m_config.window_width > 0 && m_config.window_height > 0)) return 1;
    const std::int32_t game_w = m_config.game_width < 2 ? 1 : m_config.game_width;
    const std::int32_t scale = output_layout().w / game_w;
    return std::clamp(scale, 1, std::max(limit, 1));
}

bool Platform::upload(StreamingTexture& target, std::span<const std::uint32_t> pixels, std::int32_t w,
                      std::int32_t h, bool log_failure) {
    if (!target.texture || target.width != w || target.height != h) {
        target = {};
        target.texture.reset(sdl().CreateTexture(m_renderer.get(), SDL_PIXELFORMAT_ARGB8888,
                                                 SDL_TEXTUREACCESS_STREAMING, w, h));
        if (!target.texture) {
            if (log_failure) log_line("SDL_CreateTexture: %s", sdl().GetError());
            return false;
        }
        target.width = w;
        target.height = h;
    }
    sdl().UpdateTexture(target.texture.get(), nullptr, pixels.data(), w * 4);
    return true;
}

bool Platform::already_shown(const ShownFrame& frame, std::span<const std::uint32_t> panel, std::int32_t panel_w,
                             std::int32_t panel_h, const ViewLayout& layout) {
    const std::int32_t frame_w = frame.width, frame_h = frame.height;
    const std::size_t frame_size = static_cast<std::size_t>(frame_w) * static_cast<std::size_t>(frame_h);
    const bool with_panel = layout.panel_columns > 0 && picture_fits(panel, panel_w, panel_h);
    const std::size_t panel_size =
        with_panel ? static_cast<std::size_t>(panel_w) * static_cast<std::size_t>(panel_h) : 0;
    const auto same = [](const std::vector<std::uint32_t>& kept, std::span<const std::uint32_t> now,
                         std::size_t n) {
        return kept.size() == n && std::equal(kept.begin(), kept.end(), now.begin());
    };
    const bool tells = frame.change != PictureChange::unknown;
    const bool layered = frame.world_w > 0;
    const bool same_picture =
        tells ? frame.change == PictureChange::same && m_shown_told && frame.pixels.data() == m_shown_pixels &&
                    frame.world.data() == m_shown_world && frame.world_w == m_shown_world_w &&
                    frame.world_h == m_shown_world_h && frame.shift_x == m_shown_shift_x &&
                    frame.shift_y == m_shown_shift_y
              : !layered && !m_shown_told && same(m_shown_frame, frame.pixels, frame_size);
    if (!m_redraw && layout == m_shown_layout && frame_w == m_shown_w && frame_h == m_shown_h &&
        panel_w == m_shown_panel_w && panel_h == m_shown_panel_h && same_picture &&
        same(m_shown_panel, panel, panel_size))
        return true;
    m_redraw = false;
    m_shown_layout = layout;
    m_shown_w = frame_w;
    m_shown_h = frame_h;
    m_shown_panel_w = panel_w;
    m_shown_panel_h = panel_h;
    // A picture that tells its change needs no copy to be compared with; one laid over a world that
    // does not tell is never taken as the same, since its world is not kept.
    m_shown_told = tells;
    if (tells || layered)
        m_shown_frame.clear();
    else
        m_shown_frame.assign(frame.pixels.begin(), frame.pixels.begin() + static_cast<std::ptrdiff_t>(frame_size));
    m_shown_pixels = frame.pixels.data();
    m_shown_world = frame.world.data();
    m_shown_world_w = frame.world_w;
    m_shown_world_h = frame.world_h;
    m_shown_shift_x = frame.shift_x;
    m_shown_shift_y = frame.shift_y;
    m_shown_panel.assign(panel.begin(), panel.begin() + static_cast<std::ptrdiff_t>(panel_size));
    return false;
}

void Platform::clear_around(const ViewLayout& layout) {
    const WindowSize out = output_size();
    // The picture's and the panel's rectangles lie side by side at one height.
    const std::int32_t left = layout.x, right = (layout.panel_columns > 0 ? layout.panel_x + layout.panel_w : layout.x + layout.w);
    const std::int32_t top = layout.y, bottom = layout.y + layout.h;
    const SDL_Rect bands[] = {{0, 0, out.width, top},
                              {0, bottom, out.width, out.height - bottom},
                              {0, top, left, layout.h},
                              {right, top, out.width - right, layout.h}};
    for (const SDL_Rect& band : bands)
        if (band.w > 0 && band.h > 0) sdl().RenderFillRect(m_renderer.get(), &band);
}

void Platform::present(std::span<const std::uint32_t> frame, std::int32_t frame_w, std::int32_t frame_h,
                       std::span<const std::uint32_t> panel, std::int32_t panel_w, std::int32_t panel_h) {
    present(ShownFrame{frame, frame_w, frame_h}, panel, panel_w, panel_h);
}

void Platform::present(const ShownFrame& frame, std::span<const std::uint32_t> panel, std::int32_t panel_w,
                       std::int32_t panel_h) {
    if (!m_renderer) return;
    if (!picture_fits(frame.pixels, frame.width, frame.height)) return;
    const bool layered = frame.world_w > 0;
    if (layered && !picture_fits(frame.world, frame.world_w, frame.world_h)) return;
    const ViewLayout layout = output_layout();
    // A window at rest keeps what it shows: uploading and stretching the same picture again every
    // frame is most of what a software renderer spends.
    if (already_shown(frame, panel, panel_w, panel_h, layout)) return;
    if (!upload(m_frame_texture, frame.pixels, frame.width, frame.height, true) ||
        (layered && !upload(m_world_texture, frame.world, frame.world_w, frame.world_h, true))) {
        m_redraw = true;
        return;
    }
    sdl().SetRenderDrawColor(m_renderer.get(), 0, 0, 0, 255);
    const SDL_Rect game_rect{layout.x, layout.y, layout.w, layout.h};
    SDL_Texture* picture = m_frame_texture.texture.get();
    if (layered) {
        // Only the black round the picture and the panel is cleared: a software renderer fills
        // every pixel it is asked to.
        clear_around(layout);
        // The world reaches past the game's place by its fraction of a pixel; the panel keeps its own.
        const LayerPlace at = layer_place(layout, frame.width, frame.height, frame.world_w, frame.world_h,
                                          frame.shift_x, frame.shift_y);
        const SDL_FRect world_rect{static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.w),
                                   static_cast<float>(at.h)};
        sdl().RenderSetClipRect(m_renderer.get(), &game_rect);
        sdl().RenderCopyF(m_renderer.get(), m_world_texture.texture.get(), nullptr, &world_rect);
        sdl().RenderSetClipRect(m_renderer.get(), nullptr);
        // The interface is laid over it only where it was drawn: at pixel centres the part shows
        // what the whole would there.
        if (frame.drawn_w > 0 && frame.drawn_h > 0) {
            const SDL_Rect part{frame.drawn_x, frame.drawn_y, frame.drawn_w, frame.drawn_h};
            const LayerPlace place = layer_place(layout, frame.width, frame.height, frame.drawn_w, frame.drawn_h,
                                                 -frame.drawn_x, -frame.drawn_y);
            const SDL_FRect part_rect{static_cast<float>(place.x), static_cast<float>(place.y),
                                      static_cast<float>(place.w), static_cast<float>(place.h)};
            sdl().SetTextureBlendMode(picture, SDL_BLENDMODE_BLEND);
            sdl().RenderCopyF(m_renderer.get(), picture, &part, &part_rect);
        }
    } else {
        sdl().RenderClear(m_renderer.get());
        sdl().SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
        sdl().RenderCopy(m_renderer.get(), picture, nullptr, &game_rect);
    }

    if (layout.panel_columns > 0 && picture_fits(panel, panel_w, panel_h) &&
        upload(m_panel_texture, panel, panel_w, panel_h, false)) {
        const SDL_Rect panel_rect{layout.panel_x, layout.panel_y, layout.panel_w, layout.panel_h};
        sdl().RenderCopy(m_renderer.get(), m_panel_texture.texture.get(), nullptr, &panel_rect);
    }
    sdl().RenderPresent(m_renderer.get());
}

bool Platform::open_audio(std::int32_t rate, AudioCallback callback) {
    if (!m_sdl_started || sdl().WasInit(SDL_INIT_AUDIO) == 0) {
        if (m_audio_error.empty()) m_audio_error = "the audio subsystem is not started";
        return false;
    }
    // A device still playing reads the callback: close it before the callback is replaced.
    m_audio_device.reset();
    m_audio_callback = std::move(callback);
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = kAudioBufferFrames;
    want.callback = &Platform::audio_trampoline;
    want.userdata = this;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = sdl().OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        m_audio_error = sdl().GetError();
        return false;
    }
    m_audio_device = AudioDeviceHandle(id);
    m_audio_rate = have.freq;
    sdl().PauseAudioDevice(id, 0);
    return true;
}

void Platform::audio_trampoline(void* user, std::uint8_t* stream, int len) {
    if (len <= 0) return;
    std::memset(stream, 0, static_cast<std::size_t>(len));
    auto* platform = static_cast<Platform*>(user);
    if (platform && platform->m_audio_callback)
        platform->m_audio_callback(reinterpret_cast<std::int16_t*>(stream), len / 4);
}

std::vector<std::int32_t> Platform::controller_instances() const {
    std::vector<std::int32_t> ids;
    ids.reserve(m_controllers.size());
    for (const OpenController& c : m_controllers) ids.push_back(c.instance);
    return ids;
}

}  // namespace vr
