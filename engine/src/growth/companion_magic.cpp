// Companion magic's rules: reading companion_magic.json, spell locks, reagent doses and prices.
#include "growth/companion_magic.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "gamedata/json_field.h"
#include "gamedata/json_number.h"
#include "growth/leveling.h"
#include "party/party.h"
#include "world/actor.h"
#include "world/world_objects.h"

namespace vr {

using json = nlohmann::json;

namespace {

// Turns the JSON rules into tables of avatar spells, school prices and companion spell rules, then
// answers queries from those tables and the game's dose counts. Queries by member index go through
// the party's definitions to a companion id, and from there to the rule and the doses left. A dose
// count that was never written stands for a full stock, so the rules must be in place before
// counts mean anything. Casting checks, reagent states and restock prices all build on that one
// lookup of doses.
constexpr std::int32_t int32_max = std::numeric_limits<std::int32_t>::max();

// Clamps at both ends: a negative value becomes 0, not just a large one the 32-bit maximum.
std::int32_t held_to_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, int32_max));
}

// A number member (true and false count as 1 and 0); `fallback` when the key is missing. A member of
// another type throws, naming the key, which fails the load with that message.
std::int32_t number_member(const json& object, const char* key, std::int32_t fallback) {
    const json* value = json_member(object, key);
    if (!value) return fallback;
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    if (!value->is_number()) throw_wrong_json_type(key, "a number", *value);
    return json_to_i32(*value);
}

// Unlike a missing key, a present key that isn't a string throws, so a mistyped name or school
// stops the load instead of falling back.
std::string text_member(const json& object, const char* key, const std::string& fallback) {
    const json* value = json_member(object, key);
    if (!value) return fallback;
    if (!value->is_string()) throw_wrong_json_type(key, "text", *value);
    return value->get<std::string>();
}

// Checks the leading elements alone; an array may be longer, and what follows is left for the
// caller to test. This must pass before the elements are converted by index.
bool numbers_at_front(const json& array, std::size_t count) {
    if (!array.is_array() || array.size() < count) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (!array[i].is_number()) return false;
    return true;
}

// A value that isn't an object still gives a spell, named after its key but with no global and no
// items, so companion unlock lists can refer to it.
AvatarSpell read_avatar_spell(const std::string& key, const json& value) {
    AvatarSpell spell;
    spell.id = key;
    spell.name = key;
    if (!value.is_object()) return spell;
    spell.name = text_member(value, "name", key);
    // The array is index, bit count and an optional expected value: [40, 1] expects 1, while [40,
    // 2, 3] expects 3. A malformed array is skipped and leaves the index at -1, which turns the
    // global test off.
    if (const auto g = value.find("global"); g != value.end() && numbers_at_front(*g, 2)) {
        spell.global_index = json_to_i32((*g)[0]);
        spell.global_bits = json_to_i32((*g)[1]);
        spell.global_value = g->size() > 2 && (*g)[2].is_number() ? json_to_i32((*g)[2]) : 1;
    }
    // Pairs that don't start with two numbers are dropped one by one; the good ones around them
    // are kept.
    if (const auto items = value.find("items"); items != value.end() && items->is_array())
        for (const json& pair : *items)
            if (numbers_at_front(pair, 2)) spell.items.emplace_back(json_to_i32(pair[0]), json_to_i32(pair[1]));
    return spell;
}

}  // namespace

