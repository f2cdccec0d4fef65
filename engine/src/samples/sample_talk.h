#pragma once
#include <cstdint>

#include "samples/sample_game.h"

namespace vr::kit {

namespace sample {
// The villager of the start room as a character: his NPC number, whose usecode class is his.
inline constexpr std::uint16_t villager_npc = 2;
// What he says and offers: a greeting, four answers, and a farewell once one is chosen.
inline constexpr const char* villager_greeting = "Hello, stranger.";
inline constexpr const char* villager_answers[] = {"Who are you?", "Job", "What of the chest in here?",
                                                   "Bye"};
inline constexpr const char* villager_farewell = "Farewell.";
}  // namespace sample

// Gives the villager a conversation, so that the sample game has someone to talk to: used (a double
// click), he greets, shows his answers and takes leave once the player has chosen one.
void add_villager_talk(SampleGameDesc& g);

}  // namespace vr::kit
