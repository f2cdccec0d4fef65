/*
 * Rewards the Avatar for sending a creature away by spell. The caller's class, item and code
 * position identify the spell, then the target is checked, and only then are the kill credit and
 * the virtue award given. The two rewards are independent: the credit has no limit here, while the
 * award is counted by named marks.
 */
#include "combat/banish.h"

#include <cstdio>
#include <string>

#include "growth/leveling.h"
#include "growth/virtues.h"
#include "usecode/uc_process.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {

namespace {

// The banish code of the spell class: offsets [first, first + length).
constexpr std::uint16_t banish_class = 1417;
// Together these admit code positions 2776 to 4653.
constexpr std::uint32_t banish_code_first = 2776;
constexpr std::uint32_t banish_code_length = 1878;
constexpr std::uint16_t avatar_id = 1;
// Extended flag of a creature the Avatar summoned.
constexpr std::uint16_t summoned_by_avatar = 0x100;
// Banishings that earn points in one game.
constexpr int rewarded_banishings = 5;
constexpr std::int32_t banish_points = 2;

}  // namespace

void banish(World& world, std::uint16_t id, const UCProcess* caller) {
    if (!caller || caller->code_class != banish_class || caller->item != avatar_id) return;
    if (caller->ip < banish_code_first || caller->ip >= banish_code_first + banish_code_length) return;
    Item* item = world.objects.find(id);
    Actor* target = item ? item->as_actor() : nullptr;
    // A dead target stops here, so a corpse cannot bring the credit again.
    if (!target || id == avatar_id || (target->actor_flags & actor_flag::dead)) return;
    const bool summoned = target->ext_flags & summoned_by_avatar;
    std::fprintf(stderr, "banish: actor %u (shape %u)%s\n", unsigned{id}, unsigned{target->shape},
                 summoned ? ", the Avatar's own" : "");
    if (summoned) return;
    // Comes before the virtue checks so that the credit is given even with virtues missing or
    // disabled.
    if (world.leveling) world.leveling->on_kill(id, avatar_id);
    if (!world.virtues || !world.virtues->enabled) return;
    // The first unmarked key is the one awarded: with banish/1 and banish/2 marked, the next is
    // banish/3. With all five marked the loop ends without an award. The count relies on award
    // marking the key it is given.
    for (int n = 1; n <= rewarded_banishings; ++n) {
        const std::string key = "banish/" + std::to_string(n);
        if (world.virtues->has_mark(Virtues::spirituality, key)) continue;
        world.virtues->award(Virtues::spirituality, banish_points, key,
                             "The daemon is sent home, not slain. Your Spirituality grows.");
        return;
    }
}

}  // namespace vr
