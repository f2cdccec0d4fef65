/*
 * Assembles usecode classes byte by byte for tests. The named operations append an opcode and its
 * operands to one code buffer; an operation that takes a label leaves two zero bytes there and
 * records a fixup instead. Labels may therefore be bound after they are used, even in another
 * class's assembler, and are looked up only when the code is asked for. A program keeps one
 * assembler per class number and resolves them together into a usecode file. Misuse such as an
 * unbound label or a jump too far throws.
 */
#include "kit/usecode_assembler.h"

#include <stdexcept>

namespace vr::kit {

namespace {

// Marks both a label without a position and an event slot without a label. Positions and label ids
// are not negative, so neither can be mistaken for it.
constexpr std::int64_t unbound = -1;

// Opcode, mnemonic and whole length in bytes, the opcode included: call is 5, one for the opcode
// and two for each of its 16-bit operands. A length of 0 marks push_string, whose size depends on
// its text. Only emit() checks against these lengths; the named operations below write their bytes
// directly, so a change to an operand has to be made in both places.
const std::vector<UcOpcodeInfo> opcode_table = {
    {0x00, "pop_byte_local", 2},
    {0x01, "pop_local", 2},
    {0x02, "pop_dword_local", 2},
    {0x03, "pop_block_local", 3},
    {0x08, "pop_result", 1},
    {0x09, "set_element", 4},
    {0x0A, "push_byte", 2},
    {0x0B, "push_word", 3},
    {0x0C, "push_dword", 5},
    {0x0D, "push_string", 0},
    {0x0E, "make_list", 3},
    {0x0F, "call_intrinsic", 4},
    {0x11, "call", 5},
    {0x12, "pop_retval", 1},
    {0x13, "pop_retval32", 1},
    {0x14, "add", 1},
    {0x15, "add32", 1},
    {0x16, "str_cat", 1},
    {0x17, "list_append", 1},
    {0x19, "string_list_union", 2},
    {0x1A, "string_list_sub", 2},
    {0x1B, "list_sub", 2},
    {0x1C, "sub", 1},
    {0x1D, "sub32", 1},
    {0x1E, "mul", 1},
    {0x1F, "mul32", 1},
    {0x20, "div", 1},
    {0x21, "div32", 1},
    {0x22, "mod", 1},
    {0x23, "mod32", 1},
    {0x24, "eq", 1},
    {0x25, "eq32", 1},
    {0x26, "str_eq", 1},
    {0x28, "lt", 1},
    {0x29, "lt32", 1},
    {0x2A, "le", 1},
    {0x2B, "le32", 1},
    {0x2C, "gt", 1},
    {0x2D, "gt32", 1},
    {0x2E, "ge", 1},
    {0x2F, "ge32", 1},
    {0x30, "not", 1},
    {0x31, "not32", 1},
    {0x32, "and", 1},
    {0x33, "and32", 1},
    {0x34, "or", 1},
    {0x35, "or32", 1},
    {0x36, "ne", 1},
    {0x37, "ne32", 1},
    {0x38, "in_list", 3},
    {0x39, "bit_and", 1},
    {0x3A, "bit_or", 1},
    {0x3B, "bit_not", 1},
    {0x3C, "shl", 1},
    {0x3D, "shr", 1},
    {0x3E, "push_byte_local", 2},
    {0x3F, "push_local", 2},
    {0x40, "push_dword_local", 2},
    {0x41, "copy_string_local", 2},
    {0x42, "copy_list_local", 3},
    {0x43, "copy_string_list_local", 2},
    {0x44, "get_element", 3},
    {0x45, "push_block_local", 3},
    {0x4B, "push_local_pointer", 2},
    {0x4C, "deref", 2},
    {0x4D, "store_through", 2},
    {0x4E, "push_global", 4},
    {0x4F, "pop_global", 4},
    {0x50, "ret", 1},
    {0x51, "jump_if_zero", 3},
    {0x52, "jump", 3},
    {0x53, "suspend", 1},
    {0x54, "implies", 3},
    {0x57, "spawn", 7},
    {0x58, "spawn_inline", 9},
    {0x59, "push_pid", 1},
    {0x5A, "reserve_locals", 2},
    {0x5B, "line_number", 3},
    {0x5C, "symbol_info", 12},
    {0x5D, "push_retval_byte", 1},
    {0x5E, "push_retval", 1},
    {0x5F, "push_retval32", 1},
    {0x60, "extend", 1},
    {0x61, "truncate", 1},
    {0x62, "free_string_local", 2},
    {0x63, "free_string_list_local", 2},
    {0x64, "free_list_local", 2},
    {0x65, "free_string_sp", 2},
    {0x66, "free_list_sp", 2},
    {0x67, "free_string_list_sp", 2},
    {0x69, "push_string_pointer", 2},
    {0x6B, "push_immediate_pointer", 1},
    {0x6C, "adopt", 3},
    {0x6D, "push_result", 1},
    {0x6E, "move_sp", 2},
    {0x6F, "push_sp_pointer", 2},
    {0x70, "loop", 4},
    {0x73, "loop_next", 1},
    {0x74, "loop_script_byte", 2},
    {0x75, "foreach_list", 5},
    {0x76, "foreach_string_list", 5},
    {0x77, "name_process", 1},
    {0x78, "exclusive", 1},
    {0x79, "end_function", 1},
    {0x7A, "end_code", 1},
};

// Keeps the bit pattern of a signed operand, so -2 is written as 0xFE.
std::uint8_t byte_of(std::int8_t v) {
    return static_cast<std::uint8_t>(v);
}

}  // namespace

const std::vector<UcOpcodeInfo>& uc_opcodes() {
    return opcode_table;
}

// Searches the table from the start and throws for a number it does not list, such as 0x04. The
// reference points into the table, so it stays valid for the whole run.
const UcOpcodeInfo& uc_opcode(std::uint8_t opcode) {
    for (const UcOpcodeInfo& info : opcode_table)
        if (info.opcode == opcode) return info;
    throw std::invalid_argument("not a usecode opcode");
}

// Without an event table on_event() refuses every slot; with one, the slots start out empty and
// are filled as events are named.
UcAssembler::UcAssembler(bool event_table) : m_event_table(event_table) {
    m_events.fill(unbound);
}

// A label is an index into the list of positions, and it starts unbound so that a jump can name it
// before its place is known.
UcLabel UcAssembler::label() {
    m_labels.push_back(unbound);
    return UcLabel{static_cast<std::uint32_t>(m_labels.size() - 1)};
}

// Fixes the label at the next byte to be written. A label may be bound once only, since moving it
// would silently change the target of each operation that already uses it. The label carries no
// mark of its assembler, so the caller has to keep the two together.
void UcAssembler::bind(UcLabel l) {
    if (l.id >= m_labels.size()) throw std::logic_error("label of another assembler");
    if (m_labels[l.id] != unbound) throw std::logic_error("label bound twice");
    m_labels[l.id] = position();
}

// A label bound on the spot, for backward jumps and for events that start at the current position.
UcLabel UcAssembler::here() {
    UcLabel l = label();
    bind(l);
    return l;
}

// A label that was used but never bound shows up here, when the code or the class description is
// built, rather than where it was used.
std::uint16_t UcAssembler::offset_of(UcLabel l) const {
    if (l.id >= m_labels.size() || m_labels[l.id] == unbound) throw std::logic_error("unbound label");
    return static_cast<std::uint16_t>(m_labels[l.id]);
}

// Where the next byte will stand, counted with base() and not from the start of the buffer.
// Offsets are 16 bits wide in the code, so a position past 0xFFFF throws instead of wrapping round
// to a low one.
std::uint16_t UcAssembler::position() const {
    const std::size_t at = base() + m_code.size();
    if (at > 0xFFFF) throw std::logic_error("class code past 64 KiB");
    return static_cast<std::uint16_t>(at);
}

// Stores the label's id and not its offset, so an event can be named before its code is written.
// Naming a slot again replaces its label.
void UcAssembler::on_event(std::uint32_t slot, UcLabel l) {
    if (!m_event_table || slot >= kUsecodeEventSlots) throw std::logic_error("no such event slot");
    m_events[slot] = l.id;
}

// Appends the bytes unchecked, which lets a test write code that the named operations would not
// produce.
UcAssembler& UcAssembler::raw(std::initializer_list<std::uint8_t> bytes) {
    m_code.insert(m_code.end(), bytes.begin(), bytes.end());
    return *this;
}

UcAssembler& UcAssembler::raw(std::span<const std::uint8_t> bytes) {
    m_code.insert(m_code.end(), bytes.begin(), bytes.end());
    return *this;
}

// Checks an instruction given as bytes against the table before any of it is written, so a refused
// one leaves the code as it was. push_word, of length 3, needs exactly two operand bytes;
// push_string has length 0 in the table and is turned away here.
UcAssembler& UcAssembler::emit(std::uint8_t opcode, std::initializer_list<std::uint8_t> operands) {
    const UcOpcodeInfo& info = uc_opcode(opcode);
    if (info.length == 0 || operands.size() + 1 != info.length)
        throw std::invalid_argument(std::string("wrong operand bytes for ") + info.mnemonic);
    op(opcode);
    return raw(operands);
}

// Appends the byte without looking it up, so an opcode missing from the table can be written too.
UcAssembler& UcAssembler::op(std::uint8_t opcode) {
    m_code.push_back(opcode);
    return *this;
}

UcAssembler& UcAssembler::u8(std::uint8_t v) {
    m_code.push_back(v);
    return *this;
}

// Low byte first: 0x0149 is written as 49 01.
UcAssembler& UcAssembler::u16(std::uint16_t v) {
    m_code.push_back(static_cast<std::uint8_t>(v));
    m_code.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
}

// Low half first, which makes the whole value little-endian: 0x00010002 is written as 02 00 01 00.
UcAssembler& UcAssembler::u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    return u16(static_cast<std::uint16_t>(v >> 16));
}

