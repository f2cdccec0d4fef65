// The named debug actions and the actions they call.
#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdio>
#include <functional>
#include <map>
#include <utility>

#include "atlas/atlas_view.h"
#include "debug/debug_tools.h"
#include "saves/save_slots.h"
#include "world/actor.h"
#include "world/combat_hooks.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_settings.h"

namespace vr {

namespace {

// Carries out debug actions by name. command() flips switches and runs short actions at once, but
// for work that needs a click, an atlas pick or a closed menu it only records the request in a
// member such as click_mode, atlas_warp_armed or pending_chapter. Moves to an atlas pick or to
// another actor go through warp(), which transfers the Avatar first and then has free_spot()
// settle him near the target. Outcomes are told to the player as short status texts.
constexpr std::int32_t kStepsPerHour = 27000;
constexpr std::int32_t kSnapshotSlot = SaveSlots::debug_slot;
constexpr std::int32_t kClickFrames = 300;

// Heights and offsets tried, in this order, around a warp's target.
constexpr std::array<std::int32_t, 18> kHeightSteps = {0, 8, -8, 16, -16, 24, -24, 32, -32,
                                                        40, 48, -48, 64, 80, 96, -64, -96, -128};
// The target itself comes first, then the points 64 away and last those 128 away along one axis,
// so the first spot that passes is a near one.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 13> kOffsets = {
    {{0, 0}, {64, 0}, {0, 64}, {-64, 0}, {0, -64}, {64, 64}, {-64, -64}, {64, -64}, {-64, 64},
     {128, 0}, {0, 128}, {-128, 0}, {0, -128}}};

const char* on_off(bool on) { return on ? "On" : "Off"; }

// A "chapter:" argument read as a chapter number counted from 1; -1 when it is no number or names
// no int. Read in 64 bits so that neither a long number nor INT_MIN can overflow.
std::int32_t chapter_number_index(std::string_view text) {
    long long n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // A number too long even for 64 bits sets the error and ends here as -1. Reading stops at the
    // first character that is not a digit.
    if (error != std::errc{} || end == text.data()) return -1;
    if (n < 1 || n > INT_MAX) return -1;
    // Chapter "1" becomes index 0. The test above has ruled out 0 and negative numbers, so the
    // result is never below 0.
    return static_cast<std::int32_t>(n - 1);
}

}  // namespace

