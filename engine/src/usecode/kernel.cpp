#include "usecode/kernel.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "gamedata/log_line.h"

namespace vr {

Kernel::Kernel() {
    // Room for every pid, claimed but left untouched: the table grows within it as pids are handed
    // out, so a kernel costs what its processes use and a long game never reallocates it.
    table.reserve(table_size);
    pids.reset(first_pid, last_pid);
    doomed_scratch.reserve(64);
    // Pids end in any order, each freed one a run of its own until its neighbours follow: room for
    // the most runs the range can split into keeps a long game from growing the ring in a frame. The
    // ring's memory is touched only as runs fill it.
    pids.reserve_runs(table_size / 2);
}

Kernel::~Kernel() {
    reset();
}

std::uint16_t Kernel::link(std::unique_ptr<Process>& process, bool at_end) {
    std::uint16_t pid = pids.alloc();
    if (pid == 0) {
        log_line("kernel: out of pids");
        return 0;
    }
    Process& p = *process;
    p.kernel = this;
    p.pid = pid;
    p.sequence = ++last_sequence;
    place(pid, &p);
    const RunList::iterator where =
        at_end ? run_list.end() : in_pass ? std::next(pass_position) : run_list.begin();
    // A node of an ended process is used again: processes start and end all through a game.
    if (spare_nodes.empty()) {
        p.run_node = run_list.insert(where, std::move(process));
    } else {
        p.run_node = spare_nodes.begin();
        *p.run_node = std::move(process);
        run_list.splice(where, spare_nodes, p.run_node);
    }
    p.on_added();
    return pid;
}

std::uint16_t Kernel::add_process(std::unique_ptr<Process>& process) {
    if (!process) return 0;
    return link(process, false);
}

std::uint16_t Kernel::add_and_run(std::unique_ptr<Process>& process) {
    if (!process) return 0;
    Process* p = process.get();
    std::uint16_t pid = link(process, true);
    if (pid == 0) return 0;
    Process* saved = current;
    current = p;
    if (p->live() && !p->waiting) p->run();
    ++run_count;
    current = saved;
    return pid;
}

void Kernel::move_after_pass_position(Process& process) {
    if (!in_pass || pass_position == run_list.end()) return;
    auto after = std::next(pass_position);
    if (process.run_node == pass_position || process.run_node == after) return;
    run_list.splice(after, run_list, process.run_node);
}

void Kernel::forget_waiter(Process& removed) {
    if (removed.awaiting == 0) return;
    for (const auto& p : run_list) std::erase(p->waiters, removed.pid);
    removed.awaiting = 0;
}

void Kernel::run_one(Process& p) {
    current = &p;
    p.run();
    current = nullptr;
    ++run_count;
}

void Kernel::run_pass() {
    const bool paused = pause_count > 0;
    if (!paused) ++frame;
    in_pass = true;
    std::uint32_t runs = 0;
    // Processes added from the run that reaches the cap on wait for the next pass. Each run from the
    // cap on ends the process that makes it, but a process that adds a successor and ends itself
    // would otherwise keep the pass going for ever.
    std::optional<std::uint64_t> cut_off;
    pass_position = run_list.begin();
    while (pass_position != run_list.end()) {
        Process& p = **pass_position;
        if (!paused && p.terminate_requested && !p.terminated) p.terminate();

        bool candidate = !p.terminated && !p.terminate_requested && !p.waiting;
        if (candidate) candidate = paused ? p.run_while_paused : frame % p.interval == 0;
        if (candidate && filter && filter(p)) candidate = false;
        if (candidate && cut_off && p.sequence > *cut_off) candidate = false;
        if (candidate) {
            const bool capped = ++runs >= max_runs_per_pass;
            if (capped && !cut_off) cut_off = last_sequence;
            run_one(p);
            if (capped) {
                log_line("kernel: too many runs in one pass, failing pid %u", p.pid);
                p.terminate();
            }
        }

        if (!paused && p.terminated) {
            std::unique_ptr<Process> removed = std::move(*pass_position);
            const RunList::iterator ended = pass_position++;
            spare_nodes.splice(spare_nodes.end(), run_list, ended);
            table[removed->pid] = nullptr;
            pids.free(removed->pid);
            forget_waiter(*removed);
            continue;
        }
        ++pass_position;
    }
    in_pass = false;
}

Process* Kernel::get_process(std::uint32_t pid) const {
    return pid < table.size() ? table[pid] : nullptr;
}

void Kernel::place(std::uint16_t pid, Process* process) {
    if (pid >= table.size()) table.resize(pid + std::size_t{1}, nullptr);
    table[pid] = process;
}

namespace {

bool matches(const Process& p, std::uint16_t item, std::uint16_t type) {
    return p.live() && (item == 0 || p.item == item) && (type == Kernel::any_type || p.type == type);
}

}  // namespace

Process* Kernel::find_process(std::uint16_t item, std::uint16_t type) const {
    for (const auto& p : run_list)
        if (matches(*p, item, type)) return p.get();
    return nullptr;
}

std::uint32_t Kernel::count_processes(std::uint16_t item, std::uint16_t type) const {
    std::uint32_t n = 0;
    for (const auto& p : run_list) n += matches(*p, item, type);
    return n;
}

void Kernel::mark_process_items(std::vector<bool>& marks) const {
    for (const auto& p : run_list)
        if (p->live() && p->item != 0 && p->item < marks.size()) marks[p->item] = true;
}

std::uint32_t Kernel::count_exact(std::uint16_t item, std::uint16_t type) const {
    std::uint32_t n = 0;
    for (const auto& p : run_list) n += p->live() && p->item == item && p->type == type;
    return n;
}

template <typename Match>
std::uint32_t Kernel::terminate_matching(Match match) {
    // Collected first: terminating may add or wake processes, which would disturb the walk.
    const std::size_t first = doomed_scratch.size();
    for (const auto& p : run_list)
        if (p->live() && p->item != 0 && match(*p)) doomed_scratch.push_back(p->pid);
    const std::size_t end = doomed_scratch.size();
    for (std::size_t i = first; i < end; ++i)
        if (Process* p = get_process(doomed_scratch[i])) p->terminate();
    doomed_scratch.resize(first);
    return static_cast<std::uint32_t>(end - first);
}

std::uint32_t Kernel::kill_processes(std::uint16_t item, std::uint16_t type) {
    return terminate_matching([&](const Process& p) { return matches(p, item, type); });
}

std::uint32_t Kernel::kill_item_processes() {
    return terminate_matching([](const Process& p) { return p.type != avatar_mover_type; });
}

void Kernel::reset() {
    // Detach first so that no destructor can reach a half-emptied kernel through its process.
    RunList doomed;
    doomed.swap(run_list);
    table.clear();
    doomed.clear();
    pids.reset(first_pid, last_pid);
    pass_position = run_list.end();
    in_pass = false;
    current = nullptr;
    frame = 0;
    pause_count = 0;
}

}  // namespace vr
