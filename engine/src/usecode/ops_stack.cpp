// Opcodes of the stack and locals, arithmetic and logic, pointers and globals.
#include <array>

#include "usecode/uc_arith.h"
#include "usecode/uc_exec.h"

namespace vr {

namespace {

using arith::signed16;
using arith::truth;

// Largest block a dereference moves.
constexpr std::uint32_t max_deref_bytes = 8;
// High word of an immediate pointer.
constexpr std::uint32_t immediate_high = 0x8000u << 16;

// Two-operand operations pop b (the top) and then a, and push a OP b.
template <std::uint16_t (*F)(std::uint16_t, std::uint16_t)>
void binary16(Exec& x) {
    // The two pops stand in separate statements because C++ leaves the evaluation order of
    // arguments unspecified. Written inside the call to F, a subtraction could come out as b - a.
    const std::uint16_t b = x.pop16();
    const std::uint16_t a = x.pop16();
    x.push16(F(a, b));
}
template <std::uint32_t (*F)(std::uint32_t, std::uint32_t)>
void binary32(Exec& x) {
    const std::uint32_t b = x.pop32();
    const std::uint32_t a = x.pop32();
    x.push32(F(a, b));
}
// 32-bit operands with a 16-bit truth as the result.
template <bool (*F)(std::uint32_t, std::uint32_t)>
void compare32(Exec& x) {
    const std::uint32_t b = x.pop32();
    const std::uint32_t a = x.pop32();
    x.push16(truth(F(a, b)));
}

// Logical, not bitwise: 0 gives truth(true), and any other word gives truth(false). bit_not
// inverts the bits.
void not16(Exec& x) {
    x.push16(truth(x.pop16() == 0));
}
// Takes four bytes off the stack but puts back only a 16-bit truth, as compare32 does.
void not32(Exec& x) {
    x.push16(truth(x.pop32() == 0));
}
// The operand of ~ is promoted to int, so the cast cuts the result back to a word: 0x00FF becomes
// 0xFF00.
void bit_not(Exec& x) {
    x.push16(static_cast<std::uint16_t>(~x.pop16()));
}

// A byte still occupies a whole word on the stack. Two bytes come off and the low one is stored,
// so 0x1234 writes 0x34.
void pop_byte_local(Exec& x) {
    const std::uint16_t v = x.pop16();
    x.write8(x.local(x.s8(0)), static_cast<std::uint8_t>(v));
}
void pop_local(Exec& x) {
    const std::uint16_t v = x.pop16();
    x.write16(x.local(x.s8(0)), v);
}
void pop_dword_local(Exec& x) {
    const std::uint32_t v = x.pop32();
    x.write32(x.local(x.s8(0)), v);
}
// Operand byte 0 is the offset of the local and byte 1 the block size n. The block is dropped from
// the stack even when the local cannot be reached, so the stack depth does not depend on the
// address.
void pop_block_local(Exec& x) {
    const std::uint32_t n = x.u8(1);
    if (!x.on_stack(n)) return;
    const std::int64_t at = x.local(x.s8(0));
    // Stack and locals share one memory, so source and target may overlap; memcpy would not allow
    // that.
    if (x.reach(at, n) && n) std::memmove(x.mem() + at, x.mem() + x.p.sp, n);
    x.p.sp += n;
}
void pop_result(Exec& x) {
    x.p.result = x.pop32();
}
// The operand is sign-extended to a word: 0xFF is pushed as 0xFFFF.
void push_byte(Exec& x) {
    x.push16(static_cast<std::uint16_t>(x.s8(0)));
}
void push_word(Exec& x) {
    x.push16(x.u16(0));
}
void push_dword(Exec& x) {
    x.push32(x.u32(0));
}
// Assigning a word also clears the upper half of retval, so a later push_retval32 yields the word
// zero-extended.
void pop_retval16(Exec& x) {
    x.p.retval = x.pop16();
}
void pop_retval32(Exec& x) {
    x.p.retval = x.pop32();
}
// Sign-extends, so a stored 0x80 is pushed as 0xFF80. push_retval_byte zero-extends instead.
void push_byte_local(Exec& x) {
    x.push16(static_cast<std::uint16_t>(static_cast<std::int8_t>(x.read8(x.local(x.s8(0))))));
}
void push_local(Exec& x) {
    x.push16(x.read16(x.local(x.s8(0))));
}
void push_dword_local(Exec& x) {
    x.push32(x.read32(x.local(x.s8(0))));
}
void push_block_local(Exec& x) {
    const std::uint32_t n = x.u8(1);
    const std::int64_t at = x.local(x.s8(0));
    if (x.reach(at, n)) return x.push_block({x.mem() + at, n});
    // An unreachable local is pushed as n zero bytes, which keeps the stack depth the script
    // counts on. n comes from one operand byte, at most 255, so the array covers it.
    std::array<std::uint8_t, 256> zeros{};
    x.push_block({zeros.data(), n});
}
void push_pid(Exec& x) {
    x.push16(x.p.pid);
}
void reserve_locals(Exec& x) {
    // Rounds the size up to an even number: 5 reserves 6 bytes, 4 stays 4.
    const std::uint32_t m = (x.u8(0) + 1u) & ~1u;
    // sp is unsigned, so without this test the subtraction would wrap to a huge offset and the
    // memset would write there.
    if (x.p.sp < m) return x.fault();
    x.p.sp -= m;
    std::memset(x.mem() + x.p.sp, 0, m);
}
void no_effect(Exec&) {}
void push_retval_byte(Exec& x) {
    x.push16(static_cast<std::uint8_t>(x.p.retval));
}
void push_retval16(Exec& x) {
    x.push16(static_cast<std::uint16_t>(x.p.retval));
}
void push_retval32(Exec& x) {
    x.push32(x.p.retval);
}
// Widens with the sign: 0xFFFE becomes 0xFFFFFFFE.
void extend(Exec& x) {
    x.push32(static_cast<std::uint32_t>(signed16(x.pop16())));
}
void truncate(Exec& x) {
    x.push16(static_cast<std::uint16_t>(x.pop32()));
}
void push_result(Exec& x) {
    x.push32(x.p.result);
}
void move_sp(Exec& x) {
    // A positive operand lowers sp and a negative one raises it. The sum is signed 64-bit so that
    // falling below zero shows: sp 4 with operand 6 gives -2 and faults.
    const std::int64_t sp = static_cast<std::int64_t>(x.p.sp) - x.s8(0);
    if (sp < 0 || sp > Exec::stack_end) return x.fault();
    x.p.sp = static_cast<std::uint32_t>(sp);
}
void push_loop_script_byte(Exec& x) {
    if (x.p.sp == 0) return x.fault();
    x.p.sp -= 1;
    x.mem()[x.p.sp] = x.u8(0);
}

// Packs the pid into the high word and the low 16 bits of the address into the low word: pid 3 and
// address 0x01F0 give 0x000301F0. The address is not checked here.
std::uint32_t own_pointer(const Exec& x, std::int64_t address) {
    return (static_cast<std::uint32_t>(x.p.pid) << 16) | static_cast<std::uint16_t>(address);
}
void push_local_pointer(Exec& x) {
    x.push32(own_pointer(x, x.local(x.s8(0))));
}
// The address is worked out from sp as it stands before the push moves it.
void push_sp_pointer(Exec& x) {
    x.push32(own_pointer(x, static_cast<std::int64_t>(x.p.sp) - x.s8(0)));
}
void deref(Exec& x) {
    const std::uint32_t pointer = x.pop32();
    const std::uint32_t n = x.u8(0);
    std::array<std::uint8_t, max_deref_bytes> bytes{};
    // The size is tested first, so that read_through is never handed a span longer than the 8-byte
    // array.
    if (n > max_deref_bytes || !x.uc.read_through(pointer, {bytes.data(), n}))
        return x.fail("deref: bad pointer");
    x.push_block({bytes.data(), n});
}
void store_through(Exec& x) {
    // The pointer lies on top of the data. Once it is popped, the n bytes to store start at sp;
    // they are dropped only after the write has succeeded.
    const std::uint32_t pointer = x.pop32();
    const std::uint32_t n = x.u8(0);
    if (!x.on_stack(n)) return;
    if (!x.uc.write_through(pointer, {x.mem() + x.p.sp, n})) return x.fail("store: bad pointer");
    x.p.sp += n;
}
void push_string_pointer(Exec& x) {
    // The word held in the local becomes the low half: 0x0123 gives 0x80000123.
    x.push32(immediate_high | x.read16(x.local(x.s8(0))));
}
void push_immediate_pointer(Exec& x) {
    x.push32(immediate_high | x.pop16());
}
void push_global(Exec& x) {
    x.push16(static_cast<std::uint16_t>(x.uc.get_globals(x.u16(0), x.u8(2))));
}
void pop_global(Exec& x) {
    x.uc.set_globals(x.u16(0), x.u8(2), x.pop16());
}

}  // namespace

void install_stack_ops(OpHandler* t) {
    // The table must reach at least index 0x74. Slots that are not assigned here keep what they
    // held.
    t[0x00] = pop_byte_local;
    t[0x01] = pop_local;
    t[0x02] = pop_dword_local;
    t[0x03] = pop_block_local;
    t[0x08] = pop_result;
    t[0x0A] = push_byte;
    t[0x0B] = push_word;
    t[0x0C] = push_dword;
    t[0x12] = pop_retval16;
    t[0x13] = pop_retval32;
// Each list calls the macro with an opcode and a function name from arith. The function is a
// template argument, so every pair gets a handler of its own.
#define VR_UC_INSTALL(op, f) t[op] = binary16<arith::f>;
    VR_UC_BINARY16(VR_UC_INSTALL)
#undef VR_UC_INSTALL
#define VR_UC_INSTALL(op, f) t[op] = binary32<arith::f>;
    VR_UC_BINARY32(VR_UC_INSTALL)
#undef VR_UC_INSTALL
#define VR_UC_INSTALL(op, f) t[op] = compare32<arith::f>;
    VR_UC_COMPARE32(VR_UC_INSTALL)
#undef VR_UC_INSTALL
    t[0x30] = not16;
    t[0x31] = not32;
    t[0x3B] = bit_not;
    t[0x3E] = push_byte_local;
    t[0x3F] = push_local;
    t[0x40] = push_dword_local;
    t[0x45] = push_block_local;
    t[0x4B] = push_local_pointer;
    t[0x4C] = deref;
    t[0x4D] = store_through;
    t[0x4E] = push_global;
    t[0x4F] = pop_global;
    t[0x59] = push_pid;
    t[0x5A] = reserve_locals;
    t[0x5B] = no_effect;
    t[0x5C] = no_effect;
    t[0x5D] = push_retval_byte;
    t[0x5E] = push_retval16;
    t[0x5F] = push_retval32;
    t[0x60] = extend;
    t[0x61] = truncate;
    t[0x69] = push_string_pointer;
    t[0x6B] = push_immediate_pointer;
    t[0x6D] = push_result;
    t[0x6E] = move_sp;
    t[0x6F] = push_sp_pointer;
    t[0x74] = push_loop_script_byte;
}

}  // namespace vr
