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
    // Calls an intrinsic and drops its arguments.
    UsecodeScript& call(std::uint16_t intrinsic, std::uint8_t arg_bytes);
    // Waits for the process the last intrinsic returned.
    UsecodeScript& wait_for_result();
    UsecodeScript& ret();

    // A class named `name` whose handler of `event` is this code; the script is used up.
    UsecodeClassDesc take_class(std::string name, std::uint32_t event);

private:
    ByteWriter m_code;
};

}  // namespace vr::kit
