#pragma once
// The arithmetic, comparison and logic of the instruction set, shared by the opcode handlers and
// the interpreter's fused instructions so that both compute the same values. Internal to the
// usecode library.
#include <cstdint>

namespace vr::arith {

inline std::int32_t signed16(std::uint16_t v) {
    return static_cast<std::int16_t>(v);
}
inline std::int32_t signed32(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}
inline std::uint16_t truth(bool b) {
    return b ? 1 : 0;
}

// Signed division and remainder that truncate, give 0 for a zero divisor and never trap: the
// quotient of the most negative value by -1 wraps to itself, its remainder is 0.
inline std::uint32_t divide32(std::uint32_t a, std::uint32_t b) {
    if (b == 0) return 0;
    if (b == 0xFFFFFFFFu) return 0u - a;
    return static_cast<std::uint32_t>(signed32(a) / signed32(b));
}
inline std::uint32_t remainder32(std::uint32_t a, std::uint32_t b) {
    if (b == 0 || b == 0xFFFFFFFFu) return 0;
    return static_cast<std::uint32_t>(signed32(a) % signed32(b));
}
// 16-bit operands fit an int without overflow, even -32768 / -1.
inline std::uint16_t divide16(std::uint16_t a, std::uint16_t b) {
    return b == 0 ? 0 : static_cast<std::uint16_t>(signed16(a) / signed16(b));
}
inline std::uint16_t remainder16(std::uint16_t a, std::uint16_t b) {
    return b == 0 ? 0 : static_cast<std::uint16_t>(signed16(a) % signed16(b));
}

// Wrap-around arithmetic in unsigned types only.
inline std::uint16_t add16(std::uint16_t a, std::uint16_t b) {
    return static_cast<std::uint16_t>(a + b);
}
inline std::uint32_t add32(std::uint32_t a, std::uint32_t b) {
    return a + b;
}
inline std::uint16_t sub16(std::uint16_t a, std::uint16_t b) {
    return static_cast<std::uint16_t>(a - b);
}
inline std::uint32_t sub32(std::uint32_t a, std::uint32_t b) {
    return a - b;
}
inline std::uint16_t mul16(std::uint16_t a, std::uint16_t b) {
    return static_cast<std::uint16_t>(std::uint32_t{a} * b);
}
inline std::uint32_t mul32(std::uint32_t a, std::uint32_t b) {
    return a * b;
}
inline std::uint16_t eq16(std::uint16_t a, std::uint16_t b) {
    return truth(a == b);
}
inline std::uint16_t ne16(std::uint16_t a, std::uint16_t b) {
    return truth(a != b);
}
inline std::uint16_t lt16(std::uint16_t a, std::uint16_t b) {
    return truth(signed16(a) < signed16(b));
}
inline std::uint16_t le16s(std::uint16_t a, std::uint16_t b) {
    return truth(signed16(a) <= signed16(b));
}
inline std::uint16_t gt16(std::uint16_t a, std::uint16_t b) {
    return truth(signed16(a) > signed16(b));
}
inline std::uint16_t ge16(std::uint16_t a, std::uint16_t b) {
    return truth(signed16(a) >= signed16(b));
}
inline std::uint16_t and16(std::uint16_t a, std::uint16_t b) {
    return truth(a != 0 && b != 0);
}
inline std::uint16_t or16(std::uint16_t a, std::uint16_t b) {
    return truth(a != 0 || b != 0);
}
inline std::uint32_t and32(std::uint32_t a, std::uint32_t b) {
    return truth(a != 0 && b != 0);
}
inline std::uint32_t or32(std::uint32_t a, std::uint32_t b) {
    return truth(a != 0 || b != 0);
}
inline std::uint16_t bit_and(std::uint16_t a, std::uint16_t b) {
    return a & b;
}
inline std::uint16_t bit_or(std::uint16_t a, std::uint16_t b) {
    return a | b;
}
// The shifts take the value from the top (b) and the count from below it (a).
inline std::uint16_t shift_left(std::uint16_t count, std::uint16_t value) {
    return count < 16 ? static_cast<std::uint16_t>(std::uint32_t{value} << count) : 0;
}
inline std::uint16_t shift_right(std::uint16_t count, std::uint16_t value) {
    return static_cast<std::uint16_t>(signed16(value) >> (count < 15 ? count : 15));
}
inline bool eq32(std::uint32_t a, std::uint32_t b) {
    return a == b;
}
inline bool ne32(std::uint32_t a, std::uint32_t b) {
    return a != b;
}
inline bool lt32(std::uint32_t a, std::uint32_t b) {
    return signed32(a) < signed32(b);
}
inline bool le32s(std::uint32_t a, std::uint32_t b) {
    return signed32(a) <= signed32(b);
}
inline bool gt32(std::uint32_t a, std::uint32_t b) {
    return signed32(a) > signed32(b);
}
inline bool ge32(std::uint32_t a, std::uint32_t b) {
    return signed32(a) >= signed32(b);
}

// The two-operand opcodes: X(opcode, operation). Each pops b (the top) and then a, and pushes
// operation(a, b): 16-bit operands and result; 32-bit operands and result; 32-bit operands and a
// 16-bit truth.
// clang-format off
#define VR_UC_BINARY16(X)                                              \
    X(0x14, add16) X(0x1C, sub16) X(0x1E, mul16) X(0x20, divide16)     \
    X(0x22, remainder16) X(0x24, eq16) X(0x28, lt16) X(0x2A, le16s)    \
    X(0x2C, gt16) X(0x2E, ge16) X(0x32, and16) X(0x34, or16)           \
    X(0x36, ne16) X(0x39, bit_and) X(0x3A, bit_or) X(0x3C, shift_left) \
    X(0x3D, shift_right)
#define VR_UC_BINARY32(X)                                          \
    X(0x15, add32) X(0x1D, sub32) X(0x1F, mul32) X(0x21, divide32) \
    X(0x23, remainder32) X(0x33, and32) X(0x35, or32)
#define VR_UC_COMPARE32(X)                     \
    X(0x25, eq32) X(0x29, lt32) X(0x2B, le32s) \
    X(0x2D, gt32) X(0x2F, ge32) X(0x37, ne32)
// clang-format on

inline bool is_binary16(std::uint8_t opcode) {
    switch (opcode) {
#define VR_UC_CASE(op, f) case op:
        VR_UC_BINARY16(VR_UC_CASE)
#undef VR_UC_CASE
        return true;
        default:
            return false;
    }
}

// The place of a 16-bit two-operand opcode in VR_UC_BINARY16.
constexpr unsigned binary16_place(std::uint8_t opcode) {
    unsigned place = 0;
#define VR_UC_PLACE(op, f)          \
    if (opcode == op) return place; \
    ++place;
    VR_UC_BINARY16(VR_UC_PLACE)
#undef VR_UC_PLACE
    return place;
}

}  // namespace vr::arith
