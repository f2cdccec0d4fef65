// The debug tools' upkeep in every game frame, the story-step watch and the autosave it asks for.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ctime>

#include "atlas/atlas_view.h"
#include "debug/debug_tools.h"
#include "gamedata/log_line.h"
#include "gamedata/settings.h"
#include "party/party.h"
#include "saves/save_slots.h"
#include "usecode/kernel.h"
#include "world/actor.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_save.h"
#include "world/world_screen.h"
#include "world/world_settings.h"
#include "world/world_talk.h"

namespace vr {

namespace {

constexpr std::int32_t kHintFrames = 120;
// Frames between two checks of the story steps.
constexpr std::int32_t kCheckEvery = 10;
// Time given to the route planner in each frame while the route is shown, so that a long search
// does not stall the game.
constexpr double kRouteBudgetMs = 2.0;
// A pending autosave logs why it waits every this many frames, and after this many frames of
// waiting only the hard reasons hold it back.
constexpr std::int32_t kWaitLogFrames = 300;
constexpr std::int32_t kPatientFrames = 1801;
constexpr std::int32_t kAutosavedFrames = 60;
// Barks this close to the Avatar (|dx| + |dy|) hold a save back.
constexpr std::int32_t kBarkNear = 384;
// In world steps; a day is 24 * 27000 = 648000.
constexpr std::uint32_t kStepsPerHour = 27000, kStepsPerDay = 648000;
constexpr std::size_t kMaxDescription = 199;

// A missing actor counts as dead, so a caller that gets false may use the pointer.
bool actor_dead(const Actor* a) { return !a || (a->actor_flags & actor_flag::dead); }

// Gives an empty text when the time cannot be converted or formatted.
std::string local_time_text() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (!localtime_r(&now, &parts)) return {};
    char text[32];
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts) ? std::string(text) : std::string();
}

}  // namespace

std::string autosave_description(const std::string& name, std::uint32_t t, const std::string& local_time) {
    char hour[48];
    // Days count from 1. For t = 1000000 the day is 1000000 / 648000 + 1 = 2 and the hour is 37 %
    // 24 = 13, which gives "day 2 13:00)"; the bracket closes the one opened below.
    std::snprintf(hour, sizeof hour, "day %u %02u:00)", t / kStepsPerDay + 1, (t / kStepsPerHour) % 24);
    std::string text = "Autosave - " + name + " (" + local_time + ", " + hour;
    // Cuts from the end, so a long step title costs the game clock first and then the date.
    if (text.size() > kMaxDescription) text.resize(kMaxDescription);
    return text;
}

std::int32_t next_autosave_slot(std::int32_t last) {
    if (last == 97) return 98;
    if (last == 98) return 99;
    return 97;
}

