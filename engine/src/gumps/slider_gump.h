#pragma once
#include <functional>
#include <string>

#include "world/gump.h"

namespace vr {

// The modal quantity slider: a thumb on a track, minus, plus and OK buttons, and the value as text.
// When it closes it wakes the waiting usecode process with the value and calls `callback` with the
// value when accepted (OK or Enter), else with 0.
class SliderGump : public Gump {
public:
    static constexpr std::int32_t controls_y = 17;
    static constexpr std::int32_t track_x = 55;
    static constexpr std::int32_t minus_x = 36;
    static constexpr std::int32_t plus_x = 141;
    static constexpr std::int32_t ok_x = 158;

    // Max below min becomes min, a step below 2 becomes 1, the value is held inside [min, max].
    SliderGump(const WorldRoles& world, std::int32_t min, std::int32_t max, std::int32_t step,
               std::int32_t value);

    static constexpr char kind_name[] = "slider";
    const char* kind() const override { return kind_name; }
    void paint(Surface8& surface) override;
    bool mouse_down(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    void mouse_up(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    void mouse_move(std::int32_t lx, std::int32_t ly) override;
    bool key_down(std::int32_t key, std::int32_t modifiers) override;
    void on_close() override;
    // What the control under the pointer does.
    std::string hover_text(std::int32_t lx, std::int32_t ly) override;

    // The thumb's local x.
    std::int32_t thumb_x() const;

    std::function<void(std::int32_t)> callback;
    std::uint16_t waiting_pid = 0;  // the usecode process waiting for the value
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::int32_t step = 1;
    std::int32_t value = 0;
    bool dragging = false;
    bool ok_down = false;
    std::int32_t pressed_part = 0;  // 0 none, 1 thumb, 2 minus, 3 plus, 4 OK
    bool accepted = false;
    WorldProcesses& processes;

private:
    // The part under a local point (1 to 4), 0 for none.
    std::int32_t part_at(std::int32_t lx, std::int32_t ly) const;
    std::int32_t thumb_width() const;
    // A control's size: its picture's, or its plain stand-in's when the picture is missing.
    bool part_size(std::uint32_t part_shape, std::int32_t& pw, std::int32_t& ph) const;
    std::int32_t track_range() const;
    void set_value(std::int32_t v);
};

}  // namespace vr
