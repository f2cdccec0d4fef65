#pragma once
// Worlds for the fights' tests. Header only: include it only from test programs that link the game
// library.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "game/game_world.h"
#include "gamedata/game_data.h"
#include "kit/loaded_sample.h"
#include "kit/world_fixture.h"
#include "party/party.h"
#include "samples/sample_fight.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr::kit {

// The fight game's data (sample_fight), loaded on first use and kept for the whole test program.
inline const GameData& loaded_fight_game() {
    static TempDir dir;
    static GameData data;
    static const bool loaded = load_kept_game_files(dir, game_files(sample_fight()), data);
    EXPECT_TRUE(loaded) << data.error;
    return data;
}

// A new game of the fight game, the opening skipped: the Avatar in the room and the ghoul who
// comes for it once the first world step has made the fast area.
struct FightGame {
    std::unique_ptr<World> world = build_world(loaded_fight_game());

    FightGame() {
        world->skip_opening = true;
        world->new_game();
    }
    Actor& actor(std::uint16_t id) { return *world->objects.find(id)->as_actor(); }
    void steps(int n) {
        for (int i = 0; i < n; ++i) world->tick();
    }
};

// A bare test world with the fight game's type flags and actions, for fighters placed by hand.
struct FightWorld : TestWorld {
    FightWorld() {
        const SampleGameDesc fight = sample_fight();
        data.type_flags.load(typeflag_bytes(fight.type_flags));
        data.anim.load(anim_bytes(fight.anim));
    }

    // A fighter of the shape standing at the point, with its kind's alignments when it has a record.
    Actor& fighter(std::uint16_t id, std::uint16_t shape, std::int32_t x, std::int32_t y,
                   std::uint16_t hit_points = 30, std::uint16_t dexterity = 15, std::uint16_t strength = 10) {
        Actor& a = add_actor(id, shape, x, y, 0);
        a.hit_points = hit_points;
        a.dexterity = dexterity;
        a.strength = strength;
        a.last_anim = fight::stand;
        if (const auto record = world->creatures ? world->creatures->record(shape) : nullptr) {
            a.alignment = record->alignment();
            a.enemy_alignment = record->enemy_alignment();
        }
        return a;
    }

    // World::random answers with these values in turn (each taken modulo the range), then with 0.
    void script_rolls(std::vector<std::int32_t> rolls) {
        auto queue = std::make_shared<std::vector<std::int32_t>>(std::move(rolls));
        auto next = std::make_shared<std::size_t>(0);
        world->scripted_random = [queue, next](std::int32_t) {
            return *next < queue->size() ? (*queue)[(*next)++] : 0;
        };
    }
};

// Levelling that answers what a test sets, for the levelled branches of the fights.
struct LevelingDouble : LevelingHooks {
    std::uint16_t chest_trap_item(std::uint16_t, std::uint16_t,
                                  std::span<const std::uint8_t>) const override {
        return 0;
    }
    void on_actor_created(std::uint16_t) override {}
    void on_kill(std::uint16_t killed, std::uint16_t killer) override { kills.emplace_back(killed, killer); }
    void tick() override {}
    std::int32_t attack_speed_percent(std::uint16_t, std::uint32_t, bool) const override { return 100; }
    void warn_heavy_weapon(std::uint16_t, std::uint16_t) override {}
    bool on_growth_item_event(std::uint16_t, std::uint32_t) override { return false; }
    std::optional<MonsterStats> monster_stats(std::uint16_t) const override { return level_stats; }
    bool roll_critical(std::uint16_t) override { return dodges; }
    void reroll_stats(std::uint16_t actor) override { rerolled.push_back(actor); }
    // The double keeps no records, so its section is empty both ways.
    void save(SaveWriter&) const override {}
    bool load_state(SaveReader&) override { return true; }

    std::optional<MonsterStats> level_stats;
    bool dodges = false;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> kills;
    std::vector<std::uint16_t> rerolled;
};

// The party with companions who have not joined yet, a nearer foe to name for every fighter, and
// the damage of each hit it is told of.
struct PartyWithStrangers : Party {
    using Party::Party;
    bool is_unrecruited(std::uint16_t id) const override { return strangers.count(id) != 0; }
    std::uint16_t nearer_target(std::uint16_t, std::uint16_t) override { return nearer; }
    bool on_actor_hit(std::uint16_t, std::uint16_t, std::int32_t damage) override {
        hits_seen.push_back(damage);
        return false;
    }
    std::set<std::uint16_t> strangers;
    std::uint16_t nearer = 0;
    std::vector<std::int32_t> hits_seen;
};

}  // namespace vr::kit
