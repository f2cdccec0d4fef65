#pragma once
#include "world/gump.h"

namespace vr {

// The small draggable box in the lower right corner with the Avatar's hit-point and mana bars; the
// pointer over it names them.
class MiniStatsGump : public Gump {
public:
    static constexpr std::uint32_t stats_shape = 33;
    // Highest bar, in pixels.
    static constexpr std::int32_t bar_max = 14;

    MiniStatsGump(WorldObjects& objects, WorldScreen& screen);
    static constexpr char kind_name[] = "ministats";
    const char* kind() const override { return kind_name; }
    void paint(Surface8& surface) override;
    // What the bars stand for, with the Avatar's figures.
    std::string hover_text(std::int32_t lx, std::int32_t ly) override;
    bool mouse_down(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    // Left double click: the Avatar's use event (unless its paperdoll is open), then the box closes.
    void double_click(std::int32_t button, std::int32_t lx, std::int32_t ly) override;

    // The bar heights of an actor: hit points against twice STR, mana against twice INT.
    static std::int32_t hit_point_bar(std::uint16_t hit_points, std::uint16_t strength);
    static std::int32_t mana_bar(std::uint16_t mana, std::uint16_t intelligence);
};

}  // namespace vr
