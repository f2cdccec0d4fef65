/*
 * Assembles usecode by appending an opcode and its operands to one growing buffer per call. Most
 * methods return the script so that calls can be chained; the order of the calls is the order of
 * the instructions, and it is the caller who keeps the stack balanced. Forward jumps are emitted
 * with a blank operand and patched by land, while backward jumps use a place noted earlier with
 * position. At the end take_class or add_to moves the code into a class and enters its start in
 * the event table.
 */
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
    // The length leaves out the closing zero: "ab" is sent with length 2 but takes 3 bytes after
    // it.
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

UsecodeScript& UsecodeScript::reserve_locals(std::uint8_t bytes) {
    m_code.u8(0x5A).u8(bytes);
    return *this;
}

UsecodeScript& UsecodeScript::store_result(std::int8_t local) {
    // Pushes the result; pop_local then takes it off again, so the stack ends level.
    m_code.u8(0x5E);
    return pop_local(local);
}

UsecodeScript& UsecodeScript::pop_local(std::int8_t local) {
    // Locals have negative offsets, stored as one two's complement byte: -2 becomes 0xFE.
    m_code.u8(0x01).u8(static_cast<std::uint8_t>(local));
    return *this;
}

UsecodeScript& UsecodeScript::push_local(std::int8_t local) {
    m_code.u8(0x3F).u8(static_cast<std::uint8_t>(local));
    return *this;
}

UsecodeScript& UsecodeScript::push_local_pointer(std::int8_t local) {
    m_code.u8(0x4B).u8(static_cast<std::uint8_t>(local));
    return *this;
}

UsecodeScript& UsecodeScript::push_wake_value() {
    m_code.u8(0x6D).u8(0x61);
    return *this;
}

UsecodeScript& UsecodeScript::push_local_string(std::int8_t local) {
    m_code.u8(0x41).u8(static_cast<std::uint8_t>(local));
    return *this;
}

UsecodeScript& UsecodeScript::strings_equal() {
    m_code.u8(0x26);
    return *this;
}

std::size_t UsecodeScript::jump_if_zero() {
    // The zero operand is a placeholder. The mark returned is the operand's own position, not the
    // opcode's, and has to be passed to land once the target is reached.
    m_code.u8(0x51).u16(0);
    return m_code.size() - 2;
}

// The 2 skips the operand itself. A jump whose opcode is at 10 has mark 11; landing when the code
// is 20 long stores 20 - 13 = 7.
void UsecodeScript::land(std::size_t mark) {
    // Relative to the instruction after the jump.
    m_code.put_u16(mark, static_cast<std::uint16_t>(m_code.size() - (mark + 2)));
}

UsecodeScript& UsecodeScript::jump_to(std::size_t place) {
    // The 3 is the size of this jump, not yet appended, because offsets count from the instruction
    // after it. From size 20 back to place 4 the offset is 4 - 23 = -19, stored as 0xFFED.
    const auto offset = static_cast<std::int32_t>(place) - static_cast<std::int32_t>(m_code.size() + 3);
    m_code.u8(0x52).u16(static_cast<std::uint16_t>(offset));
    return *this;
}

UsecodeScript& UsecodeScript::call(std::uint16_t intrinsic, std::uint8_t arg_bytes) {
    m_code.u8(0x0F).u8(arg_bytes).u16(intrinsic);
    // Drops the arguments by a negative byte count, 4 becoming 0xFC. arg_bytes must match what was
    // pushed for the call, or the stack is left uneven.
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

void UsecodeScript::add_to(UsecodeFileDesc& file, std::uint32_t number, const std::string& name,
                           std::uint32_t event) {
    // Finds the class or makes it in one step; name is used only for a new one.
    auto [it, made] = file.classes.try_emplace(number);
    UsecodeClassDesc& c = it->second;
    if (made) c.name = name;
    // Must be taken before the code is appended, while the size still marks where the new handler
    // starts: after 50 bytes of earlier code that is 128 + 50 = 178. This counts on the class
    // keeping its event table.
    c.events[event] = kUsecodeEventTableSize + static_cast<std::uint32_t>(c.code.size());
    const std::vector<std::uint8_t> code = m_code.take();
    // The code can be placed behind other handlers unchanged because its jumps are relative.
    c.code.insert(c.code.end(), code.begin(), code.end());
}

}  // namespace vr::kit
