#include <cstdio>

#include "usecode/uc_machine.h"
#include "usecode/uc_process.h"

namespace vr {

void UCMachine::register_intrinsic(std::uint32_t number, Intrinsic fn, const char* name) {
    if (number >= intrinsic_count) return;
    intrinsics[number] = std::move(fn);
    if (name) intrinsic_names[number] = name;
}

bool UCMachine::call_intrinsic(UCProcess& process, std::uint32_t n, std::uint16_t number) {
    if (static_cast<std::uint64_t>(process.sp) + n > UCProcess::stack_size) return false;
    IntrinsicArgs args{this, &process, process.stack.data() + process.sp, n, number};
    if (number < intrinsic_count) {
        ++intrinsic_calls[number];
        if (intrinsics[number]) {
            process.retval = intrinsics[number](args);
            return true;
        }
    }
    if (missing_intrinsics.insert(number).second) {
        std::fprintf(stderr, "usecode: intrinsic %03X not implemented (class %04X:%04X)\n", number,
                     process.code_class, process.ip);
    }
    process.retval = 0;
    return true;
}

}  // namespace vr