// Has to be called exactly where the two operand bytes belong, because it records the current end
// of the code and then fills the place with zeros. `next` is the position after the whole
// instruction and counts only for relative fixups. The owner is kept by address, so that assembler
// has to stay alive and in place until resolved_code() has run.
void UcAssembler::fix(const UcAssembler& owner, UcLabel l, Fix kind, std::uint16_t next) {
    m_fixups.push_back({m_code.size(), next, &owner, l, kind});
    u16(0);
}

// Stack and locals.
UcAssembler& UcAssembler::pop_byte_local(std::int8_t local) {
    return op(0x00).u8(byte_of(local));
}
UcAssembler& UcAssembler::pop_local(std::int8_t local) {
    return op(0x01).u8(byte_of(local));
}
UcAssembler& UcAssembler::pop_dword_local(std::int8_t local) {
    return op(0x02).u8(byte_of(local));
}
UcAssembler& UcAssembler::pop_block_local(std::int8_t local, std::uint8_t n) {
    return op(0x03).u8(byte_of(local)).u8(n);
}
UcAssembler& UcAssembler::pop_result() {
    return op(0x08);
}
UcAssembler& UcAssembler::push_byte(std::int8_t v) {
    return op(0x0A).u8(byte_of(v));
}
UcAssembler& UcAssembler::push_word(std::uint16_t v) {
    return op(0x0B).u16(v);
}
UcAssembler& UcAssembler::push_dword(std::uint32_t v) {
    return op(0x0C).u32(v);
}
UcAssembler& UcAssembler::pop_retval() {
    return op(0x12);
}
UcAssembler& UcAssembler::pop_retval32() {
    return op(0x13);
}
UcAssembler& UcAssembler::push_byte_local(std::int8_t local) {
    return op(0x3E).u8(byte_of(local));
}
UcAssembler& UcAssembler::push_local(std::int8_t local) {
    return op(0x3F).u8(byte_of(local));
}
// Local offsets are signed bytes: push_dword_local(6) gives 40 06, and a local at -4 would be
// written as FC.
UcAssembler& UcAssembler::push_dword_local(std::int8_t local) {
    return op(0x40).u8(byte_of(local));
}
UcAssembler& UcAssembler::push_block_local(std::int8_t local, std::uint8_t n) {
    return op(0x45).u8(byte_of(local)).u8(n);
}
UcAssembler& UcAssembler::push_pid() {
    return op(0x59);
}
UcAssembler& UcAssembler::reserve_locals(std::uint8_t n) {
    return op(0x5A).u8(n);
}
UcAssembler& UcAssembler::line_number(std::uint8_t a, std::uint8_t b) {
    return op(0x5B).u8(a).u8(b);
}
// The eleven bytes are taken as they are; with the opcode they make the 12 of the table.
UcAssembler& UcAssembler::symbol_info(const std::array<std::uint8_t, 11>& bytes) {
    op(0x5C);
    return raw(bytes);
}
UcAssembler& UcAssembler::push_retval_byte() {
    return op(0x5D);
}
UcAssembler& UcAssembler::push_retval() {
    return op(0x5E);
}
UcAssembler& UcAssembler::push_retval32() {
    return op(0x5F);
}
UcAssembler& UcAssembler::extend() {
    return op(0x60);
}
UcAssembler& UcAssembler::truncate() {
    return op(0x61);
}
UcAssembler& UcAssembler::push_result() {
    return op(0x6D);
}
// The change is a signed byte, so move_sp(-8) is written as 6E F8.
UcAssembler& UcAssembler::move_sp(std::int8_t delta) {
    return op(0x6E).u8(byte_of(delta));
}
UcAssembler& UcAssembler::loop_script_byte(std::uint8_t b) {
    return op(0x74).u8(b);
}

