#include <array>
#include <initializer_list>
#include <span>

#include "gamedata/bytes.h"
#include "gamedata/usecode_file.h"
#include "usecode/uc_exec.h"
#include "usecode/uc_machine.h"
#include "usecode/uc_process.h"

namespace vr {

namespace {

// The string literal carries its own length: a u16 text length, the text and a 0 byte.
constexpr std::uint8_t push_string = 0x0D;
constexpr std::uint32_t push_string_head = 3;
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
        if (remaining < push_string_head) return 0;
        n = le16(code + 1) + push_string_extra;
    }
    return n <= remaining ? n : 0;
}

namespace {

// The opcodes run from 0x00 to 0x7A.
constexpr std::size_t opcode_count = 0x7B;

std::array<OpHandler, opcode_count> make_handlers() {
    std::array<OpHandler, opcode_count> table{};
    install_stack_ops(table.data());
    install_list_ops(table.data());
    install_flow_ops(table.data());
    return table;
}

const std::array<OpHandler, opcode_count> handlers = make_handlers();

// Counts the turns in progress for the length of one turn.
class DepthGuard {
public:
    explicit DepthGuard(std::uint32_t& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    std::uint32_t& m_depth;
};

// The code a class executes from an ip: its current body, or its corrected-body slot when ip lies
// past the body's end but inside the slot (a script that entered code a patch appended keeps
// running there after the patch's setting is switched off).
std::span<const std::uint8_t> code_at(const UsecodeFile* file, std::uint16_t code_class, std::uint16_t ip) {
    if (!file) return {};
    std::span<const std::uint8_t> body(file->class_body(code_class), file->class_body_size(code_class));
    if (ip < body.size()) return body;
    const std::vector<std::uint8_t>& slot = file->patched_slot(code_class);
    if (ip < slot.size()) return slot;
    return body;
}

}  // namespace

void UCMachine::run(UCProcess& process) {
    DepthGuard depth(run_depth);
    if (run_depth > max_run_depth) {
        // Reached only through an intrinsic that starts scripts at once; the spawn instructions
        // refuse before nesting this deep.
        fail(process, "spawn: nesting too deep");
        return;
    }

    Exec x{*this, process};
    std::uint32_t executed = 0;
    // The body of the class last looked up; calls and returns change the class.
    std::span<const std::uint8_t> code;
    std::int32_t code_class = -1;

    while (process.live()) {
        const std::uint16_t ip = process.ip;
        if (process.code_class != code_class || ip >= code.size()) {
            code = code_at(file, process.code_class, ip);
            code_class = process.code_class;
        }
        if (ip >= code.size()) {
            fail(process, "IP outside class code");
            return;
        }
        const std::uint32_t length =
            instruction_length(code.data() + ip, static_cast<std::uint32_t>(code.size() - ip));
        if (length == 0) {
            fail(process, "unknown opcode or truncated instruction");
            return;
        }
        if (executed == max_instructions_per_turn) {
            fail(process, "too many instructions in one turn");
            return;
        }

        x.op = code.data() + ip;
        x.next = static_cast<std::uint16_t>(ip + length);
        x.target = x.next;
        x.end_turn = false;
        x.error = nullptr;
        handlers[*x.op](x);

        if (x.error) {
            // A handler that ran another process moved ip on before it; the report names the
            // failing instruction.
            if (!process.terminated) process.ip = ip;
            fail(process, x.error);
            return;
        }
        if (process.terminated) return;
        process.ip = x.target;
        if (x.end_turn) return;
        ++executed;
    }
}

}  // namespace vr
