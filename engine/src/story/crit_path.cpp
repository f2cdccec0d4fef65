/*
 * Reads story path files into steps, links and chains, and works out which steps are finished.
 * Each load appends to the same lists, so several files can make up one path, and step numbers are
 * positions in the combined list. Progress is computed in two passes: the first marks steps that
 * are forced or whose condition holds, the second adds steps that later milestones make moot.
 * Nothing of this is cached, so each query reflects the game state it is given. The file also
 * holds the test for whether a link can be taken, which the guide uses for its routes.
 */
#include "story/crit_path.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <optional>

#include <nlohmann/json.hpp>

#include "gamedata/json_field.h"
#include "gamedata/json_number.h"
#include "story/world_crit_context.h"

namespace vr {

using json = nlohmann::json;

namespace {

// Gives null both for a missing key and for a value that is not an object, so callers can look up
// and check the type in one condition. The pointer refers into the JSON and is good only while
// that lives. A key explicitly set to null still gives a pointer.
const json* member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A condition of the file; a wrongly typed part of it is named with the entry and key that hold it.
CritCond condition_of(const json& value, const std::string& where) {
    // Only field errors get the location added; other exceptions pass through unchanged.
    try {
        return CritCond::from_json(value);
    } catch (const JsonFieldError& e) {
        throw_json_error_within(where, e);
    }
}

CritStep read_step(const json& s) {
    CritStep step;
    // Read first because the error locations of the conditions below contain the id.
    step.id = json_text(s, "id");
    step.chain = json_text(s, "chain");
    // Recorded separately from the value, since milestone defaults to true and an explicit true
    // would otherwise look the same as no entry.
    if (const json* m = member(s, "milestone"); m && m->is_boolean()) {
        step.milestone = m->get<bool>();
        step.milestone_declared = true;
    }
    if (const json* o = member(s, "optional"); o && o->is_boolean()) step.optional = o->get<bool>();
    if (const json* alts = member(s, "alt_targets"); alts && alts->is_array()) {
        for (const json& a : *alts) {
            const json* target = member(a, "target");
            if (!target) continue;
            CritAltTarget alt;
            // A default condition has kind none and would never hold, so an alternative without
            // "when" has to be made unconditional here.
            alt.when.kind = CritCond::always;
            if (const json* when = member(a, "when"))
                alt.when = condition_of(*when, "step " + step.id + ": alt_targets: when");
            alt.target = CritPath::parse_target(*target);
            step.alt_targets.push_back(std::move(alt));
        }
    }
    step.act = json_text(s, "act");
    step.title = json_text(s, "title");
    step.hint = json_text(s, "hint");
    step.evidence = json_text(s, "evidence");
    step.confidence = json_text(s, "confidence");
    // Without this key the condition keeps kind none, and the step can then be finished only by
    // being marked or settled.
    if (const json* done = member(s, "done_when"))
        step.done_when = condition_of(*done, "step " + step.id + ": done_when");
    if (const json* target = member(s, "target")) step.target = CritPath::parse_target(*target);
    if (step.title.empty()) step.title = step.id;
    return step;
}

// The number is the entry's place in the file's list, used just to locate errors.
CritLink read_link(const json& l, std::size_t number) {
    CritLink link;
    const std::int32_t from = json_int(l, "from_map", 0);
    if (from < 0) link.from_anywhere = true;
    const json* x = member(l, "x");
    // Whether the entry point is known depends on "x" alone; "y" and "z" fall back to 0.
    link.has_from_point = x && x->is_number();
    const json* dead = member(l, "dead");
    const json* to_x = member(l, "to_x");
    // A link without a numeric "to_x" has no arrival point and counts as dead, even if the file
    // says "dead": false.
    link.dead = dead && dead->is_boolean() && dead->get<bool>() ? true : !(to_x && to_x->is_number());
    // A negative source such as -1 is kept as the from_anywhere flag with from_map 0, so code
    // comparing from_map must look at the flag first.
    link.from_map = from < 0 ? 0 : from;
    link.to_map = json_int(l, "to_map", 0);
    link.x = json_int(l, "x", 0);
    link.y = json_int(l, "y", 0);
    link.z = json_int(l, "z", 0);
    link.to_x = json_int(l, "to_x", 0);
    link.to_y = json_int(l, "to_y", 0);
    link.to_z = json_int(l, "to_z", 0);
    link.kind = json_text(l, "kind");
    link.note = json_text(l, "note");
    // Both ranges are taken or neither: a list of another length or with a non-number leaves -1
    // for both.
    if (const json* r = member(l, "trigger_range");
        r && r->is_array() && r->size() == 2 && (*r)[0].is_number() && (*r)[1].is_number()) {
        link.trigger_range[0] = json_to_i32((*r)[0]);
        link.trigger_range[1] = json_to_i32((*r)[1]);
    }
    // A null condition counts as absent. Built as a condition it would have kind none, and the
    // link could never be used.
    if (const json* c = member(l, "condition"); c && !c->is_null()) {
        link.condition = condition_of(*c, "link " + std::to_string(number) + ": condition");
        link.has_condition = true;
    }
    return link;
}

}  // namespace

bool CritPath::load_file(const std::string& path, std::string& error) {
    // Binary mode hands the bytes to the JSON parser without line-end translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string reason;
    if (!parse(text, reason)) {
        error = path + ": " + reason;
        return false;
    }
    // Recorded only after a successful parse, so the list does not name files that failed.
    loaded_files.push_back(path);
    return true;
}

// An object may hold "chains", "steps" and "links", while a bare array is taken as a list of
// links.
bool CritPath::parse(std::string_view text, std::string& error) {
    try {
        // The last two flags turn on exceptions, which the handler below makes into the error
        // text, and skip comments. The list pointers set below refer into this value, so they must
        // not be used outside the try block.
        const json root = json::parse(text.begin(), text.end(), nullptr, true, true);
        const json* step_list = nullptr;
        const json* link_list = nullptr;
        if (root.is_object()) {
            if (const json* c = member(root, "chains"); c && c->is_object()) {
                for (const auto& [name, value] : c->items()) {
                    // Creates the chain even when it has no "after" list, and adds to the existing
                    // list when an earlier file named the same chain.
                    std::vector<std::string>& after = chains[name];
                    if (const json* a = member(value, "after"); a && a->is_array())
                        for (const json& e : *a)
                            if (e.is_string()) after.push_back(e.get<std::string>());
                }
            }
            if (const json* s = member(root, "steps"); s && s->is_array()) step_list = s;
            if (const json* l = member(root, "links"); l && l->is_array()) link_list = l;
        } else if (root.is_array()) {
            link_list = &root;
        }
        if (!step_list && !link_list) {
            error = "no \"steps\" or \"links\" array";
            return false;
        }
        if (step_list)
            for (const json& s : *step_list)
                if (s.is_object()) steps.push_back(read_step(s));
        if (link_list) {
            std::size_t number = 0;
            // The counter advances for skipped entries too, so it matches the position in the
            // file. In [{}, 5, {}] the last entry is link 3, though it becomes the second link
            // stored from this file.
            for (const json& l : *link_list)
                if (++number; l.is_object()) links.push_back(read_link(l, number));
        }
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

CritTarget CritPath::parse_target(const json& value) {
    CritTarget t;
    if (!value.is_object()) return t;
    const std::string type = json_text(value, "type");
    t.npc_id = json_int(value, "npc", 0);
    t.shape = json_int(value, "shape", 0);
    t.map = json_int(value, "map", -1);
    t.x = json_int(value, "x", 0);
    t.y = json_int(value, "y", 0);
    t.z = json_int(value, "z", 0);
    // A missing or unknown type is settled by the map: {"map": 40, "x": 100} becomes a point, and
    // without a map the target is none.
    if (type == "point")
        t.type = CritTarget::point;
    else if (type == "item")
        t.type = CritTarget::item;
    else if (type == "npc")
        t.type = CritTarget::npc;
    else
        t.type = t.map >= 0 ? CritTarget::point : CritTarget::none;
    if (const json* via = member(value, "via"); via && via->is_array()) {
        for (const json& v : *via) {
            if (!v.is_object()) continue;
            // A via entry without a map gets -1, which the guide skips.
            t.via.push_back({json_int(v, "map", -1), json_int(v, "x", 0), json_int(v, "y", 0),
                             json_int(v, "z", 0), json_text(v, "note")});
        }
    }
    return t;
}

// With duplicate ids the earliest loaded step is found.
std::int32_t CritPath::find_step(std::string_view id) const {
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i].id == id) return static_cast<std::int32_t>(i);
    return -1;
}

std::string CritPath::step_id(std::int32_t index) const {
    // Accepts what find_step returns for an unknown id: -1 gives an empty text.
    if (index < 0 || static_cast<std::size_t>(index) >= steps.size()) return {};
    return steps[static_cast<std::size_t>(index)].id;
}

std::vector<bool> CritPath::settled_done_steps(WorldObjects& objects, WorldMap& map,
                                               WorldProcesses& processes) const {
    // The context is built for this one call, so the answer reflects the world as it is now.
    WorldCritContext context(objects, map, processes);
    return settled_steps(done_steps(context));
}

std::vector<bool> CritPath::done_steps(CritContext& context) const {
    std::vector<bool> done(steps.size(), false);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        // Forced steps are settled before their condition is asked. With done_through 3, steps 0,
        // 1 and 2 are done and step 3 depends on its own mark or condition.
        if (marked_done.count(index) || (done_through >= 0 && index < done_through))
            done[i] = true;
        else
            done[i] = steps[i].done_when.eval(context);
    }
    return done;
}

