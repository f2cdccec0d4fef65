// Conditions of topics, stages and scenes, a character's current stage, and the topics a menu
// offers.
#include <algorithm>

#include "gamedata/log_line.h"
#include "story/crit_path.h"
#include "story/npc_dialog.h"
#include "story/world_crit_context.h"
#include "usecode/uc_process.h"
#include "world/actor.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"

namespace vr {
namespace {

// Duplicate ids resolve to the lowest index. The -1 for an unknown id is read differently by the
// callers in when_holds: it fails a from_stage test but leaves a before_stage test without effect.
std::int32_t first_stage_named(const DialogNpc& npc, const std::string& id) {
    for (std::size_t i = 0; i < npc.stages.size(); ++i)
        if (npc.stages[i].id == id) return static_cast<std::int32_t>(i);
    return -1;
}

bool virtues_on(const WorldFeatures& world) {
    return world.virtues && world.virtues->enabled;
}

}  // namespace

// A record carrying the exact number wins over one matched by shape, whatever their order, because
// the shape pass runs only after the first finds nothing. Shape-only records hold npc 0, so an id
// of 0 would match one in the first pass; callers rule out 0 beforehand.
std::int32_t NpcDialog::find_npc(std::uint16_t id) const {
    for (std::size_t i = 0; i < npcs.size(); ++i)
        if (npcs[i].npc == id) return static_cast<std::int32_t>(i);
    const Item* item = objects.objects.find(id);
    if (!item || !item->as_actor()) return -1;
    for (std::size_t i = 0; i < npcs.size(); ++i)
        if (npcs[i].npc == 0 && npcs[i].shape == item->shape) return static_cast<std::int32_t>(i);
    return -1;
}

// An empty name stands for the dialogue's own switch, and a name not listed here counts as off, so
// a misspelt feature hides its topic.
bool NpcDialog::feature_on(const std::string& name) const {
    if (name.empty()) return enabled;
    if (name == "leveling") return features.leveling && features.leveling->active();
    if (name == "virtues") return virtues_on(features);
    return false;
}

// An unknown step, or a critical path without steps, reads as not done. A step_not_done condition
// naming such a step therefore holds.
bool NpcDialog::step_done(const std::string& name) {
    if (!critpath_loaded) {
        // Set before the attempt, so a failed load is logged once and not repeated for each
        // condition. It also means data_dir must be set before the first call.
        critpath_loaded = true;
        critpath = std::make_unique<CritPath>();
        const std::string path = (data_dir.empty() ? std::string("data") : data_dir) + "/critpath.json";
        std::string error;
        if (!critpath->load_file(path, error)) log_line("dialog: %s: %s", path.c_str(), error.c_str());
    }
    if (!critpath || critpath->steps.empty() || name.empty()) return false;
    const std::int32_t index = critpath->find_step(name);
    if (index < 0) {
        log_line("dialog: unknown critical-path step '%s'", name.c_str());
        return false;
    }
    // Every condition asked within one world step shares one reckoning of the settled steps.
    const auto step = static_cast<std::int32_t>(processes.kernel.frame / 2);
    // Frames 100 and 101 both give step 50 and share one result; frame 102 gives 51 and reckons
    // again.
    if (step != settled_step || settled.empty()) {
        settled = critpath->settled_done_steps(objects, map, processes);
        settled_step = step;
    }
    return static_cast<std::size_t>(index) < settled.size() && settled[static_cast<std::size_t>(index)];
}

// The last qualifying stage wins, so the loop runs to the end: if stages 0 and 2 qualify and 1
// does not, the result is 2. Only the step lists and cond are consulted here. Going through
// when_holds instead could recurse without end, since its stage tests call this method.
std::int32_t NpcDialog::current_stage(std::int32_t npc) {
    if (npc < 0 || static_cast<std::size_t>(npc) >= npcs.size()) return -1;
    const DialogNpc& record = npcs[static_cast<std::size_t>(npc)];
    std::int32_t current = -1;
    for (std::size_t i = 0; i < record.stages.size(); ++i) {
        const DialogWhen& when = record.stages[i].when;
        // Empty lists pass all three tests, so a stage without conditions always qualifies and
        // serves as the fallback for the stages after it.
        const bool qualifies =
            std::all_of(when.step_done.begin(), when.step_done.end(),
                        [&](const std::string& s) { return step_done(s); }) &&
            std::none_of(when.step_not_done.begin(), when.step_not_done.end(),
                         [&](const std::string& s) { return step_done(s); }) &&
            [&] {
                WorldCritContext context(objects, map, processes);
                return std::all_of(when.cond.begin(), when.cond.end(),
                                   [&](const CritCond& c) { return c.eval(context); });
            }();
        if (qualifies) current = static_cast<std::int32_t>(i);
    }
    return current;
}

// A stage of 0 or more proves that npc was in range, so the indexing needs no further check.
std::string NpcDialog::current_stage_id(std::int32_t npc) {
    const std::int32_t stage = current_stage(npc);
    return stage < 0 ? std::string() : npcs[static_cast<std::size_t>(npc)].stages[static_cast<std::size_t>(stage)].id;
}

// All the fields present must hold together. The unconditional shortcut comes before the range
// check, so it is true even for an invalid npc.
bool NpcDialog::when_holds(std::int32_t npc, const DialogWhen& when) {
    if (when.unconditional) return true;
    if (npc < 0 || static_cast<std::size_t>(npc) >= npcs.size()) return false;
    const DialogNpc& record = npcs[static_cast<std::size_t>(npc)];
    // The current stage is worked out only when a stage field asks for it, as that evaluates the
    // conditions of every stage of the record.
    if (!when.stage.empty() || !when.from_stage.empty() || !when.before_stage.empty()) {
        const std::int32_t cur = current_stage(npc);
        const std::string cur_id = cur < 0 ? std::string() : record.stages[static_cast<std::size_t>(cur)].id;
        if (!when.stage.empty() && std::find(when.stage.begin(), when.stage.end(), cur_id) == when.stage.end())
            return false;
        // Together the two bounds form a half-open range. With stages a, b, c and b current (1),
        // from_stage b passes, before_stage b fails and before_stage c passes. With no stage
        // reached (-1), a known from_stage fails and before_stage passes.
        if (!when.from_stage.empty()) {
            const std::int32_t from = first_stage_named(record, when.from_stage);
            if (from < 0 || cur < from) return false;
        }
        if (!when.before_stage.empty()) {
            const std::int32_t before = first_stage_named(record, when.before_stage);
            if (before >= 0 && cur >= before) return false;
        }
    }
    for (const std::string& step : when.step_done)
        if (!step_done(step)) return false;
    for (const std::string& step : when.step_not_done)
        if (step_done(step)) return false;
    // The key must be built exactly as run_action builds it: record id, colon, topic id. The same
    // topic id under two NPCs is thus tracked separately.
    const auto was_asked = [&](const std::string& topic) { return asked.contains(record.id + ":" + topic); };
    if (!std::all_of(when.asked.begin(), when.asked.end(), was_asked)) return false;
    if (std::any_of(when.not_asked.begin(), when.not_asked.end(), was_asked)) return false;
    const VirtueHooks* virtues = features.virtues.get();
    // This dereferences virtues unchecked, so each use below must test the pointer first. Without
    // the hooks a required mark fails and a forbidden one passes.
    const auto marked = [&](const std::string& m) { return virtues->has_story_mark(m); };
    if (!when.mark.empty() && (!virtues || !std::all_of(when.mark.begin(), when.mark.end(), marked))) return false;
    if (virtues && std::any_of(when.not_mark.begin(), when.not_mark.end(), marked)) return false;
    if (when.virtue_total > 0 && (!virtues || virtues->total() < when.virtue_total)) return false;
    if (when.avatar_int > 0) {
        const Item* item = objects.objects.avatar_item();
        const Actor* avatar = item ? item->as_actor() : nullptr;
        if (!avatar || static_cast<std::int16_t>(avatar->intelligence) < when.avatar_int) return false;
    }
    if (!when.cond.empty()) {
        WorldCritContext context(objects, map, processes);
        for (const CritCond& c : when.cond)
            if (!c.eval(context)) return false;
    }
    return true;
}

// The pointers refer into the record's own topics and last only as long as that record stays
// unchanged.
std::vector<const DialogTopic*> NpcDialog::visible_topics(std::int32_t npc) {
    std::vector<const DialogTopic*> kept;
    if (npc < 0 || static_cast<std::size_t>(npc) >= npcs.size()) return kept;
    const DialogNpc& record = npcs[static_cast<std::size_t>(npc)];
    // A topic without a slot is keyed by its id, so a later topic with the same id replaces it
    // too.
    const auto key_of = [](const DialogTopic& t) -> const std::string& { return t.slot.empty() ? t.id : t.slot; };
    for (const DialogTopic& topic : record.topics) {
        if (!feature_on(topic.feature) || !when_holds(npc, topic.when)) continue;
        // A later topic of the same slot takes the place of an earlier one, at its own position.
        std::erase_if(kept, [&](const DialogTopic* t) { return key_of(*t) == key_of(topic); });
        kept.push_back(&topic);
    }
    // Over the limit the earliest entries go: five kept topics with max_entries 2 lose the first
    // three.
    const auto limit = static_cast<std::size_t>(record.max_entries);
    if (kept.size() > limit) kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(limit));
    return kept;
}

