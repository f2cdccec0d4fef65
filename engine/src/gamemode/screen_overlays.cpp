#include "gamemode/screen_overlays.h"

#include <algorithm>
#include <array>

#include "gamedata/font.h"
#include "gamedata/game_data.h"
#include "gamedata/home_folder.h"
#include "gamedata/log_line.h"
#include "gamedata/shape.h"
#include "gamedata/surface8.h"
#include "gamedata/text_box.h"
#include "gamedata/write_failure.h"
#include "gamemode/game_mode.h"
#include "gamemode/turn_combat_ui.h"
#include "growth/leveling.h"
#include "gumps/container_gump.h"
#include "processes/avatar_mover.h"
#include "world/actor.h"
#include "world/gump.h"
#include "world/world.h"

namespace vr {

namespace {

constexpr std::int32_t kScreenW = 320, kScreenH = 200;
// Where a text goes when its speaker is nowhere to be seen.
constexpr std::int32_t kNoAnchorX = 160, kNoAnchorY = 192;
// Texts over an item stand this far above its top.
constexpr std::int32_t kAboveItem = 16;
constexpr std::int32_t kToastFont = 1, kHoverFont = 1, kAnswerFont = 6, kHintFont = 0;
// The underline of the focused answer.
constexpr std::uint8_t kFocusColour = 15;
constexpr std::int32_t kToastTop = 20;
// The most lines a long notice wraps onto; the last ends in "..." when even they do not hold it.
constexpr std::int32_t kToastLines = 3;
// Levelling's notes over characters: their font, and the steps of life over which they rise.
constexpr std::int32_t kNoteFont = 0, kNoteRiseSteps = 60;
// The most barks and notes a note keeps clear of; past them the rest are left where they fall.
constexpr std::size_t kClearBoxes = 24;
// The landing marker's half length in world units.
constexpr std::int32_t kMarkerReach = 28;
constexpr std::int32_t kMarkerDx[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr std::int32_t kMarkerDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr std::uint32_t kMessageChannel = 0;
constexpr std::int32_t kNoticeKind = 3;

// The height of an item's shape in pixels, to stand texts above it.
std::int32_t shape_height(const World& world, std::uint16_t id) {
    return world.type_flags_of(id).footprint_z() * 8;
}

// A world point on the game screen: through the frame's mapping when one is set, else around the
// view centre.
OverlayPoint screen_point(const World& world, std::int32_t x, std::int32_t y, std::int32_t z) {
    OverlayPoint p;
    if (world.screen_position_hook) {
        world.screen_position_hook(x, y, z, p.x, p.y);
        return p;
    }
    const WorldPoint c = world.view_center();
    p.x = (x - y) / 4 - (c.x - c.y) / 4 + 160;
    p.y = (x + y) / 8 - (c.x + c.y) / 8 + c.z - z + 100;
    return p;
}

}  // namespace

void GameMode::toast(const std::string& text, std::int32_t frames) {
    toast_text = text;
    toast_frames = frames;
    log_line("toast: %s", text.c_str());
    if (text != last_toast) world->messages.push(kMessageChannel, kNoticeKind, text);
    last_toast = text;
}

void ScreenOverlays::draw_barks(Surface8& surface) {
    bark_boxes.clear();
    for (const Bark& bark : m_game.world->talk.barks) {
        if (bark.page < 0 || static_cast<std::size_t>(bark.page) >= bark.pages.size()) continue;
        const TextPage& page = bark.pages[static_cast<std::size_t>(bark.page)];
        std::int32_t ax = kNoAnchorX, ay = kNoAnchorY;
        if (const Item* item = m_game.world->objects.find(bark.objid)) {
            // A speaker inside an open container window talks from the window.
            ContainerGump* window =
                item->parent ? m_game.world->gumps.container_gump_for(item->parent) : nullptr;
            if (!window || !window->item_screen_pos(bark.objid, ax, ay)) {
                m_game.world->screen_position(m_game.world->root_container(bark.objid), ax, ay);
                ay -= shape_height(*m_game.world, bark.objid) + kAboveItem;
            }
        }
        const OverlayPoint at = place_above(ax, ay, page.width, page.height);
        bark_boxes.push_back({bark.objid, at.x, at.y, page.width, page.height});
        const Font& font = m_game.world->font(bark.font);
        for (std::size_t i = 0; i < page.lines.size(); ++i)
            font.draw_text(surface, at.x,
                           at.y + font.y_offset() + font.line_spacing() * static_cast<std::int32_t>(i),
                           page.lines[i]);
    }
    draw_float_notes(surface);
}

void ScreenOverlays::draw_float_notes(Surface8& surface) {
    const Leveling* leveling = leveling_of(*m_game.world);
    if (!leveling) return;
    const Font& font = m_game.world->font(kNoteFont);
    // Notes over characters who stand close (a level won by two at once) would lie on each other and
    // on their barks: each keeps clear of the barks and of the notes drawn before it.
    std::array<OverlayBox, kClearBoxes> taken;
    std::size_t count = 0;
    for (const BarkBox& b : bark_boxes)
        if (count < taken.size()) taken[count++] = {b.x, b.y, b.w, b.h};
    for (const FloatNote& note : leveling->float_notes) {
        if (!m_game.world->objects.find(note.actor)) continue;
        std::int32_t ax = 0, ay = 0;
        m_game.world->screen_position(m_game.world->root_container(note.actor), ax, ay);
        // A note rises a pixel every few steps of its life, for its first second or two.
        const std::int32_t rise = std::max(0, kNoteRiseSteps - note.ticks) / 3;
        // It never rises into the fight's bar over the view, where it would lie on the names.
        const std::int32_t top = std::max(ay - shape_height(*m_game.world, note.actor) - kAboveItem - rise,
                                          m_game.turn_combat_ui->free_top() + font.height());
        const std::int32_t w = font.text_width(note.text), h = font.height();
        const OverlayPoint at = lift_clear(place_above(ax, top, w, h), w, h, taken.data(), count,
                                           m_game.turn_combat_ui->free_top());
        if (count < taken.size()) taken[count++] = {at.x, at.y, w, h};
        font.draw_text(surface, at.x, at.y + font.y_offset(), note.text);
    }
}

void ScreenOverlays::draw_answer_menu(Surface8& surface) {
    if (!m_game.world->talk.ask_menu) return;
    const AskMenu& menu = *m_game.world->talk.ask_menu;
    std::int32_t ax = kNoAnchorX, ay = kNoAnchorY;
    if (m_game.world->objects.avatar_item()) {
        m_game.world->screen_position(avatar_id, ax, ay);
        ay -= shape_height(*m_game.world, avatar_id) + kAboveItem;
    }
    const OverlayPoint origin = place_above(ax, ay, menu.width, menu.height);
    answer_origin_x = origin.x;
    answer_origin_y = origin.y;
    const Font& font = m_game.world->font(kAnswerFont);
    for (std::size_t i = 0; i < menu.answers.size() && i < menu.boxes.size(); ++i) {
        const AskEntry& box = menu.boxes[i];
        font.draw_text(surface, origin.x + box.x, origin.y + box.y + font.y_offset(),
                       "@ " + m_game.world->usecode.get_string(menu.answers[i]));
    }
    m_game.answer_focus.refresh();
    if (m_game.answer_focus.focused >= 0 &&
        static_cast<std::size_t>(m_game.answer_focus.focused) < menu.boxes.size()) {
        // Under the text itself: a box that is not last in its menu also holds the gap to the next row.
        const AskEntry& box = menu.boxes[static_cast<std::size_t>(m_game.answer_focus.focused)];
        const std::int32_t under = std::min(box.height - 1, font.height());
        surface.fill_rect(origin.x + box.x, origin.y + box.y + under, box.width, 1, kFocusColour);
    }
    // With a pad in hand, the answer that B gives is named under the menu.
    const std::int32_t leave = m_game.pad.active > 0 ? m_game.answer_focus.leave_answer_index() : -1;
    if (leave < 0) return;
    std::string hint =
        "B: " + m_game.world->usecode.get_string(menu.answers[static_cast<std::size_t>(leave)]);
    while (!hint.empty() && hint.back() == ' ') hint.pop_back();
    const Font& small = m_game.world->font(kHintFont);
    const std::int32_t w = small.text_width(hint), fh = small.height();
    const std::int32_t hx = std::min(std::max(kScreenW - w, 0), std::max(origin.x + menu.width - w, 0));
    const std::int32_t hy = origin.y + menu.height + fh + 1 <= kScreenH ? origin.y + menu.height + 1
                                                                         : std::max(origin.y - fh - 1, 0);
    small.draw_text(surface, hx, hy + small.y_offset(), hint);
}

bool ScreenOverlays::window_meets(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) const {
    for (const std::unique_ptr<Gump>& g : m_game.world->gumps.gumps) {
        if (g->closed) continue;
        // A modal window without a size of its own takes the whole screen.
        const bool whole = g->modal && (g->w <= 0 || g->h <= 0);
        if (whole || (g->x < x + w && x < g->x + g->w && g->y < y + h && y < g->y + g->h)) return true;
    }
    return false;
}

void ScreenOverlays::draw_hud(Surface8& surface) {
    const OverlayColours& c = colours();
    // The sideways probes of the movement assist, while its trace is on.
    if (m_game.world->debug_assist) {
        for (const AssistProbe& probe : assist_probes()) {
            const OverlayPoint p = screen_point(*m_game.world, probe.point.x, probe.point.y, probe.point.z);
            const std::uint8_t colour = probe.kind <= 0 ? c.red : probe.kind == 1 ? c.yellow : c.green;
            surface.fill_rect(p.x - 1, p.y - 1, 3, 3, colour);
        }
    }
    // The ledge the Avatar is about to take: a line across the landing and a caret bobbing above.
    const LedgeMarker& marker = m_game.world->steering.ledge_marker;
    if (m_game.world->controls_responsive && marker.frames > 0 && !m_game.world->gumps.top_modal()) {
        const std::int32_t d = marker.direction & 7;
        const std::int32_t dx = kMarkerReach * kMarkerDx[d], dy = kMarkerReach * kMarkerDy[d];
        const OverlayPoint a = screen_point(*m_game.world, marker.x + dx, marker.y - dy, marker.z);
        const OverlayPoint b = screen_point(*m_game.world, marker.x - dx, marker.y + dy, marker.z);
        std::vector<OverlayPoint> line;
        line_points(a, b, line);
        for (const OverlayPoint& p : line) {
            surface.fill_rect(p.x, p.y - 1, 1, 2, c.light_yellow);
            surface.fill_rect(p.x, p.y + 1, 1, 1, c.shadow_brown);
        }
        const std::int32_t f = marker.frames;
        const std::int32_t u = (a.x + b.x) / 2, l = (a.y + b.y) / 2 + 2 * (f / 6) - f / 3;
        const std::int32_t r = std::max(l - 8, 1);
        for (std::int32_t j = 0; j <= 4; ++j)
            for (std::int32_t side : {-j, j}) {
                surface.fill_rect(u + side, r + j, 1, 1, c.light_yellow);
                surface.fill_rect(u + side, r + j + 1, 1, 1, c.shadow_brown);
            }
    }
    toast_drawn = false;
    if (m_game.toast_frames > 0 && !m_game.toast_text.empty()) {
        const Font& font = m_game.world->font(kToastFont);
        const std::int32_t room = kScreenW - 10;
        lay_out_toast(font, room);
        const std::string& shown = m_toast_shown;
        const std::int32_t w = m_toast_w, lines = m_toast_lines;
        const std::int32_t x = (kScreenW - w) / 2;
        const std::int32_t text_h = lines_height(font, lines);
        const std::int32_t h = text_h + 4;
        // A notice never lies on an open window's texts: it goes to the foot of the screen, or to
        // the screen's very edges past a window as large as the menu, and waits unseen (its time
        // running, its text in the message feed) when windows fill every place.
        for (const std::int32_t top : {kToastTop, kScreenH - kToastTop - h, kScreenH - h - 1, 1}) {
            if (window_meets(x - 3, top, w + 6, h)) continue;
            surface.fill_rect(x - 3, top, w + 6, h, c.parchment);
            draw_text_box(surface, font, shown,
                          {x, top + 2, w, text_h, lines == 1 ? TextAlign::left : TextAlign::centre,
                           lines == 1 ? TextFit::ellipsis : TextFit::wrap});
            toast_drawn = true;
            break;
        }
    }
}

void ScreenOverlays::lay_out_toast(const Font& font, std::int32_t room) {
    if (m_toast_font == &font && m_toast_of == m_game.toast_text && !m_toast_shown.empty()) return;
    m_toast_font = &font;
    m_toast_of = m_game.toast_text;
    // A notice too long for one line (a file's path and why it could not be written) wraps onto
    // a few, centred, so that its end, the reason, is still read; one too long for those few
    // shows its paths short (the log has them whole), so that the file's name and the reason stay.
    m_toast_shown = font_text(font, m_game.toast_text);
    if (static_cast<std::int32_t>(wrap_lines(font, m_toast_shown, room).size()) > kToastLines)
        m_toast_shown = font_text(font, shorten_paths(m_game.toast_text, home_folder()));
    std::int32_t w = font.text_width(m_toast_shown), lines = 1;
    if (w > room) {
        const std::vector<std::string> wrapped = wrap_lines(font, m_toast_shown, room);
        lines = std::clamp(static_cast<std::int32_t>(wrapped.size()), 1, kToastLines);
        w = 0;
        for (std::int32_t i = 0; i < lines; ++i) w = std::max(w, font.text_width(wrapped[i]));
        w = std::min(w, room);
    }
    m_toast_w = w;
    m_toast_lines = lines;
}

void ScreenOverlays::draw_cursor(Surface8& surface) {
    const Shape* cursor = m_game.game_data().mouse.shape(0);
    if (!cursor || m_game.help.page >= 0) return;
    // Over the side panel the panel's own picture draws the pointer.
    if (m_game.panel_width >= 1 && m_game.pointer_x >= 320 && !m_game.panel_view.cursor_in_panel) return;
    const Gump* modal = m_game.world->gumps.top_modal();
    const Item* avatar = m_game.world->objects.avatar_item();
    const Actor* actor = avatar ? avatar->as_actor() : nullptr;
    CursorSituation s;
    s.drag_refused = m_game.drag.state == kDragRefused;
    s.dragging_item = m_game.drag.state == kDragItem;
    s.drop_verdict = m_game.drag.drop_gump ? m_game.drag.gump_verdict : m_game.drag.world_verdict;
    s.target_request = m_game.world->notify_pid != 0 &&
                       m_game.world->kernel.get_process(m_game.world->notify_pid) != nullptr;
    s.modal_open = modal != nullptr;
    s.modal_cursor = modal ? modal->cursor : -1;
    s.refusal = m_game.world->refusal_cursor_time > 0;
    s.fighting = actor && (actor->actor_flags & actor_flag::in_combat) && !(actor->actor_flags & actor_flag::combat_held);
    s.direction = m_game.world->steering.pointer_dir;
    s.speed = m_game.world->steering.pointer_reach;
    const std::int32_t frame = cursor_frame(s);
    if (frame == kCursorNone) return;

    if (s.dragging_item) {
        // The carried item rides under the pointer until a window shows where it would go.
        const bool window_shows_it = m_game.drag.drop_gump && m_game.drag.gump_verdict != 0 &&
                                     m_game.drag.world_verdict != kVerdictMerge;
        const Item* item = m_game.world->objects.find(m_game.drag.item);
        const Shape* shape = item ? m_game.game_data().shapes.shape(item->shape) : nullptr;
        const ShapeFrame* picture = shape ? shape->frame(item->frame) : nullptr;
        if (picture && !window_shows_it)
            surface.draw_frame(*picture, m_game.pointer_x - m_game.drag.grab_x,
                               m_game.pointer_y - m_game.drag.grab_y,
                               (item->flags & item_flag::flipped) != 0);
    }
    if (const ShapeFrame* picture = cursor->frame(static_cast<std::uint32_t>(frame)))
        surface.draw_frame(*picture, m_game.pointer_x, m_game.pointer_y, false);

    std::string text;
    const Gump* described = nullptr;
    if (frame == kCursorRefused && (s.dragging_item || s.drag_refused)) {
        text = m_game.drag.refusal;
    } else if (m_game.world->status_time > 0) {
        // A refusal that the toast shows already is not said twice.
        if (!toast_drawn || m_game.toast_text != m_game.world->status_text) text = m_game.world->status_text;
    } else if (m_game.drag.state == kDragNone && frame != kCursorRefused) {
        Gump* under = m_game.world->gumps.gump_at(m_game.pointer_x, m_game.pointer_y);
        // A modal window names its own buttons too (the slider's, the quit question's).
        if (under) {
            text = under->hover_text(m_game.pointer_x - under->x, m_game.pointer_y - under->y);
            described = under;
        }
    }
    if (text.empty()) return;
    const Font& font = m_game.world->font(kHoverFont);
    const std::int32_t w = font.text_width(text), h = font.height();
    const OverlayPoint at = described
                                ? window_hover_origin(w, h, m_game.pointer_x, described->x, described->y,
                                                      described->w, described->h, m_game.pointer_y)
                                : hover_text_origin(w, h, m_game.pointer_x, m_game.pointer_y);
    const bool tooltip = described != nullptr;
    const OverlayColours& c = colours();
    surface.fill_rect(at.x - 3, at.y - 2, w + 6, h + 4, tooltip ? c.dark_brown : c.dark_red);
    surface.fill_rect(at.x - 2, at.y - 1, w + 4, h + 2, c.parchment);
    font.draw_text(surface, at.x, at.y + font.y_offset(), text);
}

const OverlayColours& ScreenOverlays::colours() {
    if (!m_colours) m_colours = overlay_colours(m_game.game_data().palette8);
    return *m_colours;
}

}  // namespace vr
