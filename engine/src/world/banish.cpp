#include "world/banish.h"

#include <string>

#include "gamedata/log_line.h"
#include "world/actor.h"
#include "world/world_features.h"
#include "world/world_objects.h"

namespace vr {

namespace {

// Where the banishing spell's script lives: its class and the code range of the banishing itself.
constexpr std::uint16_t spell_class = 1417;
constexpr std::uint32_t banish_code_first = 2776;
constexpr std::uint32_t banish_code_end = 2776 + 1878;
// Extended flag of a creature the Avatar summoned.
constexpr std::uint16_t summoned_by_avatar = 0x0100;
// Banishings beyond this many in one game earn nothing more.
constexpr int rewarded_banishings = 5;
constexpr std::int32_t banish_points = 2;

}  // namespace

void banish(WorldObjects& objects, WorldFeatures& features, std::uint16_t id, std::uint16_t code_class,
            std::uint32_t ip, std::uint16_t caller_item) {
    if (code_class != spell_class || ip < banish_code_first || ip >= banish_code_end ||
        caller_item != avatar_id)
        return;
    Item* item = objects.objects.find(id);
    Actor* actor = item ? item->as_actor() : nullptr;
    if (id == avatar_id || !actor || (actor->actor_flags & actor_flag::dead)) return;
    const bool summoned = actor->ext_flags & summoned_by_avatar;
    log_line("banish: actor %u (shape %u)%s", static_cast<unsigned>(id),
             static_cast<unsigned>(actor->shape), summoned ? ", the Avatar's own" : "");
    if (summoned) return;
    if (features.leveling) features.leveling->on_kill(id, avatar_id);
    if (!features.virtues || !features.virtues->enabled) return;
    for (int n = 1; n <= rewarded_banishings; ++n) {
        const std::string key = "banish/" + std::to_string(n);
        if (features.virtues->has_mark(VirtueHooks::spirituality, key)) continue;
        features.virtues->award(VirtueHooks::spirituality, banish_points, key,
                             "The daemon is sent home, not slain. Your Spirituality grows.");
        break;
    }
}

}  // namespace vr
