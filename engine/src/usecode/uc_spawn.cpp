/*
 * Starts scripts as kernel processes and stops those that fail. A new process gets its own copies
 * of the this value and arguments, because its stack is laid out only when the kernel adds it.
 */
#include <string>

#include "gamedata/log_line.h"
#include "usecode/kernel.h"
#include "usecode/uc_machine.h"
#include "usecode/uc_process.h"

namespace vr {

std::uint16_t UCMachine::spawn(std::uint16_t code_class, std::uint16_t offset,
                               std::optional<std::uint16_t> this_value, std::span<const std::uint8_t> args,
                               RunNow run_now) {
    std::vector<std::uint8_t> this_bytes;
    // Tests presence, not value: a this of 0 is still passed, as two zero bytes.
    if (this_value) {
        this_bytes = {static_cast<std::uint8_t>(*this_value), static_cast<std::uint8_t>(*this_value >> 8)};
    }
    std::unique_ptr<Process> process =
        std::make_unique<UCProcess>(*this, code_class, offset, this_value.has_value(), std::move(this_bytes),
                                    std::vector<std::uint8_t>(args.begin(), args.end()));
    // On failure the kernel leaves the process here, and it is dropped with the pointer.
    return run_now == RunNow::yes ? kernel->add_and_run(process) : kernel->add_process(process);
}

std::uint32_t UCMachine::fail(UCProcess& process, std::string_view message) {
    const std::string text(message);
    log_line("usecode error: %s (pid %u, class %04X:%04X, item %u)", text.c_str(), process.pid,
             process.code_class, process.ip, process.item);
    // Only a request: the process still exists when this returns, so the caller may go on using
    // it.
    if (!process.terminated) process.terminate_requested = true;
    return 0;
}

}  // namespace vr
