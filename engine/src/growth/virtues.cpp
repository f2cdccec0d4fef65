/*
 * Turns kills, thefts and awards into virtue points and marks. The marks are strings in one
 * ordered set, which both stop a thing from counting twice and hold the record that later sums are
 * made from. Earned points go through add_points, which spends the key's mark before it changes a
 * value; a vice changes no value, and infamy is added up from the vice marks whenever it is asked
 * for. Switching the feature off stops points, vices and the kill and theft hooks, but not story
 * marks, queries or the debug setters. Counting and erasing by kind rely on marks with a common
 * prefix standing together in sort order.
 */
#include "growth/virtues.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <numeric>

#include "gamedata/store_setting.h"
#include "world/actor.h"
#include "world/feature_of.h"
#include "world/message_feed.h"
#include "world/option_registry.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"

namespace vr {

namespace {

// Index of the virtue that on_kill pays for both of its awards.
constexpr std::int32_t valor = 2;
// Victims below this id are the game's own people; shape 708 is a townsperson of no fixed id.
constexpr std::uint16_t first_creature_id = 256;
constexpr std::uint16_t townsperson_shape = 708;
// Base for the number in a townsperson's murder mark, as the victim's id would not tell one from
// another. The murders counted so far are added: with two on record the next is murder/10002.
// Other people are marked by an id below 256, so the two ranges cannot meet.
constexpr std::int32_t murder_of_townsperson = 10000;
// The dead of the invasion, the maps they walk and the global that is set while they do.
constexpr std::uint16_t invasion_shape = 142;
constexpr std::array<std::uint8_t, 3> invasion_maps = {39, 40, 41};
constexpr std::uint32_t invasion_global = 58;

constexpr std::string_view story_prefix = "mark/";
constexpr std::string_view vice_prefix = "Vice/";

std::string mark_of(std::int32_t virtue, std::string_view key) {
    std::string mark(Virtues::virtue_name(virtue));
    mark += '/';
    mark += key;
    return mark;
}

std::string joined(std::string_view a, std::string_view b) {
    std::string s(a);
    s += b;
    return s;
}

// The tail after the last "/" read as a leading decimal number, held within the 32-bit range as it
// is read, so that a damaged save's mark cannot overflow; 0 when the tail is no number.
std::int64_t vice_amount(std::string_view mark) {
    // Without a "/" rfind gives npos, and npos + 1 wraps to 0, so the whole mark is read.
    std::string_view tail = mark.substr(mark.rfind('/') + 1);
    while (!tail.empty() && std::isspace(static_cast<unsigned char>(tail.front()))) tail.remove_prefix(1);
    bool negative = false;
    if (!tail.empty() && (tail.front() == '-' || tail.front() == '+')) {
        negative = tail.front() == '-';
        tail.remove_prefix(1);
    }
    constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    std::int64_t n = 0;
    for (char c : tail) {
        if (c < '0' || c > '9') break;
        // The cap is one above the limit so that a negative number can still reach -2147483648; a
        // positive one is cut back to 2147483647 on return. Stopping here also keeps n * 10 far
        // inside 64 bits.
        n = std::min(limit + 1, n * 10 + (c - '0'));
    }
    return negative ? -n : std::min(n, limit);
}

// Whether a's enemies include b's alignment.
bool is_enemy(const Actor& a, const Actor& b) {
    return (a.enemy_alignment & b.alignment) != 0;
}

bool starts_with(std::string_view text, std::string_view prefix) {
    // substr shortens to what is there, so a text shorter than the prefix compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::int32_t Virtues::total() const {
    return std::accumulate(values.begin(), values.end(), 0);
}

bool Virtues::has_mark(std::int32_t virtue, std::string_view key) const {
    return marks.contains(mark_of(virtue, key));
}

bool Virtues::has_story_mark(std::string_view name) const {
    return marks.contains(joined(story_prefix, name));
}

std::size_t Virtues::count_prefix(std::string_view prefix) const {
    std::size_t n = 0;
    // lower_bound finds the first mark not sorted before the prefix; the matches follow it without
    // a gap, so the first mismatch ends the count.
    for (auto it = marks.lower_bound(prefix); it != marks.end() && starts_with(*it, prefix); ++it) ++n;
    return n;
}

bool Virtues::has_vice_kind(std::string_view kind) const {
    // The closing "/" keeps "theft/1" from matching a mark such as "Vice/theft/12/1".
    return count_prefix(joined(joined(vice_prefix, kind), "/")) > 0;
}

std::int32_t Virtues::infamy() const {
    std::int64_t sum = 0;
    for (auto it = marks.lower_bound(vice_prefix); it != marks.end() && starts_with(*it, vice_prefix); ++it)
        sum += vice_amount(*it);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

std::vector<std::string> Virtues::mark_list() const {
    std::set<std::string, std::less<>> found;
    for (const Deed& deed : deeds)
        if (!deed.mark.empty()) found.insert(deed.mark);
    for (const EpilogueEntry& entry : epilogue_entries)
        if (starts_with(entry.key, story_prefix)) found.insert(entry.key.substr(story_prefix.size()));
    for (auto it = marks.lower_bound(story_prefix); it != marks.end() && starts_with(*it, story_prefix); ++it)
        found.insert(it->substr(story_prefix.size()));
    return {found.begin(), found.end()};
}

void Virtues::tell(std::string text) const {
    features.messages.push(feed_channel::messages, feed_kind::notice, std::move(text), avatar_id);
}

std::int32_t Virtues::add_points(std::int32_t virtue, std::int32_t points, std::string_view key) {
    if (points == 0 || virtue < 0 || virtue >= virtue_count || !enabled) return 0;
    // Comes after the checks above, so a refused call leaves the key unspent. The insert is test
    // and record in one: it fails when the mark is already there. An empty key leaves no mark and
    // can pay again.
    if (!key.empty() && !marks.insert(mark_of(virtue, key)).second) return 0;
    auto& value = values[static_cast<std::size_t>(virtue)];
    const std::int32_t old = value;
    // Summed in 64 bits so that large points cannot overflow. With a maximum of 50, 48 + 5 gives
    // 53, is held at 50, and the change returned is 2.
    const std::int64_t raised = static_cast<std::int64_t>(old) + points;
    value = static_cast<std::int32_t>(std::min<std::int64_t>(maximum, std::max<std::int64_t>(0, raised)));
    const std::int32_t diff = value - old;
    if (diff > 0) {
        // A rise joins the entry of the same virtue that is still waiting, so several quick awards
        // show as one gain; a fall queues nothing.
        auto gain = std::find_if(pending_gains.begin(), pending_gains.end(),
                                 [&](const VirtueGain& g) { return g.virtue == virtue; });
        if (gain != pending_gains.end())
            gain->points += diff;
        else
            pending_gains.push_back({virtue, diff, 0});
    }
    return diff;
}

std::int32_t Virtues::award(std::int32_t virtue, std::int32_t points, std::string_view key,
                            std::string_view message) {
    const std::int32_t applied = add_points(virtue, points, key);
    // Tests the change and not the points asked for, so a spent key or a value already at the
    // maximum gives no message.
    if (applied > 0)
        tell(message.empty() ? "Your " + std::string(virtue_name(virtue)) + " grows." : std::string(message));
    return applied;
}

std::int32_t Virtues::record_vice(std::int32_t amount, std::string_view kind, std::string_view text) {
    if (amount <= 0 || !enabled || kind.empty() || has_vice_kind(kind)) return 0;
    // The amount goes last because vice_amount reads the tail: "theft/812" with 1 becomes
    // "Vice/theft/812/1". has_vice_kind stops short of that tail, so the same kind is refused
    // whatever its amount.
    marks.insert(joined(vice_prefix, kind) + "/" + std::to_string(amount));
    if (!text.empty()) tell(std::string(text));
    return amount;
}

void Virtues::on_theft(std::uint16_t item) {
    if (!enabled) return;
    const std::size_t count = count_prefix("Vice/theft/");
    // A negative theft_times counts as 0 and lets nothing be recorded. Stealing the same item
    // again adds no mark, so it uses up none of the allowance.
    if (count >= static_cast<std::size_t>(std::max(0, theft_times))) return;
    record_vice(theft_points, "theft/" + std::to_string(item),
                count == 0 ? "You took what was not yours. Voren will remember." : "");
}

void Virtues::on_kill(std::uint16_t victim_id, std::uint16_t killer, std::int32_t victim_level,
                      std::int32_t avatar_level) {
    if (!enabled) return;
    const Item* victim_item = objects.objects.find(victim_id);
    const Actor* victim = victim_item ? victim_item->as_actor() : nullptr;
    if (!victim || killer == 0 || victim_id == avatar_id) return;
    // A companion's kill goes on to the murder and invasion checks like the Avatar's own; the
    // award for a far stronger foe below asks for the Avatar's own blow.
    if (killer != avatar_id && !features.in_same_party(avatar_id, killer)) return;
    if (features.in_same_party(avatar_id, victim_id)) return;

    const Item* avatar_item = objects.objects.avatar_item();
    const Actor* avatar = avatar_item ? avatar_item->as_actor() : nullptr;
    const bool person = victim_id < first_creature_id || victim->shape == townsperson_shape;
    // Enmity on either side is enough to make the death no murder.
    if (avatar && person && !is_enemy(*victim, *avatar) && !is_enemy(*avatar, *victim)) {
        const std::size_t count = count_prefix("Vice/murder/");
        if (count < static_cast<std::size_t>(std::max(0, murder_times))) {
            const std::int64_t n = victim->shape == townsperson_shape
                                       ? murder_of_townsperson + static_cast<std::int64_t>(count)
                                       : std::int64_t{victim_id};
            record_vice(murder_points, "murder/" + std::to_string(n),
                        "Innocent blood is on your hands. Voren will remember.");
        }
    }

    // Levels of -1 are turned away before they are compared. With beyond_levels at 3, an Avatar of
    // level 4 needs a foe of level 7 or higher.
    if (killer == avatar_id && victim_level >= 0 && avatar_level >= 0 &&
        static_cast<std::int64_t>(victim_level) >= static_cast<std::int64_t>(avatar_level) + beyond_levels) {
        // Takes the first free number and stops, so one kill pays once and the numbered marks cap
        // the total at beyond_times.
        for (std::int32_t i = 1; i <= beyond_times; ++i) {
            const std::string key = "beyond/" + std::to_string(i);
            if (has_mark(valor, key)) continue;
            award(valor, beyond_points, key, "You struck down a foe far beyond you. Your Valor grows.");
            break;
        }
    }

    const bool invasion_map = std::find(invasion_maps.begin(), invasion_maps.end(), victim->mapnum) != invasion_maps.end();
    if (victim->shape == invasion_shape && invasion_map &&
        processes.usecode.get_globals(invasion_global, 1) == 1 && !has_mark(valor, "invasion")) {
        // Finds the first kill number not yet marked. With invasion_kills at 5 and four marks set,
        // i is 5: the fifth mark is set and the award follows in the same call. With 0 or less the
        // loop is skipped and the first kill pays.
        std::int32_t i = 1;
        if (invasion_kills >= 1) {
            while (i <= invasion_kills && has_story_mark("invasion_kill/" + std::to_string(i))) ++i;
        }
        if (i <= invasion_kills) set_story_mark("invasion_kill/" + std::to_string(i));
        if (i >= invasion_kills)
            award(valor, invasion_points, "invasion", "You stood with Tenebrae against the dead. Your Valor grows.");
    }
}

void Virtues::set_story_mark(std::string_view name) {
    marks.insert(joined(story_prefix, name));
}

void Virtues::clear_story_mark(std::string_view name) {
    if (const auto it = marks.find(joined(story_prefix, name)); it != marks.end()) marks.erase(it);
}

// load_state calls this before it reads, so a section refused for its tag or version leaves an
// empty state, not the former one.
void Virtues::reset() {
    values.fill(0);
    marks.clear();
    pending_gains.clear();
    shown_gains.clear();
}

void Virtues::debug_set(std::int32_t virtue, std::int32_t value) {
    if (virtue < 0 || virtue >= virtue_count) return;
    values[static_cast<std::size_t>(virtue)] = std::min(maximum, std::max(0, value));
}

void Virtues::clear_vices() {
    auto it = marks.lower_bound(vice_prefix);
    while (it != marks.end() && starts_with(*it, vice_prefix)) it = marks.erase(it);
}

void Virtues::debug_set_infamy(std::int32_t n) {
    constexpr std::string_view debug_prefix = "Vice/debug/";
    auto it = marks.lower_bound(debug_prefix);
    while (it != marks.end() && starts_with(*it, debug_prefix)) it = marks.erase(it);
    // Measured after the old debug vice is gone, so this is the infamy really earned. With 7
    // earned, a target of 10 adds "Vice/debug/3"; a target of 4 erases the earned vices and adds
    // "Vice/debug/4", after which those kinds can be recorded anew.
    std::int64_t d = infamy();
    const std::int64_t e = std::max(0, n);
    if (e < d) {
        clear_vices();
        d = 0;
    }
    if (d < e) marks.insert(joined(debug_prefix, std::to_string(e - d)));
}

namespace {

OptionRow virtues_row(const WorldRoles& roles) {
    WorldFeatures& world = roles.features;
    OptionRow row;
    row.label = "Virtues:";
    row.section = "Game";
    row.kind = 0;
    // Both callbacks look the virtues up at each call, so a world without them reads "Off" and
    // ignores a change. They hold a reference to the features, which must outlive the row.
    row.value = [&world] {
        const Virtues* v = virtues_of(world);
        return std::string(v && v->enabled ? "On" : "Off");
    };
    // The argument is unused: with two states every change is a flip.
    row.change = [&world](std::int32_t) {
        Virtues* v = virtues_of(world);
        if (!v) return;
        v->enabled = !v->enabled;
        store_switch("virtues", v->enabled);
    };
    return row;
}

}  // namespace

void Virtues::register_options() {
    static bool registered = false;
    register_options_once(registered, {virtues_row});
}

Virtues* virtues_of(WorldFeatures& world) {
    return feature_of(world.virtues);
}

const Virtues* virtues_of(const WorldFeatures& world) {
    return feature_of(world.virtues);
}

}  // namespace vr
