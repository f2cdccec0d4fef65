// The statues: turning to stone, the countdown back to flesh, the grey colours and the save section.
#include "processes/rock_flesh.h"

#include <algorithm>
#include <optional>

#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "world/actor.h"
#include "world/feature_of.h"
#include "world/world_features.h"
#include "world/world_objects.h"

namespace vr::rock_flesh {

namespace {

// Two minutes of world steps, or twelve rounds of a turn-based fight.
constexpr std::int32_t stone_frames = 3600;
constexpr std::int32_t stone_rounds = 12;
// The flag that turning to stone clears along with making the actor immortal.
constexpr std::uint32_t stone_clears = 0x1;
constexpr std::int32_t stone_sound = 57;
constexpr std::int32_t sound_priority = 96;
constexpr std::int32_t sound_volume = 128;

constexpr char section_tag[] = "RKFL";
constexpr std::uint8_t section_version = 1;
// A record: id, frames, rounds and the flag. More statues than the party has members never occur,
// so a longer list is read only as far as this.
constexpr std::uint64_t record_bytes = 2 + 4 + 4 + 1;
constexpr std::uint32_t max_records = 256;

// Null for an unknown id, an item that is no actor, and a dead actor alike.
Actor* living_actor(WorldObjects& world, std::uint16_t id) {
    Item* item = world.objects.find(id);
    Actor* actor = item ? item->as_actor() : nullptr;
    return actor && !(actor->actor_flags & actor_flag::dead) ? actor : nullptr;
}

// A world without turn-based combat counts as having no fight, so its statues run on frames.
bool fight_running(const WorldFeatures& world) {
    return world.turn_combat && world.turn_combat->fight_running();
}

}  // namespace

StatueSet* statues_of(WorldFeatures& world) {
    return feature_of(world.statues);
}

const StatueSet* statues_of(const WorldFeatures& world) {
    return feature_of(world.statues);
}

void StatueSet::save(SaveWriter& out) const {
    // No statues, no section: `load` takes a missing tag to mean an empty set.
    if (statues.empty()) return;
    out.put_tag(section_tag);
    out.put_u8(section_version);
    out.put_u32(static_cast<std::uint32_t>(statues.size()));
    // The map is ordered by id, so equal sets are written in the same order.
    for (const auto& [id, statue] : statues) {
        out.put_u16(id);
        out.put_i32(statue.frames);
        out.put_i32(statue.rounds);
        out.put_flag(statue.was_immortal);
    }
}

void StatueSet::load(SaveReader& in) {
    statues.clear();
    // The old statues are gone by now, so a save without this section loads as a world without
    // statues. Peeking leaves the tag in place for whatever reads next.
    if (in.bad() || !in.peek_tag(section_tag)) return;
    in.expect_tag(section_tag);
    if (in.read_u8() != section_version) return;
    const std::uint32_t count = std::min(in.read_u32(), max_records);
    // The count is checked against the record size before the loop relies on it.
    if (in.bad() || !in.check_count(count, record_bytes)) return;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint16_t id = in.read_u16();
        Statue statue;
        statue.frames = static_cast<std::int32_t>(in.read_u32());
        statue.rounds = static_cast<std::int32_t>(in.read_u32());
        statue.was_immortal = in.read_flag();
        if (in.bad()) return;
        // `last_round` keeps its default of -1, so the first tick in a fight only notes the round.
        // An id that occurs twice keeps its later record.
        statues[id] = statue;
    }
}

bool turn_to_stone(WorldObjects& objects, WorldFeatures& features, std::uint16_t id) {
    StatueSet* set = statues_of(features);
    Actor* actor = living_actor(objects, id);
    if (!set || !actor || (id != avatar_id && !features.in_same_party(avatar_id, id))) return false;
    const auto found = set->statues.find(id);
    Statue statue;
    // On a renewal the actor is immortal through the spell itself, so the answer from the first
    // casting is kept. Reading the flag again would leave the actor immortal for good.
    statue.was_immortal =
        found != set->statues.end() ? found->second.was_immortal : (actor->actor_flags & actor_flag::immortal) != 0;
    statue.frames = stone_frames;
    statue.rounds = stone_rounds;
    // In a fight the current round is the starting point, so the round of the casting takes
    // nothing off.
    statue.last_round = fight_running(features) ? features.turn_combat->round : -1;
    set->statues[id] = statue;
    actor->actor_flags = (actor->actor_flags & ~stone_clears) | actor_flag::immortal;
    log_line("rock flesh: actor %u turned to stone (%d frames / %d rounds)", id, stone_frames,
             stone_rounds);
    return true;
}

