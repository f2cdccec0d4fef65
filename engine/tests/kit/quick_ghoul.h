#pragma once
// The fight sample with its ghoul as a match for a new Avatar: quick and strong, a step from him.
// The runs about what a fight leads to (a death, turn order) want a foe that does not wait.
#include "samples/sample_fight.h"

namespace vr::kit {

inline SampleGameDesc fight_with_quick_ghoul() {
    SampleGameDesc game = sample_fight();
    for (NpcDesc& npc : game.npcs)
        if (npc.number == fight::ghoul_npc) {
            npc.x = sample::room_x + 640;
            npc.y = sample::room_y + 704;
            npc.strength = 15;
            npc.dexterity = 20;
            npc.hit_points = 40;
        }
    return game;
}

}  // namespace vr::kit
