#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gamedata/font.h"
#include "gamedata/palette_transform.h"
#include "world/current_map.h"
#include "world/gump_list.h"
#include "world/steering.h"
#include "world/window_hooks.h"
#include "world/world_state.h"

namespace vr {

class Gump;
class MenuGump;
class WorldProcesses;

// What the world shows and what the player's input reaches: the view and its shake, the open
// windows, fades and movies, the pointer's messages and status text, the requests of windows that
// the game mode carries out, and the game mode's hooks.
class WorldScreen {
public:
    enum MovieKind : std::int32_t { movie_intro = 0, movie_endgame = 1 };
    // Refusal feedback of a use out of reach: world steps of the cursor and of the status text.
    static constexpr std::int32_t refusal_cursor_steps = 8;
    static constexpr std::int32_t refusal_text_steps = 75;
    // A request of a window that the game mode carries out at its next update.
    struct MenuRequest {
        std::int32_t kind = 0;  // 0 none, 1 new game, 2 load a slot, 3 save into a slot, 4 quit
        std::int32_t argument = 0;
        std::string text;
    };
    static constexpr std::int32_t menu_request_quit = 4;

    InteractionState interaction;
    std::int32_t view_width = 320;
    std::int32_t view_height = 200;
    std::function<void(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t& sx, std::int32_t& sy)>
        screen_position_hook;
    std::int32_t quake_strength = 0;
    // World steps left of an earthquake that the restored invasion started; 0 none. While it runs the
    // save stores no shake, so that a loaded game never shakes on without its end.
    std::int32_t quake_countdown = 0;
    std::int32_t quake_value = 0;
    std::int32_t shake_x = 0;
    std::int32_t shake_y = 0;
    GumpList gumps;
    // Builds the windows of the kinds the world asks for into `gumps`; null: none are opened.
    std::unique_ptr<WindowHooks> windows;
    std::int32_t refusal_cursor_time = 0;
    std::string status_text;
    std::int32_t status_time = 0;
    std::uint64_t mode_value = 0;
    std::string mode_text;
    std::function<void()> open_atlas_hook;
    std::function<void()> open_help_hook;
    std::function<bool(std::uint16_t)> take_item_hook;  // false with the reason in status_text
    std::function<std::string()> zoom_text_hook;
    std::function<void(std::int32_t)> zoom_step_hook;
    std::function<void(const std::string&)> toast_hook;
    LandingMarker landing_marker;
    FadeState fade;
    // The screen inversion, 0 (none) to 32768 (whole).
    std::int32_t inversion = 0;
    MenuRequest menu_request;
    // The fonts by number: the game data's decoded fonts, which every world over the data shares.
    std::span<const Font> fonts;
    // What the game mode records of the player's input for the Avatar mover.
    SteeringState steering;

    // The point the view is centred on: the live camera's point, else the Avatar's (z + 20) when
    // it is listed on the map, else (8192, 8192, 64); the shake offsets are added to x and y.
    virtual WorldPoint view_center() const = 0;
    // The metrics of a font; a default record for an index outside the list.
    const Font& font(std::int32_t index) const;
    // Where the item is drawn in the game view.
    virtual void screen_position(std::uint16_t item, std::int32_t& sx, std::int32_t& sy) const = 0;
    // Opens a reading window (0 book, 1 scroll, 2 grave stone, 3 plaque), closing an open one; the
    // pid that ends when it closes.
    virtual std::uint16_t open_reader_gump(std::int32_t kind, std::uint16_t item, std::uint16_t gump_shape,
                                           const std::string& text) = 0;
    // Starts a palette fade towards `target` over `duration` runs, from `start` or the current
    // transform; replaces a running fade of no greater strength. The pid, 0 when refused.
    virtual std::uint16_t start_fade(const PaletteTransform& target, std::int32_t duration,
                                     std::int32_t strength, const PaletteTransform* start = nullptr) = 0;
    // Opens the item's container window (a paperdoll for the party) unless one is open.
    virtual void open_container_gump(std::uint16_t item, std::uint16_t gump_shape) = 0;
    // Closes the item's container window.
    virtual void close_item_gump(std::uint16_t item) = 0;
    // Plays the intro or the endgame in a movie window; the pid that ends with it, 0 when missing.
    virtual std::uint16_t play_movie(MovieKind kind, bool from_menu) = 0;
    // Opens the menu on a page, or turns the open one to it.
    virtual MenuGump& open_menu(std::int32_t page) = 0;
    // Whether the player may act now (save, quick-save, debug tools); `asking` may be null.
    virtual bool may_act(const Gump* asking) const = 0;
    // The refusal pointer for 8 frames and, with a text, the text beside the pointer for 75.
    virtual void show_pointer_message(const std::string& text) = 0;

protected:
    explicit WorldScreen(WorldProcesses& processes) : gumps(processes) {}
    ~WorldScreen() = default;
};

}  // namespace vr