// Unlike visible_topics, this applies no feature test, slot replacement or limit.
std::vector<const DialogTopic*> NpcDialog::visible_in(std::int32_t npc, const std::vector<DialogTopic>& list) {
    std::vector<const DialogTopic*> out;
    for (const DialogTopic& topic : list)
        if (when_holds(npc, topic.when)) out.push_back(&topic);
    return out;
}

std::vector<const DialogTopic*> NpcDialog::visible_nested() {
    if (conversation.npc_index < 0 || conversation.topic_stack.empty()) return {};
    return visible_in(conversation.npc_index, *conversation.topic_stack.back());
}

// The first alternative that holds wins, even if its say list is empty, so general alternatives
// belong after specific ones.
const std::vector<std::string>& NpcDialog::first_alt(std::int32_t npc, const DialogTopic& topic) {
    for (const DialogAlt& alt : topic.alt)
        if (when_holds(npc, alt.when)) return alt.say;
    return topic.say;
}

// The speaker is not stored with the menu. It is found through the script waiting on the menu's
// process, and 0 means that no live script waits there.
std::uint16_t NpcDialog::asker_item(std::uint16_t pid) const {
    const Process* menu = processes.kernel.get_process(pid);
    if (!menu) return 0;
    for (std::uint16_t waiter : menu->waiters) {
        const auto* script = process_as<UCProcess>(processes.kernel.get_process(waiter));
        if (script && script->live()) return script->item;
    }
    return 0;
}

}  // namespace vr
