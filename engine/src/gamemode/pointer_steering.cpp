/*
 * Turns the pointer's place on the picture into a walking direction and a reach, scrolls the
 * camera by keys and keeps a pad's aiming target. update_world() feeds the free functions and
 * stores their results in the world's steering state. aim() rebuilds the candidate list and
 * settles the target, step_target() moves the choice along that list and stamps the frame, and
 * later aim() calls honour the stamp for a while. point_at_target() turns the target into a
 * pointer move event. The list is a snapshot of ids from the last aim(), so an id is looked up
 * again before the pointer goes to it.
 */
#include "gamemode/pointer_steering.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "gamedata/game_data.h"
#include "gamemode/game_mode.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {

namespace {

// Slopes (dy / |dx| scaled by 2048) that part the five sectors of a half plane: about tan 50° and
// tan 11.7°; the picture's 2:1 floor makes the on-screen diagonals flatter than 45°.
constexpr std::int64_t kSteep = 2472, kShallow = 424;
// Beyond these distances from the middle of the picture the pointer counts as far.
constexpr std::int32_t kFarX = 130, kFarY = 81;
// Measured from the Avatar's point, not the middle of the picture. The edges differ: 30 across is
// still near, 20 up or down is already walking distance.
constexpr std::int32_t kNearX = 30, kNearY = 20;
// How far around the Avatar the pad aims, in world units.
constexpr std::int32_t kAimRange = 448;
// A target chosen with the D-pad stays this many updates while it is still a candidate.
constexpr std::int64_t kChosenTargetFrames = 299;

}  // namespace

std::int32_t pointer_direction(std::int32_t dx, std::int32_t dy) {
    // Keeps the division below from dividing by zero; a pointer exactly on the Avatar's point
    // counts as down (3).
    if (dx == 0) return dy > 0 ? 7 : 3;
    const std::int64_t s = std::int64_t{dy} * 2048 / std::abs(std::int64_t{dx});
    // g runs from 0 (steeply up) to 4 (steeply down), whichever side the pointer is on.
    const std::int32_t g = s > kSteep ? 0 : s > kShallow ? 1 : s > -kShallow - 1 ? 2 : s >= -kSteep ? 3 : 4;
    // The right side counts clockwise from 7 and the left side counter-clockwise from 7. With dy =
    // 10, s is 2048 and g is 1 for dx = 10 or -10, giving 0 (up-right) and, from -2, 6 (up-left).
    const std::int32_t d = dx > 0 ? g - 1 : -g - 1;
    return ((d % 8) + 8) % 8;
}

std::int32_t pointer_reach(std::int32_t x, std::int32_t y) {
    // Tested first, so far wins over the two nearer reaches.
    if (std::abs(x - 160) > kFarX || std::abs(y - 100) > kFarY) return 2;
    const std::int32_t dx = x - kAvatarScreenX, dy = kAvatarScreenY - y;
    return std::abs(dx) > kNearX || std::abs(dy) >= kNearY ? 1 : 0;
}

ScrollStep keyboard_scroll_step(const bool held[4]) {
    // World x and y both run down the screen at a slant: up the screen is −x −y, right is +x −y.
    constexpr std::int32_t kStep = 32;
    const bool up = held[0], down = held[1], left = held[2], right = held[3];
    // Opposite keys cancel, here and in the sideways steps below. Up with right gives {-32, -32}
    // and then {0, -64}.
    const std::int32_t m = up && !down ? -kStep : down && !up ? kStep : 0;
    ScrollStep step{m, m};
    if (left) {
        step.dx -= kStep;
        step.dy += kStep;
    }
    if (right) {
        step.dx += kStep;
        step.dy -= kStep;
    }
    return step;
}

void PointerSteering::update_world() {
    SteeringState& s = m_game.world->steering;
    // Game time comes from the update count at 30 a second, not from a real clock: frame 45 is
    // 1500 ms.
    s.now_ms = static_cast<std::uint32_t>(m_game.frame * 1000 / 30);
    m_game.world->interaction.pointer_x = m_game.pointer_x;
    m_game.world->interaction.pointer_y = m_game.pointer_y;
    // Screen y grows downward while pointer_direction() wants dy upward, hence the reversed
    // subtraction.
    s.pointer_dir = pointer_direction(m_game.pointer_x - kAvatarScreenX, kAvatarScreenY - m_game.pointer_y);
    s.pointer_reach = pointer_reach(m_game.pointer_x, m_game.pointer_y);
    s.pointer_object = m_game.pick_item_at(m_game.pointer_x, m_game.pointer_y);
}

void PointerSteering::scroll_by_keys() {
    if (!(scroll_keys[0] || scroll_keys[1] || scroll_keys[2] || scroll_keys[3])) return;
    const ScrollStep step = keyboard_scroll_step(scroll_keys);
    const WorldPoint c = m_game.world->view_center();
    // The clamp holds the centre within world coordinates 0 to 32767; the height stays as it was.
    m_game.world->camera_move_to(std::clamp(c.x + step.dx, 0, 32767), std::clamp(c.y + step.dy, 0, 32767),
                                 c.z);
}

