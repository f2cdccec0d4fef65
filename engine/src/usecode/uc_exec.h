#pragma once
// The interpreter's view of one instruction: operand decoding, the stack discipline and the local
// addressing that every opcode handler shares. Internal to the usecode library.
#include <cstdint>
#include <cstring>
#include <span>

#include "gamedata/bytes.h"
#include "usecode/uc_machine.h"
#include "usecode/uc_process.h"

namespace vr {

inline constexpr const char* stack_fault_message = "stack overflow/underflow or bad stack address";

// One turn's execution state, reused for every instruction of the turn. A handler reads its
// operands, works on the process's stack and registers, and reports how the turn goes on through
// `target`, `end_turn` and `error`. Nothing here allocates.
struct Exec {
    static constexpr std::int64_t stack_end = UCProcess::stack_size;

    UCMachine& uc;
    UCProcess& p;
    const std::uint8_t* op = nullptr;  // the instruction's opcode byte; operands follow it
    std::uint16_t next = 0;            // code offset of the following instruction
    std::uint16_t target = 0;          // where execution goes on; next unless the handler jumps
    bool end_turn = false;             // the turn ends after this instruction, ip = target
    const char* error = nullptr;       // the first failure of this instruction, if any

    // Operand i counts from the byte after the opcode.
    std::uint8_t u8(unsigned i) const { return op[1 + i]; }
    std::int8_t s8(unsigned i) const { return static_cast<std::int8_t>(op[1 + i]); }
    std::uint16_t u16(unsigned i) const { return le16(op + 1 + i); }
    std::int16_t s16(unsigned i) const { return static_cast<std::int16_t>(le16(op + 1 + i)); }
    std::uint32_t u32(unsigned i) const { return le32(op + 1 + i); }

    // Records a failure; the first one of an instruction is the one reported.
    void fail(const char* message) {
        if (!error) error = message;
    }
    void fault() { fail(stack_fault_message); }

    // Relative jump from the following instruction; code offsets wrap at 65536.
    void jump(std::int16_t delta) { target = static_cast<std::uint16_t>(next + delta); }

    std::uint8_t* mem() { return p.stack.data(); }

    // Whether [address, address + width) lies inside the stack; faults when it does not.
    bool reach(std::int64_t address, std::uint32_t width) {
        if (address >= 0 && address + width <= stack_end) return true;
        fault();
        return false;
    }
    std::int64_t local(std::int8_t offset) const { return static_cast<std::int64_t>(p.bp) + offset; }
    std::int64_t from_sp(std::int8_t offset) const { return static_cast<std::int64_t>(p.sp) + offset; }

    // Reads and writes at a stack address; out of reach a read gives 0 and a write is skipped.
    std::uint8_t read8(std::int64_t at) { return reach(at, 1) ? mem()[at] : 0; }
    std::uint16_t read16(std::int64_t at) { return reach(at, 2) ? le16(mem() + at) : 0; }
    std::uint32_t read32(std::int64_t at) { return reach(at, 4) ? le32(mem() + at) : 0; }
    void write8(std::int64_t at, std::uint8_t v) {
        if (reach(at, 1)) mem()[at] = v;
    }
    void write16(std::int64_t at, std::uint16_t v) {
        if (!reach(at, 2)) return;
        mem()[at] = static_cast<std::uint8_t>(v);
        mem()[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    void write32(std::int64_t at, std::uint32_t v) {
        if (!reach(at, 4)) return;
        write16(at, static_cast<std::uint16_t>(v));
        write16(at + 2, static_cast<std::uint16_t>(v >> 16));
    }

    void push16(std::uint16_t v) {
        if (p.sp < 2) return fault();
        p.sp -= 2;
        write16(p.sp, v);
    }
    std::uint16_t pop16() {
        if (p.sp + 2 > stack_end) {
            fault();
            return 0;
        }
        const std::uint16_t v = le16(mem() + p.sp);
        p.sp += 2;
        return v;
    }
    void push32(std::uint32_t v) {
        push16(static_cast<std::uint16_t>(v >> 16));
        push16(static_cast<std::uint16_t>(v));
    }
    std::uint32_t pop32() {
        const std::uint32_t low = pop16();
        return low | (static_cast<std::uint32_t>(pop16()) << 16);
    }
    // Block moves keep the bytes in memory order; the source may lie on this very stack.
    void push_block(std::span<const std::uint8_t> bytes) {
        if (p.sp < bytes.size()) return fault();
        p.sp -= static_cast<std::uint32_t>(bytes.size());
        if (!bytes.empty()) std::memmove(mem() + p.sp, bytes.data(), bytes.size());
    }
    // Pops n bytes into `out` (at least n long); zeros and a fault when they are not there.
    void pop_block(std::uint8_t* out, std::uint32_t n) {
        if (p.sp + n > stack_end) {
            std::memset(out, 0, n);
            return fault();
        }
        std::memcpy(out, mem() + p.sp, n);
        p.sp += n;
    }
    // Whether n bytes lie above sp; faults when they do not.
    bool on_stack(std::uint32_t n) {
        if (p.sp + static_cast<std::int64_t>(n) <= stack_end) return true;
        fault();
        return false;
    }
};

using OpHandler = void (*)(Exec&);

// Handlers by opcode, from the three groups of the instruction set. An entry is null for an
// opcode outside the set; the length check rejects those before dispatch.
void install_stack_ops(OpHandler* table);
void install_list_ops(OpHandler* table);
void install_flow_ops(OpHandler* table);

}  // namespace vr
