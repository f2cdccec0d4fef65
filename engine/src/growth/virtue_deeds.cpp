// Deeds: paid by a check once a second of game time, once each condition holds.
#include <string>

#include "growth/virtues.h"
#include "story/world_crit_context.h"

namespace vr {

namespace {

// Pays virtue points for deeds whose condition holds and counts promises left unkept. The key
// built here is what the three methods share: tick passes it to add_points along with the points,
// pay_deeds_so_far stores it as a mark without giving points, and broken_promises counts deeds
// whose story mark is set but whose key is marked for none of their virtues.
std::string payment_key(const Deed& deed) {
    return "deed/" + deed.id;
}

}  // namespace

void Virtues::tick() {
    update_overlay();
    if (!enabled || deeds.empty()) return;
    const std::int32_t c = deed_countdown;
    deed_countdown = c - 1;
    // A check runs when the countdown stands at 1 or less, so with an interval of 30 it comes on
    // every 30th tick.
    if (c > 1) return;
    deed_countdown = deed_interval;

    WorldCritContext context(objects, map, processes);
    for (const Deed& deed : deeds) {
        const std::string key = payment_key(deed);
        bool open = false;
        for (const DeedPay& p : deed.pay) open = open || !has_mark(p.virtue, key);
        if (!open) continue;  // a deed with nothing left to pay is never evaluated
        if (!deed.mark.empty() && !has_story_mark(deed.mark)) continue;
        if (!deed.when.eval(context)) continue;
        bool told = false;
        for (const DeedPay& p : deed.pay) {
            // add_points stands first so that every virtue of the deed is paid; `told` merely
            // limits the message to one.
            if (add_points(p.virtue, p.points, key) <= 0 || told) continue;
            told = true;
            tell(deed.say.empty() ? "Your " + std::string(virtue_name(p.virtue)) + " grows." : deed.say);
        }
    }
}

std::int32_t Virtues::pay_deeds_so_far() {
    WorldCritContext context(objects, map, processes);
    std::int32_t recorded = 0;
    for (const Deed& deed : deeds) {
        if (!deed.mark.empty() && !has_story_mark(deed.mark)) continue;
        if (!deed.when.eval(context)) continue;
        const std::string key = payment_key(deed);
        // insert reports whether the mark was new, so a repeat in the same state returns 0.
        for (const DeedPay& p : deed.pay)
            if (marks.insert(std::string(virtue_name(p.virtue)) + "/" + key).second) ++recorded;
    }
    return recorded;
}

std::int32_t Virtues::broken_promises() const {
    std::int32_t broken = 0;
    for (const Deed& deed : deeds) {
        if (deed.mark.empty() || !has_story_mark(deed.mark)) continue;
        const std::string key = payment_key(deed);
        bool paid = false;
        for (const DeedPay& p : deed.pay) paid = paid || has_mark(p.virtue, key);
        if (!paid) ++broken;
    }
    return broken;
}

}  // namespace vr
