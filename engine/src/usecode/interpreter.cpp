#include "usecode/uc_machine.h"
#include "usecode/uc_process.h"

namespace vr {

void UCMachine::run(UCProcess& process) {
    if (process.terminated || process.terminate_requested) return;
    // The instruction loop is not built yet: a live script keeps its registers and stack
    // untouched, turn after turn, until something ends it from outside.
}

}  // namespace vr
