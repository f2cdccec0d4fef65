#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "usecode/id_allocator.h"
#include "usecode/process.h"

namespace vr {

// The cooperative scheduler: owns every added process, gives out pids and runs the processes in
// passes over its run list. Single-threaded; processes may add, wake and terminate processes
// (themselves included) from inside a pass.
class Kernel {
public:
    static constexpr std::uint32_t table_size = 32768;
    static constexpr std::uint16_t first_pid = 1;
    static constexpr std::uint16_t last_pid = 32766;
    // Type number that matches any process type in find_process, count_processes, kill_processes.
    static constexpr std::uint16_t any_type = 6;
    // Type of the Avatar's mover, which kill_item_processes spares.
    static constexpr std::uint16_t avatar_mover_type = 1;
    // A pass that keeps adding or waking processes behind itself is cut off at this many runs.
    static constexpr std::uint32_t max_runs_per_pass = 65535;

    // Given a save tag, a new process of that class with default base fields, or null.
    using ProcessFactory = std::function<std::unique_ptr<Process>(std::string_view tag)>;

    Kernel();
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;
    ~Kernel();

    // Takes the process and returns its new pid. During a pass it is linked right after the
    // process being visited, otherwise at the front. When no pid is free: logs, returns 0 and
    // leaves the process with the caller.
    std::uint16_t add_process(std::unique_ptr<Process>& process);
    // As add_process, but links at the end and runs the process once at once (no interval, pause
    // or filter test, and not counted against the pass's cap).
    std::uint16_t add_and_run(std::unique_ptr<Process>& process);
    // One pass over the run list; removes and deletes processes that have ended unless paused.
    // From the max_runs_per_pass-th run on, each run ends the process that made it, and processes
    // added after that run are left for the next pass, so a pass always ends.
    void run_pass();

    // The process holding the pid, terminated or not; null for an empty slot or a pid out of range.
    Process* get_process(std::uint32_t pid) const;
    // First live process in run order with this item (0 = any, with or without an item) and type
    // (any_type = any).
    Process* find_process(std::uint16_t item, std::uint16_t type) const;
    // Live processes matching as find_process does.
    std::uint32_t count_processes(std::uint16_t item, std::uint16_t type) const;
    // Sets `marks[item]` for the item of every live process that names one (items past the end are
    // left out); other marks stay as they are. One walk where many items are asked about.
    void mark_process_items(std::vector<bool>& marks) const;
    // Live processes with exactly this item and type; no wildcards.
    std::uint32_t count_exact(std::uint16_t item, std::uint16_t type) const;
    // Terminates every live process that has an item equal to `item` (0 = any item, but never a
    // process without one) and a matching type; returns how many.
    std::uint32_t kill_processes(std::uint16_t item, std::uint16_t type);
    // Terminates every live process that has an item, except the Avatar's mover.
    std::uint32_t kill_item_processes();

    // Deletes every process without on_terminate or waking anyone and empties the kernel. The run
    // counter, the sequence counter and the filter stay. Never called from inside a pass.
    void reset();

    // Appends the "KERN" section.
    void save(SaveWriter& out) const;
    // Resets, then reads the "KERN" section. False, with the kernel holding what was read so far
    // (or nothing), when the section is damaged; the reader's bad flag is then set.
    bool load(SaveReader& in, const ProcessFactory& factory);

    // Number of processes in the run list, ended or not.
    std::size_t process_count() const { return run_list.size(); }

    // Optional: a process for which it returns true does not run in the current pass.
    std::function<bool(const Process&)> filter;
    RunList run_list;
    // The pids terminate_matching collects; a nested call appends after and trims back to its own.
    std::vector<std::uint16_t> doomed_scratch;
    // The process of each pid, indexed by pid, up to the highest pid in use since the last reset;
    // its capacity is table_size from the start.
    std::vector<Process*> table;
    IdAllocator pids;
    RunList::iterator pass_position{};
    bool in_pass = false;
    Process* current = nullptr;  // the process whose run() is in progress
    std::uint32_t frame = 0;     // +1 at the start of every unpaused pass
    std::uint32_t pause_count = 0;
    std::uint64_t run_count = 0;
    std::uint64_t last_sequence = 0;

private:
    friend class Process;

    // Emptied nodes of ended processes, which the next linked processes take.
    RunList spare_nodes;

    std::uint16_t link(std::unique_ptr<Process>& process, bool at_end);
    // Enters the process under its pid, growing the table within its capacity.
    void place(std::uint16_t pid, Process* process);
    // Places a woken process so that the running pass visits it next.
    void move_after_pass_position(Process& process);
    // Takes a removed process's pid out of every waiter list, so a later holder of the pid is
    // not woken on its behalf.
    void forget_waiter(Process& removed);
    void run_one(Process& process);
    template <typename Match>
    std::uint32_t terminate_matching(Match match);
    void free_unclaimed_pids();
};

}  // namespace vr
