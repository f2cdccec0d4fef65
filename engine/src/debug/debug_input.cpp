// The debug input filter: the death menu's controller shortcut, the open debug menu, the click modes
// and the hotkeys.
#include "debug/debug_tools.h"
#include "gamedata/log_line.h"
#include "gumps/menu_gump.h"
#include "saves/save_slots.h"
#include "world/actor.h"
#include "world/world_map.h"
#include "world/world_screen.h"

namespace vr {

namespace {

constexpr std::int32_t kMenuRequestLoad = 2;
// Controller buttons.
constexpr std::int32_t kPadA = 0, kPadB = 1, kPadBack = 4, kPadStart = 6, kPadShoulderLeft = 9,
                       kPadShoulderRight = 10, kPadUp = 11, kPadRight = 14;

// The key a controller button stands for in the menu; 0 for none, -1 for closing the menu.
std::int32_t pad_key(std::int32_t button) {
    if (button == kPadA) return kKeyEnter;
    if (button == kPadB) return kKeyEscape;
    if (button == kPadBack || button == kPadStart) return -1;
    if (button == kPadShoulderLeft) return kKeyPageUp;
    if (button == kPadShoulderRight) return kKeyPageDown;
    // The four direction buttons, 11 to 14, are mapped by offset, so button 13 gives kKeyUp + 2;
    // the direction keys must be consecutive and in the same order as the buttons.
    if (button >= kPadUp && button <= kPadRight) return kKeyUp + (button - kPadUp);
    return 0;
}

}  // namespace

// Returns true when the event is used up here and false when the caller may pass it on. The order
// of the tests matters: an open menu takes its events before the click modes and hotkeys, and it
// is served before enabled() is asked.
bool DebugTools::handle(const InputEvent& e) {
    // The death menu's shortcut works with the tools off too.
    if (e.type == kInputControllerButtonDown && e.button == kPadA && !find_menu()) {
        const MenuGump* menu = nullptr;
        for (const auto& g : screen.gumps.gumps)
            if (!g->closed)
                if ((menu = gump_as<MenuGump>(g.get()))) break;
        const Actor* a = avatar();
        const std::int32_t slot = game.host_save_slots().latest_autosave();
        // All of this must hold, the start menu, a dead avatar and a slot above 0; otherwise the
        // press falls through to the tests below.
        if (menu && menu->start_menu && a && (a->actor_flags & actor_flag::dead) && slot > 0) {
            screen.menu_request = {kMenuRequestLoad, slot, {}};
            log_line("death menu: load last autosave (slot %d)", slot);
            return true;
        }
    }

    auto take_position = [&](std::int32_t& px, std::int32_t& py) {
        // An event without a position leaves the stored pointer alone; either way the coordinates
        // used are those the game then reports.
        if (e.x != kNoPosition) game.set_pointer_position(e.x, e.y);
        game.pointer_position(px, py);
    };

    if (DebugMenuGump* menu = find_menu()) {
        std::int32_t px = 0, py = 0;
        bool taken = true;
        switch (e.type) {
            case kInputKeyDown: menu->key_down(e.key, e.mods); break;
            case kInputPointerMove:
                take_position(px, py);
                // The menu works in local coordinates: with its corner at 10, 7 a pointer at 50,
                // 40 becomes 40, 33.
                menu->mouse_move(px - menu->x, py - menu->y);
                break;
            case kInputButtonDown:
                take_position(px, py);
                menu->mouse_down(e.button, px - menu->x, py - menu->y);
                break;
            case kInputButtonUp: take_position(px, py); break;
            case kInputWheel: menu->wheel(e.wheel); break;
            case kInputControllerButtonDown: {
                const std::int32_t key = pad_key(e.button);
                // Back and Start close the menu from any depth, while B arrives as Escape and goes
                // back a single page.
                if (key < 0)
                    menu->closed = true;
                else if (key > 0)
                    menu->key_down(key, 0);
                break;
            }
            case kInputText:
            case kInputControllerButtonUp:
            case kInputControllerAxis: break;
            default: taken = false; break;
        }
        // Closing only sets a flag on the menu, so the purge comes last, after the final use of
        // the menu pointer.
        screen.gumps.purge();
        return taken;
    }
    // The release of a click that warped or killed is the click's too: the world never sees it.
    if (e.type == kInputButtonUp && e.button == kButtonLeft && picked_release) {
        // Asked before enabled(), so the release is still taken when the tools were switched off
        // after the press.
        picked_release = false;
        return true;
    }
    if (!enabled()) return false;

    if (click_mode != kClickNone) {
        if (e.type == kInputKeyDown && e.key == kKeyEscape) {
            click_mode = kClickNone;
            status("Cancelled");
            return true;
        }
        if (e.type == kInputButtonDown) {
            // Other buttons pass, and the mode stays armed.
            if (e.button != kButtonLeft) return false;
            std::int32_t px = 0, py = 0;
            take_position(px, py);
            // The mode ends before the action runs, so one arming serves one click; the copy still
            // tells warp from kill. A miss uses up the mode and the release as well.
            const std::int32_t mode = click_mode;
            click_mode = kClickNone;
            picked_release = true;
            if (mode == kClickWarp) {
                WorldPoint at;
                if (game.pick_point(px, py, at))
                    warp(static_cast<std::uint32_t>(map.map.map_number), at.x, at.y, at.z);
                else
                    status("Nothing to stand on there");
            } else if (!kill(game.pick_object(px, py))) {
                status("No actor there");
            }
            return true;
        }
        // While a mode still waits for its click, a left release, such as that of a press made
        // before arming, is withheld from the world.
        if (e.type == kInputButtonUp && e.button == kButtonLeft) return true;
        if (e.type == kInputPointerMove) return false;
    }

    if (e.type != kInputKeyDown || e.repeat || screen.gumps.top_modal() || game.atlas_shown() ||
        game.shown_help_page() >= 0)
        return false;
    if (e.key == kKeyF10 && !(e.mods & kModShift)) {
        open_menu();
        return true;
    }
    // With Shift masked out exactly Ctrl must remain, so a further modifier turns the hotkey off.
    // Shift changes the meaning of U alone.
    if ((e.mods & ~kModShift) != kModCtrl || e.key < 'a' || e.key > 'z') return false;
    const bool shift = (e.mods & kModShift) != 0;
    switch (e.key) {
        case 'a': command("warp_atlas"); break;
        case 'b': command("boxes"); break;
        case 'c': command("noclip"); break;
        case 'd': command("speed"); break;
        case 'e': command("editor"); break;
        // open_page puts the page on top of the root page, so Escape leads back to the root first.
        case 'f': open_page(npcs_page()); break;
        case 'g': command("god"); break;
        case 'h': command("hud"); break;
        case 'i': open_page(items_page()); break;
        case 'j': command("crit"); break;
        case 'k': command("kill_pointer"); break;
        case 'l': command("heal"); break;
        case 'm': command("mana"); break;
        case 'n': open_page(steps_page()); break;
        case 'o': command("hour"); break;
        case 'p': command("routes"); break;
        case 's': command("step"); break;
        case 'u': command(shift ? "load_snapshot" : "snapshot"); break;
        case 'v': command("warp_click"); break;
        case 'z': command("pause"); break;
        default: return false;
    }
    return true;
}

}  // namespace vr