// The result says whether the name is known, not whether the action worked: a kill that finds no
// actor still returns true.
bool DebugTools::command(std::string_view name) {
    // Switch commands: flip a flag and say its new state.
    auto flip = [this](bool& flag, const std::string& what) {
        flag = !flag;
        status(what + on_off(flag));
    };
    if (name == "hud") {
        bool& line = game.status_line_switch();
        line = !line;
        status(std::string("Status line ") + (line ? "on" : "off"));
    } else if (name == "roof") {
        flip(game.hide_roofs_switch(), "Roof hiding ");
    } else if (name == "crit") {
        watch_countdown = 0;
        flip(show_crit, "Critical path ");
    } else if (name == "boxes") {
        flip(show_boxes, "Collision boxes ");
    } else if (name == "editor") {
        flip(game.editor_items_switch(), "Eggs and editor items ");
    } else if (name == "routes") {
        flip(show_routes, "Pathfinder routes ");
    } else if (name == "crit_route") {
        // This switch lies behind a setter, so flip() cannot take it. The state is read again
        // afterwards, and the text tells what the setter really left.
        set_crit_route(!crit_route_on());
        status(std::string("Crit path: ") + (crit_route_on() ? "route line" : "straight line"));
    } else if (name == "noclip") {
        flip(settings.noclip, "Noclip ");
    } else if (name == "god") {
        flip(god, "God mode ");
    } else if (name == "mana") {
        flip(infinite_mana, "Infinite mana ");
    } else if (name == "spells") {
        // A game without a spellbook has a null pointer here; the command still counts as handled.
        if (features.spells)
            flip(features.spells->unlimited, "Infinite spells ");
        else
            status("Infinite spells: no spellbook in this game");
    } else if (name == "heal") {
        heal();
    } else if (name == "kill_pointer") {
        std::int32_t px = 0, py = 0;
        game.pointer_position(px, py);
        // The same text appears when the pick is the Avatar, a plain item or an actor already
        // dead, because kill() refuses all three.
        if (!kill(game.pick_object(px, py))) status("No actor under the pointer");
    } else if (name == "kill_pick") {
        click_mode = kClickKill;
        status("Click an actor to kill it (Esc cancels)", kClickFrames);
    } else if (name == "warp_click") {
        click_mode = kClickWarp;
        status("Click a spot to warp there (Esc cancels)", kClickFrames);
    } else if (name == "warp_atlas") {
        game.open_atlas_view();
        // The view is null until the atlas is first opened, so it is fetched only after
        // open_atlas_view(). on_atlas_pick() turns browse_only on again.
        if (AtlasView* atlas = game.atlas_view()) atlas->browse_only = false;
        atlas_warp_armed = true;
        status("Click a spot in the atlas to warp there", kClickFrames);
    } else if (name == "atlas") {
        game.open_atlas_view();
    } else if (name == "edit") {
        editor_requested = true;
    } else if (name == "pause") {
        paused = !paused;
        status(paused ? "World paused (Ctrl-S steps)" : "World running");
    } else if (name == "step") {
        // A step also pauses a running world. Requests add up, so two commands before the next use
        // of the counter ask for two steps.
        paused = true;
        ++pending_steps;
    } else if (name == "speed") {
        // Goes round 1, 2, 4 and back to 1.
        world_speed = world_speed < 4 ? world_speed * 2 : 1;
        status("World speed " + std::to_string(world_speed) + "x");
    } else if (name == "hour") {
        advance_hour(1);
    } else if (name == "snapshot") {
        save_snapshot();
    } else if (name == "load_snapshot") {
        load_snapshot();
    } else if (name == "story_page") {
        open_page(story_page());
    } else if (name == "levels_page") {
        open_page(levels_page());
    } else if (name == "virtues_page") {
        open_page(virtues_page());
    } else if (name.starts_with("chapter:")) {
        const std::string_view id = name.substr(8);
        // The number is only the fallback: a chapter whose id equals the text wins over it.
        // "chapter:2" means index 1 unless some chapter has the id "2". When neither fits, -1 is
        // passed on.
        std::int32_t index = chapter_number_index(id);
        for (std::size_t i = 0; i < chapters.size(); ++i)
            if (chapters[i].id == id) index = static_cast<std::int32_t>(i);
        // With the menu open the jump is only noted and the menu told to close; without one it
        // happens at once.
        if (find_menu()) {
            pending_chapter = index;
            close_menu();
        } else {
            jump_to_chapter(index);
        }
    } else {
        return false;
    }
    return true;
}

bool DebugTools::warp(std::uint32_t map_number, std::int32_t x, std::int32_t y, std::int32_t z) {
    if (!avatar()) return false;
    // The outcome is judged by the current map number afterwards, so the check has to follow this
    // call.
    map.teleport_npc(avatar_id, x, y, z, map_number);
    // A map without any items cannot be entered; the Avatar stays where he was.
    if (map.map.map_number != map_number) {
        status("Cannot warp to map " + std::to_string(map_number) + ": it holds nothing");
        return false;
    }
    // Failing to find a free spot does not undo the warp: he stays where the teleport put him, the
    // text says so, and the result is still true.
    const bool found = free_spot(x, y, z);
    processes.camera_follow(avatar_id);
    // Read after free_spot(), so the text gives the place he ended up at, which may differ from
    // the one asked for.
    const Actor* a = avatar();
    char text[160];
    std::snprintf(text, sizeof text, "Warped to map %u at %d,%d,%d%s", map_number, a ? a->x : x, a ? a->y : y,
                  a ? a->z : z, found ? "" : " (no free spot found)");
    status(text);
    return true;
}

// Looks for a place to stand near the point and moves the Avatar to the first that fits. The first
// pass wants a surface whose top is exactly the height tried; the second takes any free, supported
// spot. When both fail, nothing is moved.
bool DebugTools::free_spot(std::int32_t x, std::int32_t y, std::int32_t z) {
    if (!avatar()) return false;
    const Footprint fp = objects.item_footprint(avatar_id);
    const std::uint16_t flags = motion.collision.shape_flags(avatar_id);
    for (const bool exact : {true, false})
        for (const std::int32_t dz : kHeightSteps) {
            // Heights stay within 0 to 255, so near the ends several steps may test the same
            // height: from z 10, both -16 and -24 give 0.
            const std::int32_t zz = std::clamp(z + dz, 0, 255);
            for (const auto& [ox, oy] : kOffsets) {
                const SurfaceInfo s = motion.collision.surface_scan(x + ox, y + oy, zz, fp.x, fp.y, fp.z, flags, avatar_id);
                if (!s.free || !s.supported || (exact && s.top != zz)) continue;
                objects.move_item(avatar_id, x + ox, y + oy, zz, true);
                return true;
            }
        }
    return false;
}