// Arithmetic, comparison and logic.
UcAssembler& UcAssembler::add() {
    return op(0x14);
}
UcAssembler& UcAssembler::add32() {
    return op(0x15);
}
UcAssembler& UcAssembler::sub() {
    return op(0x1C);
}
UcAssembler& UcAssembler::sub32() {
    return op(0x1D);
}
UcAssembler& UcAssembler::mul() {
    return op(0x1E);
}
UcAssembler& UcAssembler::mul32() {
    return op(0x1F);
}
UcAssembler& UcAssembler::div() {
    return op(0x20);
}
UcAssembler& UcAssembler::div32() {
    return op(0x21);
}
UcAssembler& UcAssembler::mod() {
    return op(0x22);
}
UcAssembler& UcAssembler::mod32() {
    return op(0x23);
}
UcAssembler& UcAssembler::eq() {
    return op(0x24);
}
UcAssembler& UcAssembler::eq32() {
    return op(0x25);
}
UcAssembler& UcAssembler::lt() {
    return op(0x28);
}
UcAssembler& UcAssembler::lt32() {
    return op(0x29);
}
UcAssembler& UcAssembler::le() {
    return op(0x2A);
}
UcAssembler& UcAssembler::le32() {
    return op(0x2B);
}
UcAssembler& UcAssembler::gt() {
    return op(0x2C);
}
UcAssembler& UcAssembler::gt32() {
    return op(0x2D);
}
UcAssembler& UcAssembler::ge() {
    return op(0x2E);
}
UcAssembler& UcAssembler::ge32() {
    return op(0x2F);
}
// The underscore here and in and_ and or_ is needed because the bare words are operators in C++.
UcAssembler& UcAssembler::not_() {
    return op(0x30);
}
UcAssembler& UcAssembler::not32() {
    return op(0x31);
}
UcAssembler& UcAssembler::and_() {
    return op(0x32);
}
UcAssembler& UcAssembler::and32() {
    return op(0x33);
}
UcAssembler& UcAssembler::or_() {
    return op(0x34);
}
UcAssembler& UcAssembler::or32() {
    return op(0x35);
}
UcAssembler& UcAssembler::ne() {
    return op(0x36);
}
UcAssembler& UcAssembler::ne32() {
    return op(0x37);
}
UcAssembler& UcAssembler::bit_and() {
    return op(0x39);
}
UcAssembler& UcAssembler::bit_or() {
    return op(0x3A);
}
UcAssembler& UcAssembler::bit_not() {
    return op(0x3B);
}
UcAssembler& UcAssembler::shl() {
    return op(0x3C);
}
UcAssembler& UcAssembler::shr() {
    return op(0x3D);
}

