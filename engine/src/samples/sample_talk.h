#pragma once
#include <cstdint>

#include "samples/sample_game.h"

namespace vr::kit {

namespace sample {
// The villager of the start room as a character: his NPC number, whose usecode class is his.
inline constexpr std::uint16_t villager_npc = 2;
// What he says and offers: a greeting, four answers, a reply to each of the first three (after which
// he asks again), and a farewell when "Bye" is chosen.
inline constexpr const char* villager_greeting = "Hello, stranger.";
inline constexpr const char* villager_answers[] = {"Who are you?", "Job", "What of the chest in here?",
                                                   "Bye"};
inline constexpr const char* villager_replies[] = {"I am Oswin, keeper of this room.",
                                                   "I sweep the floor and mind the chest.",
                                                   "It holds a potion. Take it if you need it."};
inline constexpr const char* villager_farewell = "Farewell.";
}  // namespace sample

// Gives the villager a conversation, so that the sample game has someone to talk to: used (a double
// click), he greets and shows his answers; he replies to each and asks again, until "Bye" (or an
// answer of someone else's, such as a topic the engine's dialogue adds), when he takes leave.
void add_villager_talk(SampleGameDesc& g);

// Gives the villager and the items of the sample game a name that a look (a click) shows over them:
// "a villager", "a crate", "a potion" ...
void add_look_names(SampleGameDesc& g);

}  // namespace vr::kit
