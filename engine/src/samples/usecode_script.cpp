#include "samples/usecode_script.h"

#include <utility>

namespace vr::kit {

namespace {

// The handler's arguments lie above its frame: the item pointer first.
constexpr std::uint8_t this_argument = 6;
// Process type of a script that speaks for an item.
constexpr std::uint16_t item_process_type = 0x100;

}  // namespace

UsecodeScript& UsecodeScript::push_word(std::uint16_t v) {
    m_code.u8(0x0B).u16(v);
    return *this;
}

UsecodeScript& UsecodeScript::push_zero_dword() {
    m_code.u8(0x0C).u32(0);
    return *this;
}

UsecodeScript& UsecodeScript::push_string(std::string_view text) {
    m_code.u8(0x0D).u16(static_cast<std::uint32_t>(text.size())).text(text).u8(0);
    return *this;
}

UsecodeScript& UsecodeScript::as_pointer() {
    m_code.u8(0x6B);
    return *this;
}

UsecodeScript& UsecodeScript::push_this() {
    m_code.u8(0x40).u8(this_argument);
    return *this;
}

UsecodeScript& UsecodeScript::name_process_after_this() {
    // The type, then the item read through the pointer.
    push_word(item_process_type).push_this();
    m_code.u8(0x4C).u8(2).u8(0x77);
    return *this;
}

UsecodeScript& UsecodeScript::make_string_list(std::uint8_t count) {
    m_code.u8(0x0E).u8(2).u8(count);
    return *this;
}

UsecodeScript& UsecodeScript::call(std::uint16_t intrinsic, std::uint8_t arg_bytes) {
    m_code.u8(0x0F).u8(arg_bytes).u16(intrinsic);
    m_code.u8(0x6E).u8(static_cast<std::uint8_t>(-arg_bytes));
    return *this;
}

UsecodeScript& UsecodeScript::wait_for_result() {
    // The process id returned, "implies" that this one waits for it, then the stack is tidied and
    // the process suspends.
    m_code.u8(0x59).u8(0x5E).u8(0x54).u16(0).u8(0x6E).u8(0xFE).u8(0x53);
    return *this;
}

UsecodeScript& UsecodeScript::ret() {
    m_code.u8(0x50);
    return *this;
}

UsecodeClassDesc UsecodeScript::take_class(std::string name, std::uint32_t event) {
    UsecodeClassDesc c;
    c.name = std::move(name);
    // The code follows the event table.
    c.events[event] = kUsecodeEventTableSize;
    c.code = m_code.take();
    return c;
}

}  // namespace vr::kit
