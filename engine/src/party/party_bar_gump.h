#pragma once
#include <cstdint>
#include <vector>

#include "world/gump.h"

namespace vr {

// The party bar: a row of small cells in the top left corner of the game view, the Avatar first and
// then the companions in join order, each with a portrait (or the head and shoulders of the
// figure), hit point and mana bars, a mark in combat mode and a frame around the controller's pick.
// A click on a cell opens that member's paperdoll. The Party opens and closes it; saves leave it out.
class PartyBarGump : public Gump {
public:
    static constexpr std::int32_t left = 4, top = 3;
    static constexpr std::int32_t cell_w = 26, cell_h = 33, cell_step = 28;

    PartyBarGump(WorldObjects& objects, WorldScreen& screen, WorldFeatures& features);

    static constexpr char kind_name[] = "partybar";
    const char* kind() const override { return kind_name; }
    void paint(Surface8& surface) override;
    bool hit_test(std::int32_t lx, std::int32_t ly) override;
    void tick() override;
    bool mouse_down(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    void click(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    void double_click(std::int32_t button, std::int32_t lx, std::int32_t ly) override;

    void on_click(std::int32_t lx, std::int32_t ly);
    void update_colours();
    // The cell under a local point; -1 for none (the gaps between cells and below them included).
    std::int32_t cell_at(std::int32_t lx, std::int32_t ly) const;

    bool colours_ready = false;
    std::uint8_t frame_colour = 0, portrait_background = 0, bar_background = 0, focus_colour = 0;
    WorldFeatures& features;

private:
    void paint_cell(Surface8& surface, std::int32_t cell, std::uint16_t id);
    // The bar's characters, the Avatar first, into storage kept from frame to frame.
    const std::vector<std::uint16_t>& bar_actors() const;
    mutable std::vector<std::uint16_t> m_actors;
};

}  // namespace vr
