#pragma once
#include <cstdint>
#include <string>

#include "world/gump.h"

namespace vr {

class Leveling;

// The small window at the top of the game screen that offers the three stats while the Avatar has
// stat points to spend: a click on a box, the keys 1 to 3 or the controller spend one. Levelling
// opens and closes it; the gump list owns it. It is never saved.
class LevelPromptGump : public Gump {
public:
    static constexpr std::int32_t width = 170;
    static constexpr std::int32_t height = 28;
    static constexpr std::int32_t box_x = 7, box_y = 13, box_w = 50, box_h = 13, box_step = 53;

    LevelPromptGump(WorldObjects& objects, WorldScreen& screen, Leveling& leveling);
    static constexpr char kind_name[] = "levelprompt";
    const char* kind() const override { return kind_name; }
    void paint(Surface8& surface) override;
    bool hit_test(std::int32_t lx, std::int32_t ly) override;
    void mouse_up(std::int32_t, std::int32_t, std::int32_t) override {}
    void click(std::int32_t button, std::int32_t lx, std::int32_t ly) override { on_click(button, lx, ly); }
    void double_click(std::int32_t button, std::int32_t lx, std::int32_t ly) override {
        on_click(button, lx, ly);
    }
    void mouse_move(std::int32_t, std::int32_t) override {}
    bool key_down(std::int32_t, std::int32_t) override { return false; }
    bool text_input(const std::string&) override { return false; }
    std::uint16_t item_at(std::int32_t, std::int32_t) override { return 0; }
    bool can_take(std::uint16_t) override { return false; }
    std::int32_t drag_over(std::uint16_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        return 0;
    }
    void drag_leave() override {}
    bool drop(std::uint16_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        return false;
    }
    void on_close() override {}
    bool item_screen_pos(std::uint16_t, std::int32_t&, std::int32_t&) override { return false; }

    // A click in local coordinates; whether the prompt took it. The left button on a box spends a
    // point on its stat; other buttons are taken and do nothing.
    bool on_click(std::int32_t button, std::int32_t lx, std::int32_t ly);
    // "Level up! Choose a point", or "... Choose N points", with the controller hint when it helps.
    std::string title() const;
    // A controller button press (SDL's game-controller numbering).
    void controller_button(std::int32_t button);

    bool focused = false;             // the controller steers the prompt
    bool controller_present = false;  // a game controller is connected
    std::int32_t selected = 0;        // the stat the controller points at
    std::uint8_t colour_background = 0;
    std::uint8_t colour_frame = 0;
    std::uint8_t colour_highlight = 0;
    bool colours_ready = false;
    Leveling& leveling;
};

}  // namespace vr
