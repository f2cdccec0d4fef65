#pragma once
// Walks a character to a point or an item along a plan of its own walk actions.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "processes/pathfinder.h"
#include "usecode/process.h"
#include "world/current_map.h"
#include "world/process_types.h"
#include "world/recycled_blocks.h"
#include "world/world_roles.h"

namespace vr {

class Actor;

// Plans on its first run, then plays one move per animation, testing each before it plays and
// planning again when the world has changed (at most 20 times) or the target item has moved. Ends
// with result 1 on arrival and 0 when no plan could be made or followed, which is what waiting
// usecode receives. The character carries the following-a-path flag while it lives.
class PathfindProcess : public Process {
public:
    static constexpr std::uint32_t following_path = 0x800000;
    static constexpr std::int32_t max_replans = 20;

    // `hit_mode` non-zero: reach the target item with an attack (only while in combat).
    PathfindProcess(WorldObjects& objects, WorldMap& map, WorldMotion& motion, WorldProcesses& processes,
                    WorldFeatures& features, WorldSettings& settings, std::uint16_t actor, std::int32_t x,
                    std::int32_t y, std::int32_t z, std::uint16_t target, std::uint32_t hit_mode);
    // Followers start a walk and plan it anew at every turn of their leader: the blocks and lists of
    // ended walks serve the next ones.
    ~PathfindProcess() override;
    static void* operator new(std::size_t size) { return RecycledBlocks<PathfindProcess>::take(size); }
    static void operator delete(void* p, std::size_t size) { RecycledBlocks<PathfindProcess>::give(p, size); }
    void run() override;
    void on_terminate() override;
    const char* name() const override { return "pathfind"; }
    static constexpr char tag[] = "pathfind";
    const char* save_tag() const override { return tag; }
    // A process saved while it plans is written as not started, so that its loaded copy plans anew.
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    // The target point, or the target item's outermost position.
    WorldPoint target_point() const;
    // A complete plan in one call; false when none can be made.
    bool plan();

    WorldObjects& objects;
    WorldMap& map;
    WorldMotion& motion;
    WorldProcesses& processes;
    WorldFeatures& features;
    WorldSettings& settings;
    std::int32_t x;
    std::int32_t y;
    std::int32_t z;
    std::uint16_t target;
    std::uint8_t hit_mode;
    std::uint8_t started = 0;
    std::vector<PathMove> moves;
    std::uint32_t next_move = 0;
    WorldPoint target_at;  // where the target item was when the plan was made
    std::int32_t replans = 0;
    // Set by walk-to-act and the debug tools after creation; not saved.
    std::uint8_t hazard_check = 0;
    // Wall-clock time one run may spend planning: the search goes on in the next run, so a crowded
    // map never stalls a frame. A run may overrun it by one expanded node. Not saved.
    std::chrono::microseconds plan_slice{3000};
    // What all path processes together may spend planning in one frame (the last search to run may
    // overrun it by one node).
    static constexpr std::chrono::microseconds frame_plan_share{6000};

    // Whether a search is under way (it spans runs).
    bool planning() const { return planner != nullptr; }

private:
    enum class Why : std::uint8_t { first, item_moved, move_failed };
    // Sets up a search; false when there is nothing to plan for.
    bool begin_plan();
    // Runs the search until it ends or the slice is spent: 1 found (the plan is in place), 0 not yet,
    // -1 failed.
    int continue_plan(std::optional<std::chrono::steady_clock::time_point> deadline);
    // What a finished plan leads to; false when the process has ended.
    bool plan_done(int outcome);
    Actor* actor() const;

    std::unique_ptr<Pathfinder> planner;
    std::vector<PathMove> planned;  // a search's plan before it replaces `moves`
    Why planning_for = Why::first;
    bool play_untested = false;
};

}  // namespace vr
