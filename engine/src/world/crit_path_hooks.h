#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vr {

class WorldMap;
class WorldObjects;
class WorldProcesses;

// What the party asks of the story's critical path: its steps by id and which of them are done in
// a world. The story library implements it; the party creates one when first asked about a step.
class CritPathHooks {
public:
    virtual ~CritPathHooks() = default;

    // Reads one critical-path file (steps or links) and merges it; false with the reason in `error`.
    virtual bool load_file(const std::string& path, std::string& error) = 0;
    // The number of steps.
    virtual std::size_t step_count() const = 0;
    // The index of the step with that id; -1 when there is none.
    virtual std::int32_t find_step(std::string_view id) const = 0;
    // The id of the step at that index; empty past the end.
    virtual std::string step_id(std::int32_t) const { return {}; }
    // One bit per step: done in the world now, widened by the settled rule (a step also counts as
    // done when a later step of its chain, or one that must come after it, is done).
    virtual std::vector<bool> settled_done_steps(WorldObjects& objects, WorldMap& map,
                                                 WorldProcesses& processes) const = 0;
};

}  // namespace vr
