/*
 * Turns what SDL reports into the engine's own input events. `poll_events` drains SDL's queue into
 * `translate`, which appends at most one `InputEvent` per SDL event to the caller's list, acts on
 * the window keys itself and asks for a redraw when the window changes. Pointer positions pass
 * through `window_to_game`, so that events carry game-picture coordinates. `m_controllers` is
 * shared by the controller methods: an added or removed event is sent only when that list really
 * changed. `toggle_fullscreen` keeps the old size in `m_windowed_size` for the way back.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "gamedata/log_line.h"
#include "shell/input_translate.h"
#include "shell/platform.h"

namespace vr {
namespace {

InputEvent make_event(std::int32_t type) {
    InputEvent e;
    e.type = type;
    return e;
}

void set_position(InputEvent& e, const GamePoint& p) {
    e.x = p.x;
    e.y = p.y;
    e.fx = p.fx;
    e.fy = p.fy;
}

// Truncates toward zero, held within int32 (a tiny picture rectangle can blow positions up).
std::int32_t truncate_to_int(double v) {
    // Both int32 limits are exact in a double, so a clamped value always fits the cast: 3e9
    // becomes 2147483647, and -2.7 becomes -2.
    constexpr double kLow = std::numeric_limits<std::int32_t>::min();
    constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
    // NaN passes through `std::clamp` unchanged, and casting it to an integer is undefined.
    if (std::isnan(v)) return 0;
    return static_cast<std::int32_t>(std::trunc(std::clamp(v, kLow, kHigh)));
}

}  // namespace

// Appends to `events` without clearing it, so the caller decides when old events go. Nothing is
// read when video is off or SDL has not started.
void Platform::poll_events(std::vector<InputEvent>& events) {
    if (m_config.no_video || !m_sdl_started) return;
    // Before the controller subsystem is open SDL still counts the joysticks attached in process
    // (its virtual ones); opening it then reports each as added, as a device plugged in would be.
    if (m_controllers_waiting && sdl().NumJoysticks() > 0) open_controllers();
    SDL_Event event;
    while (sdl().PollEvent(&event)) translate(event, events);
}

// True means the press was a window key and has been used up: `translate` then does not pass it
// on. A held scale or aspect key acts again on each repeat; only fullscreen ignores repeats, yet
// still returns true so that they stay out of the game.
bool Platform::handle_window_key(std::int32_t key, std::int32_t mods, bool repeat) {
    switch (window_key_of(key, mods, m_debug_keys)) {
        case WindowKey::none:
            return false;
        case WindowKey::cycle_scale_mode:
            m_config.scale_mode = next_scale_mode(m_config.scale_mode);
            return true;
        case WindowKey::toggle_aspect:
            m_config.aspect_correction = !m_config.aspect_correction;
            return true;
        case WindowKey::toggle_fullscreen:
            // Holding the key must not flip the window back and forth.
            if (!repeat) toggle_fullscreen();
            return true;
    }
    return false;
}

void Platform::translate(const SDL_Event& event, std::vector<InputEvent>& events) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            InputEvent e = make_event(event.type == SDL_KEYDOWN ? kInputKeyDown : kInputKeyUp);
            e.key = engine_key(event.key.keysym.sym);
            e.mods = engine_mods(event.key.keysym.mod);
            e.repeat = event.key.repeat != 0;
            // The text a press types comes after it; the modifiers read now may have changed by then.
            if (event.type == SDL_KEYDOWN) m_typing_mods = e.mods;
            // This comes after `m_typing_mods` is set, so text typed by a window key is judged by
            // the right modifiers too. Only the press is held back; the release is still sent as a
            // key-up.
            if (event.type == SDL_KEYDOWN && handle_window_key(e.key, e.mods, e.repeat)) return;
            events.push_back(e);
            return;
        }
        case SDL_MOUSEMOTION: {
            InputEvent e = make_event(kInputPointerMove);
            set_position(e, window_to_game(event.motion.x, event.motion.y));
            events.push_back(e);
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            InputEvent e = make_event(event.type == SDL_MOUSEBUTTONDOWN ? kInputButtonDown : kInputButtonUp);
            set_position(e, window_to_game(event.button.x, event.button.y));
            e.button = engine_mouse_button(event.button.button);
            // SDL's button event carries no modifiers, so the current keyboard state is asked for.
            e.mods = engine_mods(static_cast<std::uint16_t>(sdl().GetModState()));
            events.push_back(e);
            return;
        }
        case SDL_MOUSEWHEEL: {
            InputEvent e = make_event(kInputWheel);
            // Only vertical wheel movement is taken.
            e.wheel = event.wheel.y;
            // The position comes from SDL's current mouse state rather than from the wheel event.
            int mx = 0, my = 0;
            sdl().GetMouseState(&mx, &my);
            set_position(e, window_to_game(mx, my));
            events.push_back(e);
            return;
        }
        case SDL_TEXTINPUT: {
            InputEvent e = make_event(kInputText);
            copy_utf8_prefix(e.text, event.text.text);
            // A text event has no modifiers of its own; it gets those of the latest key press.
            // `typed_text_counts` then decides by both whether the text is sent at all.
            e.mods = m_typing_mods;
            if (typed_text_counts(e.text, e.mods)) events.push_back(e);
            return;
        }
        case SDL_QUIT:
            events.push_back(make_event(kInputQuit));
            return;
        case SDL_WINDOWEVENT:
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // Shown, uncovered, resized or moved: the next picture is drawn whether or not it changed.
            m_redraw = true;
            return;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            // Buttons beyond the highest one the engine knows are dropped here, so later code
            // never sees such a number. Axes get the same check below.
            if (event.cbutton.button > kMaxControllerButton) return;
            InputEvent e = make_event(event.type == SDL_CONTROLLERBUTTONDOWN ? kInputControllerButtonDown
                                                                             : kInputControllerButtonUp);
            e.button = event.cbutton.button;
            e.instance = event.cbutton.which;
            events.push_back(e);
            return;
        }
        case SDL_CONTROLLERAXISMOTION: {
            if (event.caxis.axis > kMaxControllerAxis) return;
            InputEvent e = make_event(kInputControllerAxis);
            e.axis = event.caxis.axis;
            e.axis_value = event.caxis.value;
            e.instance = event.caxis.which;
            events.push_back(e);
            return;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            // `open_controller` returns nothing, so growth of the list is the sign that it worked.
            // A joystick without a mapping, a failed open or a controller already in the list
            // leaves the size alone, and no event is sent.
            const std::size_t before = m_controllers.size();
            // For an added device SDL gives a device index in `which`; for a removed one, and for
            // buttons and axes, it gives the instance id.
            open_controller(event.cdevice.which);
            if (m_controllers.size() <= before) return;
            InputEvent e = make_event(kInputControllerAdded);
            e.instance = m_controllers.back().instance;
            const char* name = sdl().GameControllerName(m_controllers.back().handle.get());
            copy_utf8_prefix(e.name, name && *name ? name : "controller");
            events.push_back(e);
            return;
        }
        case SDL_CONTROLLERDEVICEREMOVED:
            remove_controller(event.cdevice.which, events);
            return;
        default:
            return;
    }
}

// Matches by instance id. An id that is not in the list, such as that of a joystick that was never
// opened, gives no event.
void Platform::remove_controller(std::int32_t instance, std::vector<InputEvent>& events) {
    for (auto it = m_controllers.begin(); it != m_controllers.end(); ++it) {
        if (it->instance != instance) continue;
        // Erasing destroys the handle, which closes the controller, and makes `it` invalid: the
        // code below uses only `instance`, and the loop is left at once.
        m_controllers.erase(it);
        log_line("controller disconnected (instance %d)", instance);
        InputEvent e = make_event(kInputControllerRemoved);
        e.instance = instance;
        events.push_back(e);
        return;
    }
}

// The device index counts only at this moment, since SDL renumbers devices as they come and go.
// What is stored is the instance id, which stays the same while the device is connected.
void Platform::open_controller(std::int32_t device_index) {
    if (!sdl().IsGameController(device_index)) {
        const char* name = sdl().JoystickNameForIndex(device_index);
        log_line("controller: joystick %d (%s) has no controller mapping", device_index,
                 name ? name : "unknown");
        return;
    }
    // The handle owns the opened controller from here on, so each early return closes it again.
    ControllerHandle handle(sdl().GameControllerOpen(device_index));
    if (!handle) return;
    const std::int32_t instance = sdl().JoystickInstanceID(sdl().GameControllerGetJoystick(handle.get()));
    for (const OpenController& c : m_controllers)
        if (c.instance == instance) return;  // SDL reference-counts opens; the handle's close undoes this one
    const char* name = sdl().GameControllerName(handle.get());
    log_line("controller connected: %s (instance %d)", name ? name : "controller", instance);
    m_controllers.push_back({instance, std::move(handle)});
}

void Platform::toggle_fullscreen() {
    if (!m_window) return;
    // Desktop fullscreen shares a bit with plain fullscreen; testing for either recognises both
    // kinds.
    const Uint32 fullscreen = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP;
    const bool is_fullscreen = (sdl().GetWindowFlags(m_window.get()) & fullscreen) != 0;
    // Without a window manager nobody resizes the window for SDL: it is given the display's size
    // (and its old size back) by hand, so that the picture is laid out for the size it has.
    if (is_fullscreen) {
        sdl().SetWindowFullscreen(m_window.get(), 0);
        // Without a kept size there is nothing to restore, and only the fullscreen state is
        // dropped.
        if (m_windowed_size.width > 0) {
            sdl().SetWindowSize(m_window.get(), m_windowed_size.width, m_windowed_size.height);
            sdl().SetWindowPosition(m_window.get(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
        return;
    }
    // SDL returns a negative index on failure; the first display is used then.
    const int display = std::max(0, sdl().GetWindowDisplayIndex(m_window.get()));
    SDL_Rect bounds{};
    // Read before the window is given the display's size below, or the size to go back to would be
    // lost.
    sdl().GetWindowSize(m_window.get(), &m_windowed_size.width, &m_windowed_size.height);
    if (sdl().GetDisplayBounds(display, &bounds) == 0) {
        sdl().SetWindowPosition(m_window.get(), bounds.x, bounds.y);
        sdl().SetWindowSize(m_window.get(), bounds.w, bounds.h);
    }
    sdl().SetWindowFullscreen(m_window.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Goes from window units to output pixels, then through the layout to game coordinates. With a
// 960-wide window on a 1920-wide output, window x 480 becomes pixel 960.
GamePoint Platform::window_to_game(std::int32_t window_x, std::int32_t window_y) const {
    const WindowSize out = output_size();
    // Window positions are in window units, which on high-DPI screens are fewer than the output's
    // pixels. Without a window, positions are taken to be output pixels already.
    int win_w = out.width, win_h = out.height;
    if (m_window) sdl().GetWindowSize(m_window.get(), &win_w, &win_h);
    // Multiplying as double first keeps the fraction and cannot overflow an int. A window side of
    // 0 is counted as 1, which avoids dividing by zero.
    const double px = double(window_x) * out.width / (win_w < 2 ? 1 : win_w);
    const double py = double(window_y) * out.height / (win_h < 2 ? 1 : win_h);
    const GamePointF g = output_layout().to_game(m_config.game_width, m_config.game_height, px, py);
    GamePoint p;
    p.x = truncate_to_int(g.x);
    p.y = truncate_to_int(g.y);
    p.fx = static_cast<float>(g.x);
    p.fy = static_cast<float>(g.y);
    return p;
}

}  // namespace vr