// If steps 0 to 3 form one chain and only milestone 2 is done, 0 and 1 become settled and 3 stays
// open. Milestones are taken from the given bits, not from the result, so a step settled here does
// not act as a done milestone itself.
std::vector<bool> CritPath::settled_steps(const std::vector<bool>& done) const {
    std::vector<bool> out = done;
    // Guards against a list of bits longer or shorter than the steps; surplus bits are returned
    // unchanged.
    const std::size_t n = std::min(done.size(), steps.size());
    std::map<std::string, std::size_t> last;  // per chain, its highest done milestone
    // Steps are visited in rising order, so the last write for a chain is its highest done
    // milestone.
    for (std::size_t i = 0; i < n; ++i)
        if (done[i] && steps[i].milestone) last[steps[i].chain] = i;
    std::map<std::string, bool> answered;  // per chain: does a chain with a done milestone follow it
    for (std::size_t j = 0; j < n; ++j) {
        if (done[j]) continue;
        const std::string& chain = steps[j].chain;
        if (const auto it = last.find(chain); it != last.end() && j < it->second) {
            out[j] = true;
            continue;
        }
        // The answer is the same for all steps of a chain, so the walk over the chains is done
        // once per chain.
        auto known = answered.find(chain);
        if (known == answered.end()) {
            bool later = false;
            // The chain itself is left out, so a cycle in the "after" lists cannot make a chain
            // settle its own later steps.
            for (const auto& entry : last)
                if (entry.first != chain && chain_after(entry.first, chain)) {
                    later = true;
                    break;
                }
            known = answered.emplace(chain, later).first;
        }
        if (known->second) out[j] = true;
    }
    return out;
}