// Refuses the Avatar, ids that name no actor and actors already dead, and returns false without a
// status text so that the caller can choose one.
bool DebugTools::kill(std::uint16_t id) {
    if (id == avatar_id) return false;
    Item* item = objects.objects.find(id);
    Actor* actor = item ? item->as_actor() : nullptr;
    if (!actor || (actor->actor_flags & actor_flag::dead)) return false;
    // The name is copied before the kill, so the report does not depend on what becomes of the
    // actor.
    const std::string name = actor->name.empty() ? "actor " + std::to_string(id) : actor->name;
    features.kill_actor(id, 0);
    status("Killed " + name);
    return true;
}

void DebugTools::heal() {
    Actor* a = avatar();
    if (!a) return;
    // The stats are read as signed 16-bit numbers. Strength 20 gives 40 hit points; a stored
    // 0xFFFF counts as -1 and gives 1, so healing never leaves him at zero. Mana may be 0.
    const auto str = static_cast<std::int16_t>(a->strength), in = static_cast<std::int16_t>(a->intelligence);
    a->hit_points = static_cast<std::uint16_t>(str < 1 ? 1 : 2 * str);
    a->mana = static_cast<std::uint16_t>(in < 1 ? 0 : 2 * in);
    status("Healed: HP " + std::to_string(a->hit_points) + ", mana " + std::to_string(a->mana));
}

void DebugTools::advance_hour(std::int32_t hours) {
    // The division drops the started hour, so the clock lands on a full one: time 369000 is hour
    // 13 and two thirds, and one hour more gives 14:00.
    const std::int64_t now = processes.game_time() / kStepsPerHour;
    // The upper bound keeps the hour times kStepsPerHour within an int; the lower one stops a
    // negative step at the start of day 1.
    const auto hour = static_cast<std::int32_t>(std::clamp<std::int64_t>(now + hours, 0, INT_MAX / kStepsPerHour));
    processes.set_time_hours(hour);
    char text[64];
    std::snprintf(text, sizeof text, "Time: day %d, %02d:00", hour / 24 + 1, hour % 24);
    status(text);
}

bool DebugTools::save_snapshot() {
    SaveSlots& slots = game.host_save_slots();
    // Remembered before saving and put back whether or not the save succeeds.
    const std::int32_t last = slots.current_slot;
    const bool ok = game.save_to_slot(kSnapshotSlot, "Debug snapshot");
    // The snapshot never becomes the slot that Continue offers.
    slots.current_slot = last;
    status(ok ? "Snapshot saved (Ctrl-Shift-U loads it)" : "Snapshot failed");
    return ok;
}

bool DebugTools::load_snapshot() {
    const bool ok = game.load_from_slot(kSnapshotSlot);
    status(ok ? "Snapshot loaded" : "No snapshot");
    return ok;
}

// Returns false for the Avatar himself, for ids that are no actor and for actors without a known
// position. Map 0 means the actor is nowhere, which gets its own text.
bool DebugTools::teleport_to_npc(std::uint16_t id) {
    Item* item = id == avatar_id ? nullptr : objects.objects.find(id);
    const Actor* actor = item ? item->as_actor() : nullptr;
    std::int32_t map = 0, x = 0, y = 0, z = 0;
    if (!actor || !crit_ctx.item_position(id, map, x, y, z)) return false;
    if (map == 0) {
        status(actor->name + " is not on any map");
        return false;
    }
    // Copied because warp() may change the map before the name is needed.
    const std::string name = actor->name;
    // Aims 64 units to the side so that he does not land inside the actor; free_spot() then
    // adjusts the place. If the warp is refused, its own message stays; otherwise the text below
    // replaces it.
    if (!warp(static_cast<std::uint32_t>(map), x + 64, y, z)) return false;
    status("Teleported to " + name + " (map " + std::to_string(map) + ")");
    return true;
}

// True means the pick was used up, even if the warp itself was refused. The arming is cleared
// before the warp, so one command allows one pick; unarmed picks are left to the caller.
bool DebugTools::on_atlas_pick(std::uint32_t map, const WorldPoint& at) {
    if (!atlas_warp_armed) return false;
    atlas_warp_armed = false;
    if (AtlasView* atlas = game.atlas_view()) atlas->browse_only = true;
    warp(map, at.x, at.y, at.z);
    return true;
}

}  // namespace vr