// Sections are read in dependency order: prices and avatar spells first, since the companions'
// spells are priced and checked against them. Doses already spent in the game are not touched.
bool CompanionMagic::load(const std::string& text, std::string& error) {
    loaded = false;
    // The arguments mean no callback, no exceptions and comments ignored; bad text therefore comes
    // back as a discarded value, tested next, rather than as a throw.
    const json root = json::parse(text, nullptr, false, true);
    if (root.is_discarded() || !root.is_object()) {
        error = "not valid JSON";
        return false;
    }
    // The tables are emptied only once the text has parsed to an object, so unreadable text leaves
    // the earlier tables standing, though `loaded` is already false.
    reagent_price.clear();
    avatar_spells.clear();
    companions.clear();
    try {
        // The current value is the fallback, so a file without the key keeps it. The floor of 1
        // matters because the count divides the price of a set of reagents.
        doses = std::max(number_member(root, "doses", doses), 1);
        mythran_npc = number_member(root, "mythran_npc", mythran_npc);
        // Only whole numbers are taken; a price written as a fraction or text is skipped, and that
        // school then counts as having no price.
        if (const auto prices = root.find("reagent_price"); prices != root.end() && prices->is_object())
            for (const auto& [school, value] : prices->items())
                if (value.is_number_integer()) reagent_price[school] = json_to_i32(value);
        if (const auto spells = root.find("avatar_spells"); spells != root.end() && spells->is_object())
            for (const auto& [key, value] : spells->items()) avatar_spells[key] = read_avatar_spell(key, value);
        const auto list = root.find("companions");
        if (list != root.end() && list->is_object()) {
            for (const auto& [key, value] : list->items()) {
                try {
                    MagicCompanion rules;
                    rules.id = key;
                    // Stands in for a companion or rule that isn't an object, so the lookups below
                    // find no members and take their defaults. It must outlive the references
                    // bound to it.
                    const json none = json::object();
                    const json& body = value.is_object() ? value : none;
                    rules.school = text_member(body, "school", "");
                    const auto price_it = reagent_price.find(rules.school);
                    const std::int32_t school_price = price_it == reagent_price.end() ? 0 : price_it->second;
                    const auto spells = body.find("spells");
                    if (spells != body.end() && spells->is_object()) {
                        for (const auto& [spell_id, rule] : spells->items()) {
                            MagicSpell spell;
                            spell.id = spell_id;
                            const json& r = rule.is_object() ? rule : none;
                            // With no usable unlock the defaults remain: level 1 and no avatar
                            // spells. Text other than "always" has the same effect.
                            if (const auto unlock = r.find("unlock"); unlock != r.end()) {
                                if (unlock->is_string() && unlock->get<std::string>() == "always") {
                                    spell.always = true;
                                } else if (unlock->is_object()) {
                                    // The level is read even when an avatar list is given, but a
                                    // list with entries takes its place when a cast is checked.
                                    spell.level = std::clamp(number_member(*unlock, "level", 1), 1, 8);
                                    if (const auto avatar = unlock->find("avatar");
                                        avatar != unlock->end() && avatar->is_array()) {
                                        for (const json& k : *avatar) {
                                            if (!k.is_string()) continue;
                                            const std::string name = k.get<std::string>();
                                            // A name missing from the avatar spells could never be
                                            // learned, leaving a lock that cannot open by it, so
                                            // the load is refused.
                                            if (!avatar_spells.contains(name)) {
                                                error = "unknown avatar spell " + name;
                                                return false;
                                            }
                                            spell.unlock.push_back(name);
                                        }
                                    }
                                }
                            }
                            spell.stock = std::max(number_member(r, "stock", 0), 0);
                            spell.reagents = std::max(number_member(r, "reagents", 0), 0);
                            // The price stays 0 when the school has no positive price or the spell
                            // needs no reagents; the check below turns that into a load error for
                            // a reagent school.
                            if (price_it != reagent_price.end() && spell.reagents > 0 && school_price > 0)
                                spell.price = dose_price(spell.reagents, school_price, doses);
                            // For a reagent school both stock and price must be positive, so
                            // restocking has something to count and to charge. In other schools
                            // the stock is forced to 0, the mark of a spell that spends no doses,
                            // whatever the file says.
                            if (is_school(rules.school)) {
                                if (spell.stock <= 0 || spell.price == 0) {
                                    error = key + "." + spell_id + ": a reagent spell needs stock and a price";
                                    return false;
                                }
                            } else {
                                spell.stock = 0;
                            }
                            rules.spells.push_back(std::move(spell));
                        }
                    }
                    // A companion enters the table only after all its spells have passed; on a
                    // fault those stored before it remain.
                    companions[key] = std::move(rules);
                } catch (const JsonFieldError& e) {
                    // Passes the error on with the companion's key, so the message can tell which
                    // entry holds the bad field; the outer catch then ends the load.
                    throw_json_error_within(key, e);
                }
            }
        }
    } catch (const std::exception& e) {  // a key of the wrong type, named
        error = e.what();
        return false;
    }
    // Set last, so each early return above leaves it false and the upkeep stays idle.
    loaded = true;
    return true;
}

// The rules and `loaded` are kept. Empty dose counts mean full stocks, and a `next_check` of 0
// makes the next upkeep step check at once.
void CompanionMagic::clear() {
    doses_left.clear();
    learned.clear();
    warned_low.clear();
    warned_out.clear();
    mythran_talk = false;
    next_check = 0;
}

bool CompanionMagic::is_school(std::string_view name) {
    return name == "Sorcery" || name == "Thaumaturgy" || name == "Necromancy";
}

