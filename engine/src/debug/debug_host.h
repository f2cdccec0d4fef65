#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "world/current_map.h"

namespace vr {

class AtlasView;
class SaveSlots;
class World;

// What the debug tools ask of the game mode that owns them. The game mode stands above the debug
// tools, so it answers through this interface; tests may answer with a fake.
class DebugHost {
public:
    virtual ~DebugHost() = default;

    virtual World& host_world() = 0;
    virtual SaveSlots& host_save_slots() = 0;
    // The pointer in game pixels; the debug input moves it when an event carries a position.
    virtual void pointer_position(std::int32_t& x, std::int32_t& y) const = 0;
    virtual void set_pointer_position(std::int32_t x, std::int32_t y) = 0;
    // The atlas over the game: whether it is shown, the view (null until first opened), opening it.
    virtual bool atlas_shown() const = 0;
    virtual AtlasView* atlas_view() = 0;
    virtual void open_atlas_view() = 0;
    // The help page shown, -1 for none.
    virtual std::int32_t shown_help_page() const = 0;
    // Whether an item is being dragged.
    virtual bool dragging() const = 0;
    // The world point on top of whatever lies under a game-screen pixel; false when nothing does.
    virtual bool pick_point(std::int32_t x, std::int32_t y, WorldPoint& at) = 0;
    // The object painted topmost at a game-screen pixel; 0 for none.
    virtual std::uint16_t pick_object(std::int32_t x, std::int32_t y) = 0;
    virtual bool save_to_slot(std::int32_t slot, const std::string& description) = 0;
    virtual bool load_from_slot(std::int32_t slot) = 0;
    // Loads a save image, named `label` in the log; when it fails a new game stands in its place.
    // Either way the step watch starts anew.
    virtual bool load_image(const std::vector<std::uint8_t>& bytes, const std::string& label) = 0;
    // Before the world is reset under the game: ends an item drag and forgets the windows the game
    // keeps pointers to across frames.
    virtual void forget_pending_input() = 0;
    virtual void show_toast(const std::string& text, std::int32_t frames) = 0;
    // The game view's switches: its status line, roof hiding, eggs and editor markers.
    virtual bool& status_line_switch() = 0;
    virtual bool& hide_roofs_switch() = 0;
    virtual bool& editor_items_switch() = 0;
};

}  // namespace vr
