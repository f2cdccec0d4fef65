/*
 * Assembles a World by attaching the feature objects one after another and handing each the same
 * World through the interfaces it needs. The order matters: sound and processes must exist before
 * scripts can run, and the fight link needs the party already in place. The window callbacks come
 * last and look up their features when called. After most steps a note goes to the world trace, if
 * one is set.
 */
#include "game/game_world.h"

#include "audio/sound_player.h"
#include "combat/combat_rules.h"
#include "combat/creatures.h"
#include "combat/hits.h"
#include "combat/item_powers.h"
#include "combat/spells.h"
#include "combat/turn_combat.h"
#include "game/intrinsics.h"
#include "growth/leveling.h"
#include "growth/virtues.h"
#include "gumps/gump_windows.h"
#include "party/party.h"
#include "party/party_fight_link.h"
#include "processes/rock_flesh.h"
#include "processes/world_process_hooks.h"
#include "story/crit_path.h"
#include "story/npc_dialog.h"
#include "story/story_services.h"
#include "story/world_stages.h"
#include "world/world.h"
#include "world/world_trace.h"

namespace vr {

namespace {

// Does nothing when no trace is set, so the calls can stay in place.
void note(const char* step) {
    if (const WorldTrace& trace = world_trace()) trace(step);
}

}  // namespace

std::unique_ptr<World> build_world(const GameData& game_data) {
    auto world = std::make_unique<World>(game_data);
    // Names the object on the heap, whose address stays the same when the unique_ptr is returned;
    // the lambdas below that capture it depend on that.
    World& w = *world;
    // Sounds start as soon as scripts or processes run, so the player comes before anything else.
    w.sound = std::make_unique<SoundPlayer>(w, w, w, w, w);
    w.processes = std::make_unique<WorldProcessFactory>(w);
    register_intrinsics(w);
    note("intrinsics");
    auto party = std::make_unique<Party>(w);
    // A factory rather than an object: each call makes a new CritPath that the caller owns.
    party->make_crit_path = [] { return std::make_unique<CritPath>(); };
    w.party = std::move(party);
    note("party");
    w.leveling = std::make_unique<Leveling>(w, w, w, w, w, w.talk, w, w);
    note("leveling");
    auto creatures = std::make_unique<Creatures>(w, w, w, w, w, w, w.talk);
    creatures->make_crit_path = [] { return std::make_unique<CritPath>(); };
    w.creatures = std::move(creatures);
    note("creatures");
    w.statues = std::make_unique<rock_flesh::StatueSet>();
    w.virtues = std::make_unique<Virtues>(w, w, w, w, w, w.talk, w);
    note("virtues");
    w.spells = std::make_unique<Spells>(w, w, w, w);
    note("spells");
    w.stages = std::make_unique<WorldStages>(w, w, w, w, w, w.talk, w);
    note("stages");
    w.npc_dialog = std::make_unique<NpcDialog>(w, w, w, w, w, w.talk);
    note("npc_dialog");
    auto turn_combat = std::make_unique<TurnCombat>(w, w, w, w, w, w, w.talk, w, w);
    // Needs w.party from above. Without a Party the link stays null and the fights are built
    // without one.
    if (Party* p = party_of(w)) turn_combat->party = std::make_unique<PartyFightLink>(*p);
    w.turn_combat = std::move(turn_combat);
    note("turn_combat");
    w.hits = std::make_unique<CombatHits>(w, w, w, w, w, w, w.talk, w);
    w.item_powers = std::make_unique<ItemPowers>(w, w, w, w.talk, w);
    w.story_services = std::make_unique<StoryServices>(w, w, w, w.talk, w);
    auto windows = std::make_unique<GumpWindows>(w);
    // Looked up at each call, so the window shows the present value; a number outside the table or
    // a World without virtues gives 0 instead of reading past the array.
    windows->growth.virtue_value = [&w](std::int32_t virtue) {
        const Virtues* v = virtues_of(w);
        return v && virtue >= 0 && virtue < VirtueHooks::virtue_count ? v->values[virtue] : 0;
    };
    windows->growth.virtue_maximum = [&w] {
        const Virtues* v = virtues_of(w);
        // The fallback maximum applies only when the World has no Virtues.
        return v ? v->maximum : 50;
    };
    windows->growth.total_armour = [&w](std::uint16_t actor) { return total_armour(w, w, actor); };
    windows->growth.armour_value = [&w](std::uint16_t item) { return armour_value(w, item); };
    w.windows = std::move(windows);
    return world;
}

}  // namespace vr