// Goes by position in the combined list, not chain by chain, so file and load order decide which
// open step comes first.
std::int32_t CritPath::first_open_step(const std::vector<bool>& done) const {
    const std::vector<bool> settled = settled_steps(done);
    for (std::size_t i = 0; i < settled.size(); ++i)
        if (!settled[i]) return static_cast<std::int32_t>(i);
    return -1;
}

// Depth-first walk from a through the "after" lists. If c lists b and b lists a, asking whether c
// comes after a visits c, pushes b and finds a there.
bool CritPath::chain_after(const std::string& a, const std::string& b) const {
    std::vector<std::string> stack{a};
    std::set<std::string> seen;
    while (!stack.empty()) {
        // The name is moved out before the pop, which destroys the stack's element.
        const std::string name = std::move(stack.back());
        stack.pop_back();
        const auto entry = chains.find(name);
        // An "after" list may name a chain that has no entry of its own; it simply leads nowhere.
        if (entry == chains.end()) continue;
        for (const std::string& next : entry->second) {
            if (next == b) return true;
            // Each chain is pushed at most once through these lists, so the walk ends even when
            // they form a cycle.
            if (seen.insert(next).second) stack.push_back(next);
        }
    }
    return false;
}

bool CritPath::declares_milestones() const {
    for (const CritStep& s : steps)
        if (s.milestone_declared) return true;
    return false;
}

// The has_condition test is needed because a default condition has kind none, which evaluates to
// false and would block links that have no condition.
bool link_usable(CritContext& context, const CritLink& link) {
    return !link.dead && (!link.has_condition || link.condition.eval(context));
}

}  // namespace vr