// The order counts: queued work runs first and may replace the game state, then the Avatar is kept
// up, then the step check refreshes the guide that the route uses and may ask for the autosave
// handled last. The step check and the autosave do not depend on the tools being on.
void DebugTools::tick() {
    ++frame_count;
    const bool on = enabled();
    if (on && !hint_given) game.show_toast("F10: debug menu", kHintFrames);
    // Follows the switch instead of staying set, so the hint shows again each time the tools go
    // from off to on.
    hint_given = on;
    if (Party* party = party_of(features)) party->set_debug_mode(on);
    // The atlas is no longer shown, so the armed warp lapses and the view goes back to browsing
    // only.
    if (atlas_warp_armed && !game.atlas_shown()) {
        atlas_warp_armed = false;
        if (AtlasView* atlas = game.atlas_view()) atlas->browse_only = true;
    }
    if (status_frames > 0) --status_frames;
    // Held until the menu is closed. The queue is emptied before the command runs, so a command
    // queued by it is kept for a later frame.
    if (!queued_command.empty() && !find_menu()) {
        const std::string name = std::move(queued_command);
        queued_command.clear();
        command(name);
    }
    // The menu is looked for again because the command above may have opened one. The index is
    // reset before the jump, so the jump is not repeated in the next frame.
    if (pending_chapter >= 0 && !find_menu()) {
        const std::int32_t index = pending_chapter;
        pending_chapter = -1;
        jump_to_chapter(index);
    }
    if (autosaved_frames > 0) --autosaved_frames;

    if (Actor* a = avatar(); a && !actor_dead(a)) {
        if (god && on) {
            // Raises health to twice the strength, 40 for a strength of 20, and leaves a higher
            // value alone.
            const auto full = static_cast<std::uint16_t>(2 * a->strength);
            a->hit_points = std::max(a->hit_points, full);
            // Remembers only a flag set here. An Avatar who was already invincible keeps that when
            // god mode ends, as the branch below clears nothing it did not set.
            if (!(a->actor_flags & actor_flag::invincible)) {
                a->actor_flags |= actor_flag::invincible;
                god_made_invulnerable = true;
            }
        } else if (god_made_invulnerable) {
            a->actor_flags &= ~actor_flag::invincible;
            god_made_invulnerable = false;
        }
        if (infinite_mana && on) {
            // Compared as signed 16-bit numbers, so a stored 0xFFFF reads as -1 and is filled up
            // too.
            const auto full = static_cast<std::int16_t>(2 * static_cast<std::int16_t>(a->intelligence));
            if (static_cast<std::int16_t>(a->mana) < full) a->mana = static_cast<std::uint16_t>(full);
        }
    }
    if (!on) click_mode = kClickNone;

    if (!crit_path.steps.empty()) {
        // Compares the value before the decrement: from 10 the check runs on the tenth frame, when
        // it is 1. A countdown of 0, as restart_watch() leaves it, makes the check run in the next
        // frame.
        const std::int32_t before = watch_countdown--;
        if (before < 2) {
            watch_countdown = kCheckEvery;
            check_steps();
        }
    }

    if (on && show_crit && crit_route_on() && guide.has_point && avatar()) {
        const auto map_number = static_cast<std::uint32_t>(map.map.map_number);
        // A countdown equal to kCheckEvery marks a frame in which the steps were just checked.
        // Waypoints are gathered again then, or when the planner is idle, and not in every frame;
        // the goal is passed on each time.
        if (watch_countdown == kCheckEvery || !route_planner->active()) {
            std::vector<RouteWaypoint> waypoints;
            for (const CritInMapLink& l : crit_path.links_within_map(crit_ctx, static_cast<std::int32_t>(map_number)))
                waypoints.push_back({l.x, l.y, l.z, l.trigger_x, l.trigger_y, l.to_x, l.to_y, l.to_z});
            route_planner->set_waypoints(map_number, waypoints);
        }
        route_planner->set_goal(map_number, guide.x, guide.y, guide.z);
        route_planner->update(kRouteBudgetMs);
    } else if (route_planner->active()) {
        route_planner->reset();
    }

    if (autosave_pending) {
        if (++autosave_wait % kWaitLogFrames == 0)
            log_line("autosave: waiting (%s)", save_blocked_reason().c_str());
        const Actor* a = avatar();
        // A dead or missing Avatar and a finished game hold the save back however long it has
        // waited.
        const bool hard = actor_dead(a) || save.game_over;
        const std::string reason = save_blocked_reason();
        // Up to frame 1800 any reason delays the save. From 1801 on, nearby speech, combat, a
        // fall, a target cursor, a drag or the atlas no longer do so by themselves, while the
        // conditions repeated here still do.
        const bool wait = !reason.empty() && (autosave_wait < kPatientFrames || hard || talk.avatar_stasis ||
                                              screen.gumps.top_modal() || paused || !screen.may_act(nullptr));
        if (!wait) {
            // Cleared before the write, so a failed autosave is not tried again in every frame;
            // the next completed step asks anew.
            autosave_pending = false;
            autosave(autosave_name);
        }
    }
}

void DebugTools::check_steps() {
    if (!avatar()) return;
    // Brings the context up to date before the step conditions are evaluated against it.
    crit_ctx.mark_visited();
    std::vector<bool> done(crit_path.steps.size());
    for (std::size_t i = 0; i < crit_path.steps.size(); ++i) done[i] = crit_path.steps[i].done_when.eval(crit_ctx);
    // After a restart the results are only recorded; otherwise each step already done in a loaded
    // game would be logged as new and cause an autosave. The size test also keeps the indices into
    // `step_done` valid.
    if (watch_rebase || done.size() != step_done.size()) {
        watch_rebase = false;
    } else {
        const bool milestones = crit_path.declares_milestones();
        std::int32_t chosen = -1;
        for (std::size_t i = 0; i < done.size(); ++i) {
            // Only a change from not done to done counts.
            if (!done[i] || step_done[i]) continue;
            const CritStep& step = crit_path.steps[i];
            log_line("critpath: step %s \"%s\" completed%s", step.id.c_str(), step.title.c_str(),
                     step.milestone ? " (milestone)" : "");
            // When the path declares milestones, only they ask for a save. The last match wins: if
            // steps 3 and 5 both qualify in one check, a single autosave is named after step 5.
            if (!milestones || step.milestone) chosen = static_cast<std::int32_t>(i);
        }
        if (chosen >= 0 && !no_autosave && Settings::instance().get_bool("autosave", true)) {
            // A request that is still waiting is replaced: it takes the new title and its wait
            // starts again from 0.
            autosave_pending = true;
            autosave_name = crit_path.steps[static_cast<std::size_t>(chosen)].title;
            autosave_wait = 0;
        }
    }
    step_done = std::move(done);
    if (show_crit) guide = crit_path.guide(crit_ctx);
}