bool PointerSteering::in_use() const {
    // An open modal window or a drag keeps the pad in charge however long the stick has rested.
    return m_game.pad.active > 0 &&
           (idle < in_use_within || m_game.world->gumps.top_modal() || m_game.drag.state != kDragNone);
}

void PointerSteering::aim() {
    targets.clear();
    const Actor* avatar = actor_of(*m_game.world, avatar_id);
    if (!avatar || avatar->grid_cell < 0) {
        target = 0;
        return;
    }
    const bool fighting =
        (avatar->actor_flags & actor_flag::in_combat) && !(avatar->actor_flags & actor_flag::combat_held);
    std::vector<std::uint16_t> found;
    m_game.world->area_search(avatar->x, avatar->y, kAimRange, false, found);
    // World steps for directions 0 to 7. Direction 0 is -y, which is up-right on screen, the same
    // numbering as pointer_direction().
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
        const Item* item = m_game.world->objects.find(id);
        if (!item || id == avatar_id || item->parent != 0 || item->grid_cell < 0) continue;
        if (!(item->flags & item_flag::fast_area) || (item->flags & item_flag::invisible)) continue;
        if (m_game.game_data().type_flags.lookup(item->shape).editor()) continue;
        const Actor* actor = item->as_actor();
        // In a fight only actors not flagged dead qualify. Otherwise any actor does, and other
        // items need a use event in their usecode class.
        if (actor) {
            if (fighting && (actor->actor_flags & actor_flag::dead)) continue;
        } else if (fighting || m_game.game_data().usecode.event_offset(
                                   static_cast<std::uint32_t>(m_game.world->usecode_class(id)),
                                   WorldObjects::event_use) == 0) {
            continue;
        }
        std::int32_t sx = 0, sy = 0;
        m_game.world->screen_position(id, sx, sy);
        if (sx > 319 || sy > 219) continue;
        const double dx = item->x - avatar->x, dy = item->y - avatar->y;
        // The angle from the Avatar's facing, wrapped to -π..π so that 0 is straight ahead: a raw
        // difference of 270° becomes -90°. World y grows downward, so positive is clockwise.
        double offset = std::remainder(std::atan2(dy, dx) - facing, 2 * std::numbers::pi);
        // Distance is weighted by turn: once ahead, twice at the side, three times behind. An
        // actor 100 units to the side scores 200 and loses to an item 150 units ahead, at 166.
        const double score =
            std::hypot(dx, dy) * (std::abs(offset) * 2 / std::numbers::pi + 1) + (actor ? 0 : 16);
        candidates.push_back({id, offset, score});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.offset < b.offset; });
    for (const Candidate& c : candidates) targets.push_back(c.id);
    // A choice made at frame 100 holds through frame 399, but only while its id is still in the
    // new list.
    const bool kept = m_game.frame - target_chosen_at <= kChosenTargetFrames &&
                      std::find(targets.begin(), targets.end(), target) != targets.end();
    if (kept) return;
    target = 0;
    double best = 0;
    // Id 0 means no target yet, so the first candidate is always taken; on equal scores the
    // earlier in angle order stays.
    for (const Candidate& c : candidates)
        if (target == 0 || c.score < best) {
            target = c.id;
            best = c.score;
        }
}

void PointerSteering::step_target(std::int32_t step) {
    if (targets.empty()) return;
    const std::int32_t n = static_cast<std::int32_t>(targets.size());
    const auto at = std::find(targets.begin(), targets.end(), target);
    const std::int32_t i = at == targets.end() ? 0 : static_cast<std::int32_t>(at - targets.begin());
    // Going back adds n - 1 rather than subtracting 1, so the remainder never turns negative: with
    // five candidates, back from 0 gives 4.
    target = targets[static_cast<std::size_t>(at == targets.end() ? 0 : (i + (step > 0 ? 1 : n - 1)) % n)];
    target_chosen_at = m_game.frame;
}

void PointerSteering::point_at_target() {
    if (!target || !m_game.world->objects.find(target)) return;
    std::int32_t x = 0, y = 0;
    m_game.world->screen_position(target, x, y);
    InputEvent move;
    move.type = kInputPointerMove;
    // Another item may cover the target's own point, so this climbs up to 40 pixels from it,
    // trying the middle column first, until picking at a pixel's centre returns the target.
    for (std::int32_t row = y; row >= y - 40; row -= 2)
        for (std::int32_t dx : {0, -2, 2, -4, 4}) {
            const std::int32_t px = x + dx;
            if (px < 0 || px >= 320 || row < 0 || row >= 200) continue;
            if (m_game.pick_item_at(px + 0.5, row + 0.5) != target) continue;
            move.x = px;
            move.y = row;
            move.fx = px + 0.5f;
            move.fy = row + 0.5f;
            m_game.handle_event(move);
            return;
        }
    // No tried pixel picks the target, so the pointer goes 8 pixels above its point, held on the
    // picture: y = 114 gives 106, and anything from 207 down gives 199.
    move.x = std::clamp(x, 0, 319);
    move.y = std::clamp(y, 8, 207) - 8;
    m_game.handle_event(move);
}

}  // namespace vr
