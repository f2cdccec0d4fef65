// The root page of the debug menu.
#include <cstdio>

#include "debug/debug_rows.h"
#include "debug/debug_tools.h"
#include "party/party.h"
#include "world/combat_hooks.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_processes.h"
#include "world/world_settings.h"

namespace vr {

namespace {

// A day is 24 hours of 27000 game-time steps, and 24 * 27000 = 648000. The time row below takes
// the day from one constant and the hour from the other, so the two must keep that ratio or the
// day would change at some hour other than midnight.
constexpr std::uint32_t kStepsPerHour = 27000, kStepsPerDay = 648000;


}  // namespace

// The page holds a builder, not finished rows: each run of the lambda makes a fresh list, so the
// optional sections follow the features present at that moment. The row callbacks keep `this`, so
// the DebugTools object must outlive the page and its rows.
DebugPage DebugTools::root_page() {
    return DebugPage{"Debug menu", [this] {
        std::vector<DebugRow> rows;
        // A switch row runs its command on any step; the command flips the switch and reports it.
        auto switch_row = [&](const std::string& label, const std::string& hint, const std::string& name,
                              std::function<bool()> state) {
            DebugRow row;
            row.label = label;
            row.hint = hint;
            // `state` is copied into the row because the parameter is gone once switch_row
            // returns, while the text is asked for later. It reads the live switch at each call
            // rather than a value stored when the row was built.
            row.text = [state] { return std::string(state() ? "On" : "Off"); };
            row.act = [this, name](std::int32_t) { command(name); };
            rows.push_back(std::move(row));
        };
        // An action row has no value, so only Enter runs it.
        auto action_row = [&](const std::string& label, const std::string& hint, std::function<void()> action,
                              bool closes) {
            DebugRow row;
            row.label = label;
            row.hint = hint;
            row.act = [action](std::int32_t) { action(); };
            row.close_after_enter = closes;
            rows.push_back(std::move(row));
        };
        // Takes a member function, not a finished page, so the page is built only when Enter is
        // pressed. The menu is looked up at that moment too, and nothing happens if there is none.
        // The row does not close the menu, since the new page is pushed onto it.
        auto page_row = [&](const std::string& label, const std::string& hint, DebugPage (DebugTools::*page)()) {
            action_row(label, hint, [this, page] {
                if (DebugMenuGump* menu = find_menu()) menu->push_page((this->*page)());
            }, false);
        };
        auto command_row = [&](const std::string& label, const std::string& hint, const std::string& name,
                               bool closes) { action_row(label, hint, [this, name] { command(name); }, closes); };

        rows.push_back(heading_row("Show"));
        switch_row("Status line (HUD)", "Ctrl-H  H", "hud", [this] { return game.status_line_switch(); });
        switch_row("Collision boxes", "Ctrl-B", "boxes", [this] { return show_boxes; });
        switch_row("Eggs and editor items", "Ctrl-E  E", "editor", [this] { return game.editor_items_switch(); });
        switch_row("Pathfinder routes", "Ctrl-P", "routes", [this] { return show_routes; });
        switch_row("Roof hiding", "Shift+R", "roof", [this] { return game.hide_roofs_switch(); });
        switch_row("Show crit path", "Ctrl-J", "crit", [this] { return show_crit; });
        {
            // Built by hand because its value reads "route line" or "straight line", where
            // switch_row would show On or Off.
            DebugRow row;
            row.label = "Crit path";
            row.text = [this] { return std::string(crit_route_on() ? "route line" : "straight line"); };
            row.act = [this](std::int32_t) { command("crit_route"); };
            rows.push_back(std::move(row));
        }
        rows.push_back(heading_row("Story"));
        // This row and the next open the same steps_page under two labels, so a change to that
        // page shows up behind both.
        page_row("Crit path: list steps...", "Ctrl-N", &DebugTools::steps_page);
        page_row("Mark step done / jump to step...", "", &DebugTools::steps_page);
        page_row("Global flags...", "", &DebugTools::globals_page);
        page_row("Jump to story chapter...", "", &DebugTools::story_page);
        page_row("Levels (Avatar, companions)...", "", &DebugTools::levels_page);

        rows.push_back(heading_row("Cheats"));
        switch_row("Noclip (walk through walls)", "Ctrl-C", "noclip", [this] { return settings.noclip; });
        switch_row("God mode (no damage)", "Ctrl-G", "god", [this] { return god; });
        switch_row("Infinite mana", "Ctrl-M", "mana", [this] { return infinite_mana; });
        // The row is listed even without a spells feature and then reads Off; the null check has
        // to come before `unlimited` is read.
        switch_row("Infinite spells (spellbook, G)", "", "spells",
                   [this] { return features.spells && features.spells->unlimited; });
        action_row("Heal (HP and mana)", "Ctrl-L", [this] { heal(); }, false);
        command_row("Kill: click an actor", "Ctrl-K pointer", "kill_pick", true);
        page_row("Give item...", "Ctrl-I", &DebugTools::items_page);

        rows.push_back(heading_row("Travel"));
        command_row("Warp: click a spot here", "Ctrl-V", "warp_click", true);
        command_row("Warp: click in the atlas", "Ctrl-A", "warp_atlas", true);
        page_row("Warp to map...", "", &DebugTools::maps_page);
        page_row("Teleport to NPC...", "Ctrl-F", &DebugTools::npcs_page);
        command_row("Open the atlas", "M  Tab", "atlas", true);
        command_row("Editor (paint the world)", "", "edit", true);

        // The whole section is left out when there is no party or it is disabled. The rows below
        // keep the raw pointer, so the Party must live as long as they do.
        if (Party* party = party_of(features); party && party->enabled) {
            rows.push_back(heading_row("Companions"));
            action_row("Spawn companions here", "", [party] { party->spawn_all_here(); }, true);
            action_row("All join (up to six)", "", [party] {
                // Offers every definition to join in index order and ignores the outcome; the loop
                // itself does not count to six.
                for (std::size_t i = 0; i < party->definitions.size(); ++i) party->join(static_cast<std::int32_t>(i));
            }, false);
            action_row("Revive dead companions", "", [party] {
                // Calls revive for each record without first looking at whether that companion is
                // dead.
                for (std::size_t i = 0; i < party->records.size(); ++i) party->revive(static_cast<std::int32_t>(i), 100);
            }, false);
            action_row("Send all companions home", "", [this, party] {
                // The returned count picks the message: 0 gives "Nobody to send home", 1 gives "1
                // companion sent home" and 3 gives "3 companions sent home".
                const std::int32_t sent = party->send_home();
                if (sent == 0)
                    status("Nobody to send home");
                else
                    status(std::to_string(sent) + (sent == 1 ? " companion" : " companions") + " sent home");
            }, false);
            page_row("Where they are...", "", &DebugTools::companions_page);
        }
        if (features.virtues) {
            rows.push_back(heading_row("Virtues"));
            page_row("Virtue scores...", "", &DebugTools::virtues_page);
        }

        rows.push_back(heading_row("Time"));
        switch_row("Pause world", "Ctrl-Z", "pause", [this] { return paused; });
        command_row("Step one frame", "Ctrl-S", "step", true);
        {
            DebugRow row;
            row.label = "World speed";
            row.hint = "Ctrl-D";
            row.text = [this] { return std::to_string(world_speed) + "x"; };
            // The speed moves through 1, 2 and 4 and wraps at both ends: Right goes 1, 2, 4, 1 and
            // Left goes 4, 2, 1, 4. A delta of 0 takes the upward branch, so Enter raises the
            // speed as Right does.
            row.act = [this](std::int32_t delta) {
                if (delta < 0)
                    world_speed = world_speed > 1 ? world_speed / 2 : 4;
                else
                    world_speed = world_speed < 4 ? world_speed * 2 : 1;
            };
            rows.push_back(std::move(row));
        }
        {
            DebugRow row;
            row.label = "Time of day (+1 hour)";
            row.hint = "Ctrl-O";
            row.text = [this] {
                // Days count from 1 and the minutes are a fixed "00", as only whole hours are
                // worked out. For t = 700000, t / 648000 is 1, which shows as day 2, and t / 27000
                // is 25, which modulo 24 gives "day 2 01:00".
                const auto t = static_cast<std::uint32_t>(processes.game_time());
                char text[32];
                std::snprintf(text, sizeof text, "day %u %02u:00", t / kStepsPerDay + 1, (t / kStepsPerHour) % 24);
                return std::string(text);
            };
            // Only Left goes back an hour; Enter, with a delta of 0, counts as a step forward.
            row.act = [this](std::int32_t delta) { advance_hour(delta < 0 ? -1 : 1); };
            row.set = [this](std::int32_t h) {
                // Brings any typed number into 0 to 23. The remainder keeps the sign of `h`, so -1
                // stays -1 and needs the 24 added to become 23, while 24 becomes 0.
                std::int32_t a = h % 24;
                if (a < 0) a += 24;
                // The typed hour is turned into a difference from the current one, between -23 and
                // 23. At 14:00, typing 20 asks advance_hour for 6 and typing 9 asks for -5, not
                // for 19 hours forward.
                const auto now = static_cast<std::int32_t>((processes.game_time() / kStepsPerHour) % 24);
                advance_hour(a - now);
            };
            rows.push_back(std::move(row));
        }

        rows.push_back(heading_row("State"));
        // This row and the next only leave a name in queued_command, so no snapshot work happens
        // inside the row's callback. There is a single slot: a second name stored before the first
        // is taken replaces it.
        action_row("Save state snapshot", "Ctrl-U", [this] { queued_command = "snapshot"; }, true);
        action_row("Load state snapshot", "Ctrl-Shift+U", [this] { queued_command = "load_snapshot"; }, true);
        {
            DebugRow row;
            row.label = "Debug mode";
            row.hint = "options page";
            row.text = [this] { return std::string(enabled() ? "On" : "Off"); };
            // Every step switches debug mode off; unlike the switch rows, this one never turns its
            // setting on.
            row.act = [this](std::int32_t) { set_debug_mode(false); };
            row.close_after_enter = true;
            rows.push_back(std::move(row));
        }
        return rows;
    }};
}

}  // namespace vr
