// The side panel's layout, its message lists and its pointer and controller input.
#include "gamemode/side_panel.h"

#include <algorithm>

#include "gamedata/text_layout.h"
#include "gamemode/controller_rules.h"
#include "gamemode/game_mode.h"
#include "party/party.h"
#include "world/actor.h"
#include "world/combat_hooks.h"
#include "world/gump.h"
#include "world/message_feed.h"
#include "world/world.h"

namespace vr {

namespace {

constexpr std::int32_t kPanelFont = 1;
constexpr std::int32_t kSlotBase = 100;
// Below this the list's text would not fit a word; lists are wrapped at least this wide.
constexpr std::int32_t kNarrowestWrap = 32;
constexpr std::int32_t kStickDeadZone = 16000;
// tick scrolls one line, then counts this down to 0 before the next, so a held stick moves one
// line every 5 ticks.
constexpr std::int32_t kStickRepeatFrames = 4;
constexpr std::int32_t kWheelLines = 2;

}  // namespace

void PanelList::scroll_by(std::int32_t lines_back) { scroll = std::clamp(scroll + lines_back, 0, highest_scroll()); }

// `messages` keeps the default channel 0.
SidePanel::SidePanel(GameMode& game_mode) : game_mode(game_mode) { combat_log.channel = 1; }

World& SidePanel::world() const { return *game_mode.world; }

bool SidePanel::fight_running() const { return world().turn_combat && world().turn_combat->fight_running(); }

bool SidePanel::fight_view() const {
    if (fight_running()) return true;
    const Actor* a = world().objects.avatar();
    // Outside a turn-based fight the Avatar must be in combat mode with neither the dead nor the
    // held flag set. The answer picks both the layout and the active list, so the two change
    // together.
    return a && (a->actor_flags & (actor_flag::in_combat | actor_flag::dead | actor_flag::combat_held)) ==
                    actor_flag::in_combat;
}

// The reference is to one shared buffer that the next call overwrites. The Avatar is put first and
// skipped in the party's own list, so he appears once.
const std::vector<std::uint16_t>& SidePanel::members() const {
    m_members.assign(1, avatar_id);
    if (world().party && world().party->enabled)
        for (std::uint16_t id : world().party->members)
            if (id != avatar_id) m_members.push_back(id);
    return m_members;
}

// Rebuilds the slots, buttons and rectangles that the hit tests and focus indexes rely on. In
// peace it returns early with portrait slots above the messages; in a fight it stacks header,
// fighter rows, foe, buttons and combat log from top to bottom.
void SidePanel::layout(std::int32_t w) {
    width = w;
    slots.clear();
    icons.clear();
    combatants_rect = foe_rect = header_rect = PanelRect{};
    combatant_count = 0;
    const std::vector<std::uint16_t>& ids = members();
    const std::int32_t n = static_cast<std::int32_t>(ids.size());
    if (!fight_view()) {
        // For w = 98 and 3 members the width 30 is held to 26, the height is 600 / 24 = 25, and
        // the slots start at x 8, 36 and 64. The lower limit of 6 also keeps 25 * pw - 50 positive
        // for the unsigned cast.
        const std::int32_t pw = std::clamp((w - 2 * n - 2) / std::max(n, 1), 6, 26);
        const std::int32_t ph = static_cast<std::uint16_t>(25 * pw - 50) / 24;
        const std::int32_t x0 = std::max((w - (pw + 2) * n + 2) / 2, 2);
        for (std::int32_t i = 0; i < n; ++i)
            slots.push_back({i * (pw + 2) + x0, 3, pw, ph + 7, ids[static_cast<std::size_t>(i)]});
        // The heights cancel out, so the list ends at y 198 whatever the portrait size.
        messages.rect = {2, ph + 14, w - 4, 184 - ph};
        return;
    }
    header_rect = {2, 2, w - 4, 8};
    combatants_rect = {2, 11, w - 4, 11 * n};
    for (std::int32_t i = 0; i < n; ++i) slots.push_back({2, 11 * i + 11, w - 4, 11, ids[static_cast<std::size_t>(i)]});
    combatant_count = n;
    foe_rect = {2, 11 * n + 13, w - 4, 11};
    std::int32_t y = 11 * n + 27;
    if (fight_running()) {
        // The ten buttons take one row of ten on a wide panel, otherwise two rows of five. `m` is
        // the 2-pixel gap for each column.
        const std::int32_t c = w >= 182 ? 10 : 5;
        icon_columns = c;
        const std::int32_t m = w >= 182 ? 20 : 10;
        // With w = 98 and 5 columns, b is 86 / 5 = 17, and the buttons lie 19 pixels apart. With 3
        // members they start at y 60, so button 7 is at x 40, y 79, and the log begins at y 99.
        const std::int32_t b = std::min((w - m - 2) / c, 22);
        const std::int32_t rows = (c + 9) / c;
        for (std::int32_t k = 0; k < kActions; ++k)
            icons.push_back({(k % c) * (b + 2) + (w - m - c * b - 2) / 2 + 2, (k / c) * (b + 2) + y, b, b, k});
        y = 11 * n + 28 + (b + 2) * rows;
    }
    // The log also ends at y 198, unless the rows above leave too little room: 16 pixels still
    // show one line.
    combat_log.rect = {2, y, w - 4, std::max(198 - y, 16)};
}

// Rebuilds the wrapped lines only when the list's width or the feed's push count has changed, so
// calling it for an unchanged list costs little.
void SidePanel::wrap_list(PanelList& list) {
    const MessageFeed& feed = world().messages;
    const std::size_t channel = static_cast<std::size_t>(list.channel);
    // The messages list keeps the fights' lines too, between the others in the order they came:
    // a fight that ends, or combat mode left, takes nothing the player read away from the panel.
    const bool merged = channel == feed_channel::messages;
    const std::int32_t key = list.rect.w - 9;
    const std::int32_t pushed =
        merged ? feed.serials[feed_channel::messages] + feed.serials[feed_channel::combat] : feed.serials[channel];
    if (list.wrap_key == key && list.seen_count == pushed) return;
    // Taken before the lines are cleared, to tell below how many were added: a list scrolled back
    // by 5 that grows from 40 to 43 lines moves to 8. At scroll 0 it stays on the newest line.
    const std::size_t old_count = list.lines.size();
    list.lines.clear();
    const Font& font = world().font(kPanelFont);
    const auto wrap_entry = [&](const FeedEntry& entry) {
        bool first = true;
        for (const TextPage& page : layout_text(font, entry.text, std::max(list.rect.w, kNarrowestWrap) - 12, 0, false,
                                                   TextBytes::engine))
            for (const std::string& line : page.lines) {
                // The layout keeps the blank it broke at in front of the next line; a list line
                // starts flush.
                const std::size_t text_at = first ? 0 : std::min(line.find_first_not_of(' '), line.size());
                list.lines.push_back({line.substr(text_at), static_cast<std::uint32_t>(entry.kind), first});
                first = false;
            }
    };
    const auto& own = feed.channels[channel];
    if (!merged) {
        for (const FeedEntry& entry : own) wrap_entry(entry);
    } else {
        // Merges the two channels by `order`, each being in order already: own entries 1 and 4
        // with fight entries 2 and 3 come out as 1, 2, 3, 4.
        const auto& fights = feed.channels[feed_channel::combat];
        auto a = own.begin(), b = fights.begin();
        while (a != own.end() || b != fights.end()) {
            if (b == fights.end() || (a != own.end() && a->order < b->order))
                wrap_entry(*a++);
            else
                wrap_entry(*b++);
        }
    }
    // A list scrolled back keeps showing the same lines while new ones arrive below.
    if (list.wrap_key == key && list.scroll > 0 && list.lines.size() > old_count)
        list.scroll += static_cast<std::int32_t>(list.lines.size() - old_count);
    list.wrap_key = key;
    list.seen_count = pushed;
    // A wider panel wraps into fewer lines, which can leave the old scroll past the end.
    list.scroll = std::clamp(list.scroll, 0, list.highest_scroll());
}

// The Avatar's maximum is twice his strength, a companion's comes from the party, and for anyone
// else it is the most hit points seen so far. The result is at least 1, so it can be divided by.
std::int32_t SidePanel::max_hp(std::uint16_t id) {
    const Item* item = world().objects.find(id);
    const Actor* a = item ? item->as_actor() : nullptr;
    if (!a) return 1;
    if (id == avatar_id) return std::max(2 * static_cast<std::int32_t>(a->strength), 1);
    const Party* party = party_of(world());
    if (party && party->member_index(id) >= 0) return std::max(party->max_hp(id), 1);
    // A new id starts at 0 in the map. An actor seen with 12, then 15, then 4 hit points has a
    // maximum of 15.
    std::int32_t& seen = max_hp_seen[id];
    seen = std::max(seen, static_cast<std::int32_t>(a->hit_points));
    return seen > 0 ? seen : 1;
}

std::uint16_t SidePanel::actor_at(std::int32_t x, std::int32_t y) const {
    for (const PartySlot& s : slots)
        if (PanelRect{s.x, s.y, s.w, s.h}.contains(x, y)) return s.id;
    return 0;
}

void SidePanel::press_slot(std::size_t index) {
    if (index >= slots.size()) return;
    // The party bar's windows come with the companions; until then a slot opens the Avatar's paperdoll.
    if (slots[index].id == avatar_id) game_mode.open_paperdoll(GameMode::PaperdollWay::use_event);
}

// The list's thumb and track are tested before the modal check, so the list can still be scrolled
// under a modal gump, while presses elsewhere on the panel are taken without effect.
bool SidePanel::mouse_down(std::int32_t button, std::int32_t x, std::int32_t y) {
    if (width < 1) return false;
    PanelList& list = active_list();
    const std::int32_t v = list.visible_rows();
    if (button == 1 && list.thumb.contains(x, y) && static_cast<std::int32_t>(list.lines.size()) > v) {
        // Scroll and pointer are kept from the press, and mouse_move works from them rather than
        // from its last step, so rounding does not add up during a drag.
        list.dragging = true;
        list.drag_y = y;
        list.drag_scroll = list.scroll;
        return true;
    }
    if (button == 1 && list.track.contains(x, y)) {
        // A press above the thumb pages toward older lines, one below it toward newer ones.
        list.scroll_by(y < list.thumb.y ? v : -v);
        return true;
    }
    if (world().gumps.top_modal()) return true;
    if (button == 1)
        for (const IconButton& b : icons)
            if (PanelRect{b.x, b.y, b.w, b.h}.contains(x, y)) {
                press_action(b.action);
                hover_frames = 0;
                return true;
            }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const PartySlot& s = slots[i];
        if (!PanelRect{s.x, s.y, s.w, s.h}.contains(x, y)) continue;
        if (button == 1) press_slot(i);
        break;
    }
    return true;
}

