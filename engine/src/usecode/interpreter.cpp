#include <array>
#include <span>

#include "gamedata/usecode_file.h"
#include "usecode/uc_exec.h"
#include "usecode/uc_machine.h"
#include "usecode/uc_process.h"

namespace vr {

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
