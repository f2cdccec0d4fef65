#pragma once
// The sample villager's use script for conversations: it names its process after the villager, barks,
// opens an ask menu and barks again once it is answered.
#include <cstdint>
#include <string_view>

#include "kit/usecode_assembler.h"

namespace vr::kit {

inline constexpr std::uint16_t villager_id = 2;
inline constexpr std::uint32_t use_event = 0x01;

// A bark of the item the script runs for, waited for.
inline void say(UcAssembler& a, std::string_view text) {
    a.push_string(text).push_immediate_pointer().push_dword_local(6).call_intrinsic(8, 0x49).move_sp(-8);
    a.push_pid().push_retval().implies().move_sp(-2);
    a.suspend();
}

// The villager's use script: "Hello, stranger.", the menu Name | Job | Bye (the chosen string id into
// global 48), then "Farewell.".
inline UcAssembler villager_script() {
    UcAssembler a;
    a.on_event(use_event, a.here());
    // The process speaks for its item (type 0x100, the item read through the this pointer), as the
    // game's own conversation scripts name theirs.
    a.push_word(0x100).push_dword_local(6).deref(2).name_process();
    say(a, "Hello, stranger.");
    a.push_string("Name").push_string("Job").push_string("Bye").make_list(2, 3);
    a.push_dword(0).call_intrinsic(6, 0x4A).move_sp(-6);
    a.push_pid().push_retval().implies().move_sp(-2);
    a.suspend();
    a.push_result().truncate().pop_global(48, 16);
    say(a, "Farewell.");
    a.ret();
    return a;
}

}  // namespace vr::kit