// Strings and lists.
UcAssembler& UcAssembler::set_element(std::int8_t local, std::uint8_t n) {
    // The last operand is fixed at zero and completes the four bytes of the instruction.
    return op(0x09).u8(byte_of(local)).u8(n).u8(0);
}
// Writes the opcode, a 16-bit length, the text and a zero byte. The length leaves out that zero:
// "Bye" becomes 0D 03 00 42 79 65 00. A longer text than the length field can hold throws before
// anything is written.
UcAssembler& UcAssembler::push_string(std::string_view text) {
    if (text.size() > 0xFFFF) throw std::logic_error("string literal over 65535 bytes");
    op(0x0D).u16(static_cast<std::uint16_t>(text.size()));
    m_code.insert(m_code.end(), text.begin(), text.end());
    return u8(0);
}
// The element size comes before the count: a list of three 2-byte elements is make_list(2, 3),
// written as 0E 02 03.
UcAssembler& UcAssembler::make_list(std::uint8_t element_size, std::uint8_t count) {
    return op(0x0E).u8(element_size).u8(count);
}
UcAssembler& UcAssembler::str_cat() {
    return op(0x16);
}
UcAssembler& UcAssembler::list_append() {
    return op(0x17);
}
UcAssembler& UcAssembler::string_list_union() {
    // The operand byte is fixed at zero, here and in the two list subtractions below; leaving it
    // out would make the next opcode be read as the operand.
    return op(0x19).u8(0);
}
UcAssembler& UcAssembler::string_list_sub() {
    return op(0x1A).u8(0);
}
UcAssembler& UcAssembler::list_sub() {
    return op(0x1B).u8(0);
}
UcAssembler& UcAssembler::str_eq() {
    return op(0x26);
}
// The flag for strings becomes an operand byte of 1 or 0, as it does in get_element().
UcAssembler& UcAssembler::in_list(std::uint8_t n, bool strings) {
    return op(0x38).u8(n).u8(strings ? 1 : 0);
}
UcAssembler& UcAssembler::copy_string_local(std::int8_t local) {
    return op(0x41).u8(byte_of(local));
}
UcAssembler& UcAssembler::copy_list_local(std::int8_t local, std::uint8_t size) {
    return op(0x42).u8(byte_of(local)).u8(size);
}
UcAssembler& UcAssembler::copy_string_list_local(std::int8_t local) {
    return op(0x43).u8(byte_of(local));
}
UcAssembler& UcAssembler::get_element(std::uint8_t n, bool string) {
    return op(0x44).u8(n).u8(string ? 1 : 0);
}
UcAssembler& UcAssembler::free_string_local(std::int8_t local) {
    return op(0x62).u8(byte_of(local));
}
UcAssembler& UcAssembler::free_string_list_local(std::int8_t local) {
    return op(0x63).u8(byte_of(local));
}
UcAssembler& UcAssembler::free_list_local(std::int8_t local) {
    return op(0x64).u8(byte_of(local));
}
UcAssembler& UcAssembler::free_string_sp(std::int8_t offset) {
    return op(0x65).u8(byte_of(offset));
}
UcAssembler& UcAssembler::free_list_sp(std::int8_t offset) {
    return op(0x66).u8(byte_of(offset));
}
UcAssembler& UcAssembler::free_string_list_sp(std::int8_t offset) {
    return op(0x67).u8(byte_of(offset));
}
UcAssembler& UcAssembler::adopt(std::int8_t local, std::uint8_t kind) {
    return op(0x6C).u8(byte_of(local)).u8(kind);
}

