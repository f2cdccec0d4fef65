#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace vr::kit {

// Builds the code of one usecode event handler op by op, for the sample game's own scripts: the
// few instructions they need, each appended as the interpreter reads it.
class UsecodeScript {
public:
    UsecodeScript& op(std::uint8_t code);
    UsecodeScript& byte(std::uint8_t v);
    UsecodeScript& word(std::uint16_t v);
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

    std::vector<std::uint8_t> code;
};

}  // namespace vr::kit