void SidePanel::mouse_up(std::int32_t button) {
    if (button != 1) return;
    // Both lists are released, because a fight may have begun or ended since the press and made
    // the other list active.
    messages.dragging = false;
    combat_log.dragging = false;
}

void SidePanel::mouse_move(std::int32_t x, std::int32_t y) {
    hover_x = x;
    hover_y = y;
    PanelList& list = active_list();
    if (list.dragging) {
        const std::int32_t lines = static_cast<std::int32_t>(list.lines.size()), v = list.visible_rows();
        // The thumb's free travel stands for all the hidden lines. With 60 lines, 20 visible and
        // 80 pixels of travel, dragging up 10 pixels scrolls back 10 * 40 / 80 = 5 lines. No
        // travel means no division.
        const std::int32_t d = list.track.h - list.thumb.h;
        if (lines > v && d > 0)
            list.scroll = std::clamp(list.drag_scroll - ((y - list.drag_y) * (lines - v)) / d, 0, lines - v);
        return;
    }
    std::int32_t under = -1;
    for (const IconButton& b : icons)
        if (PanelRect{b.x, b.y, b.w, b.h}.contains(x, y)) under = b.action;
    if (under < 0)
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (PanelRect{slots[i].x, slots[i].y, slots[i].w, slots[i].h}.contains(x, y)) {
                under = kSlotBase + static_cast<std::int32_t>(i);
                break;
            }
    // The hover time restarts only when the target changes, not with movement inside it.
    if (under != hover_index) {
        hover_index = under;
        hover_frames = 0;
    }
}

