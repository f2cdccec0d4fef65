#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "gumps/container_gump.h"

namespace vr {

// The equipment window of the Avatar or a party member: the worn items on the figure, the backpack,
// the statistics, the button of the small stats window, and the level panel and virtue emblem.
// Items dropped on the figure are worn when they can be, else they go into the backpack.
class PaperdollGump : public ContainerGump {
public:
    static constexpr std::uint32_t paperdoll_shape = 1;
    static constexpr std::uint32_t status_button_shape = 38;
    static constexpr std::int32_t status_x = 81;
    static constexpr std::int32_t status_y = 84;
    static constexpr std::int32_t bubble_steps = 180;
    // How much wider a pictured companion's window is, for its sheet.
    static constexpr std::int32_t pictured_extra = 56;
    // The inner box of a slot column cell, which an item's icon fits into.
    static constexpr std::int32_t cell_w = 20;
    static constexpr std::int32_t cell_h = 10;
    // Where each worn slot (1 to 6) is drawn, as the hot spot less (7, 9).
    static constexpr std::int32_t slot_x[7] = {0, 24, 36, 40, 40, 40, 16};
    static constexpr std::int32_t slot_y[7] = {0, 60, 50, 26, 63, 92, 18};

    PaperdollGump(const WorldRoles& world, std::uint16_t actor);
    static constexpr char kind_name[] = "paperdoll";
    const char* kind() const override { return kind_name; }
    bool is_container_window() const override { return false; }

    void paint(Surface8& surface) override;
    bool hit_test(std::int32_t lx, std::int32_t ly) override;
    void tick() override;
    bool mouse_down(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    void mouse_up(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    // Left: the hint of the XP bar or a gem in the bubble; else a look at the item under the point.
    void click(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    // Left: uses the item under the point (the backpack opens).
    void double_click(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    std::string hover_text(std::int32_t lx, std::int32_t ly) override;
    std::uint16_t item_at(std::int32_t lx, std::int32_t ly) override;
    bool can_take(std::uint16_t item) override;
    std::int32_t drag_over(std::uint16_t item, std::int32_t lx, std::int32_t ly, std::int32_t gdx,
                           std::int32_t gdy) override;
    bool drop(std::uint16_t item, std::int32_t lx, std::int32_t ly, std::int32_t gdx,
              std::int32_t gdy) override;
    bool item_screen_pos(std::uint16_t item, std::int32_t& sx, std::int32_t& sy) override;

    // Whether the owner is a companion with a wide paperdoll sheet, whose slots show as a column
    // of cells beside the figure.
    bool pictured() const;
    // The window or its status button drawn plainly, the game's art having no picture of it.
    bool plain() const;
    bool plain_status_button() const;
    std::int32_t plain_status_left() const;
    std::int32_t plain_status_top() const;
    // The widening of a pictured companion's window, else 0.
    std::int32_t extra() const;
    // A window x as the x of the layout beside the sheet: points on the sheet's widening count as
    // the figure's right edge (49), points right of it move left by the widening.
    std::int32_t content_x(std::int32_t lx) const;
    // The worn item or the backpack under a point of the window; 0 for none.
    std::uint16_t item_at_content(std::int32_t cx, std::int32_t cy);
    // 0 refused (the reason in `text`), 1 worn by the owner, 2 into the backpack; sets the preview.
    std::int32_t drop_check(std::uint16_t item, std::int32_t cx, std::int32_t cy);
    // The text of the XP bar or of a virtue gem under a point; empty for none.
    std::string level_hint(std::int32_t cx, std::int32_t cy);
    // STR, INT, DEX, armour, hit points, mana and weight, with the item dragged over the window.
    std::array<std::int32_t, 7> stat_values();
    bool level_shown() const;
    bool virtues_shown() const;
    void draw_level(Surface8& surface);
    void draw_virtue_emblem(Surface8& surface);
    void draw_bubble(Surface8& surface);

    std::int32_t bubble_ticks = 0;
    std::int32_t bubble_x = 0;
    std::int32_t bubble_y = 0;
    bool status_down = false;
    std::int32_t ticks = 0;

private:
    void draw_stats(Surface8& surface);
    void draw_worn_items(Surface8& surface);
    // The drop into the owner's backpack: 2, or 0 with the reason in `text`.
    std::int32_t into_backpack(std::uint16_t item, bool place_preview);
    void draw_name(Surface8& surface);
    void draw_slot_column(Surface8& surface);
    void draw_cell_icon(Surface8& surface, const Item& item, std::int32_t top, const BlendTable* blend);
    // The name of the item or the empty slot under a point of a pictured companion's slot column.
    std::string column_hover_text(std::int32_t cx, std::int32_t cy);
    bool on_status_button(std::int32_t lx, std::int32_t ly) const;
    // The marker nearest a point within its box, -1 for none (8 is the centre).
    std::int32_t marker_at(std::int32_t cx, std::int32_t cy) const;
};

// XP at which level L (1 to 8) begins: index L - 1.
inline constexpr std::int32_t level_thresholds[8] = {0, 100, 200, 400, 800, 1600, 3200, 6400};

}  // namespace vr
