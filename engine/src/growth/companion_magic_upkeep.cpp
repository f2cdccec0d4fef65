// Companion magic over time: noticing the spells the Avatar learns, the companions' reagent
// warnings, and their reagent trade at the end of a talk with the seller.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gamedata/log_line.h"
#include "growth/companion_magic.h"
#include "growth/leveling.h"
#include "party/party.h"
#include "world/actor.h"
#include "world/message_feed.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_talk.h"

namespace vr {

namespace {

// Runs on the world's step: at intervals it records newly learned avatar spells and lets one
// companion complain about reagents, and it watches talks with the seller so that the trade starts
// when the talk ends. The trade fills doses one at a time from each companion's own obsidian, then
// reports the purchase and re-arms that companion's warnings. Warnings and trade share the dose
// counts and the two warned sets, which a purchase must clear or the companion would stay silent
// the next time it runs low.
constexpr std::int32_t warn_reach = 700;  // |dx| + |dy| between a companion and the Avatar
constexpr std::size_t max_part = 159;  // characters of one purchase in the trade's message

bool alive(const Actor& a) {
    return !(a.actor_flags & actor_flag::dead);
}

// Whether the item or anything inside it, at any depth, has the shape and frame of one pair.
bool holds_any(const WorldObjects& world, std::uint16_t id, const std::vector<std::pair<std::int32_t, std::int32_t>>& pairs) {
    // An explicit stack replaces recursion, so deep nesting costs no call depth. Only contents are
    // compared; the starting item's own shape and frame are not.
    std::vector<std::uint16_t> open{id};
    while (!open.empty()) {
        const Item* item = world.objects.find(open.back());
        open.pop_back();
        if (!item) continue;
        for (auto it = item->contents.rbegin(); it != item->contents.rend(); ++it) {
            const Item* inner = world.objects.find(*it);
            if (!inner) continue;
            // Both sides are compared in 64 bits, so a pair from the data file isn't cut down to
            // the item's field size and matched by accident.
            for (const auto& [shape, frame] : pairs)
                if (std::int64_t{inner->shape} == shape && std::int64_t{inner->frame} == frame) return true;
            open.push_back(*it);
        }
    }
    return false;
}

}  // namespace

// Does nothing until the rules are loaded and the party is enabled.
void CompanionMagic::tick() {
    if (!loaded) return;
    const Party* party = party_of(features);
    if (!party || !party->enabled) return;
    // Two frames make one world step, so an interval of 30 is 60 frames. Learning comes before
    // warning because a spell learned now may be unlocked, and its doses then count in the
    // warning.
    const std::uint32_t t = processes.kernel.frame / 2;
    if (t >= next_check) {
        next_check = t + check_interval;
        learn();
        warn();
    }
    // Watched on each call, outside the interval, so a short talk can't slip by between two
    // checks. The flag is cleared before buying, which gives one trade per talk.
    const bool talking = talk.conversation_blocks();
    if (talking && talk.talk_item != 0 && talk.talk_item == mythran_npc) {
        mythran_talk = true;
    } else if (mythran_talk && !talking) {
        mythran_talk = false;
        buy_reagents();
    }
}

// Either proof is enough. The global is tried first, and a miss still falls through to the search
// of what the Avatar carries.
bool CompanionMagic::learned_now(std::string_view key) const {
    const auto it = avatar_spells.find(std::string(key));
    if (it == avatar_spells.end()) return false;
    const AvatarSpell& spell = it->second;
    if (spell.global_index >= 0) {
        // Only the low 16 bits are compared, so a wider read than 32 bits could tell nothing more.
        const std::uint32_t bits = static_cast<std::uint32_t>(std::clamp(spell.global_bits, 0, 32));
        const std::uint32_t value =
            processes.usecode.get_globals(static_cast<std::uint32_t>(spell.global_index), bits);
        if (static_cast<std::int64_t>(value & 0xFFFF) == spell.global_value) return true;
    }
    if (spell.items.empty() || !actor_of(objects, avatar_id)) return false;
    return holds_any(objects, avatar_id, spell.items);
}

void CompanionMagic::learn() {
    for (const auto& [key, spell] : avatar_spells) {
        // Knowledge is kept: a learned spell isn't tested again, so putting the proving item away
        // later doesn't lock it.
        if (learned.contains(key) || !learned_now(key)) continue;
        learned.insert(key);
        log_line("companion magic: the Avatar knows %s", spell.name.c_str());
    }
}

void CompanionMagic::warn() {
    Party* party = party_of(features);
    const Actor* avatar = actor_of(objects, avatar_id);
    if (!party || !avatar || !leveling.is_calm() || party->banter_running() || party->joined.empty()) return;
    // A bark still showing from the Avatar or a member puts the warning off to a later check, with
    // nothing marked as said.
    for (const Bark& b : talk.barks)
        if (b.objid == avatar_id || party->member_index(b.objid) >= 0) return;
    const std::vector<std::uint32_t> order = party->joined;
    for (const std::uint32_t index : order) {
        if (index >= party->records.size() || index >= party->definitions.size()) continue;
        const PartyMember& m = party->records[index];
        const Actor* a = actor_of(objects, m.actor);
        if (!a || !alive(*a) || m.hidden || m.state != member_state::following || a->mapnum != avatar->mapnum)
            continue;
        // The differences are taken in 64 bits. An offset of 400 and 300 sums to 700 and still
        // passes; 401 and 300 doesn't.
        if (std::abs(std::int64_t{a->x} - avatar->x) + std::abs(std::int64_t{a->y} - avatar->y) > warn_reach)
            continue;
        const std::int32_t member = static_cast<std::int32_t>(index);
        const std::string state = reagent_state(member);
        const std::string& id = party->definitions[index].id;
        // Being out marks the low warning as given too, so the milder line can't follow the
        // stronger one before a purchase clears both.
        if (state == "out" && !warned_out.contains(id)) {
            warned_out.insert(id);
            warned_low.insert(id);
            party->bark(member, "reagents_out", true);
            return;
        }
        if (state == "low" && !warned_low.contains(id)) {
            warned_low.insert(id);
            party->bark(member, "reagents_low", true);
            return;
        }
    }
}

// Needs no nearness beyond the same map, and unlike the warnings it doesn't ask whether a member
// is following.
void CompanionMagic::buy_reagents() {
    Party* party = party_of(features);
    const Actor* avatar = actor_of(objects, avatar_id);
    if (!party || !avatar) return;
    bool barked = false;
    const std::vector<std::uint32_t> order = party->joined;
    for (const std::uint32_t index : order) {
        if (index >= party->records.size() || index >= party->definitions.size()) continue;
        const std::int32_t member = static_cast<std::int32_t>(index);
        const std::string id = party->definitions[index].id;
        const auto rules_it = companions.find(id);
        const PartyMember& m = party->records[index];
        const Actor* a = actor_of(objects, m.actor);
        // A positive restock cost means at least one dose is missing, so full companions get
        // neither a message nor a bark.
        if (rules_it == companions.end() || !a || !is_school(rules_it->second.school) || !alive(*a) || m.hidden ||
            a->mapnum != avatar->mapnum || restock_cost(member) <= 0)
            continue;
        const MagicCompanion& rules = rules_it->second;
        std::int64_t money = leveling.growth.obsidian(m.actor);
        std::vector<std::int32_t> bought(rules.spells.size(), 0);
        std::int64_t total = 0;
        // Each pass buys one dose, which spreads scarce money over the spells. It ends when
        // nothing is missing or nothing missing can be afforded.
        for (;;) {
            // The spell whose stock is the emptiest; the earlier spell keeps a tie.
            std::size_t best = rules.spells.size();
            std::int64_t best_num = 0, best_den = 1;
            for (std::size_t k = 0; k < rules.spells.size(); ++k) {
                const MagicSpell& s = rules.spells[k];
                const std::int32_t u = uses_left(id, s.id);
                if (u < 0 || u >= s.stock || s.price > money) continue;
                // Compares the filled shares by cross-multiplying, without fractions: 3 of 12
                // against a best of 2 of 10 tests 30 < 24, so 2 of 10 stays the emptier.
                if (best == rules.spells.size() || std::int64_t{u} * best_den < best_num * s.stock) {
                    best = k;
                    best_num = u;
                    best_den = s.stock;
                }
            }
            if (best == rules.spells.size()) break;
            const MagicSpell& s = rules.spells[best];
            // The count can't pass the stock, since a full spell was skipped above.
            doses_left[id][s.id] = uses_left(id, s.id) + 1;
            ++bought[best];
            total += s.price;
            money -= s.price;
        }
        std::string name = display_name(objects, features, world_save, m.actor, false);
        // The cast to unsigned char is needed because toupper is undefined for negative char
        // values.
        if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        if (total > 0) {
            // The total is paid once at the end; it can't exceed the obsidian read above, as each
            // dose was checked against what remained.
            leveling.growth.pay_own(m.actor, static_cast<std::int32_t>(std::min<std::int64_t>(total, INT32_MAX)));
            std::string text = name + " buys reagents: ";
            bool first = true;
            for (std::size_t k = 0; k < rules.spells.size(); ++k) {
                if (bought[k] == 0) continue;
                const MagicSpell& s = rules.spells[k];
                const CompanionSpell* cs = party->find_spell(s.id);
                char part[max_part + 1];
                // A long spell name is cut to fit the buffer, and snprintf still ends the text
                // with a zero.
                std::snprintf(part, sizeof part, "%s%s %d use%s (%lld obsidian)", first ? "" : ", ",
                              cs ? cs->name.c_str() : s.id.c_str(), bought[k], bought[k] == 1 ? "" : "s",
                              static_cast<long long>(std::int64_t{bought[k]} * s.price));
                text += part;
                first = false;
            }
            text += ".";
            features.messages.push(feed_channel::messages, feed_kind::notice, text, m.actor);
            log_line("companion magic: %s", text.c_str());
            // Even a partial refill re-arms both warnings.
            warned_low.erase(id);
            warned_out.erase(id);
            // Only the first companion to trade speaks; the others still get their messages.
            if (!barked) party->bark(member, "restock", true);
        } else {
            // Reached when not even one missing dose was affordable; the warned marks stay as they
            // were.
            features.messages.push(feed_channel::messages, feed_kind::notice,
                                   name + " has no obsidian for reagents.", m.actor);
            if (!barked) party->bark(member, "restock_poor", true);
        }
        barked = true;
    }
}

}  // namespace vr
