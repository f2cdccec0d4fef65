/*
 * Resolves usecode intrinsics by number and runs them on the calling process's stack. The
 * machine's own table takes precedence over an optional shared one, and the handler's result lands
 * in the process's retval.
 */
#include "gamedata/log_line.h"
#include "usecode/uc_machine.h"
#include "usecode/uc_process.h"

namespace vr {

void IntrinsicTable::set(std::uint32_t number, Intrinsic fn, const char* name) {
    if (number >= count) return;
    functions[number] = std::move(fn);
    if (name) names[number] = name;
}

void UCMachine::register_intrinsic(std::uint32_t number, Intrinsic fn, const char* name) {
    own_intrinsics.set(number, std::move(fn), name);
}

const Intrinsic& UCMachine::intrinsic(std::uint32_t number) const {
    static const Intrinsic none;
    if (number >= intrinsic_count) return none;
    if (own_intrinsics.functions[number] || !shared_intrinsics) return own_intrinsics.functions[number];
    return shared_intrinsics->functions[number];
}

// Picks the table by function, not by name, so a name registered here without a function is hidden
// once a shared table exists.
const std::string& UCMachine::intrinsic_name(std::uint32_t number) const {
    static const std::string none;
    if (number >= intrinsic_count) return none;
    if (own_intrinsics.functions[number] || !shared_intrinsics) return own_intrinsics.names[number];
    return shared_intrinsics->names[number];
}

bool UCMachine::call_intrinsic(UCProcess& process, std::uint32_t n, std::uint16_t number) {
    // Widened to 64 bits so that a huge n cannot wrap past the check; false leaves retval
    // untouched.
    if (static_cast<std::uint64_t>(process.sp) + n > UCProcess::stack_size) return false;
    IntrinsicArgs args{this, &process, process.stack.data() + process.sp, n, number};
    if (number < intrinsic_count) {
        ++intrinsic_calls[number];
        if (const Intrinsic& fn = intrinsic(number)) {
            process.retval = fn(args);
            return true;
        }
    }
    // The set logs each missing number once; out-of-range numbers also land here, uncounted.
    if (missing_intrinsics.insert(number).second) {
        log_line("usecode: intrinsic %03X not implemented (class %04X:%04X)", number,
                 process.code_class, process.ip);
    }
    process.retval = 0;
    return true;
}

}  // namespace vr
