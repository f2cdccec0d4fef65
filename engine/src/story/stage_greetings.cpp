// People greeting the Avatar as he passes, from the first stage on.
#include <cstdlib>
#include <string>

#include "story/world_stages.h"
#include "world/actor.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_objects.h"
#include "world/world_talk.h"

namespace vr {

namespace {

// The object ids of the people who may greet: the NPC numbers after the Avatar.
constexpr std::uint16_t kFirstGreeter = 2;
// Inclusive, as greet loops while the id is at most this. The counter has 16 bits, so a limit of
// 65535 would never end the loop.
constexpr std::uint16_t kLastGreeter = 255;
// A greeter stands at most this far above or below the Avatar.
constexpr std::int64_t kGreetHeight = 48;
// Any one of these bits keeps a person silent. The Avatar's own test in greet uses only in_combat
// and dead.
constexpr std::uint32_t kUnwillingFlags = actor_flag::in_combat | actor_flag::dead | actor_flag::feign_death;

// The search goes on behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty: an empty one matches everywhere and the loop
// would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

// Returns the id of the person who spoke, or 0 when nobody did. A forced call skips the two waits
// and the chance, but the tests of stage, map, talk and combat still hold.
std::uint16_t WorldStages::greet(bool forced) {
    const std::int32_t s = stage();
    if (!virtues_active() || s < 1) return 0;
    if (greeting.lines.empty() || !in_set(greeting.maps, world_map.map.map_number)) return 0;
    if (talk.avatar_stasis || talk.conversation_blocks() || !talk.barks.empty()) return 0;
    if (features.turn_combat && features.turn_combat->fight_running()) return 0;
    const Actor* avatar = actor_of(objects, 1);
    if (!avatar || (avatar->actor_flags & (actor_flag::in_combat | actor_flag::dead))) return 0;
    if (!forced) {
        // Until the first greeting last_greeting_tick means nothing, which is why greeted is asked
        // first.
        if (greeted && tick_count - last_greeting_tick < static_cast<std::uint32_t>(greeting.wait)) return 0;
        if (unit_draw() >= greeting.chance[static_cast<std::size_t>(s)]) return 0;
    }
    const std::optional<WorldPoint> at = objects.item_position(1);
    if (!at) return 0;
    std::vector<std::uint16_t> candidates;
    for (std::uint16_t id = kFirstGreeter; id <= kLastGreeter; ++id) {
        if (!may_greet(id, at->x, at->y, at->z)) continue;
        const auto last = speaker_greeted.find(id);
        if (last != speaker_greeted.end() && !forced &&
            tick_count - last->second < static_cast<std::uint32_t>(greeting.person_wait))
            continue;
        // Only people with something to say are kept, so the speaker drawn below has at least one
        // line and the draw from the pool has a valid range.
        if (!lines_for(id).empty()) candidates.push_back(id);
    }
    if (candidates.empty()) return 0;
    const std::uint16_t speaker =
        candidates[static_cast<std::size_t>(int_draw(0, static_cast<std::int32_t>(candidates.size()) - 1))];

    // These pointers lead into greeting.lines, which must not change until the bark is out.
    const std::vector<const GreetingLine*> lines = lines_for(speaker);
    std::vector<const GreetingLine*> fresh;
    // Only a line tied to a mark can be fresh, and only until its text has been spoken by anyone.
    // Such lines push the general ones out of the pool; once all are spoken, the whole list is
    // drawn from again.
    for (const GreetingLine* line : lines)
        if (!line->key.empty() && spoken_texts.count(line->text) == 0) fresh.push_back(line);
    const std::vector<const GreetingLine*>& pool = fresh.empty() ? lines : fresh;
    auto pick = static_cast<std::size_t>(int_draw(0, static_cast<std::int32_t>(pool.size()) - 1));
    // The same words twice in a row only when there is nothing else to say.
    if (pool.size() >= 2 && pool[pick]->text == last_greeting_text) pick = (pick + 1) % pool.size();
    const GreetingLine& line = *pool[pick];

    // The text is remembered with its {you} still in place, since later calls compare it with the
    // raw line.text.
    spoken_texts.insert(line.text);
    last_greeting_text = line.text;
    speaker_greeted[speaker] = tick_count;
    last_greeting_tick = tick_count;
    greeted = true;
    talk.item_bark(speaker, fill_you(line.text));
    return speaker;
}

bool WorldStages::may_greet(std::uint16_t id, std::int32_t ax, std::int32_t ay, std::int32_t az) const {
    const Actor* person = actor_of(objects, id);
    if (!person || person->parent != 0 || !(person->ext_flags & item_ext_flag::listed)) return false;
    if (person->mapnum != world_map.map.map_number) return false;
    if ((person->actor_flags & kUnwillingFlags) || (person->flags & item_flag::invisible)) return false;
    if (greeting.not_shapes.count(person->shape) != 0 || greeting.not_npcs.count(id) != 0) return false;
    // A shape with a creature record counts as a monster unless people_shapes lists it.
    if (features.creatures && features.creatures->record(person->shape) &&
        greeting.people_shapes.count(person->shape) == 0)
        return false;
    if (features.party && features.party->in_party(id)) return false;
    const std::optional<WorldPoint> p = objects.item_position(id);
    if (!p) return false;
    // The reach is a square, not a circle: with a range of 300, someone 300 away on both axes
    // still greets. The differences are taken in 64 bits so that far apart coordinates cannot
    // overflow.
    const std::int64_t range = greeting.range;
    if (std::llabs(std::int64_t{p->x} - ax) > range || std::llabs(std::int64_t{p->y} - ay) > range ||
        std::llabs(std::int64_t{p->z} - az) > kGreetHeight)
        return false;
    return world_map.map.in_fast_area(p->x, p->y);
}

std::vector<const GreetingLine*> WorldStages::lines_for(std::uint16_t id) const {
    std::vector<const GreetingLine*> out;
    const Actor* person = actor_of(objects, id);
    if (!person) return out;
    const bool guard = greeting.guard_shapes.count(person->shape) != 0;
    const std::int32_t s = stage();
    for (const GreetingLine& line : greeting.lines) {
        // Guard and town lines exclude each other; a line with any other value in who fits nobody.
        const bool kind_ok = line.who == greeter_anybody || (line.who == greeter_guard && guard) ||
                             (line.who == greeter_town && !guard);
        if (s >= line.min_stage && kind_ok && line_key_ok(line)) out.push_back(&line);
    }
    return out;
}

// A line without a key is open to all. One with a key needs that mark, and fails when there is no
// virtues feature to hold it.
bool WorldStages::line_key_ok(const GreetingLine& line) const {
    if (line.key.empty()) return true;
    return features.virtues && features.virtues->marks.count(line.key) != 0;
}

// Works on its own copy. Without the mark "Hail, {you}!" becomes "Hail, stranger!"; with it both
// spellings give "Avatar".
std::string WorldStages::fill_you(std::string text) const {
    const bool known = features.virtues && features.virtues->has_story_mark("known_avatar");
    replace_all(text, "{you}", known ? "Avatar" : "stranger");
    replace_all(text, "{You}", known ? "Avatar" : "Stranger");
    return text;
}

}  // namespace vr
