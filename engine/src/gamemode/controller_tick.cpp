// The controller's work each update: held buttons, the sticks, the block and the aiming target.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "atlas/atlas_view.h"
#include "gamedata/game_data.h"
#include "gamemode/controller_rules.h"
#include "gamemode/game_mode.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {

namespace {

// A long press of Back or Start: more than this many updates.
constexpr std::int64_t kLongHold = 29;
constexpr std::uint32_t kJumpHoldMs = 300;
constexpr std::int32_t kRunPush = 27000, kTriggerOn = 12000;
constexpr std::int32_t kAimRange = 448;
// A target chosen with the D-pad stays this many updates while it is still a candidate.
constexpr std::int64_t kChosenTargetFrames = 299;
constexpr std::int32_t kIdleCap = 100000;
constexpr std::uint32_t kUseEvent = 1;

const Actor* avatar_of(const World& world) {
    return actor_of(world, avatar_id);
}

}  // namespace

void GameMode::controller_tick() {
    SteeringState& s = world->steering;
    if (controllers_active <= 0) {
        s.stick_active = false;
        s.block_held = false;
        return;
    }
    if (s.pad_jump && s.now_ms - s.jump_pressed_ms > kJumpHoldMs) s.pad_jump = false;
    const bool modal = world->gumps.top_modal() != nullptr;
    if (start_pressed_at >= 0 && button_held[kPadStart] && !start_hold_used && frame - start_pressed_at > kLongHold &&
        debug_tools.enabled()) {
        start_hold_used = true;
        open_debug_menu();
    }
    if (back_pressed_at >= 0 && button_held[kPadBack] && !back_hold_used && frame - back_pressed_at > kLongHold) {
        back_hold_used = true;
        if (atlas_open) close_atlas();
        help_page = 0;
    }

    // The right stick carries the pointer, over the game and the side panel.
    const PointerStep step = right_stick_step(axis[kAxisRightX], axis[kAxisRightY]);
    if (step.moves) {
        const double fx = (fine_x >= 0 ? fine_x : pointer_x + 0.5) + step.dx;
        const double fy = (fine_y >= 0 ? fine_y : pointer_y + 0.5) + step.dy;
        InputEvent move;
        move.type = kInputPointerMove;
        move.fx = static_cast<float>(std::clamp(fx, 0.0, 319.5 + panel_width));
        move.fy = static_cast<float>(std::clamp(fy, 0.0, 199.5));
        move.x = static_cast<std::int32_t>(std::floor(move.fx));
        move.y = static_cast<std::int32_t>(std::floor(move.fy));
        handle_event(move);
        pointer_idle = 0;
        pointer_on_target = false;
    } else {
        pointer_idle = std::min(pointer_idle + 1, kIdleCap);
    }

    const std::int32_t lx = axis[kAxisLeftX], ly = axis[kAxisLeftY];
    const std::int32_t direction = stick_direction(lx, ly);
    if (atlas_open) {
        // The left stick pans the atlas by holding its arrow keys.
        const bool want[4] = {direction == 6 || direction == 7 || direction == 0,
                              direction == 2 || direction == 3 || direction == 4,
                              direction == 4 || direction == 5 || direction == 6,
                              direction == 0 || direction == 1 || direction == 2};
        static constexpr std::int32_t keys[4] = {kKeyUp, kKeyDown, kKeyLeft, kKeyRight};
        for (int i = 0; i < 4; ++i) {
            if (want[i] == atlas_stick_keys[i] || !atlas) continue;
            atlas_stick_keys[i] = want[i];
            AtlasInput key;
            key.type = want[i] ? kInputKeyDown : kInputKeyUp;
            key.key = keys[i];
            atlas->handle_event(key);
        }
        s.stick_active = false;
        return;
    }
    const bool answers = world->talk.ask_menu && !world->talk.ask_menu->answers.empty();
    if (answers && help_page < 0 && !modal) {
        refresh_answer_focus();
        answer_stick_tick(lx, ly);
    } else {
        stick_answer_dir = dpad_answer_dir = -1;
    }
    s.stick_active = direction >= 0 && help_page < 0 && !modal && !answers;
    if (s.stick_active) {
        s.stick_dir = direction;
        s.stick_reach = std::hypot(static_cast<double>(lx), static_cast<double>(ly)) > kRunPush ? 2 : 1;
    }
    const Actor* avatar = avatar_of(*world);
    s.block_held = avatar && (avatar->actor_flags & actor_flag::in_combat) && help_page < 0 && !modal && axis[kAxisLT] > kTriggerOn;
    if (button_held[kPadA] && in_scene() && !world->talk.barks.empty() && !pointer_in_use() && drag.state == kDragNone)
        skip_key_held = true;
    s.pad_target = target;
    gamepad_aim();
}

