#pragma once
#include <string>
#include <vector>

#include "gamedata/text_layout.h"
#include "world/gump.h"

namespace vr {

// The modal text window of books, scrolls, gravestones and plaques. A book shows two pages and
// turns two at a time, a scroll one; gravestones and plaques show one centred page and close on any
// press or key.
class ReaderGump : public Gump {
public:
    static constexpr std::int32_t book = 0;
    static constexpr std::int32_t scroll = 1;
    static constexpr std::int32_t gravestone = 2;
    static constexpr std::int32_t plaque = 3;

    ReaderGump(const WorldRoles& world, std::int32_t reader_type, std::uint16_t item,
               std::uint32_t gump_shape, const std::string& text);

    static constexpr char kind_name[] = "reader";
    const char* kind() const override { return kind_name; }
    void paint(Surface8& surface) override;
    void tick() override;
    bool mouse_down(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    void click(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    void double_click(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    bool key_down(std::int32_t key, std::int32_t modifiers) override;

    std::int32_t reader_type = book;
    std::int32_t font = 9;
    std::vector<TextPage> pages;  // never empty
    std::int32_t page = 0;        // the page shown first
    std::int32_t auto_ticks = 0;
    WorldSettings& settings;

private:
    bool single_page() const { return reader_type == gravestone || reader_type == plaque; }
    std::int32_t page_step() const { return reader_type == book ? 2 : 1; }
    // One step forward; past the last page the window closes.
    void forward_or_close();
    void draw_page(Surface8& surface, std::size_t index, std::int32_t left, std::int32_t top,
                   bool centred) const;
};

}  // namespace vr
