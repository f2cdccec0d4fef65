#pragma once
#include <memory>

namespace vr {

class GameData;
class World;

// Builds the World of one game over the loaded game data (which must outlive it): the bare world
// with its SoundPlayer and its process factory, its intrinsic table, then one object per feature in
// this order: Party, Leveling, Creatures, Virtues, Spells, WorldStages, NpcDialog, TurnCombat; then
// the combat rules' hits (CombatHits), the ways to the item powers and to the story's services
// (ItemPowers, StoryServices) and last the window kinds (GumpWindows). The World owns them all and
// destroys them in reverse order. The one place that knows every library above the world; the game
// mode, the tools and the tests build their worlds here.
std::unique_ptr<World> build_world(const GameData& game_data);

}  // namespace vr
