// Opcodes of the stack and locals, arithmetic and logic, pointers and globals.
#include <array>

#include "usecode/uc_exec.h"

namespace vr {

namespace {

// Largest block a dereference moves.
constexpr std::uint32_t max_deref_bytes = 8;
// High word of an immediate pointer.
constexpr std::uint32_t immediate_high = 0x8000u << 16;

std::int32_t signed16(std::uint16_t v) {
    return static_cast<std::int16_t>(v);
}
std::int32_t signed32(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}
std::uint16_t truth(bool b) {
    return b ? 1 : 0;
}

// Signed division and remainder that truncate, give 0 for a zero divisor and never trap: the
// quotient of the most negative value by -1 wraps to itself, its remainder is 0.
std::uint32_t divide32(std::uint32_t a, std::uint32_t b) {
    if (b == 0) return 0;
    if (b == 0xFFFFFFFFu) return 0u - a;
    return static_cast<std::uint32_t>(signed32(a) / signed32(b));
}
std::uint32_t remainder32(std::uint32_t a, std::uint32_t b) {
    if (b == 0 || b == 0xFFFFFFFFu) return 0;
    return static_cast<std::uint32_t>(signed32(a) % signed32(b));
}
// 16-bit operands fit an int without overflow, even -32768 / -1.
std::uint16_t divide16(std::uint16_t a, std::uint16_t b) {
    return b == 0 ? 0 : static_cast<std::uint16_t>(signed16(a) / signed16(b));
}
std::uint16_t remainder16(std::uint16_t a, std::uint16_t b) {
    return b == 0 ? 0 : static_cast<std::uint16_t>(signed16(a) % signed16(b));
}

// Two-operand operations pop b (the top) and then a, and push a OP b.
template <std::uint16_t (*F)(std::uint16_t, std::uint16_t)>
void binary16(Exec& x) {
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

// Wrap-around arithmetic in unsigned types only.
std::uint16_t add16(std::uint16_t a, std::uint16_t b) {
    return static_cast<std::uint16_t>(a + b);
}
std::uint32_t add32(std::uint32_t a, std::uint32_t b) {
    return a + b;
}
std::uint16_t sub16(std::uint16_t a, std::uint16_t b) {
    return static_cast<std::uint16_t>(a - b);
}
std::uint32_t sub32(std::uint32_t a, std::uint32_t b) {
    return a - b;
}
std::uint16_t mul16(std::uint16_t a, std::uint16_t b) {
    return static_cast<std::uint16_t>(std::uint32_t{a} * b);
}
std::uint32_t mul32(std::uint32_t a, std::uint32_t b) {
    return a * b;
}
std::uint16_t eq16(std::uint16_t a, std::uint16_t b) {
    return truth(a == b);
}
std::uint16_t ne16(std::uint16_t a, std::uint16_t b) {
    return truth(a != b);
}
std::uint16_t lt16(std::uint16_t a, std::uint16_t b) {
    return truth(signed16(a) < signed16(b));
}
std::uint16_t le16s(std::uint16_t a, std::uint16_t b) {
    return truth(signed16(a) <= signed16(b));
}
std::uint16_t gt16(std::uint16_t a, std::uint16_t b) {
    return truth(signed16(a) > signed16(b));
}
std::uint16_t ge16(std::uint16_t a, std::uint16_t b) {
    return truth(signed16(a) >= signed16(b));
}
std::uint16_t and16(std::uint16_t a, std::uint16_t b) {
    return truth(a != 0 && b != 0);
}
std::uint16_t or16(std::uint16_t a, std::uint16_t b) {
    return truth(a != 0 || b != 0);
}
std::uint32_t and32(std::uint32_t a, std::uint32_t b) {
    return truth(a != 0 && b != 0);
}
std::uint32_t or32(std::uint32_t a, std::uint32_t b) {
    return truth(a != 0 || b != 0);
}
std::uint16_t bit_and(std::uint16_t a, std::uint16_t b) {
    return a & b;
}
std::uint16_t bit_or(std::uint16_t a, std::uint16_t b) {
    return a | b;
}
bool eq32(std::uint32_t a, std::uint32_t b) {
    return a == b;
}
bool ne32(std::uint32_t a, std::uint32_t b) {
    return a != b;
}
bool lt32(std::uint32_t a, std::uint32_t b) {
    return signed32(a) < signed32(b);
}
bool le32s(std::uint32_t a, std::uint32_t b) {
    return signed32(a) <= signed32(b);
}
bool gt32(std::uint32_t a, std::uint32_t b) {
    return signed32(a) > signed32(b);
}
bool ge32(std::uint32_t a, std::uint32_t b) {
    return signed32(a) >= signed32(b);
}

// The shifts take the value from the top and the count from below it.
void shift_left(Exec& x) {
    const std::uint16_t value = x.pop16();
    const std::uint16_t count = x.pop16();
    x.push16(count < 16 ? static_cast<std::uint16_t>(std::uint32_t{value} << count) : 0);
}
void shift_right(Exec& x) {
    const std::uint16_t value = x.pop16();
    const std::uint16_t count = x.pop16();
    x.push16(static_cast<std::uint16_t>(signed16(value) >> (count < 15 ? count : 15)));
}

void not16(Exec& x) {
    x.push16(truth(x.pop16() == 0));
}
void not32(Exec& x) {
    x.push16(truth(x.pop32() == 0));
}
void bit_not(Exec& x) {
    x.push16(static_cast<std::uint16_t>(~x.pop16()));
}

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
void pop_block_local(Exec& x) {
    const std::uint32_t n = x.u8(1);
    if (!x.on_stack(n)) return;
    const std::int64_t at = x.local(x.s8(0));
    if (x.reach(at, n) && n) std::memmove(x.mem() + at, x.mem() + x.p.sp, n);
    x.p.sp += n;
}
void pop_result(Exec& x) {
    x.p.result = x.pop32();
}
void push_byte(Exec& x) {
    x.push16(static_cast<std::uint16_t>(x.s8(0)));
}
void push_word(Exec& x) {
    x.push16(x.u16(0));
}
void push_dword(Exec& x) {
    x.push32(x.u32(0));
}
void pop_retval16(Exec& x) {
    x.p.retval = x.pop16();
}
void pop_retval32(Exec& x) {
    x.p.retval = x.pop32();
}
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
    std::array<std::uint8_t, 256> zeros{};
    x.push_block({zeros.data(), n});
}
void push_pid(Exec& x) {
    x.push16(x.p.pid);
}
void reserve_locals(Exec& x) {
    const std::uint32_t m = (x.u8(0) + 1u) & ~1u;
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
    const std::int64_t sp = static_cast<std::int64_t>(x.p.sp) - x.s8(0);
    if (sp < 0 || sp > Exec::stack_end) return x.fault();
    x.p.sp = static_cast<std::uint32_t>(sp);
}
void push_loop_script_byte(Exec& x) {
    if (x.p.sp == 0) return x.fault();
    x.p.sp -= 1;
    x.mem()[x.p.sp] = x.u8(0);
}

std::uint32_t own_pointer(const Exec& x, std::int64_t address) {
    return (static_cast<std::uint32_t>(x.p.pid) << 16) | static_cast<std::uint16_t>(address);
}
void push_local_pointer(Exec& x) {
    x.push32(own_pointer(x, x.local(x.s8(0))));
}
void push_sp_pointer(Exec& x) {
    x.push32(own_pointer(x, static_cast<std::int64_t>(x.p.sp) - x.s8(0)));
}
void deref(Exec& x) {
    const std::uint32_t pointer = x.pop32();
    const std::uint32_t n = x.u8(0);
    std::array<std::uint8_t, max_deref_bytes> bytes{};
    if (n > max_deref_bytes || !x.uc.read_through(pointer, {bytes.data(), n}))
        return x.fail("deref: bad pointer");
    x.push_block({bytes.data(), n});
}
void store_through(Exec& x) {
    const std::uint32_t pointer = x.pop32();
    const std::uint32_t n = x.u8(0);
    if (!x.on_stack(n)) return;
    if (!x.uc.write_through(pointer, {x.mem() + x.p.sp, n})) return x.fail("store: bad pointer");
    x.p.sp += n;
}
void push_string_pointer(Exec& x) {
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
    t[0x14] = binary16<add16>;
    t[0x15] = binary32<add32>;
    t[0x1C] = binary16<sub16>;
    t[0x1D] = binary32<sub32>;
    t[0x1E] = binary16<mul16>;
    t[0x1F] = binary32<mul32>;
    t[0x20] = binary16<divide16>;
    t[0x21] = binary32<divide32>;
    t[0x22] = binary16<remainder16>;
    t[0x23] = binary32<remainder32>;
    t[0x24] = binary16<eq16>;
    t[0x25] = compare32<eq32>;
    t[0x28] = binary16<lt16>;
    t[0x29] = compare32<lt32>;
    t[0x2A] = binary16<le16s>;
    t[0x2B] = compare32<le32s>;
    t[0x2C] = binary16<gt16>;
    t[0x2D] = compare32<gt32>;
    t[0x2E] = binary16<ge16>;
    t[0x2F] = compare32<ge32>;
    t[0x30] = not16;
    t[0x31] = not32;
    t[0x32] = binary16<and16>;
    t[0x33] = binary32<and32>;
    t[0x34] = binary16<or16>;
    t[0x35] = binary32<or32>;
    t[0x36] = binary16<ne16>;
    t[0x37] = compare32<ne32>;
    t[0x39] = binary16<bit_and>;
    t[0x3A] = binary16<bit_or>;
    t[0x3B] = bit_not;
    t[0x3C] = shift_left;
    t[0x3D] = shift_right;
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