// Pointers and globals.
UcAssembler& UcAssembler::push_local_pointer(std::int8_t local) {
    return op(0x4B).u8(byte_of(local));
}
UcAssembler& UcAssembler::deref(std::uint8_t n) {
    return op(0x4C).u8(n);
}
UcAssembler& UcAssembler::store_through(std::uint8_t n) {
    return op(0x4D).u8(n);
}
// Writes the 16-bit offset first and then the count, in the same layout as pop_global():
// pop_global(48, 16) gives 4F 30 00 10.
UcAssembler& UcAssembler::push_global(std::uint16_t offset, std::uint8_t count) {
    return op(0x4E).u16(offset).u8(count);
}
UcAssembler& UcAssembler::pop_global(std::uint16_t offset, std::uint8_t count) {
    return op(0x4F).u16(offset).u8(count);
}
UcAssembler& UcAssembler::push_string_pointer(std::int8_t local) {
    return op(0x69).u8(byte_of(local));
}
UcAssembler& UcAssembler::push_immediate_pointer() {
    return op(0x6B);
}
UcAssembler& UcAssembler::push_sp_pointer(std::int8_t offset) {
    return op(0x6F).u8(byte_of(offset));
}

// Control flow and processes.
UcAssembler& UcAssembler::call_intrinsic(std::uint8_t arg_bytes, std::uint16_t number) {
    return op(0x0F).u8(arg_bytes).u16(number);
}
// Takes a ready offset and records no fixup, so the value is written as given and not checked
// against any code.
UcAssembler& UcAssembler::call(std::uint16_t code_class, std::uint16_t offset) {
    return op(0x11).u16(code_class).u16(offset);
}
// The label belongs to this assembler here. For a function of another class the form below takes
// that class's assembler too, since a label's id has a meaning only in the assembler that made it.
UcAssembler& UcAssembler::call(std::uint16_t code_class, UcLabel l) {
    return call(code_class, *this, l);
}
// The other assembler may still be unfinished, as its label is looked up only when this code is
// resolved. The operand is the label's own offset and not a distance, because the target lies in
// another class's code.
UcAssembler& UcAssembler::call(std::uint16_t code_class, const UcAssembler& other, UcLabel l) {
    const auto next = static_cast<std::uint16_t>(position() + 5);
    op(0x11).u16(code_class);
    fix(other, l, Fix::abs16, next);
    return *this;
}
UcAssembler& UcAssembler::ret() {
    return op(0x50);
}
UcAssembler& UcAssembler::jump_if_zero(UcLabel l) {
    // Taken before the opcode is appended, so adding the instruction's 3 bytes gives the position
    // just after it. The distance is counted from there: at position 20 a jump to 30 stores 30 -
    // 23 = 7.
    const auto next = static_cast<std::uint16_t>(position() + 3);
    op(0x51);
    fix(*this, l, Fix::rel16, next);
    return *this;
}
// Backward jumps store a negative distance: from position 40 to 10 it is 10 - 43 = -33, written as
// DF FF.
UcAssembler& UcAssembler::jump(UcLabel l) {
    const auto next = static_cast<std::uint16_t>(position() + 3);
    op(0x52);
    fix(*this, l, Fix::rel16, next);
    return *this;
}
UcAssembler& UcAssembler::suspend() {
    return op(0x53);
}
// Both operand bytes are fixed at zero; the table gives the instruction 3 bytes.
UcAssembler& UcAssembler::implies() {
    return op(0x54).u16(0);
}
UcAssembler& UcAssembler::spawn(std::uint8_t arg_bytes, std::uint8_t this_size, std::uint16_t code_class,
                                std::uint16_t offset) {
    return op(0x57).u8(arg_bytes).u8(this_size).u16(code_class).u16(offset);
}
UcAssembler& UcAssembler::spawn(std::uint8_t arg_bytes, std::uint8_t this_size, std::uint16_t code_class,
                                UcLabel l) {
    return spawn(arg_bytes, this_size, code_class, *this, l);
}
// Works like the call() that takes another assembler, with 7 bytes for the longer instruction. The
// fixup comes last because the offset is the last operand.
UcAssembler& UcAssembler::spawn(std::uint8_t arg_bytes, std::uint8_t this_size, std::uint16_t code_class,
                                const UcAssembler& other, UcLabel l) {
    const auto next = static_cast<std::uint16_t>(position() + 7);
    op(0x57).u8(arg_bytes).u8(this_size).u16(code_class);
    fix(other, l, Fix::abs16, next);
    return *this;
}
// The closing zero is the ninth byte of the instruction.
UcAssembler& UcAssembler::spawn_inline(std::uint16_t code_class, std::uint16_t offset1, std::uint16_t offset2,
                                       std::uint8_t this_size) {
    return op(0x58).u16(code_class).u16(offset1).u16(offset2).u8(this_size).u8(0);
}
// The label fills the second offset, and the first is written as zero.
UcAssembler& UcAssembler::spawn_inline(std::uint16_t code_class, UcLabel l, std::uint8_t this_size) {
    const auto next = static_cast<std::uint16_t>(position() + 9);
    op(0x58).u16(code_class).u16(0);
    // Stands between the operands on purpose: the fixup takes the current end of the code as its
    // place, so the size and the closing zero may be written only after it.
    fix(*this, l, Fix::abs16, next);
    return u8(this_size).u8(0);
}
UcAssembler& UcAssembler::name_process() {
    return op(0x77);
}
UcAssembler& UcAssembler::exclusive() {
    return op(0x78);
}
UcAssembler& UcAssembler::end_function() {
    return op(0x79);
}
UcAssembler& UcAssembler::end_code() {
    return op(0x7A);
}

