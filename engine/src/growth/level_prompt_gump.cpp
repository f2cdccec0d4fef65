/*
 * Draws the stat-point prompt and turns clicks and controller presses into calls of
 * Leveling::spend_point. The prompt holds no points itself; the count is read from Leveling's
 * pending_points. open_prompt decides whether it belongs on screen: it adds the prompt to the gump
 * list when play is calm, and marks it closed when play is not or no points remain. Closing only
 * sets a flag, so find_prompt passes over closed gumps that are still in the list.
 */
#include "growth/level_prompt_gump.h"

#include "gamedata/game_data.h"
#include "gamedata/palette.h"
#include "gamedata/surface8.h"
#include "growth/leveling.h"
#include "world/world_objects.h"
#include "world/world_screen.h"

namespace vr {

namespace {

// Buttons as SDL's game-controller button set numbers them (InputEvent::button carries them).
constexpr std::int32_t button_a = 0;
constexpr std::int32_t button_b = 1;
constexpr std::int32_t button_left_stick = 7;
constexpr std::int32_t button_dpad_left = 13;
constexpr std::int32_t button_dpad_right = 14;

constexpr const char* stat_names[3] = {"STR", "DEX", "INT"};

// The drawable colour nearest the wanted one; with the transform tables only the indexes their
// second table leaves alone qualify, and when none does the prompt draws in colour 0.
std::uint8_t prompt_colour(const GameData& data, Rgb want) {
    const XformTables* tables = data.xform_loaded ? &data.xform_tables : nullptr;
    if (tables) {
        bool any = false;
        for (std::size_t i = kDrawableIndices.first; i <= kDrawableIndices.last && !any; ++i)
            any = tables->tables[1][i] == 0xFF;
        if (!any) return 0;
    }
    return nearest_palette_index(data.palette8, want, tables);
}

}  // namespace

LevelPromptGump::LevelPromptGump(WorldObjects& objects, WorldScreen& screen, Leveling& leveling)
    : Gump(objects, screen), leveling(leveling) {
    x = 75;
    y = 4;
    w = width;
    h = height;
}

// Coordinates are local to the window and the far edges lie outside: lx 169 hits, lx 170 misses.
bool LevelPromptGump::hit_test(std::int32_t lx, std::int32_t ly) {
    return lx >= 0 && lx < width && ly >= 0 && ly < height;
}

std::string LevelPromptGump::title() const {
    std::string text = leveling.pending_points > 1
                           ? "Level up! Choose " + std::to_string(leveling.pending_points) + " points"
                           : "Level up! Choose a point";
    if (controller_present && !focused) text += " (L3)";
    return text;
}

void LevelPromptGump::paint(Surface8& surface) {
    // The palette searches run at the first paint and are not repeated while colours_ready stays
    // set.
    if (!colours_ready) {
        colour_background = prompt_colour(objects.game_data, {28, 24, 20});
        colour_frame = prompt_colour(objects.game_data, {150, 130, 90});
        colour_highlight = prompt_colour(objects.game_data, {235, 210, 90});
        colours_ready = true;
    }
    // The frame is a full rectangle with the background laid one pixel inside it, so the order of
    // the two fills matters.
    surface.fill_rect(x, y, width, height, colour_frame);
    surface.fill_rect(x + 1, y + 1, width - 2, height - 2, colour_background);
    const Font& font = screen.font(0);
    const std::string head = title();
    font.draw_text(surface, x + (width - font.text_width(head)) / 2, y + font.y_offset() + 2, head);
    for (std::int32_t i = 0; i < 3; ++i) {
        // The boxes start at 7, 60 and 113 from the window's left. on_click repeats this sum, so
        // both must change together.
        const std::int32_t bx = x + box_x + box_step * i;
        const std::int32_t by = y + box_y;
        surface.fill_rect(bx, by, box_w, box_h, focused && i == selected ? colour_highlight : colour_frame);
        surface.fill_rect(bx + 1, by + 1, box_w - 2, box_h - 2, colour_background);
        const std::string label = std::to_string(i + 1) + ": " + stat_names[i];
        font.draw_text(surface, bx + (box_w - font.text_width(label)) / 2, y + font.y_offset() + 15, label);
    }
}

// On a box the answer is spend_point's, so a click that buys nothing is not taken. The gaps
// between boxes, such as lx 57 to 59, give false as well.
bool LevelPromptGump::on_click(std::int32_t button, std::int32_t lx, std::int32_t ly) {
    if (button != 1) return true;
    if (ly < box_y || ly > box_y + box_h - 1) return false;
    for (std::int32_t i = 0; i < 3; ++i) {
        const std::int32_t left = box_x + box_step * i;
        if (lx >= left && lx < left + box_w) return leveling.spend_point(i);
    }
    return false;
}

void LevelPromptGump::controller_button(std::int32_t button) {
    if (button == button_left_stick) {
        focused = !focused;
        return;
    }
    if (!focused) return;
    switch (button) {
        case button_a:
            // Focus is dropped whether or not a point was spent, so spending another takes a new
            // press of the left stick.
            leveling.spend_point(selected);
            focused = false;
            break;
        case button_b:
            focused = false;
            break;
        case button_dpad_left:
            // Adding 2 steps left without going negative: 0 becomes 2, and 2 becomes 1.
            selected = (selected + 2) % 3;
            break;
        case button_dpad_right:
            selected = (selected + 1) % 3;
            break;
        default:
            break;
    }
}

LevelPromptGump* Leveling::find_prompt() const {
    for (const auto& g : screen.gumps.gumps)
        if (!g->closed)
            if (auto* prompt = gump_as<LevelPromptGump>(g.get())) return prompt;
    return nullptr;
}

void Leveling::close_prompt() {
    if (LevelPromptGump* prompt = find_prompt()) prompt->closed = true;
}

LevelPromptGump* Leveling::open_prompt() {
    LevelPromptGump* prompt = find_prompt();
    if (pending_points <= 0) {
        if (prompt) prompt->closed = true;
        return nullptr;
    }
    const std::int32_t t = now();
    // is_calm searches the area round the Avatar, so its answer is kept for 10 steps of now(). A
    // check at 100 holds until 110, and the prompt may trail a change by that long.
    if (t >= next_calm_check) {
        next_calm_check = t + 10;
        calm = is_calm();
    }
    if (calm && !prompt) {
        Gump& added = screen.gumps.add(std::make_unique<LevelPromptGump>(objects, screen, *this));
        return static_cast<LevelPromptGump*>(&added);
    }
    if (!calm && prompt) {
        prompt->closed = true;
        return nullptr;
    }
    return prompt;
}

}  // namespace vr
