/*
 * Turns the 32-bit pointers scripts use into reads and writes of process stacks. The high half
 * picks the meaning: a process id makes the low half an offset into that process's stack, while
 * 0x8000 or 0x8002 makes the low half the value itself. The argument readers take such pointers
 * out of an intrinsic's argument bytes and pass them to the machine. Bad offsets and pointers give
 * 0 or false.
 */
#include <cstring>

#include "gamedata/bytes.h"
#include "usecode/intrinsic_args.h"
#include "usecode/kernel.h"
#include "usecode/uc_machine.h"
#include "usecode/uc_process.h"

namespace vr {

namespace {

enum class PointerKind { invalid, process, immediate };

PointerKind kind_of(std::uint32_t pointer) {
    const std::uint32_t high = pointer >> 16;
    if (high >= 1 && high <= Kernel::last_pid) return PointerKind::process;
    if (high == 0x8000 || high == 0x8002) return PointerKind::immediate;
    return PointerKind::invalid;
}

}  // namespace

// Pointer 0x00050FFE with width 2 is the last word of process 5's stack, offset 4094 of 4096;
// 0x00050FFF fails. The result points into the process itself, so it must not outlive it.
std::uint8_t* UCMachine::resolve(std::uint32_t pointer, std::uint32_t width) const {
    if (kind_of(pointer) != PointerKind::process) return nullptr;
    auto* owner = process_as<UCProcess>(kernel->get_process(pointer >> 16));
    const std::uint32_t offset = pointer & 0xFFFF;
    if (!owner || !fits(offset, width, UCProcess::stack_size)) return nullptr;
    return owner->stack.data() + offset;
}

std::uint16_t UCMachine::deref_u16(std::uint32_t pointer) const {
    if (kind_of(pointer) == PointerKind::immediate) return static_cast<std::uint16_t>(pointer);
    const std::uint8_t* at = resolve(pointer, 2);
    return at ? le16(at) : 0;
}

bool UCMachine::read_through(std::uint32_t pointer, std::span<std::uint8_t> dest) const {
    if (kind_of(pointer) == PointerKind::immediate) {
        // Pointer 0x80001234 fills four bytes with 34 12 00 00: the marker in the high half is not
        // part of the value.
        if (dest.size() > 4) return false;
        const std::uint8_t value[4] = {static_cast<std::uint8_t>(pointer),
                                       static_cast<std::uint8_t>(pointer >> 8), 0, 0};
        std::memcpy(dest.data(), value, dest.size());
        return true;
    }
    const std::uint8_t* at = resolve(pointer, static_cast<std::uint32_t>(dest.size()));
    if (!at) return false;
    // A script may copy within its own stack, so the ranges can overlap.
    if (!dest.empty()) std::memmove(dest.data(), at, dest.size());
    return true;
}

bool UCMachine::write_through(std::uint32_t pointer, std::span<const std::uint8_t> src) {
    // An immediate has no storage behind it, so resolve gives null and the write fails.
    std::uint8_t* at = resolve(pointer, static_cast<std::uint32_t>(src.size()));
    if (!at) return false;
    if (!src.empty()) std::memmove(at, src.data(), src.size());
    return true;
}

std::uint16_t IntrinsicArgs::u16_at(std::uint32_t offset) const {
    return fits(offset, 2, count) ? le16(bytes + offset) : 0;
}

std::uint32_t IntrinsicArgs::u32_at(std::uint32_t offset) const {
    return fits(offset, 4, count) ? le32(bytes + offset) : 0;
}

std::uint32_t IntrinsicArgs::pointer_at(std::uint32_t offset) const {
    const std::uint32_t low = u16_at(offset);
    // Tested apart from the low half: if only two bytes are left, the high half is 0 and the
    // pointer counts as invalid.
    const std::uint32_t high = fits(offset, 4, count) ? le16(bytes + offset + 2) : 0;
    return low | (high << 16);
}

std::uint16_t IntrinsicArgs::deref_u16(std::uint32_t offset) const {
    return machine->deref_u16(pointer_at(offset));
}

std::string IntrinsicArgs::string_at(std::uint32_t offset) const {
    // The argument points to a string's id, not its text; a pointer that cannot be followed looks
    // up id 0.
    return machine->get_string(deref_u16(offset));
}

bool IntrinsicArgs::write_u16_through(std::uint32_t offset, std::uint16_t value) const {
    const std::uint8_t le[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    return write_through(offset, le);
}

bool IntrinsicArgs::write_through(std::uint32_t offset, std::span<const std::uint8_t> src) const {
    if (!fits(offset, 4, count)) return false;
    return machine->write_through(pointer_at(offset), src);
}

}  // namespace vr