// Adding half the divisor before dividing does the rounding. With 3 reagents at 5 and 10 doses,
// (30 + 10) / 20 gives 2 for an exact 1.5; 1 reagent at 4 gives 18 / 20 = 0, raised to 1.
std::int32_t CompanionMagic::dose_price(std::int32_t reagents, std::int32_t price, std::int32_t doses) {
    if (reagents < 1 || price < 1) return 0;
    // Both factors may be as large as the file allows; the product is taken in 64 bits.
    const std::int64_t d = std::max(doses, 1);
    // Twice the product of two 32-bit maxima plus a 32-bit divisor still fits in a signed 64-bit
    // value.
    const std::int64_t twice = 2 * std::int64_t{reagents} * price;
    return std::max(held_to_i32((twice + d) / (2 * d)), 1);
}

// A stock of 20 is low at 5 doses or fewer, one of 12 at 3, one of 11 at 2. Zero counts as low
// too, so callers that tell "out" apart test for it first.
bool CompanionMagic::is_low(std::int32_t left, std::int32_t stock) {
    return left <= (stock >= 12 ? stock / 4 : 2);
}

std::string CompanionMagic::companion_id(std::int32_t member) const {
    const Party* party = party_of(features);
    if (!party || member < 0 || static_cast<std::size_t>(member) >= party->definitions.size()) return {};
    return party->definitions[static_cast<std::size_t>(member)].id;
}

// Gives 0 when the index names no record. Records and definitions are separate lists, so each
// lookup checks the size of the one it reads.
std::uint16_t CompanionMagic::member_actor(std::int32_t member) const {
    const Party* party = party_of(features);
    if (!party || member < 0 || static_cast<std::size_t>(member) >= party->records.size()) return 0;
    return party->records[static_cast<std::size_t>(member)].actor;
}

// `id` is written only on success. The pointer leads into `companions`, so it must not be kept
// across a reload of the rules.
const MagicCompanion* CompanionMagic::rules_of(std::int32_t member, std::string* id) const {
    const Party* party = party_of(features);
    if (!party || member < 0 || static_cast<std::size_t>(member) >= party->definitions.size()) return nullptr;
    const std::string& key = party->definitions[static_cast<std::size_t>(member)].id;
    const auto it = companions.find(key);
    if (it == companions.end()) return nullptr;
    if (id) *id = key;
    return &it->second;
}

const MagicSpell* CompanionMagic::find_rule(const MagicCompanion& rules, std::string_view spell) {
    for (const MagicSpell& s : rules.spells)
        if (s.id == spell) return &s;
    return nullptr;
}

// -1 and 0 differ: -1 means doses don't apply, 0 means they are spent.
std::int32_t CompanionMagic::uses_left(std::string_view companion, std::string_view spell) const {
    const auto rules = companions.find(std::string(companion));
    if (rules == companions.end()) return -1;
    const MagicSpell* s = find_rule(rules->second, spell);
    if (!s || s->stock == 0) return -1;
    // The stored count is clamped to the present stock, since it may come from a save made under
    // other rules: 12 saved against a stock of 10 reads as 10.
    if (const auto left = doses_left.find(std::string(companion)); left != doses_left.end())
        if (const auto it = left->second.find(std::string(spell)); it != left->second.end())
            return std::clamp(it->second, 0, s->stock);
    // No entry means nothing has been spent yet, so a new game needs no counts filled in.
    return s->stock;
}

// A companion or spell without a rule gets the default result, with no lock or reagent limit set
// here.
CompanionCastCheck CompanionMagic::check_cast(std::int32_t member, std::string_view spell) const {
    CompanionCastCheck check;
    std::string id;
    const MagicCompanion* rules = rules_of(member, &id);
    const MagicSpell* s = rules ? find_rule(*rules, spell) : nullptr;
    if (!s) return check;
    if (!s->always) {
        // A list of avatar spells replaces the level test, and one learned spell is enough.
        // Otherwise the reason names the choices, as in "needs A or B".
        if (!s->unlock.empty()) {
            const bool known = std::any_of(s->unlock.begin(), s->unlock.end(),
                                           [&](const std::string& key) { return learned.contains(key); });
            if (!known) {
                check.locked = true;
                check.reason = "needs ";
                for (std::size_t k = 0; k < s->unlock.size(); ++k) {
                    if (k > 0) check.reason += " or ";
                    const auto a = avatar_spells.find(s->unlock[k]);
                    check.reason += a == avatar_spells.end() ? s->unlock[k] : a->second.name;
                }
            }
        } else if (leveling.level_of(member_actor(member)) < s->level) {
            check.locked = true;
            check.reason = "level " + std::to_string(s->level);
        }
    }
    check.stock = s->stock;
    check.uses = uses_left(id, spell);
    // A lock keeps its own reason even when the doses are gone too. Spells without reagents have
    // -1 here and so don't count as out.
    if (check.uses == 0 && !check.locked) {
        check.out_of_reagents = true;
        check.reason = "out of reagents";
    }
    return check;
}

