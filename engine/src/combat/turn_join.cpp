// Companions far from a starting fight are brought to a free spot at the screen's edge, away from
// the foes and on the side they come from.
#include <algorithm>
#include <cmath>

#include "combat/turn_combat.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "processes/pathfinder.h"
#include "processes/sprite_start.h"
#include "usecode/kernel.h"
#include "world/actor.h"
#include "world/current_map.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_screen.h"
#include "world/world_talk.h"

namespace vr {

namespace {

constexpr std::uint16_t sparkle_shape = 578;
// bring_companions takes the arriving companion's frame from this action.
constexpr std::int32_t stand_action = 2;

std::int64_t sq(std::int64_t dx, std::int64_t dy) {
    return dx * dx + dy * dy;
}

// Matching map numbers are not enough: an actor without a cell, or an ethereal one, counts as away
// and is brought in however near its stored coordinates are.
bool on_avatar_map(const Actor& a, const Actor& avatar) {
    return a.grid_cell >= 0 && a.mapnum == avatar.mapnum && !(a.flags & item_flag::ethereal);
}

}  // namespace

// Each angle is followed from the screen's centre to the edge of the rectangle, scaled to its
// ring, turned into a world offset and scored. The result holds offsets only; whether anyone can
// stand there is for find_edge_spot to test.
std::vector<EdgeCandidate> edge_candidates(const EdgeRadii& r, double away_x, double away_y, double toward_x,
                                           double toward_y) {
    static constexpr double scales[] = {1.0, 0.8, 0.6, 0.4};
    const bool has_away = away_x != 0.0 || away_y != 0.0;
    std::vector<EdgeCandidate> out;
    out.reserve(192);
    for (const double s : scales) {
        // `i` goes up by 2 out of 96, which gives 48 angles 7.5 degrees apart.
        for (int i = 0; i < 96; i += 2) {
            const double a = i * M_PI / 48.0;
            const double cx = std::cos(a), cy = std::sin(a);
            const double rx = cx < 0 ? r.left : r.right;
            const double ry = cy < 0 ? r.up : r.down;
            // The nearer of the two edges along this angle limits the distance. The tiny lower
            // bound avoids a division by zero on the axes: at angle 0 with the default radii the
            // side gives 130, the bottom a huge number, and 130 wins.
            const double t = std::min(rx / std::max(std::abs(cx), 0.000001), ry / std::max(std::abs(cy), 0.000001));
            const double sx = t * s * cx, sy = t * s * cy;
            // Inverse of the projection in within_view at equal height. A screen offset of 130, 0
            // becomes 260, -260, and (260 + 260) / 4 is 130 again.
            const double ox = 2 * sx + 4 * sy, oy = 4 * sy - 2 * sx;
            const double len = std::max(std::sqrt(ox * ox + oy * oy), 1.0);
            const double p = has_away ? (ox * away_x + oy * away_y) / len : 0.0;
            const double q = (ox * toward_x + oy * toward_y) / len;
            EdgeCandidate c;
            c.dx = static_cast<std::int32_t>(ox);
            c.dy = static_cast<std::int32_t>(oy);
            // The rings give 4, 3.2, 2.4 or 1.6, the direction away from the foes up to 2 either
            // way and the companion's side up to 1. Directions towards the top of the screen lose
            // 1. The best possible score is 4 + 2 + 1 = 7, and a good direction on an inner ring
            // can beat a poor one on the outer ring.
            c.score = 4 * s + 2 * p + q - (std::sin(a) < -0.3 ? 1 : 0);
            out.push_back(c);
        }
    }
    // Stable, so equal scores keep the order they were made in: outer ring first, then by angle.
    std::stable_sort(out.begin(), out.end(),
                     [](const EdgeCandidate& a, const EdgeCandidate& b) { return a.score > b.score; });
    return out;
}

// A view of 320 by 200 gives 160 - 84 = 76, 160 - 30 = 130, 100 - 78 = 22 and 100 - 24 = 76, the
// defaults of EdgeRadii. The lower bounds keep a small view from shrinking them below 70, 110, 22
// and 60.
EdgeRadii TurnCombat::edge_radii() const {
    const std::int32_t w = screen.view_width / 2, h = screen.view_height / 2;
    return EdgeRadii{std::max(154, w) - 84, std::max(140, w) - 30, std::max(100, h) - 78, std::max(84, h) - 24};
}

// The companion's own footprint is tried at the spot, scaled to world units by 32 across and 8 in
// height. The spot must be free, rest on an item that can be looked up and is no actor, and pass
// the hazard test.
bool TurnCombat::edge_spot_usable(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) const {
    const Actor* a = actor(id);
    if (!a) return false;
    const TypeFlagRecord& tf = objects.game_data.type_flags.lookup(a->shape);
    const SurfaceInfo info = motion.collision.surface_scan(x, y, z, tf.footprint_x() * 32, tf.footprint_y() * 32,
                                                 tf.footprint_z() * 8, tf.bytes[0], id);
    if (!info.free || !info.supported || info.support == 0) return false;
    const Item* support = objects.objects.find(info.support);
    if (!support || support->as_actor()) return false;
    const std::uint8_t b0 = objects.game_data.type_flags.lookup(support->shape).bytes[0];
    // The support is refused with bit 0x40 set, or with 0x04 set and 0x08 clear: 0x04 alone fails,
    // 0x0C passes.
    if ((b0 & 0x40) || ((b0 & 0x04) && !(b0 & 0x08))) return false;
    return !motion.collision.standing_hazard(id, x, y, z);
}

// The limits are squared distances: 192 units from the given foes, 128 from other hostile actors
// and 48 from companions placed before. A spot exactly at a limit is allowed. Height is ignored,
// which find_edge_spot relies on.
bool TurnCombat::edge_spot_crowded(std::int32_t x, std::int32_t y, const std::vector<std::uint16_t>& foes,
                                   const std::vector<std::pair<std::int32_t, std::int32_t>>& placed) const {
    for (std::uint16_t f : foes)
        if (const Actor* a = actor(f); a && sq(std::int64_t{a->x} - x, std::int64_t{a->y} - y) < 36864) return true;
    for (std::uint16_t id = 2; id <= 255; ++id)
        if (const Actor* a = actor(id); a && hostile_target(id) && sq(std::int64_t{a->x} - x, std::int64_t{a->y} - y) < 16384)
            return true;
    for (const auto& [px, py] : placed)
        if (sq(std::int64_t{px} - x, std::int64_t{py} - y) < 2304) return true;
    return false;
}

// The search starts from the proposed spot, not from where the companion is now, and aims at the
// Avatar. The plan itself is thrown away; what matters is that one exists.
bool TurnCombat::edge_path_exists(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z,
                                  std::int32_t dir) const {
    const Actor* a = actor(id);
    if (!a) return false;
    AnimState start;
    start.x = x;
    start.y = y;
    start.z = z;
    start.direction = static_cast<std::uint8_t>(dir);
    start.in_combat = (a->actor_flags & actor_flag::in_combat) ? 1 : 0;
    Pathfinder finder(motion.collision, features.party);
    finder.set_actor(id, &start);
    finder.set_target_item(1, false);
    std::vector<PathMove> plan;
    return finder.find(plan);
}

std::optional<EdgeSpot> TurnCombat::find_edge_spot(std::uint16_t id, const Actor& avatar,
                                                   const std::vector<EdgeCandidate>& candidates,
                                                   const std::vector<std::uint16_t>& foes,
                                                   const std::vector<std::pair<std::int32_t, std::int32_t>>& placed,
                                                   std::int32_t* path_tests) const {
    for (const EdgeCandidate& cand : candidates) {
        const std::int32_t x = avatar.x + cand.dx, y = avatar.y + cand.dy;
        // The Avatar's own level is tried first, then steps up and down. With the Avatar at height
        // 8 the order is 8, 16, 0, 24, then -8, which is skipped as negative, and 32.
        for (const std::int32_t dz : {0, 8, -8, 16, -16, 24}) {
            const std::int32_t z = avatar.z + dz;
            if (z < 0 || !edge_spot_usable(id, x, y, z)) continue;
            // Crowding depends on x and y alone, so no other height could help and the candidate
            // is given up.
            if (edge_spot_crowded(x, y, foes, placed)) break;
            const std::int32_t dir = direction_of(avatar.x - x, avatar.y - y);
            // The path search comes after the other tests, so it is run just for spots that have
            // passed them.
            if (path_tests) ++*path_tests;
            if (edge_path_exists(id, x, y, z, dir)) return EdgeSpot{x, y, z, dir};
        }
    }
    return std::nullopt;
}

// Companions are placed one after another, each avoiding those before it. Nothing is done while
// the Avatar is dead, unplaced or in stasis, or without a party.
std::int32_t TurnCombat::bring_companions(const std::vector<std::uint16_t>& foes) {
    const Actor* avatar = actor(1);
    if (!avatar || (avatar->actor_flags & actor_flag::dead) || avatar->grid_cell < 0 || !party_on() ||
        !party || talk.avatar_stasis)
        return 0;
    double away_x = 0, away_y = 0;
    for (std::uint16_t f : foes)
        if (const Actor* a = actor(f)) {
            // Adds up the vectors from each foe to the Avatar, so distant foes weigh more. A
            // single foe at offset 300, 400 gives -300, -400, which becomes -0.6, -0.8 below. Foes
            // that cancel out leave zero, and edge_candidates then drops that term.
            away_x += static_cast<double>(avatar->x) - a->x;
            away_y += static_cast<double>(avatar->y) - a->y;
        }
    const double away_len = std::sqrt(away_x * away_x + away_y * away_y);
    if (away_len > 0) {
        away_x /= away_len;
        away_y /= away_len;
    }
    const EdgeRadii radii = edge_radii();
    std::vector<std::pair<std::int32_t, std::int32_t>> placed;
    std::int32_t count = 0;
    for (std::uint16_t id : party->joined_actors()) {
        Actor* c = actor(id);
        if (!c || (c->actor_flags & actor_flag::dead)) continue;
        // Looked up again for each companion, because the arrival before it ended processes, moved
        // an item and called the party hooks, any of which might leave an old pointer stale.
        avatar = actor(1);
        if (!avatar) break;
        const bool same_map = on_avatar_map(*c, *avatar);
        if (same_map && in_view_range(1, id)) continue;
        // A companion that is not on this map has no side of its own and gets the direction of the
        // foes. The away term weighs twice as much, so spots away from the foes still score
        // higher.
        double tx = -away_x, ty = -away_y;
        if (same_map) {
            const double dx = static_cast<double>(c->x) - avatar->x, dy = static_cast<double>(c->y) - avatar->y;
            const double len = std::sqrt(dx * dx + dy * dy);
            tx = len > 0 ? dx / len : 0;
            ty = len > 0 ? dy / len : 0;
        }
        const std::optional<EdgeSpot> spot =
            find_edge_spot(id, *avatar, edge_candidates(radii, away_x, away_y, tx, ty), foes, placed);
        // Without a spot the companion stays as it was; its processes and position are not touched
        // before this point.
        if (!spot) {
            log_line("turn: no spot at the edge for %s", display_name(id).c_str());
            continue;
        }
        // Must come before the move: a walk or animation left running could carry the companion
        // off its new spot. The actor is then looked up again in case ending its processes removed
        // it.
        processes.kernel.kill_processes(id, Kernel::any_type);
        c = actor(id);
        if (!c) continue;
        // The processes that would have finished the animation are gone, and is_busy would go on
        // reporting the companion as busy.
        c->actor_flags &= ~actor_flag::animating;
        // Taken out of its old cell while its map number and position are still the old ones; a
        // companion outside the map has no cell to leave.
        if (c->grid_cell >= 0) objects.unlink_item(id);
        c->flags &= static_cast<std::uint16_t>(~item_flag::ethereal);
        c->mapnum = map.map.map_number;
        c->direction = static_cast<std::uint8_t>(spot->dir);
        objects.move_item(id, spot->x, spot->y, spot->z, false);
        // Shows the first standing frame for the new direction. If the shape has no such frame,
        // the old one is kept.
        if (const ActionRecord* stand = objects.game_data.anim.action(c->shape, stand_action))
            if (const ActionFrame* f = stand->frame_at(static_cast<std::uint32_t>(spot->dir), 0)) c->frame = f->frame;
        party->arrived(id);
        start_sprite(objects, processes, sparkle_shape, 66, 80, 1, 1, spot->x, spot->y, spot->z);
        // Later companions in this loop keep at least 48 units from here.
        placed.emplace_back(spot->x, spot->y);
        log(display_name(id) + " joins you");
        ++count;
    }
    return count;
}

}  // namespace vr
