#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace vr {

class UCMachine;
class UCProcess;

// What an intrinsic receives for one call; valid only during that call. The argument bytes are
// the top of the caller's stack: the first argument, the one pushed last, at offset 0.
struct IntrinsicArgs {
    UCMachine* machine = nullptr;
    UCProcess* process = nullptr;
    const std::uint8_t* bytes = nullptr;
    std::uint32_t count = 0;
    std::uint16_t number = 0;

    // Plain arguments: the little-endian value at a byte offset, or 0 when it lies past the bytes.
    std::uint16_t u16_at(std::uint32_t offset) const;
    std::uint32_t u32_at(std::uint32_t offset) const;
    // The usecode pointer at an offset: the low word when 2 bytes exist there, the high word when
    // 4 do; a missing word counts as 0.
    std::uint32_t pointer_at(std::uint32_t offset) const;
    // The u16 the pointer at the offset designates; 0 when it is invalid or does not resolve.
    std::uint16_t deref_u16(std::uint32_t offset) const;
    // A copy of the string whose id the pointer at the offset designates; empty when none.
    std::string string_at(std::uint32_t offset) const;
    // Stores the value through the process pointer at the offset; false (nothing written) for an
    // immediate, a short pointer or one that does not resolve.
    bool write_u16_through(std::uint32_t offset, std::uint16_t value) const;
    // The same for a block of bytes.
    bool write_through(std::uint32_t offset, std::span<const std::uint8_t> src) const;
};

}  // namespace vr
