/*
 * Gives the length in bytes of the usecode instruction at the start of a piece of code, from a
 * table indexed by opcode and built at compile time. A result of 0 means an opcode without a
 * length or an instruction that runs past the remaining bytes.
 */
#include <array>

#include "gamedata/bytes.h"
#include "usecode/uc_machine.h"

namespace vr {

namespace {

// The string literal carries its own length: a u16 text length, the text and a 0 byte.
constexpr std::uint8_t push_string = 0x0D;
constexpr std::uint32_t push_string_head = 3;
// The opcode, the two length bytes and the closing 0: a text of 5 bytes makes an instruction of 9.
constexpr std::uint32_t push_string_extra = 4;

constexpr std::array<std::uint8_t, 256> make_lengths() {
    std::array<std::uint8_t, 256> len{};
    auto set = [&len](std::uint8_t n, std::initializer_list<int> ops) {
        for (int op : ops) len[op] = n;
    };
    auto range = [&len](std::uint8_t n, int first, int last) {
        for (int op = first; op <= last; ++op) len[op] = n;
    };
    set(1, {0x08, 0x12, 0x13, 0x50, 0x53, 0x59, 0x6B, 0x6D, 0x73});
    range(1, 0x14, 0x17);
    range(1, 0x1C, 0x26);
    range(1, 0x28, 0x37);
    range(1, 0x39, 0x3D);
    range(1, 0x5D, 0x61);
    range(1, 0x77, 0x7A);
    set(2, {0x00, 0x01, 0x02, 0x0A, 0x19, 0x1A, 0x1B, 0x41, 0x43, 0x5A, 0x69, 0x6E, 0x6F, 0x74});
    range(2, 0x3E, 0x40);
    range(2, 0x4B, 0x4D);
    range(2, 0x62, 0x67);
    set(3, {0x03, 0x0B, 0x0E, 0x38, 0x42, 0x44, 0x45, 0x51, 0x52, 0x54, 0x5B, 0x6C});
    set(4, {0x09, 0x0F, 0x4E, 0x4F, 0x70});
    set(5, {0x0C, 0x11, 0x75, 0x76});
    set(7, {0x57});
    set(9, {0x58});
    set(12, {0x5C});
    return len;
}

constexpr std::array<std::uint8_t, 256> lengths = make_lengths();

}  // namespace

std::uint32_t UCMachine::instruction_length(const std::uint8_t* code, std::uint32_t remaining) {
    if (remaining == 0) return 0;
    std::uint32_t n = lengths[code[0]];
    if (code[0] == push_string) {
        // The length field may be read only when the opcode and both its bytes are there.
        if (remaining < push_string_head) return 0;
        n = le16(code + 1) + push_string_extra;
    }
    return n <= remaining ? n : 0;
}

}  // namespace vr
