#include "usecode/process.h"

#include <utility>
#include <vector>

#include "usecode/kernel.h"

namespace vr {

namespace {

// Waiter lists of ended processes: a walk waits on each action it plays, and a steady game should not
// ask the heap for every list. It starts with a few, so that the first time more characters than ever
// wait at once (a party setting off) still takes none from the heap. Never destroyed, so that a
// process ending after the program's statics still has somewhere to leave its list.
std::vector<std::vector<std::uint16_t>>& spare_waiter_lists() {
    static auto* spare = [] {
        auto* lists = new std::vector<std::vector<std::uint16_t>>(16);
        for (std::vector<std::uint16_t>& list : *lists) list.reserve(4);
        lists->reserve(64);
        return lists;
    }();
    return *spare;
}

void give_spare(std::vector<std::uint16_t>&& list) {
    std::vector<std::vector<std::uint16_t>>& spare = spare_waiter_lists();
    if (list.capacity() == 0 || spare.size() == spare.capacity()) return;
    list.clear();
    spare.push_back(std::move(list));
}

}  // namespace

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
        if (waiter->awaiting > 0) --waiter->awaiting;
        waiter->result = result;
        waiter->waiting = false;
        if (waiter->kernel && !waiter->terminated && waiter->kernel->in_pass)
            waiter->kernel->move_after_pass_position(*waiter);
    }
    give_spare(std::move(woken));
}

void Process::wake(std::uint32_t value) {
    result = value;
    waiting = false;
    if (kernel && !terminated && kernel->in_pass) kernel->move_after_pass_position(*this);
}


Process::~Process() {
    give_spare(std::move(waiters));
}

void Process::wait_for(std::uint16_t awaited) {
    if (awaited == 0) {
        waiting = true;
        return;
    }
    if (!kernel) return;
    Process* target = kernel->get_process(awaited);
    if (!target || target == this || target->terminated) return;
    std::vector<std::vector<std::uint16_t>>& spare = spare_waiter_lists();
    if (target->waiters.capacity() == 0 && !spare.empty()) {
        target->waiters = std::move(spare.back());
        spare.pop_back();
    }
    target->waiters.push_back(pid);
    ++awaiting;
    waiting = true;
}

}  // namespace vr
