#include "usecode/process.h"

#include "usecode/kernel.h"

namespace vr {

void Process::save(SaveWriter&) const {}

void Process::load(SaveReader&) {}

void Process::terminate() {
    if (terminated) return;
    terminated = true;
    terminate_requested = false;
    on_terminate();
    if (!kernel) return;

    std::vector<std::uint16_t> woken;
    woken.swap(waiters);
    for (std::uint16_t waiter_pid : woken) {
        Process* waiter = kernel->get_process(waiter_pid);
        if (!waiter) continue;
        waiter->result = result;
        waiter->waiting = false;
        if (waiter->kernel && !waiter->terminated && waiter->kernel->in_pass)
            waiter->kernel->move_after_pass_position(*waiter);
    }
}

void Process::wake(std::uint32_t value) {
    result = value;
    waiting = false;
    if (kernel && !terminated && kernel->in_pass) kernel->move_after_pass_position(*this);
}

void Process::wait_for(std::uint16_t awaited) {
    if (awaited == 0) {
        waiting = true;
        return;
    }
    if (!kernel) return;
    Process* target = kernel->get_process(awaited);
    if (!target || target == this || target->terminated) return;
    target->waiters.push_back(pid);
    waiting = true;
}

}  // namespace vr