// Loops.
UcAssembler& UcAssembler::loop_script(std::span<const std::uint8_t> script) {
    for (auto it = script.rbegin(); it != script.rend(); ++it) loop_script_byte(*it);
    return *this;
}
// The script length is the caller's to give; it is not taken from an earlier loop_script(), so the
// two have to agree.
UcAssembler& UcAssembler::loop(std::uint8_t local, std::uint8_t script_length, std::uint8_t kind) {
    return op(0x70).u8(local).u8(script_length).u8(kind);
}
UcAssembler& UcAssembler::loop_next() {
    return op(0x73);
}
// The exit label is stored as a distance from the end of this 5-byte instruction, as in jump(). It
// is normally bound after the loop's body, which the fixup allows.
UcAssembler& UcAssembler::foreach_list(std::int8_t local, std::uint8_t n, UcLabel exit) {
    const auto next = static_cast<std::uint16_t>(position() + 5);
    op(0x75).u8(byte_of(local)).u8(n);
    fix(*this, exit, Fix::rel16, next);
    return *this;
}
UcAssembler& UcAssembler::foreach_string_list(std::int8_t local, std::uint8_t n, UcLabel exit) {
    const auto next = static_cast<std::uint16_t>(position() + 5);
    op(0x76).u8(byte_of(local)).u8(n);
    fix(*this, exit, Fix::rel16, next);
    return *this;
}

