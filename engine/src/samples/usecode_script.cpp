#include "samples/usecode_script.h"

namespace vr::kit {

namespace {

// The handler's arguments lie above its frame: the item pointer first.
constexpr std::uint8_t this_argument = 6;
// Process type of a script that speaks for an item.
constexpr std::uint16_t item_process_type = 0x100;

}  // namespace

UsecodeScript& UsecodeScript::op(std::uint8_t c) { return byte(c); }

UsecodeScript& UsecodeScript::byte(std::uint8_t v) {
    code.push_back(v);
    return *this;
}

UsecodeScript& UsecodeScript::word(std::uint16_t v) {
    return byte(static_cast<std::uint8_t>(v)).byte(static_cast<std::uint8_t>(v >> 8));
}

UsecodeScript& UsecodeScript::push_word(std::uint16_t v) { return op(0x0B).word(v); }

UsecodeScript& UsecodeScript::push_zero_dword() { return op(0x0C).word(0).word(0); }

UsecodeScript& UsecodeScript::push_string(std::string_view text) {
    op(0x0D).word(static_cast<std::uint16_t>(text.size()));
    code.insert(code.end(), text.begin(), text.end());
    return byte(0);
}

UsecodeScript& UsecodeScript::as_pointer() { return op(0x6B); }

UsecodeScript& UsecodeScript::push_this() { return op(0x40).byte(this_argument); }

UsecodeScript& UsecodeScript::name_process_after_this() {
    // The type, then the item read through the pointer.
    return push_word(item_process_type).push_this().op(0x4C).byte(2).op(0x77);
}

UsecodeScript& UsecodeScript::make_string_list(std::uint8_t count) { return op(0x0E).byte(2).byte(count); }

UsecodeScript& UsecodeScript::call(std::uint16_t intrinsic, std::uint8_t arg_bytes) {
    op(0x0F).byte(arg_bytes).word(intrinsic);
    return op(0x6E).byte(static_cast<std::uint8_t>(-arg_bytes));
}

UsecodeScript& UsecodeScript::wait_for_result() { return op(0x59).op(0x5E).op(0x54).word(0).op(0x6E).byte(0xFE).op(0x53); }

UsecodeScript& UsecodeScript::ret() { return op(0x50); }

}  // namespace vr::kit
