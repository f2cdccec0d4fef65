#pragma once
#include <string>

#include "world/gump.h"

namespace vr {

// The modal yes/no window that asks whether to quit; yes posts the World's quit request.
class QuitGump : public Gump {
public:
    explicit QuitGump(const WorldRoles& world);
    static constexpr char kind_name[] = "quit";
    const char* kind() const override { return kind_name; }
    void paint(Surface8& surface) override;
    bool mouse_down(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    void mouse_up(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    // Escape and N close, Y asks to quit; every key counts as handled.
    bool key_down(std::int32_t key, std::int32_t modifiers) override;
    // What the button under the pointer does.
    std::string hover_text(std::int32_t lx, std::int32_t ly) override;

    std::int32_t pressed_button = 0;  // 0 none, 1 yes, 2 no

private:
    std::int32_t button_at(std::int32_t lx, std::int32_t ly) const;
    // The size of a button's picture, or of its plain stand-in when the picture is missing.
    void button_size(std::uint32_t button_shape, std::int32_t& bw, std::int32_t& bh) const;
    void request_quit();
};

}  // namespace vr