// Patches a copy and leaves the placeholders in the assembler, so more code can be added
// afterwards and the result asked for again.
std::vector<std::uint8_t> UcAssembler::resolved_code() const {
    std::vector<std::uint8_t> code = m_code;
    for (const Fixup& f : m_fixups) {
        // Asks the assembler that made the label, which is not this one for a call or spawn into
        // another class.
        const std::int64_t target = f.owner->offset_of(f.l);
        std::int64_t value = target;
        if (f.kind == Fix::rel16) {
            // Positions run up to 65535 but a distance has only 16 signed bits, so a jump within
            // one class can still be too long. From `next` 3 to a target at 40000 the distance is
            // 39997 and it throws. The wider type keeps the difference exact for the check.
            value = target - f.next;
            if (value < -32768 || value > 32767) throw std::logic_error("jump out of range");
        }
        // Low byte first, matching u16(). The casts keep the low bits, which gives a negative
        // distance its two's complement form.
        code[f.at] = static_cast<std::uint8_t>(value);
        code[f.at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    return code;
}

// Builds the whole class entry and cuts off its header, so the bytes are laid out just as a
// usecode file would hold them after it. Labels are resolved on the way, and an unbound one
// throws.
std::vector<std::uint8_t> UcAssembler::body() const {
    UsecodeClassDesc cls = class_desc("");
    std::vector<std::uint8_t> entry = usecode_class_entry(cls);
    return std::vector<std::uint8_t>(entry.begin() + kUsecodeClassHeaderSize, entry.end());
}

// Turns the assembler's state into the description that the usecode writer takes. Slots without a
// label are left out, and the others get their label's offset as it stands now.
UsecodeClassDesc UcAssembler::class_desc(std::string name) const {
    UsecodeClassDesc cls;
    cls.name = std::move(name);
    cls.event_table = m_event_table;
    for (std::size_t slot = 0; slot < kUsecodeEventSlots; ++slot)
        if (m_events[slot] != unbound)
            cls.events[slot] = offset_of(UcLabel{static_cast<std::uint32_t>(m_events[slot])});
    cls.code = resolved_code();
    return cls;
}

// Finds the class or starts it. Only the first call for a number sets the name; later calls return
// the same assembler and ignore the name they are given. The assembler is held by pointer, so its
// address stays the same while classes are added, which the fixups between classes rely on.
UcAssembler& UcProgram::cls(std::uint32_t code_class, std::string name) {
    Entry& e = m_classes[code_class];
    if (!e.code) {
        e.code = std::make_unique<UcAssembler>();
        e.name = std::move(name);
    }
    return *e.code;
}

// Resolves the labels of each class, so all the classes that call one another should be written by
// now. A call to a label still unbound in another class throws here.
UsecodeFileDesc UcProgram::desc() const {
    UsecodeFileDesc file;
    for (const auto& [c, e] : m_classes) file.classes[c] = e.code->class_desc(e.name);
    return file;
}

// Describes the program afresh at each call, so classes changed in between show up in the next
// result.
std::vector<std::uint8_t> UcProgram::bytes() const {
    return usecode_bytes(desc());
}

std::filesystem::path UcProgram::write(const TempDir& dir, const std::string& relative) const {
    return write_usecode(dir, desc(), relative);
}

}  // namespace vr::kit
