#include "processes/pathfind_process.h"

#include <algorithm>
#include <cstdlib>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "usecode/kernel.h"
#include "world/actor.h"
#include "world/frozen_scans.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_settings.h"

namespace vr {

namespace {

constexpr std::uint32_t stand_action = 2;
constexpr std::uint32_t combat_stance_action = 15;
// How far the target item may move before the plan is made again.
constexpr std::int32_t item_drift_xy = 31;
constexpr std::int32_t item_drift_z = 7;
// How far a tested move may reach from the walker; scans beyond read the items themselves.
constexpr std::int32_t move_test_reach = 256;
// A saved move: action, direction and frames.
constexpr std::uint64_t saved_move_bytes = 12;

// The planning time that all path processes of one kernel share within one frame, so that a crowd of
// walkers planning at once in a crowded place still leaves the frame its time.
struct FrameShare {
    const Kernel* kernel = nullptr;
    std::uint32_t frame = 0;
    std::chrono::steady_clock::duration spent{};
};
FrameShare frame_share;
// The deadline of a run that may not plan at all.
constexpr std::chrono::steady_clock::time_point no_time = std::chrono::steady_clock::time_point::min();

// The move lists of ended walks. Never destroyed, so that a walk ending after the program's statics
// still has somewhere to leave its lists.
std::vector<std::vector<PathMove>>& spare_move_lists() {
    static auto* spare = [] {
        auto* lists = new std::vector<std::vector<PathMove>>();
        lists->reserve(32);
        return lists;
    }();
    return *spare;
}

void take_spare(std::vector<PathMove>& list) {
    std::vector<std::vector<PathMove>>& spare = spare_move_lists();
    if (!spare.empty()) {
        list = std::move(spare.back());
        list.clear();
        spare.pop_back();
    }
    // A plan holds a move for each node of its search's path and a closing stance.
    list.reserve(Pathfinder::max_expansions + 2);
}

void give_spare(std::vector<PathMove>&& list) {
    std::vector<std::vector<PathMove>>& spare = spare_move_lists();
    if (spare.size() < spare.capacity() && list.capacity() > 0) spare.push_back(std::move(list));
}

}  // namespace

PathfindProcess::PathfindProcess(WorldObjects& objects, WorldMap& map, WorldMotion& motion,
                                 WorldProcesses& processes, WorldFeatures& features, WorldSettings& settings,
                                 std::uint16_t actor, std::int32_t to_x, std::int32_t to_y, std::int32_t to_z,
                                 std::uint16_t target_item, std::uint32_t hit)
    : objects(objects),
      map(map),
      motion(motion),
      processes(processes),
      features(features),
      settings(settings),
      x(to_x),
      y(to_y),
      z(to_z),
      target(target_item),
      hit_mode(hit ? 1 : 0) {
    item = actor;
    type = process_type::pathfind;
    take_spare(moves);
    take_spare(planned);
}

PathfindProcess::~PathfindProcess() {
    give_spare(std::move(moves));
    give_spare(std::move(planned));
}

Actor* PathfindProcess::actor() const {
    Item* found = objects.objects.find(item);
    return found ? found->as_actor() : nullptr;
}

WorldPoint PathfindProcess::target_point() const {
    if (target != 0) return objects.item_position(target).value_or(WorldPoint{});
    return WorldPoint{x, y, z};
}

bool PathfindProcess::begin_plan() {
    planner.reset();
    Actor* a = actor();
    if (!a) return false;
    if (!(a->actor_flags & actor_flag::in_combat)) hit_mode = 0;
    auto search = std::make_unique<Pathfinder>(motion.collision, features.party);
    search->set_actor(item, nullptr);
    if (hazard_check) search->set_hazard_check(true);
    if (target != 0) {
        const std::optional<WorldPoint> at = objects.item_position(target);
        if (!at) return false;
        search->set_target_item(target, hit_mode != 0);
        target_at = *at;
    } else {
        search->set_target_point(x, y, z);
    }
    search->begin();
    planner = std::move(search);
    return true;
}

int PathfindProcess::continue_plan(std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::vector<PathMove>& out = planned;
    int outcome = Pathfinder::searching;
    if (!deadline) {
        outcome = planner->search(-1, out);
    } else {
        if (*deadline == no_time) return Pathfinder::searching;
        const auto t0 = std::chrono::steady_clock::now();
        outcome = planner->search_until(*deadline, out);
        frame_share.spent += std::chrono::steady_clock::now() - t0;
    }
    if (outcome == Pathfinder::searching) return outcome;
    planner.reset();
    if (outcome == Pathfinder::found) {
        if (!out.empty()) {
            const Actor* a = actor();
            const bool combat = a && (a->actor_flags & actor_flag::in_combat);
            out.push_back(PathMove{combat ? combat_stance_action : stand_action, out.back().direction, 0});
        }
        moves.swap(out);
        next_move = 0;
    }
    return outcome;
}

bool PathfindProcess::plan() {
    return begin_plan() && continue_plan(std::nullopt) == Pathfinder::found;
}

bool PathfindProcess::plan_done(int outcome) {
    if (outcome != Pathfinder::found) {
        terminate();
        return false;
    }
    if (planning_for == Why::first) {
        if (Actor* a = actor()) a->actor_flags |= following_path;
    } else if (planning_for == Why::move_failed) {
        if (moves.empty()) {
            result = 1;
            terminate();
            return false;
        }
        play_untested = true;
    }
    return true;
}

void PathfindProcess::run() {
    const auto now = std::chrono::steady_clock::now();
    if (frame_share.kernel != kernel || frame_share.frame != processes.kernel.frame)
        frame_share = {kernel, processes.kernel.frame, {}};
    const auto left =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(frame_plan_share) - frame_share.spent;
    // With the frame's share spent, searches wait for the next run; otherwise each does at least a node.
    std::optional<std::chrono::steady_clock::time_point> deadline =
        left.count() <= 0 ? no_time : now + std::min<std::chrono::steady_clock::duration>(plan_slice, left);
    // Unclocked, a search runs whole in one go (a slice of zero still takes one node a run), so the
    // same script plays the same way however busy the machine is.
    if (settings.untimed_planning) deadline = plan_slice.count() == 0 ? std::optional{now} : std::nullopt;
    // Starts a search and takes it as far as this run allows; false when the run ends here.
    auto replan = [&](Why why) {
        planning_for = why;
        if (!begin_plan()) {
            terminate();
            return false;
        }
        const int outcome = continue_plan(deadline);
        return outcome != Pathfinder::searching && plan_done(outcome);
    };

    Actor* a = actor();
    if (!a || (a->actor_flags & actor_flag::dead)) {
        terminate();
        return;
    }
    if (!started) {
        started = 1;
        if (!replan(Why::first)) return;
    } else if (planner) {
        const int outcome = continue_plan(deadline);
        if (outcome == Pathfinder::searching || !plan_done(outcome)) return;
    }
    if (map.fast_center_valid && a->grid_cell >= 0 && !(a->flags & item_flag::fast_area)) return;
    if (target != 0) {
        const std::optional<WorldPoint> at = objects.item_position(target);
        if (!at) {
            terminate();
            return;
        }
        if (std::abs(at->x - target_at.x) > item_drift_xy || std::abs(at->y - target_at.y) > item_drift_xy ||
            std::abs(at->z - target_at.z) > item_drift_z) {
            if (!replan(Why::item_moved)) return;
        }
    }
    if (next_move >= moves.size()) {
        result = 1;
        terminate();
        return;
    }
    if (a->actor_flags & actor_flag::animating) return;

    PathMove move = moves[next_move];
    const bool closing_stance =
        next_move + 1 == moves.size() && (move.action == stand_action || move.action == combat_stance_action);
    if (!play_untested && !closing_stance) {
        // One walk tries its frames against the items round it: frozen once, they cost one pass over
        // the chunks near it however many scans the walk makes. Its frames never return to a point,
        // so nothing is remembered per point.
        const FrozenScans frozen(motion.collision, item,
                                 chunk_window(a->x - move_test_reach, a->x + move_test_reach,
                                              a->y - move_test_reach, a->y + move_test_reach),
                                 ScanSnapshot::Recall::none);
        AnimTracker test(motion.collision, features.party);
        const bool playable = test.init(item, move.action, move.direction, nullptr, move.frames) &&
                              test.run_to_end(false) == AnimTracker::end_safe;
        if (!playable) {
            const bool may_replan = replans < max_replans;
            ++replans;
            if (!may_replan) {
                terminate();
                return;
            }
            if (!replan(Why::move_failed)) return;
            move = moves[next_move];
        }
    }
    play_untested = false;
    ++next_move;
    if (const std::uint16_t anim = processes.start_actor_anim(item, static_cast<std::int32_t>(move.action),
                                                              static_cast<std::int32_t>(move.direction),
                                                              static_cast<std::int32_t>(move.frames)))
        wait_for(anim);
}

void PathfindProcess::on_terminate() {
    planner.reset();
    if (Actor* a = actor()) a->actor_flags &= ~following_path;
}

void PathfindProcess::save(SaveWriter& out) const {
    out.put_point(x, y, z);
    out.put_u16(target);
    out.put_u8(hit_mode);
    out.put_flag(started && !planner);
    out.put_u32(static_cast<std::uint32_t>(moves.size()));
    for (const PathMove& m : moves) {
        out.put_u32(m.action);
        out.put_u32(m.direction);
        out.put_u32(m.frames);
    }
    out.put_u32(next_move);
    out.put_point(target_at.x, target_at.y, target_at.z);
    out.put_u32(static_cast<std::uint32_t>(replans));
}

void PathfindProcess::load(SaveReader& in) {
    const SavePoint to = in.read_point();
    x = to.x, y = to.y, z = to.z;
    target = in.read_u16();
    hit_mode = in.read_u8() ? 1 : 0;
    started = in.read_flag() ? 1 : 0;
    const std::uint32_t count = in.read_u32();
    moves.clear();
    if (!in.check_count(count, saved_move_bytes)) return;
    moves.resize(count);
    for (PathMove& m : moves) {
        m.action = in.read_u32();
        m.direction = in.read_u32() & 7;
        m.frames = in.read_u32();
    }
    next_move = in.read_u32();
    if (next_move > moves.size()) in.set_bad();
    const SavePoint at = in.read_point();
    target_at = WorldPoint{at.x, at.y, at.z};
    replans = static_cast<std::int32_t>(in.read_u32());
    if (replans < 0 || replans > max_replans) in.set_bad();
    hazard_check = 0;
    planner.reset();
}

}  // namespace vr
