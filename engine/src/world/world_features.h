#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "world/collision_queries.h"
#include "world/combat_hooks.h"
#include "world/growth_hooks.h"
#include "world/message_feed.h"
#include "world/party_hooks.h"
#include "world/sound_hooks.h"
#include "world/statue_hooks.h"
#include "world/story_hooks.h"
#include "world/world_state.h"

namespace vr {

// The feature objects the game's set-up (game/game_world.h) builds over the world, and the world's
// services that hand their work to them: hits, kills, training, the party's rules for movement.
// Without its feature objects it is a world without those rules: nothing is hit, killed or trained.
class WorldFeatures : public PartyPassRule {
public:
    WorldFeatures() = default;
    ~WorldFeatures() = default;
    WorldFeatures(const WorldFeatures&) = delete;
    WorldFeatures& operator=(const WorldFeatures&) = delete;

    std::unique_ptr<SoundHooks> sound;  // the game's set-up builds it first; a bare World is silent
    // The item powers' state (combat/item_powers.h): the powers cooling down with the world steps
    // left (an entry is never 0), a power a wrong target pick sets off at the next step, and the
    // shake a power started (steps left, and the strength it set).
    std::map<std::string, std::uint32_t> item_power_cooldowns;
    std::string pending_item_power;
    std::int32_t power_quake_ticks = 0;
    std::int32_t power_quake_strength = 0;
    // Companion magic's bolts in the sky and its one-frame flash; the frame composition draws both
    // and clears the flash.
    std::vector<LightningBolt> lightning;
    bool flash = false;
    // The feature objects, built in this order; any of them may be absent, and a world step skips
    // what is absent.
    std::unique_ptr<PartyHooks> party;
    std::unique_ptr<LevelingHooks> leveling;
    std::unique_ptr<CreatureHooks> creatures;
    std::unique_ptr<StatueHooks> statues;
    std::unique_ptr<SpellHooks> spells;
    std::unique_ptr<VirtueHooks> virtues;
    std::unique_ptr<StageHooks> stages;
    std::unique_ptr<DialogHooks> npc_dialog;
    std::unique_ptr<TurnCombatHooks> turn_combat;
    std::unique_ptr<HitHooks> hits;
    std::unique_ptr<ItemPowerHooks> item_powers;
    std::unique_ptr<StoryServiceHooks> story_services;
    MessageFeed messages;

    // Whether the party is on and holds both as allies.
    bool in_same_party(std::uint16_t a, std::uint16_t b) const;
    // Whether the party is on and lets the mover through the other (both party members).
    bool party_lets_pass(std::uint16_t mover, std::uint16_t other) const override;
    // Hits, carried out by the combat rules (`hits`). Applies a hit to an object; always 0.
    std::uint16_t receive_hit(std::uint16_t target, std::uint16_t attacker, std::int32_t direction,
                              std::int16_t damage, std::uint16_t damage_type);
    // An explosion at the item: sprite and sound, then optionally destroys it (contents kept,
    // deferred) and hits everything near on the map.
    void explode_item(std::uint16_t id, bool destroy, bool blast);
    // The Avatar's practice of a stat (0 strength, 1 intelligence, 2 dexterity).
    void train_stat(std::int32_t stat, std::int32_t amount);
    // Makes the actor dead (see HitHooks::kill_actor); nothing in a world without the combat rules.
    void kill_actor(std::uint16_t actor, std::uint16_t damage_type);
};

}  // namespace vr
