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

constexpr std::uint32_t kJumpHoldMs = 300;
constexpr std::int32_t kRunPush = 27000, kTriggerOn = 12000;
constexpr std::int32_t kIdleCap = 100000;

const Actor* avatar_of(const World& world) {
    return actor_of(world, avatar_id);
}

}  // namespace

// Turns the state that controller_event stored into this update's steering, pointer and focus.
// Without a controller it clears the stick and the block first, or the last push would go on
// steering.
void GameMode::controller_tick() {
    SteeringState& s = world->steering;
    if (pad.active <= 0) {
        s.stick_active = false;
        s.block_held = false;
        return;
    }
    if (s.pad_jump && s.now_ms - s.jump_pressed_ms > kJumpHoldMs) s.pad_jump = false;
    const bool modal = world->gumps.top_modal() != nullptr;
    if (debug_tools.enabled() && pad_holds.start_long_press(frame, pad.held[kPadStart])) open_debug_menu();
    // A long press of Back replaces the atlas with the help's first page.
    if (pad_holds.back_long_press(frame, pad.held[kPadBack])) {
        if (atlas.shown) atlas.close();
        help.page = 0;
    }

    // The right stick carries the pointer, over the game and the side panel.
    const PointerStep step = right_stick_step(pad.axis[kAxisRightX], pad.axis[kAxisRightY]);
    if (step.moves) {
        // A negative fine position means that there is none, so the centre of the pointer's pixel
        // stands in. Working on the fine position lets steps of less than a pixel add up.
        const double fx = (fine_x >= 0 ? fine_x : pointer_x + 0.5) + step.dx;
        const double fy = (fine_y >= 0 ? fine_y : pointer_y + 0.5) + step.dy;
        InputEvent move;
        move.type = kInputPointerMove;
        // The upper bound leaves the whole-pixel position at most 319 plus the panel's width, so
        // the pointer can cross into the panel but not past it.
        move.fx = static_cast<float>(std::clamp(fx, 0.0, 319.5 + panel_width));
        move.fy = static_cast<float>(std::clamp(fy, 0.0, 199.5));
        move.x = static_cast<std::int32_t>(std::floor(move.fx));
        move.y = static_cast<std::int32_t>(std::floor(move.fy));
        handle_event(move);
        pointer.idle = 0;
        pointer.on_target = false;
    } else {
        // The cap keeps the counter from overflowing when the pointer rests for long.
        pointer.idle = std::min(pointer.idle + 1, kIdleCap);
    }

    const std::int32_t lx = pad.axis[kAxisLeftX], ly = pad.axis[kAxisLeftY];
    const std::int32_t direction = stick_direction(lx, ly);
    if (atlas.shown) {
        // The left stick pans the atlas by holding its arrow keys.
        const bool want[4] = {direction == 6 || direction == 7 || direction == 0,
                              direction == 2 || direction == 3 || direction == 4,
                              direction == 4 || direction == 5 || direction == 6,
                              direction == 0 || direction == 1 || direction == 2};
        // The order is up, down, left, right. A diagonal holds two keys: direction 0 holds up and
        // right.
        atlas.hold_stick_keys(want);
        // The stick belongs to the atlas now, so the Avatar must not walk by it as well.
        s.stick_active = false;
        return;
    }
    const bool answers = world->talk.ask_menu && !world->talk.ask_menu->answers.empty();
    if (answers && help.page < 0 && !modal) {
        answer_focus.refresh();
        answer_focus.stick_tick(lx, ly);
    } else {
        // Lets go of any direction the answers still hold, so that none carries on into the next
        // set of answers or behind a window.
        answer_focus.release_directions();
    }
    s.stick_active = direction >= 0 && help.page < 0 && !modal && !answers;
    // Direction and reach are written only while the stick steers, so they mean nothing when
    // stick_active is false.
    if (s.stick_active) {
        s.stick_dir = direction;
        // Reach depends on the combined push: (20000, 20000) measures about 28284 and gives 2,
        // though neither axis passes 27000.
        s.stick_reach = std::hypot(static_cast<double>(lx), static_cast<double>(ly)) > kRunPush ? 2 : 1;
    }
    const Actor* avatar = avatar_of(*world);
    // Blocking follows the trigger's level at each update, unlike the strike, which needs a fresh
    // pull.
    s.block_held = avatar && (avatar->actor_flags & actor_flag::in_combat) && help.page < 0 && !modal &&
                   pad.axis[kAxisLT] > kTriggerOn;
    // A held A keeps speech skipping only while neither the pointer nor a drag is using the
    // button.
    if (pad.held[kPadA] && in_scene() && !world->talk.barks.empty() && !pointer.in_use() &&
        drag.state == kDragNone)
        bark_skip.key_held = true;
    s.pad_target = pointer.target;
    pointer.aim();
}

}  // namespace vr