// Says no only when doses are low and the foe is weak; with plenty of doses, or none needed, the
// answer is yes.
bool CompanionMagic::worth_casting(std::int32_t member, std::string_view spell, std::uint16_t target) const {
    std::string id;
    const MagicCompanion* rules = rules_of(member, &id);
    const MagicSpell* s = rules ? find_rule(*rules, spell) : nullptr;
    if (!s || s->stock == 0 || !is_low(uses_left(id, spell), s->stock)) return true;
    const Item* item = objects.objects.find(target);
    const Actor* foe = item ? item->as_actor() : nullptr;
    const Party* party = party_of(features);
    const std::uint16_t me = member_actor(member);
    // Saving doses applies to foes alone: a target that is no actor, a party member or the caster
    // passes.
    if (!foe || (party && party->in_party(target)) || target == me) return true;
    const std::int32_t foe_level = leveling.monster_level(*foe);
    // With few doses left, a caster two or more levels above the foe holds back: level 5 against
    // level 3 does, 4 against 3 doesn't. A foe level of 0 or less skips this test.
    if (foe_level > 0 && leveling.level_of(me) >= foe_level + 2) return false;
    if (const CompanionSpell* cs = party ? party->find_spell(spell) : nullptr; cs && cs->damage_max > 0) {
        const std::int64_t mean = (std::int64_t{cs->damage_max} + cs->damage_min) / 2;
        // Holds back when the foe's hit points are at most half the mean damage. For damage 4 to 9
        // the mean is 6 in whole numbers, so a foe with 3 hit points isn't worth a dose and one
        // with 4 is.
        if (2 * std::int64_t{foe->hit_points} <= mean) return false;
    }
    return true;
}

// The first cast from a full stock of 10 creates the entry with 9. Spells without reagents return
// early and never get an entry.
void CompanionMagic::use_dose(std::int32_t member, std::string_view spell) {
    const std::string id = companion_id(member);
    if (id.empty()) return;
    const std::int32_t left = uses_left(id, spell);
    if (left < 0) return;
    doses_left[id][std::string(spell)] = std::max(left - 1, 0);
}

// One unlocked spell at zero settles "out" at once, while "low" waits until the rest have been
// looked at. Locked spells are passed over, since the companion can't cast them yet.
std::string CompanionMagic::reagent_state(std::int32_t member) const {
    std::string id;
    const MagicCompanion* rules = rules_of(member, &id);
    if (!rules || !is_school(rules->school)) return {};
    bool low = false;
    for (const MagicSpell& s : rules->spells) {
        const CompanionCastCheck check = check_cast(member, s.id);
        if (check.locked) continue;
        if (check.uses == 0) return "out";
        if (check.uses > 0 && is_low(check.uses, s.stock)) low = true;
    }
    return low ? "low" : "ok";
}

// Follows the spell order of the party definition and leaves out spells the party doesn't know.
// Entries read like "Name 7/10", "Name (locked: level 3)", or the bare name when no doses apply.
std::string CompanionMagic::describe(std::int32_t member) const {
    const Party* party = party_of(features);
    if (!party || member < 0 || static_cast<std::size_t>(member) >= party->definitions.size()) return {};
    std::string text;
    for (const std::string& spell : party->definitions[static_cast<std::size_t>(member)].spells) {
        const CompanionSpell* cs = party->find_spell(spell);
        if (!cs) continue;
        if (!text.empty()) text += ", ";
        text += cs->name;
        const CompanionCastCheck check = check_cast(member, spell);
        if (check.locked)
            text += " (locked: " + check.reason + ")";
        else if (check.uses >= 0)
            text += " " + std::to_string(check.uses) + "/" + std::to_string(check.stock);
    }
    return text;
}

// Adds up the missing doses, locked spells included: a stock of 10 with 7 left at 2 obsidian costs
// 6.
std::int32_t CompanionMagic::restock_cost(std::int32_t member) const {
    std::string id;
    const MagicCompanion* rules = rules_of(member, &id);
    if (!rules || !is_school(rules->school)) return 0;
    // Stocks and prices come from the data file; their products are summed in 64 bits.
    std::int64_t total = 0;
    for (const MagicSpell& s : rules->spells) {
        const std::int32_t left = uses_left(id, s.id);
        if (left < 0) continue;
        total += (std::int64_t{s.stock} - left) * s.price;
        // Capping after each spell keeps the running sum small enough that the next product can't
        // overflow 64 bits.
        total = std::min<std::int64_t>(total, int32_max);
    }
    return held_to_i32(total);
}

}  // namespace vr
