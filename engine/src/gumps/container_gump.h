#pragma once
#include <cstdint>
#include <vector>

#include "world/gump.h"

namespace vr {

class Item;

// A button's rectangle in local coordinates.
struct ButtonRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    bool contains(std::int32_t px, std::int32_t py) const {
        return px >= x && px < x + w && py >= y && py < y + h;
    }
};

// The window of a container's contents. It floats above the container and follows it; each item is
// drawn at the place kept in its y coordinate (low byte x, next byte y of its hot spot in the item
// area; 0xFFFF for none yet). Has SORT and TAKE ALL buttons.
class ContainerGump : public Gump {
public:
    // The button height and the gump shape of the button picture.
    static constexpr std::int32_t button_height = 11;
    static constexpr std::uint32_t button_shape = 42;

    // Size from frame 0 of the gump shape (100 × 60 without it); the item area from the game's item
    // rectangle of that shape, else an 8-pixel border.
    ContainerGump(const WorldRoles& world, std::uint16_t owner, std::uint32_t gump_shape);

    static constexpr char kind_name[] = "container";
    const char* kind() const override { return kind_name; }
    void paint(Surface8& surface) override;
    bool hit_test(std::int32_t lx, std::int32_t ly) override;
    // The window drawn on a plain panel, the game's art having no picture of it.
    bool plain() const;
    // Closes when the owner is gone or holds nothing; else follows it, places new items and waits out
    // the processes of a sort before laying the contents out again.
    void tick() override;
    bool mouse_down(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    void mouse_up(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    // Left click: the look event of the item under the point.
    void click(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    // Left double click: takes or uses the item under the point; on an empty spot uses the container
    // (a dead body's window closes instead).
    void double_click(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    std::uint16_t item_at(std::int32_t lx, std::int32_t ly) override;
    // Not while the Avatar is in stasis; else whether the Avatar can reach the owner.
    bool can_take(std::uint16_t item) override;
    std::int32_t drag_over(std::uint16_t item, std::int32_t lx, std::int32_t ly, std::int32_t gdx,
                           std::int32_t gdy) override;
    void drag_leave() override;
    bool drop(std::uint16_t item, std::int32_t lx, std::int32_t ly, std::int32_t gdx,
              std::int32_t gdy) override;
    // Clears the owner's open flag, closes the windows of items inside and lets them leave the fast area.
    void on_close() override;
    void save(SaveWriter& out) const override;
    bool load(SaveReader& in) override;
    bool item_screen_pos(std::uint16_t item, std::int32_t& sx, std::int32_t& sy) override;
    bool is_container_window() const override { return true; }
    ContainerGump* as_container() override { return this; }

    // Stands the window centred over the outermost container, moved onto the screen the first time.
    void place_near_item();
    // Gives every item without a place a random one in the item area and keeps all places inside it.
    void scatter_items();
    bool sort_button_rect(ButtonRect& r) const;
    bool take_all_button_rect(ButtonRect& r) const;
    // Moves everything it can into the Avatar's backpack through the take-item hook; the number taken.
    std::int32_t take_all();

    std::int32_t offset_x = 0;
    std::int32_t offset_y = 0;
    bool placed = false;
    std::int32_t area_x = 0;
    std::int32_t area_y = 0;
    std::int32_t area_w = 0;
    std::int32_t area_h = 0;
    std::uint16_t dragged_item = 0;  // being dragged out: neither drawn nor hit
    bool take_all_down = false;
    std::vector<std::uint16_t> pending_pids;  // processes started by the last sort
    std::int32_t resort_countdown = 0;
    bool sort_down = false;
    std::uint16_t preview_item = 0;  // the dragged item, shown where it would land
    std::int32_t preview_x = 0;
    std::int32_t preview_y = 0;
    std::uint16_t drop_target = 0;
    WorldFeatures& features;
    WorldProcesses& processes;
    WorldTalk& talk;
    WorldMotion& motion;
    MapHooks& map_hooks;  // the fast area's leave event of the items inside at closing

private:
    // The shown items whose frames exist, as painted: (item, frame, hot spot local x, y).
    bool shown(const Item& item) const;
    void draw_button(Surface8& surface, const ButtonRect& r, const char* label, bool pressed) const;
    // Whether double clicks and TAKE ALL may take from this window: not the Avatar's or a companion's.
    bool takes_to_backpack() const;
};

}  // namespace vr

// The paperdoll is a container window too; its users reach it through this header.
#include "gumps/paperdoll_gump.h"
