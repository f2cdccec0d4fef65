#include "samples/sample_talk.h"

#include <iterator>
#include <string_view>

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
    UsecodeScript s;
    s.name_process_after_this();
    say(s, villager_greeting);
    for (const char* answer : villager_answers) s.push_string(answer);
    s.make_string_list(static_cast<std::uint8_t>(std::size(villager_answers)));
    // The menu waits for the player's answer; the script only goes on when one was given.
    s.push_zero_dword().call(item_ask, 6).wait_for_result();
    say(s, villager_farewell);
    s.ret();
    g.usecode.classes[npc_class_base + villager_npc] = s.take_class("VILLAGER", use_event);
}

}  // namespace vr::kit
