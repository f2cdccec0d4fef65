#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "world/gump.h"
#include "world/spell_table.h"

namespace vr {

// The open spellbook the player casts from: one school per page, two pages to a spread, each spell
// with its item's picture, its name and what casting it would come to now. Modal and blocking; a
// successful cast closes it, a refusal shows its reason in ink for `message_steps` world steps.
class SpellbookGump : public Gump {
public:
    static constexpr std::uint32_t book_shape = 6;
    static constexpr std::int32_t message_steps = 90;
    // One visible spell's box, relative to the window.
    struct Entry {
        const SpellRecord* spell = nullptr;
        std::int32_t page = 0;
        std::int32_t x = 0, y = 0, w = 0, h = 0;
    };
    struct Page {
        std::int32_t school = 0;
        std::vector<const SpellRecord*> spells;
    };

    explicit SpellbookGump(const WorldRoles& world);
    const char* kind() const override { return "spellbook"; }
    void paint(Surface8& surface) override;
    bool hit_test(std::int32_t, std::int32_t) override { return true; }
    void tick() override;
    bool mouse_down(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    void mouse_up(std::int32_t, std::int32_t, std::int32_t) override {}
    void click(std::int32_t, std::int32_t, std::int32_t) override {}
    void double_click(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    void mouse_move(std::int32_t, std::int32_t) override {}
    bool key_down(std::int32_t key, std::int32_t modifiers) override;

    // Rebuilds the pages from the spells on offer and the visible spread's boxes.
    void layout();
    // The status line of a spell: first line, second line, and whether it is drawn greyed.
    struct Status {
        std::string first;
        // The first line without its detail in brackets, for an entry too low to wrap it.
        std::string brief;
        std::string second;
        bool greyed = false;
    };
    Status status_text(const SpellRecord& spell, const CastCheck& check) const;
    // Casts the selected spell: success closes the book, a refusal becomes the message.
    void cast_selected();
    std::int32_t spread_count() const { return (static_cast<std::int32_t>(pages.size()) + 1) / 2; }

    std::vector<Page> pages;
    std::vector<Entry> entries;
    std::int32_t spread = 0;
    std::int32_t selected = -1;  // the selected spell's key
    std::int32_t per_page = 4;
    std::string message;
    std::int32_t message_timer = 0;
    std::int32_t frames = 0;
    std::array<std::uint8_t, 257> ink{};
    WorldFeatures& features;
    WorldSettings& settings;

private:
    const Entry* entry_at(std::int32_t lx, std::int32_t ly) const;
    void turn(std::int32_t step);
    void select_first();
    void move_selection(std::int32_t step);
    std::int32_t book_height() const;
};

}  // namespace vr
