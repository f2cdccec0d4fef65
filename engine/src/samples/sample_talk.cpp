/*
 * Assembles usecode scripts that speak through item_bark and files them in the game's class table.
 * The villager's talk is a loop: greet once, ask, compare the answer with each one that has a
 * reply, then ask again or fall out to the farewell. Looks are one-line scripts under an item's
 * shape number or a character's class number.
 */
#include "samples/sample_talk.h"

#include <iterator>
#include <string_view>

#include "gamedata/world_ids.h"
#include "samples/sample_windows.h"
#include "samples/usecode_script.h"

namespace vr::kit {

namespace {

using namespace sample;

constexpr std::uint32_t use_event = 1;
// A character's usecode class is this one plus its NPC number.
constexpr std::uint32_t npc_class_base = 1024;
constexpr std::uint16_t item_bark = 0x49, item_ask = 0x4A;

// A line over the villager, waited for until it has been read.
void say(UsecodeScript& s, std::string_view text) {
    s.push_string(text).as_pointer().push_this().call(item_bark, 8).wait_for_result();
}

}  // namespace

void add_villager_talk(SampleGameDesc& g) {
    constexpr std::int8_t chosen = -2;
    UsecodeScript s;
    s.name_process_after_this();
    s.reserve_locals(2);
    say(s, villager_greeting);
    // Taken after the greeting, so that jumping back here shows the answers again without greeting
    // twice.
    const std::size_t ask = s.position();
    for (const char* answer : villager_answers) s.push_string(answer);
    s.make_string_list(static_cast<std::uint8_t>(std::size(villager_answers)));
    // The menu waits for the player's answer; the script only goes on when one was given.
    s.push_zero_dword().call(item_ask, 6).wait_for_result();
    s.push_wake_value().pop_local(chosen);
    // Replies pair with answers by index, so answers without a reply must come last: with three
    // replies, "Bye" at index 3 matches nothing and reaches the farewell.
    for (std::size_t i = 0; i < std::size(villager_replies); ++i) {
        s.push_local_string(chosen).push_string(villager_answers[i]).strings_equal();
        // The forward jump's target is not known yet; land fills it in once the reply has been
        // written.
        const std::size_t other = s.jump_if_zero();
        say(s, villager_replies[i]);
        s.jump_to(ask);
        s.land(other);
    }
    say(s, villager_farewell);
    s.ret();
    s.add_to(g.usecode, npc_class_base + villager_npc, "VILLAGER", use_event);
}

void add_look_names(SampleGameDesc& g) {
    constexpr std::uint32_t look_event = 0;
    auto look = [&](std::uint32_t number, const std::string& name, std::string_view text) {
        UsecodeScript s;
        s.push_string(text).as_pointer().push_this().call(item_bark, 8).ret();
        s.add_to(g.usecode, number, name, look_event);
    };
    // Class 1024 + 2 = 1026, the same one that holds the conversation.
    look(npc_class_base + villager_npc, "VILLAGER", "a villager");
    look(crate, "CRATE", "a crate");
    look(potion, "POTION", "a potion");
    look(coins, "COINS", "some gold coins");
    look(key, "KEY", "a key");
    look(apple, "APPLE", "an apple");
    look(chest, "CHEST", "a chest");
    look(rock, "ROCK", "a rock");
    look(pouch, "POUCH", "a pouch");
    look(backpack, "BACKPACK", "a backpack");
    look(helmet, "HELMET", "a helmet");
}

}  // namespace vr::kit
