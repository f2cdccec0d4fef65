#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "story/crit_cond.h"
#include "world/crit_path_hooks.h"

namespace vr {

// When the Avatar stands on `map`, walk to this point first.
struct CritViaPoint {
    std::int32_t map = -1;
    std::int32_t x = 0, y = 0, z = 0;
    std::string note;
};

// Where a step's action takes place.
struct CritTarget {
    static constexpr std::int32_t none = 0;
    static constexpr std::int32_t npc = 1;  // a character, found where it is
    static constexpr std::int32_t point = 2;
    static constexpr std::int32_t item = 3;  // an item lying at the point

    std::int32_t type = none;
    std::int32_t npc_id = 0;
    std::int32_t shape = 0;
    std::int32_t map = -1;  // negative: no point
    std::int32_t x = 0, y = 0, z = 0;
    std::vector<CritViaPoint> via;
};

// A target that replaces the step's own while its condition holds.
struct CritAltTarget {
    CritCond when;
    CritTarget target;
};

// One story step.
struct CritStep {
    std::string id;
    std::string chain;  // the empty name is a chain like any other
    std::string act;
    std::string title;  // the id when the file gave none
    std::string hint;
    std::string evidence;
    std::string confidence;
    bool milestone = true;  // a done milestone settles the earlier steps of its chain
    bool milestone_declared = false;
    bool optional = false;
    CritCond done_when;  // kind none: never done by itself
    CritTarget target;
    std::vector<CritAltTarget> alt_targets;
};

// One way from a map to another (a teleport egg, a magic teleporter ...).
struct CritLink {
    std::int32_t from_map = 0;
    std::int32_t to_map = 0;
    bool from_anywhere = false;
    bool has_from_point = false;
    bool dead = false;
    std::int32_t x = 0, y = 0, z = 0;           // entry point on from_map
    std::int32_t to_x = 0, to_y = 0, to_z = 0;  // arrival point on to_map
    // The trigger's x and y ranges around the entry point in steps of 32 units; negative: the egg's.
    std::int32_t trigger_range[2] = {-1, -1};
    std::string kind;  // "egg" and "maptele" have their own wording in the guide
    std::string note;
    CritCond condition;
    bool has_condition = false;
};

// One link inside a map, as the walking route planner takes it.
struct CritInMapLink {
    std::int32_t x = 0, y = 0, z = 0;
    std::int32_t trigger_x = 0, trigger_y = 0;
    std::int32_t to_x = 0, to_y = 0, to_z = 0;
};

// Directions to the next story step.
struct CritGuide {
    std::int32_t state = 0;  // 1 when a step is open
    std::int32_t step = -1;
    bool complete = false;   // no step open, and the path has steps
    bool has_point = false;  // x, y, z: where to walk on the Avatar's map
    std::int32_t x = 0, y = 0, z = 0;
    std::int32_t target_map = 0;
    std::int32_t link = -1;           // the link to take next
    std::vector<std::int32_t> route;  // maps from the Avatar's to the target's, both included
    bool no_way = false;
    std::string text;    // the headline
    std::string detail;  // what to do
};

// The story told as data: steps with their done conditions and targets, grouped in chains that may
// follow one another, and the links between maps. Every feature that needs the story loads a path of
// its own. Reading never logs: the owner logs the error text under its own topic.
class CritPath : public CritPathHooks {
public:
    // Reads one file and merges it in; false with "cannot open <path>" or "<path>: <reason>".
    bool load_file(const std::string& path, std::string& error) override;
    // Reads one file's text (comments allowed) and appends what it holds. A failure part-way keeps
    // what was appended before it.
    bool parse(std::string_view text, std::string& error);
    static CritTarget parse_target(const nlohmann::json& value);

    std::size_t step_count() const override { return steps.size(); }
    std::int32_t find_step(std::string_view id) const override;
    std::string step_id(std::int32_t index) const override;
    std::vector<bool> settled_done_steps(WorldObjects& objects, WorldMap& map,
                                         WorldProcesses& processes) const override;

    // One bit per step, set for the steps that are done (forced, or by their condition).
    std::vector<bool> done_steps(CritContext& context) const;
    // The given bits with every settled step set too: a step before a done milestone of its chain,
    // and every step of a chain that a chain with a done milestone comes after.
    std::vector<bool> settled_steps(const std::vector<bool>& done) const;
    // The first step neither done nor settled; -1 for none.
    std::int32_t first_open_step(const std::vector<bool>& done) const;
    // Whether chain `a` comes after chain `b`, directly or through other chains.
    bool chain_after(const std::string& a, const std::string& b) const;
    bool declares_milestones() const;

    // The path guide (crit_guide.cpp).
    std::vector<CritInMapLink> links_within_map(CritContext& context, std::int32_t map) const;
    // The maps from `from` to `to` over usable links, both included; empty when there is no way.
    std::vector<std::int32_t> route_between_maps(CritContext& context, std::int32_t from,
                                                 std::int32_t to) const;
    CritGuide guide(CritContext& context) const;

    std::vector<CritStep> steps;
    std::vector<CritLink> links;
    std::vector<std::string> loaded_files;
    std::map<std::string, std::vector<std::string>> chains;  // a chain and the chains it comes after
    std::set<std::int32_t> marked_done;                      // count as done whatever their conditions
    std::int32_t done_through = -1;  // when 0 or more, every step below it counts as done
};

// A link can be taken: not dead, and its condition (if any) holds.
bool link_usable(CritContext& context, const CritLink& link);

// The display name of a map number: a built-in name, else "map <n>".
std::string map_name(std::uint32_t map);

}  // namespace vr
