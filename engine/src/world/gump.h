#pragma once
#include <cstdint>
#include <string>

#include "gamedata/surface8.h"
#include "world/world_roles.h"

namespace vr {

class ContainerGump;
class SaveReader;
class SaveWriter;
struct ShapeFrame;

// An interface window: a position, a size, a picture from the game's gump shapes, and the operations
// through which the game mode paints it, asks it what lies under the pointer and hands it input.
// Coordinates are game pixels; "local" ones are relative to the window's top-left corner. The world
// holds its windows through this class only; the kinds derive from it in the windows library. Every
// window draws from the game's data and lives on the screen's window list; a kind that reaches
// further into the world holds the roles it uses itself.
class Gump {
public:
    Gump(WorldObjects& objects, WorldScreen& screen) : objects(objects), screen(screen) {}
    explicit Gump(const WorldRoles& world) : Gump(world.objects, world.screen) {}
    Gump(const Gump&) = delete;
    Gump& operator=(const Gump&) = delete;
    virtual ~Gump() = default;

    // The kind text, also the save tag of the windows that are saved.
    virtual const char* kind() const = 0;
    // Draws frame `frame` of gump shape `shape` with its top-left corner at (x, y); nothing without it.
    virtual void paint(Surface8& surface);
    // Whether a local point belongs to the window: always for a modal one; the w × h rectangle with
    // shape 0; else an opaque pixel of the window's frame.
    virtual bool hit_test(std::int32_t lx, std::int32_t ly);
    // Once per world step while open.
    virtual void tick() {}
    // Button 1 left, 2 middle, 3 right. The result of mouse_down is not used by the game mode.
    virtual bool mouse_down(std::int32_t button, std::int32_t lx, std::int32_t ly);
    virtual void mouse_up(std::int32_t button, std::int32_t lx, std::int32_t ly);
    virtual void click(std::int32_t button, std::int32_t lx, std::int32_t ly);
    virtual void double_click(std::int32_t button, std::int32_t lx, std::int32_t ly);
    virtual void mouse_move(std::int32_t lx, std::int32_t ly);
    // The text drawn beside the pointer over this window; empty for none.
    virtual std::string hover_text(std::int32_t lx, std::int32_t ly);
    // Keys and typed text reach only the topmost modal window; true when handled.
    virtual bool key_down(std::int32_t key, std::int32_t modifiers);
    virtual bool text_input(const std::string& text);
    // The item shown at a local point; 0 for none.
    virtual std::uint16_t item_at(std::int32_t lx, std::int32_t ly);
    // Whether an item shown here may be picked up now.
    virtual bool can_take(std::uint16_t item);
    // While an item is dragged over: 0 refused (the reason in `text`), 1 accepted, 2 into a container.
    // (gdx, gdy) is the grab offset: pointer minus the item's screen position when the drag began.
    virtual std::int32_t drag_over(std::uint16_t item, std::int32_t lx, std::int32_t ly, std::int32_t gdx,
                                   std::int32_t gdy);
    virtual void drag_leave();
    // The dragged item is released here; true when the window took it.
    virtual bool drop(std::uint16_t item, std::int32_t lx, std::int32_t ly, std::int32_t gdx,
                      std::int32_t gdy);
    // Called by the purge before the window is deleted.
    virtual void on_close();
    // The window's save data after its kind and shape: x, y (two 16-bit halves each) and owner.
    virtual void save(SaveWriter& out) const;
    // Reads what `save` wrote; false when the data ran out.
    virtual bool load(SaveReader& in);
    // Where an item shown here is on the screen; false when it is not shown here.
    virtual bool item_screen_pos(std::uint16_t item, std::int32_t& sx, std::int32_t& sy);
    // True for the windows that show a container's contents in an item area.
    virtual bool is_container_window() const { return false; }
    // The window as a container window (a paperdoll is one too); null for the other kinds.
    virtual ContainerGump* as_container() { return nullptr; }

    // Frame `frame` of gump shape `shape`; null when the shape or the frame is missing.
    const ShapeFrame* gump_frame(std::uint32_t shape_index, std::uint32_t frame_index) const;
    // Draws that frame with its top-left corner at the local point, through `remap` when given;
    // false when it is missing.
    bool draw_gump_frame(Surface8& surface, std::uint32_t shape_index, std::uint32_t frame_index,
                         std::int32_t lx, std::int32_t ly, const RemapTable* remap = nullptr) const;

    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::int32_t layer = 0;   // 0 the ordinary windows, 12 the modal ones
    std::uint32_t shape = 0;  // 0 = no picture
    std::uint32_t frame = 0;
    std::uint16_t owner = 0;       // the item or actor shown
    std::uint16_t notify_pid = 0;  // receives `result` when the window is purged
    std::int32_t result = 0;
    bool modal = false;
    bool draggable = false;
    bool close_on_reset = false;
    bool blocking = false;     // counted in the kernel's pause count while listed
    std::int32_t cursor = -1;  // -1 the default pointer frame, -2 no pointer, else that frame
    bool closed = false;       // the next purge removes the window
    std::int32_t serial = 0;   // order of opening
    std::string text;          // the refusal of a dragged item, or a text the window shows
    WorldObjects& objects;
    WorldScreen& screen;
};

// The size of frame 0 of a gump shape; false when it is missing.
bool gump_shape_size(const WorldObjects& world, std::uint32_t shape, std::int32_t& w, std::int32_t& h);

// The window as the class T, or null when it is of another kind. A class looked up this way names
// itself by `T::kind_name`, the text its kind() returns; the match is on that pointer, so a class
// derived from T with a kind of its own (a paperdoll from a container) is not taken for a T.
template <class T>
T* gump_as(Gump* gump) {
    return gump && gump->kind() == T::kind_name ? static_cast<T*>(gump) : nullptr;
}
template <class T>
const T* gump_as(const Gump* gump) {
    return gump && gump->kind() == T::kind_name ? static_cast<const T*>(gump) : nullptr;
}

}  // namespace vr
