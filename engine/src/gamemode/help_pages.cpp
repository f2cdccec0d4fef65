// The help pages: the bindings of mouse, keyboard and controller, the settings and the copy played.
#include "gamemode/help_pages.h"

#include <algorithm>
#include <cstdio>

#include "gamedata/font.h"
#include "gamedata/game_copy.h"
#include "gamedata/surface8.h"
#include "gamemode/game_mode.h"
#include "gamedata/game_data.h"
#include "world/world.h"

namespace vr {

namespace {

// The page's text area starts below the title line and ends above the frame.
constexpr std::int32_t kPageTextHeight = 181;
constexpr std::int32_t kKeyX = 8, kDescriptionX = 88, kTitleTop = 7;
constexpr std::int32_t kHelpFont = 1;

const HelpRow kMouse[] = {
    {"Right button held", "walk / run toward the pointer (longer arrow = faster)"},
    {"Right click", "one step; double click on the Avatar: combat on / off"},
    {"Left click", "look (shows the name); double click: use, talk, open"},
    {"Left drag", "move an item; onto the Avatar = into the backpack"},
    {"Both buttons", "jump toward the pointer (Classic: standing = jump to"},
    {"", "the spot pointed at, if it is ground in reach (v2.12))"},
    {"Middle click", "walk there (pathfinder)"},
    {"Wheel", "zoom the view in / out"},
    {"In combat", "left double click attack, left held block, right double kick"},
    {"Click (speech)", "ends a speech line (in a scene: anywhere); hold: faster"},
    {"Windows", "drag the frame to move; click look, double click use"},
    {"", ""},
    {"Movement assist", "pushing at a doorway or a narrow path lines him up"},
    {"", "(Responsive): walking never takes him into water, lava"},
    {"", "or a deadly drop - jump to do that on purpose."},
    {"Jumps", "(Responsive) Space / X jump forward; a jump that"},
    {"", "would land in water or a drop lands on a safe platform"},
    {"", "within 30 degrees if there is one."},
    {"Hold jump", "(Responsive) climbs any ledge in reach (Easy Ledges:"},
    {"", "walks him to it, jump-grab-pull-up); catches falling ones."},
    {"Open doors", "(Responsive) do not block; a door opens even when he"},
    {"", "stands in its way, and never closes on anyone."},
};

const HelpRow kKeyboard[] = {
    {"Arrows", "forward, turn round, turn left / right"},
    {"Shift / Ctrl", "run / careful step;  Space: jump, climb"},
    {"M or Tab", "world map (atlas); M / Tab / Esc back to the game"},
    {"+ / -", "zoom in / out"},
    {"F1", "this help"},
    {"C", "combat mode on / off"},
    {"I  Z", "backpack, paperdoll"},
    {"B  R  K", "use the bedroll, the recall item, the keyring"},
    {"G", "the spellbook (double-click a spell to cast it)"},
    {"F7  F8", "quick-save, quick-load (one slot outside the diary)"},
    {"1  2  3", "level-up prompt: a point to STR, DEX, INT"},
    {"O", "options (controls, smooth scrolling, sound...)"},
    {"Esc", "main menu (Map, Controls, Quit...); closes books"},
    {"Backspace", "close all item windows"},
    {"1-9", "choose an answer (arrows + Enter: the highlighted one)"},
    {"P", "party bar on / off (companions: double click one to talk)"},
    {"Enter", "end a line of speech (hold: fast-forward a scene)"},
    {"Space (scene)", "the same while the Avatar waits in a scene"},
    {"H  Shift+R", "status line, roof hiding"},
    {"Home", "camera back to the Avatar"},
    {"Alt+X", "quit box (also the main menu's Quit)"},
    {"F9 F11", "scale mode, fullscreen (F10: 4:3)"},
    {"F10", "debug menu (debug mode only; 4:3 is then Shift+F10)"},
};

const HelpRow kController[] = {
    {"Left stick", "move (walk; run when pushed further)"},
    {"A", "click the target / pointer: tap look, tap twice use / talk"},
    {"", "(combat: attack), hold + right stick: drag; scene: next line"},
    {"X", "jump (forward); hold: grab a ledge and climb;"},
    {"", "pointer on a container: sort"},
    {"B", "close the window under the pointer, else the newest one"},
    {"Y", "backpack"},
    {"LB  RB", "paperdoll, combat mode on / off"},
    {"LB + D-pad L / R", "pick a party member on the bar; A or Y: his windows"},
    {"LB + Up / Down", "quick-save, quick-load"},
    {"LB + B / Y / X", "use the bedroll, the recall item, the keyring"},
    {"LT  RT", "block, attack (RT in a scene: fast-forward)"},
    {"D-pad Left / Right", "next / previous target (nearest in front)"},
    {"D-pad Up / Down", "zoom in / out"},
    {"Answers", "stick / D-pad: the answer above, below, left, right;"},
    {"", "A answers, B: bye / back (the hint under the answers)"},
    {"Right stick", "the pointer (A is its left button)"},
    {"R3 (press it)", "side panel: D-pad moves, A press, LB / RB scroll"},
    {"L3 (press it)", "level-up prompt: D-pad picks, A chooses, B leaves"},
    {"Start", "main menu (hold 1 s: debug menu, in debug mode)"},
    {"Back", "world map; hold 1 s: this help"},
    {"Menus, books", "pointer + A; B: back; D-pad: arrows; LB / RB: pages"},
    {"Movies", "Start / A / B: skip prompt; then A yes, B no"},
    {"Atlas", "left stick pans, D-pad / triggers zoom, B closes"},
};

bool continues(const HelpRow& row) { return row.key.empty() && !row.description.empty(); }

void cut_into_pages(const std::string& name, const std::vector<HelpRow>& rows, std::int32_t per_page,
                    std::vector<HelpPage>& out) {
    const std::size_t first = out.size();
    const std::size_t count = rows.size();
    const std::size_t r = static_cast<std::size_t>(std::max(per_page, 1));
    for (std::size_t a = 0; a < count || (a == 0 && count == 0);) {
        std::size_t e = count;
        if (a + r < count) {
            e = a + r;
            while (e > a + 1 && continues(rows[e])) --e;
        }
        out.push_back({name, std::vector<HelpRow>(rows.begin() + static_cast<std::ptrdiff_t>(a),
                                                  rows.begin() + static_cast<std::ptrdiff_t>(e))});
        if (e == a) break;
        a = e;
    }
    const std::size_t pages = out.size() - first;
    if (pages < 2) return;
    for (std::size_t i = 0; i < pages; ++i)
        out[first + i].title = name + " (" + std::to_string(i + 1) + "/" + std::to_string(pages) + ")";
}

}  // namespace

std::int32_t help_rows_per_page(const Font& font) {
    const std::int32_t g = font.height(), s = font.line_adjustment();
    const std::int32_t step = g + s + 1;
    return std::max(step > 0 ? (kPageTextHeight - g - s) / step : 1, 1);
}

std::vector<HelpPage> build_help_pages(const HelpState& state, std::int32_t rows_per_page) {
    std::vector<HelpPage> pages;
    cut_into_pages("Mouse", {std::begin(kMouse), std::end(kMouse)}, rows_per_page, pages);
    cut_into_pages("Keyboard", {std::begin(kKeyboard), std::end(kKeyboard)}, rows_per_page, pages);

    std::vector<HelpRow> controller(std::begin(kController), std::end(kController));
    controller.push_back({"", ""});
    controller.push_back(
        {state.controllers > 0 ? "Connected: " + state.controller_name : "No controller connected", ""});
    cut_into_pages("Controller", controller, rows_per_page, pages);

    const auto on_off = [](bool on) { return std::string(on ? "on" : "off"); };
    const std::vector<HelpRow> settings = {
        {"Controls", state.responsive ? "Responsive (instant clicks, turns, interrupts)"
                                      : "Classic (the original's timing)"},
        {"Smooth scroll", on_off(state.smooth_scroll)},
        {"Click text", on_off(state.click_text)},
        {"Move assist", state.movement_assist ? "on (Responsive only)" : "off"},
        {"Zoom", std::to_string(state.zoom_percent) + "% (wheel, + / -, D-pad Up / Down)"},
        {"", ""},
        {"Change these in the options (O, or Esc then Options).", ""},
    };
    cut_into_pages("Settings", settings, rows_per_page, pages);

    std::vector<HelpRow> about = {{"U8 Lumen Arch", "an engine for Ultima VIII: Voren"},
                                  {"Your copy", state.copy_description}};
    if (!state.copy_known) about.push_back({"", "Extras made for other data are off."});
    cut_into_pages("About", about, rows_per_page, pages);
    return pages;
}

std::vector<HelpPage> GameMode::current_help_pages() const {
    HelpState state;
    state.controllers = controllers_active;
    state.controller_name = controller_name;
    state.responsive = world->controls_responsive;
    state.smooth_scroll = world->smooth_scroll;
    state.click_text = world->click_text;
    state.movement_assist = world->movement_assist;
    const ZoomLevel zoom = effective_zoom(world->zoom_step, view_geometry.scale, debug_tools.enabled());
    const ZoomFraction f = zoom_fraction(zoom.level, view_geometry.scale);
    state.zoom_percent = f.den != 0 ? f.num * 100 / f.den : 100;
    state.copy_description = GameCopy::description();
    state.copy_known = GameCopy::is_known();
    return build_help_pages(state, help_rows_per_page(world->font(kHelpFont)));
}

std::int32_t GameMode::help_page_count() const {
    return static_cast<std::int32_t>(current_help_pages().size());
}

void GameMode::draw_help(Surface8& surface) {
    if (!m_help_colours) {
        // The parchment is picked once from the game's palette, from every colour it offers.
        const PaletteColours& palette = m_game_data.palette8;
        m_help_colours = {nearest_palette_index(palette, Rgb{96, 64, 32}, nullptr),
                          nearest_palette_index(palette, Rgb{222, 206, 160}, nullptr)};
    }
    surface.fill_rect(4, 4, 312, 192, m_help_colours->first);
    surface.fill_rect(6, 6, 308, 188, m_help_colours->second);
    const std::vector<HelpPage> pages = current_help_pages();
    if (pages.empty()) return;
    help_page = std::clamp(help_page, 0, static_cast<std::int32_t>(pages.size()) - 1);
    const HelpPage& page = pages[static_cast<std::size_t>(help_page)];
    const Font& font = world->font(kHelpFont);
    char title[128];
    std::snprintf(title, sizeof title, "Help %d/%d: %s     (click or Right: next page; any other key closes)",
                  help_page + 1, static_cast<int>(pages.size()), page.title.c_str());
    font.draw_text(surface, kKeyX, kTitleTop + font.y_offset(), title);
    const std::int32_t g = font.height(), s = font.line_adjustment();
    surface.set_clip(6, 6, 308, 188);
    for (std::size_t k = 0; k < page.rows.size(); ++k) {
        const std::int32_t top = (g + s + 11) + static_cast<std::int32_t>(k) * (g + s + 1) + font.y_offset();
        font.draw_text(surface, kKeyX, top, page.rows[k].key);
        font.draw_text(surface, kDescriptionX, top, page.rows[k].description);
    }
    surface.set_clip(0, 0, surface.width(), surface.height());
}

bool GameMode::help_event(const InputEvent& e) {
    if (help_page < 0) return false;
    const std::int32_t count = std::max(help_page_count(), 1);
    switch (e.type) {
        case kInputButtonDown:
            help_page = e.button == kButtonLeft ? (help_page + 1) % count : -1;
            break;
        case kInputPointerMove:
            if (e.x != kNoPosition) {
                pointer_x = e.x;
                pointer_y = e.y;
            }
            break;
        case kInputKeyDown:
            if (e.key == kKeyLeft || e.key == kKeyPageUp)
                help_page = (help_page + count - 1) % count;
            else if (e.key == kKeyRight || e.key == kKeyPageDown || e.key == ' ')
                help_page = (help_page + 1) % count;
            else if (!e.repeat)
                help_page = -1;
            break;
        default:
            break;
    }
    return true;
}

}  // namespace vr