void GameMode::gamepad_aim() {
    targets.clear();
    const Actor* avatar = avatar_of(*world);
    if (!avatar || avatar->grid_cell < 0) {
        target = 0;
        return;
    }
    const bool fighting = (avatar->actor_flags & actor_flag::in_combat) && !(avatar->actor_flags & actor_flag::combat_held);
    std::vector<std::uint16_t> found;
    world->area_search(avatar->x, avatar->y, kAimRange, false, found);
    static constexpr std::int32_t dir_x[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static constexpr std::int32_t dir_y[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    const std::int32_t d = avatar->direction & 7;
    const double facing = std::atan2(static_cast<double>(dir_y[d]), static_cast<double>(dir_x[d]));
    struct Candidate {
        std::uint16_t id;
        double offset, score;
    };
    std::vector<Candidate> candidates;
    for (std::uint16_t id : found) {
        const Item* item = world->objects.find(id);
        if (!item || id == avatar_id || item->parent != 0 || item->grid_cell < 0) continue;
        if (!(item->flags & item_flag::fast_area) || (item->flags & item_flag::invisible)) continue;
        if (m_game_data.type_flags.lookup(item->shape).editor()) continue;
        const Actor* actor = item->as_actor();
        if (actor) {
            if (fighting && (actor->actor_flags & actor_flag::dead)) continue;
        } else if (fighting || m_game_data.usecode.event_offset(static_cast<std::uint32_t>(world->usecode_class(id)), kUseEvent) == 0) {
            continue;
        }
        std::int32_t sx = 0, sy = 0;
        world->screen_position(id, sx, sy);
        if (sx > 319 || sy > 219) continue;
        const double dx = item->x - avatar->x, dy = item->y - avatar->y;
        double offset = std::remainder(std::atan2(dy, dx) - facing, 2 * std::numbers::pi);
        const double score = std::hypot(dx, dy) * (std::abs(offset) * 2 / std::numbers::pi + 1) + (actor ? 0 : 16);
        candidates.push_back({id, offset, score});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.offset < b.offset; });
    for (const Candidate& c : candidates) targets.push_back(c.id);
    const bool kept = frame - target_chosen_at <= kChosenTargetFrames &&
                      std::find(targets.begin(), targets.end(), target) != targets.end();
    if (kept) return;
    target = 0;
    double best = 0;
    for (const Candidate& c : candidates)
        if (target == 0 || c.score < best) {
            target = c.id;
            best = c.score;
        }
}

void GameMode::aim_pointer_at_target() {
    if (!target || !world->objects.find(target)) return;
    std::int32_t x = 0, y = 0;
    world->screen_position(target, x, y);
    InputEvent move;
    move.type = kInputPointerMove;
    for (std::int32_t row = y; row >= y - 40; row -= 2)
        for (std::int32_t dx : {0, -2, 2, -4, 4}) {
            const std::int32_t px = x + dx;
            if (px < 0 || px >= 320 || row < 0 || row >= 200) continue;
            if (pick_item_at(px + 0.5, row + 0.5) != target) continue;
            move.x = px;
            move.y = row;
            move.fx = px + 0.5f;
            move.fy = row + 0.5f;
            handle_event(move);
            return;
        }
    move.x = std::clamp(x, 0, 319);
    move.y = std::clamp(y, 8, 207) - 8;
    handle_event(move);
}

}  // namespace vr
