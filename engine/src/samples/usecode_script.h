#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "samples/byte_writer.h"
#include "samples/usecode_writer.h"

namespace vr::kit {

// The code of one usecode event handler for the sample game's own scripts, built instruction by
// instruction: the few that they need, each appended as the interpreter reads it.
class UsecodeScript {
public:
    UsecodeScript& push_word(std::uint16_t v);
    // A 32-bit zero, the empty argument some intrinsics take.
    UsecodeScript& push_zero_dword();
    UsecodeScript& push_string(std::string_view text);
    // The value on top becomes a pointer to itself, as item and string arguments are passed.
    UsecodeScript& as_pointer();
    // The pointer to the item the event runs for (the handler's first argument).
    UsecodeScript& push_this();
    // The process takes the item the event runs for as its own, as the game's conversations do.
    UsecodeScript& name_process_after_this();
    // A list of the `count` strings pushed last.
    UsecodeScript& make_string_list(std::uint8_t count);
    // Reserves `bytes` of zeroed locals below the frame, addressed by negative offsets (−2, −4 ...).
    UsecodeScript& reserve_locals(std::uint8_t bytes);
    // The last intrinsic's 16-bit result into a local.
    UsecodeScript& store_result(std::int8_t local);
    UsecodeScript& push_local(std::int8_t local);
    // The value on top into a local.
    UsecodeScript& pop_local(std::int8_t local);
    // A pointer to a local, for an intrinsic that writes its answer through one.
    UsecodeScript& push_local_pointer(std::int8_t local);
    // The 16-bit value the process was woken with (an ask menu's chosen answer).
    UsecodeScript& push_wake_value();
    // A copy of the string whose id a local holds.
    UsecodeScript& push_local_string(std::int8_t local);
    // Pops two strings, frees them and pushes whether their texts are equal.
    UsecodeScript& strings_equal();
    // A jump taken when the popped value is 0, to where `land` is later called with the returned mark.
    std::size_t jump_if_zero();
    void land(std::size_t mark);
    // The code's length so far, as a place to jump back to.
    std::size_t position() const { return m_code.size(); }
    UsecodeScript& jump_to(std::size_t place);
    // Calls an intrinsic and drops its arguments.
    UsecodeScript& call(std::uint16_t intrinsic, std::uint8_t arg_bytes);
    // Waits for the process the last intrinsic returned.
    UsecodeScript& wait_for_result();
    UsecodeScript& ret();

    // A class named `name` whose handler of `event` is this code; the script is used up.
    UsecodeClassDesc take_class(std::string name, std::uint32_t event);
    // Appends this code to class `number` of the file as its handler of `event`, keeping the class's
    // other handlers; a class the file lacks is made, named `name`. The script is used up.
    void add_to(UsecodeFileDesc& file, std::uint32_t number, const std::string& name, std::uint32_t event);

private:
    ByteWriter m_code;
};

}  // namespace vr::kit
