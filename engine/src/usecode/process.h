#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace vr {

class Kernel;
class SaveReader;
class SaveWriter;
class Process;

// The kernel's run order; a process keeps the position of its own node.
using RunList = std::list<std::unique_ptr<Process>>;

// Base of everything that lasts longer than one call: a cooperative slice of work that the kernel
// runs in its passes. The creator sets the public fields before handing the process to the kernel.
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // Leaves its list of waiters for a process still to come.
    virtual ~Process();

    // One slice of work; called by the kernel.
    virtual void run() = 0;
    // Called once by terminate(), before the waiters are woken.
    virtual void on_terminate() {}
    // Called by the kernel once the pid is set and the process is linked; not for loaded processes.
    virtual void on_added() {}
    // Display name for logs and debug pages.
    virtual const char* name() const { return "process"; }
    // Tag of the class in a save, or null when the class is not saved.
    virtual const char* save_tag() const { return nullptr; }
    // The class's own fields, written after the base record.
    virtual void save(SaveWriter& out) const;
    // Reads back what save() wrote; a failure shows only as the reader's bad flag.
    virtual void load(SaveReader& in);

    // Ends the process: sets terminated, calls on_terminate and, when in a kernel, hands the result
    // to every waiter and wakes it. Does nothing the second time.
    void terminate();
    // Clears waiting with the given result; during a pass the process runs next after the current one.
    void wake(std::uint32_t value);
    // Suspends until the process with this pid terminates. Pid 0 only sets waiting (something must
    // wake it). Does nothing when that pid names no process of this kernel, this process itself or
    // a terminated one.
    void wait_for(std::uint16_t awaited);

    // Neither terminated nor asked to terminate.
    bool live() const { return !terminated && !terminate_requested; }

    std::uint16_t item = 0;  // object id the process belongs to; 0 = none
    std::uint16_t type = 0;  // class-chosen type number matched by the kernel's queries
    std::uint32_t result = 0;
    bool run_while_paused = false;
    bool blocks_player = false;
    std::uint32_t interval = 2;  // runs in frames that are a multiple of it; never 0
    Kernel* kernel = nullptr;
    std::uint64_t sequence = 0;  // order of adding, 1 for the first process ever added
    std::uint16_t pid = 0;       // 0 = not in a kernel
    bool waiting = false;
    bool terminated = false;
    bool terminate_requested = false;
    std::vector<std::uint16_t> waiters;  // pids waiting for this process, oldest first
    // How many entries of other processes' waiter lists hold this one's pid: the kernel searches the
    // lists for a removed process only while it has some, so that a pass in which thousands of
    // processes end costs no search per process.
    std::uint32_t awaiting = 0;
    RunList::iterator run_node{};        // valid while kernel is set
};

// The process as the class T, or null when it is of another class. A class looked up this way names
// itself by `T::tag`, the text its save_tag() returns; the match is on that pointer, so no other
// class matches, not even one derived from T with a tag of its own.
template <class T>
T* process_as(Process* process) {
    return process && process->save_tag() == T::tag ? static_cast<T*>(process) : nullptr;
}
template <class T>
const T* process_as(const Process* process) {
    return process && process->save_tag() == T::tag ? static_cast<const T*>(process) : nullptr;
}

}  // namespace vr