void SidePanel::pointer_left() {
    hover_x = hover_y = hover_index = -1;
    hover_frames = 0;
}

bool SidePanel::wheel(std::int32_t amount) {
    if (amount == 0) return false;
    active_list().scroll_by(amount > 0 ? kWheelLines : -kWheelLines);
    return true;
}

void SidePanel::set_focus(bool on) {
    focus = on;
    // A push noted before the change must not go on scrolling.
    stick_y = 0;
    if (on) focus_index = focus_on_entry();
}

bool SidePanel::controller_event(const InputEvent& e) {
    if (!focus) return false;
    // The panel gives up the focus and leaves the event untaken, so that the fight's choice or the
    // running notify process can have it.
    if (fight_choice_open() || (world().notify_pid != 0 && world().kernel.get_process(world().notify_pid))) {
        focus = false;
        stick_y = 0;
        return false;
    }
    // Releases follow the presses: Back and Start pass through, the others are taken.
    if (e.type == kInputControllerButtonUp) return e.button != kPadBack && e.button != kPadStart;
    if (e.type == kInputControllerAxis) {
        if (e.axis == kAxisLeftY) {
            if (std::abs(e.axis_value) > kStickDeadZone) {
                stick_y = e.axis_value;
            } else {
                stick_y = 0;
                stick_repeat = 0;
            }
            return true;
        }
        return e.axis == kAxisLeftX;
    }
    if (e.type != kInputControllerButtonDown) return false;
    const std::int32_t n = static_cast<std::int32_t>(slots.size());
    const std::int32_t buttons = static_cast<std::int32_t>(icons.size());
    // The focus runs over the slots, the list and the buttons as one ring. With 3 slots and 10
    // buttons, 0 to 2 are slots, 3 is the list and 4 to 13 are the buttons, so `k` is -1 on the
    // list and negative on the slots.
    const std::int32_t count = n + buttons + 1;
    const std::int32_t k = focus_index - n - 1;
    PanelList& list = active_list();
    if (k >= 0 && k < buttons && e.button >= kPadUp && e.button <= kPadRight) {
        // Up from the top row goes to the list, so the row wrap below only serves Down from the
        // last row.
        if (e.button == kPadUp && k < icon_columns) {
            focus_index = n;
            return true;
        }
        // A step within the grid of buttons, wrapping along rows and columns.
        const std::int32_t dx = e.button == kPadRight ? 1 : e.button == kPadLeft ? -1 : 0;
        const std::int32_t dy = e.button == kPadDown ? 1 : e.button == kPadUp ? -1 : 0;
        const std::int32_t rows = (buttons + icon_columns - 1) / icon_columns;
        std::int32_t col = k % icon_columns + dx, row = k / icon_columns + dy;
        // The remainder of a negative number is negative in C++, so the size is added first. With
        // 5 columns, Left from button 5 gives column -1, which becomes 4, and so lands on button
        // 9.
        col = (col + icon_columns) % icon_columns;
        row = (row + rows) % rows;
        focus_index = n + 1 + std::min(row * icon_columns + col, buttons - 1);
        return true;
    }
    switch (e.button) {
        case kPadA:
            // An unavailable button is skipped here, so A leaves no "not now" status as a mouse
            // press does; the event is still taken.
            if (focus_index < n) {
                press_slot(static_cast<std::size_t>(focus_index));
            } else if (k >= 0 && k < buttons && action_available(icons[static_cast<std::size_t>(k)].action)) {
                press_action(icons[static_cast<std::size_t>(k)].action);
            }
            return true;
        case kPadB:
        case kPadRightStick:
            focus = false;
            stick_y = 0;
            return true;
        case kPadBack:
        case kPadStart:
            return false;
        case kPadLB:
            list.scroll_by(list.visible_rows());
            return true;
        case kPadRB:
            list.scroll_by(-list.visible_rows());
            return true;
        case kPadUp:
            // On the list, Up and Down scroll by a line, so only Left and Right move the focus off
            // it.
            if (focus_index == n)
                list.scroll_by(1);
            else
                focus_index = (focus_index - 1 + count) % count;
            return true;
        case kPadLeft:
            focus_index = (focus_index - 1 + count) % count;
            return true;
        case kPadDown:
            if (focus_index == n)
                list.scroll_by(-1);
            else
                focus_index = (focus_index + 1) % count;
            return true;
        case kPadRight:
            focus_index = (focus_index + 1) % count;
            return true;
        default:
            return true;
    }
}

void SidePanel::tick() {
    ++frame_counter;
    if (hover_index >= 0) ++hover_frames;
    if (focus && stick_y != 0) {
        if (stick_repeat < 1) {
            active_list().scroll_by(stick_y > 0 ? 1 : -1);
            stick_repeat = kStickRepeatFrames;
        } else {
            --stick_repeat;
        }
    }
    // The buttons vanish when a fight ends and companions may leave, so the focus is pulled back
    // to the last valid index.
    if (focus) focus_index = std::clamp(focus_index, 0, static_cast<std::int32_t>(slots.size() + icons.size()));
}

}  // namespace vr