// Returns the first reason that applies, as a short text for the log. The test for a dead Avatar
// must stay first, since it also catches the null pointer that later tests would follow.
std::string DebugTools::save_blocked_reason() const {
    const Actor* a = avatar();
    if (actor_dead(a) || save.game_over) return "dead";
    if (talk.avatar_stasis) return "stasis (a scene)";
    if (talk.ask_menu) return "conversation";
    if (processes.notify_pid != 0) return "target cursor";
    for (const Bark& bark : talk.barks) {
        // The Avatar's own speech counts at any distance, and so does speech whose speaker cannot
        // be found or placed.
        if (bark.objid == avatar_id || !objects.objects.find(bark.objid)) return "speech";
        const std::optional<WorldPoint> at = objects.item_position(bark.objid);
        if (!at) return "speech";
        // Offsets of 200 and 150 add up to 350 and block the save; 200 and 184 make 384 and do
        // not.
        if (std::abs(at->x - a->x) + std::abs(at->y - a->y) < kBarkNear) return "speech";
    }
    if (a->actor_flags & (actor_flag::in_combat | actor_flag::combat_held)) return "combat";
    if (a->gravity_pid != 0) return "falling or jumping";
    if (screen.gumps.top_modal()) return "a window";
    if (paused) return "paused";
    if (game.dragging()) return "dragging";
    if (game.atlas_shown() || game.shown_help_page() >= 0) return "atlas / help";
    if (!screen.may_act(nullptr)) return "saving not allowed";
    return {};
}

// Does not ask save_blocked_reason() itself; whoever calls it decides whether the moment suits.
bool DebugTools::autosave(const std::string& name) {
    Settings& settings = Settings::instance();
    // The place in the ring is kept in the settings, so it carries over between runs; with nothing
    // stored the 0 leads to slot 97.
    const std::int32_t slot = next_autosave_slot(settings.get_int("autosave_last", 0));
    const std::string description =
        autosave_description(name, static_cast<std::uint32_t>(processes.game_time()), local_time_text());
    SaveSlots& slots = game.host_save_slots();
    const std::int32_t last = slots.current_slot;
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = game.save_to_slot(slot, description);
    const auto t1 = std::chrono::steady_clock::now();
    // An autosave never becomes the slot last written by the player.
    slots.current_slot = last;
    // Leaves `autosave_last` as it was, so the next attempt takes the same slot again.
    if (!ok) return false;
    settings.set_int("autosave_last", slot);
    settings.save();
    autosaved_frames = kAutosavedFrames;
    log_line("autosave: slot %d \"%s\" (%.1f ms)", slot, description.c_str(),
             std::chrono::duration<double, std::milli>(t1 - t0).count());
    return true;
}

bool DebugTools::load_latest_autosave() {
    const std::int32_t slot = game.host_save_slots().latest_autosave();
    // A slot of 0 or less means there is no autosave to load.
    return slot > 0 && game.load_from_slot(slot);
}

void DebugTools::restart_watch() {
    watch_rebase = true;
    autosave_pending = false;
    autosave_name.clear();
    // What the context remembers of items belongs to the game that was left and would mislead the
    // conditions in the new one.
    crit_ctx.item_memory.clear();
    watch_countdown = 0;
    route_planner->reset();
    route_planner->clear_cache();
}

bool DebugTools::load_crit_path(const std::vector<std::string>& paths) {
    // Empties the path first because the files add up in one CritPath; without this a second load
    // would keep the old steps. A file that fails does not stop those after it.
    crit_path.steps.clear();
    crit_path.links.clear();
    crit_path.loaded_files.clear();
    crit_path.chains.clear();
    bool all = true;
    for (const std::string& path : paths) {
        std::string error;
        if (!crit_path.load_file(path, error)) {
            log_line("critpath: %s", error.c_str());
            all = false;
        }
    }
    log_line("critpath: %zu steps, %zu map links", crit_path.steps.size(), crit_path.links.size());
    // The recorded results belong to the old list of steps, so the next check must start afresh.
    restart_watch();
    return all;
}

}  // namespace vr