// Only one of the two counters runs at a time: rounds during a turn-based fight, frames otherwise.
// Whichever runs out first ends the spell.
void tick(WorldObjects& objects, WorldFeatures& features) {
    StatueSet* set = statues_of(features);
    if (!set) return;
    const bool fight = fight_running(features);
    for (auto it = set->statues.begin(); it != set->statues.end();) {
        Statue& statue = it->second;
        if (fight) {
            const std::int32_t round = features.turn_combat->round;
            if (statue.last_round == -1) {
                statue.last_round = round;
            } else if (statue.last_round != round) {
                // Takes off all rounds passed since the last look: last seen 3 and now 5 turns 12
                // rounds left into 10. Further ticks within the same round take nothing.
                statue.rounds -= round - statue.last_round;
                statue.last_round = round;
            }
        } else {
            --statue.frames;
            // Forgets the round, so that a later fight with its own count isn't measured against
            // this one.
            statue.last_round = -1;
        }
        const std::uint16_t id = it->first;
        Item* item = objects.objects.find(id);
        Actor* actor = item ? item->as_actor() : nullptr;
        const bool alive = actor && !(actor->actor_flags & actor_flag::dead);
        if (alive && statue.frames >= 1 && statue.rounds >= 1) {
            ++it;
            continue;
        }
        // An actor who died as a statue still loses the spell's immortality; for one who no longer
        // exists, only the entry is dropped.
        if (actor) {
            if (!statue.was_immortal) actor->actor_flags &= ~actor_flag::immortal;
            if (features.sound)
                features.sound->play_sfx(stone_sound, sound_priority, 0, 0, sound_volume,
                                         SoundHooks::pitch_normal, 0);
        }
        log_line("rock flesh: actor %u is flesh again", id);
        // Erasing invalidates the iterator, so the loop goes on from the one returned.
        it = set->statues.erase(it);
    }
}

namespace {

// The palette's colours matched to greys: brightness lifted by 20 and capped, then the nearest
// colour that is itself grey, with strong colours kept away by the weighted spread.
RemapTable grey_remap_of(const PaletteColours& palette) {
    RemapTable remap{};
    // Index 255 is left out here and maps to itself below; it is no candidate for a match either.
    for (int i = 0; i < 255; ++i) {
        const Rgb c = palette[static_cast<std::size_t>(i)];
        const int brightness = (3 * c.r + 6 * c.g + c.b) / 10;
        // A colour of (100, 50, 20) has brightness (300 + 300 + 20) / 10 = 62 and so aims at grey
        // 82. The cap at 235 keeps the sum within 255.
        const int grey = std::min(brightness, 235) + 20;
        long best_score = -1;
        int best = 16;
        for (int j = 16; j <= 254; ++j) {
            const Rgb d = palette[static_cast<std::size_t>(j)];
            const long spread = std::max({d.r, d.g, d.b}) - std::min({d.r, d.g, d.b});
            const long dr = d.r - grey, dg = d.g - grey, db = d.b - grey;
            // For grey 82, a tinted (90, 80, 70) has spread 20 and scores 1600 + 212 = 1812, while
            // a plain (60, 60, 60) scores 3 * 484 = 1452 and wins although it is darker.
            const long score = 4 * spread * spread + dr * dr + dg * dg + db * db;
            // The comparison is strict, so the lowest index wins a tie.
            if (best_score < 0 || score < best_score) {
                best_score = score;
                best = j;
            }
        }
        remap[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(best);
    }
    remap[255] = 255;
    return remap;
}

}  // namespace

const RemapTable* stone_remap(const WorldObjects& objects, const WorldFeatures& features,
                              std::uint16_t actor) {
    const StatueSet* set = statues_of(features);
    if (!set || !set->statues.contains(actor)) return nullptr;
    // One table for the run, made again only for another game's colours.
    static std::optional<PaletteColours> made_from;
    static RemapTable remap{};
    // An empty `made_from` differs from any palette, so the first statue drawn builds the table.
    // Building scores 239 candidates for each of 255 colours, too much to repeat at each call.
    if (made_from != objects.game_data.palette8) {
        remap = grey_remap_of(objects.game_data.palette8);
        made_from = objects.game_data.palette8;
    }
    // Points at the one shared table: it stays valid, but its contents change when a call comes
    // with another palette.
    return &remap;
}

}  // namespace vr::rock_flesh
