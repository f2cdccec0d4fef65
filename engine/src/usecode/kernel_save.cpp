/*
 * Writes the scheduler to a save and rebuilds it from one. Saving puts the counters and the pid
 * allocator first, then one record per kept process in run order: its tag, its base fields, then
 * whatever its class adds. Loading reads the same sequence, so the two sides must change together.
 * Processes refer to each other by pid, so the links between them are repaired only after the last
 * record is in.
 */
#include <algorithm>
#include <string>

#include "gamedata/log_line.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "usecode/kernel.h"

namespace vr {

namespace {

constexpr std::string_view section_tag = "KERN";
// The smallest process record: tag length, pid, item, type, result, two flags, interval, two
// flags and the waiter count. Checks a record count against the bytes left.
constexpr std::uint64_t min_process_record = 4 + 2 + 2 + 2 + 4 + 1 + 1 + 4 + 1 + 1 + 4;
constexpr std::uint64_t waiter_bytes = 2;

void save_base(const Process& p, SaveWriter& out) {
    out.put_u16(p.pid);
    out.put_u16(p.item);
    out.put_u16(p.type);
    out.put_u32(p.result);
    out.put_flag(p.run_while_paused);
    out.put_flag(p.blocks_player);
    out.put_u32(p.interval);
    out.put_flag(p.waiting);
    out.put_flag(p.terminate_requested);
    out.put_u32(static_cast<std::uint32_t>(p.waiters.size()));
    for (std::uint16_t w : p.waiters) out.put_u16(w);
}

void load_base(Process& p, SaveReader& in) {
    p.pid = in.read_u16();
    p.item = in.read_u16();
    p.type = in.read_u16();
    p.result = in.read_u32();
    p.run_while_paused = in.read_flag();
    p.blocks_player = in.read_flag();
    // A stored interval of 0 is raised to 1.
    p.interval = std::max<std::uint32_t>(in.read_u32(), 1);
    p.waiting = in.read_flag();
    p.terminate_requested = in.read_flag();
    const std::uint32_t count = in.read_u32();
    p.waiters.clear();
    // The count is checked before reserve, so a damaged one cannot ask for a huge allocation.
    if (in.bad() || !in.check_count(count, waiter_bytes)) return;
    p.waiters.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) p.waiters.push_back(in.read_u16());
}

}  // namespace

void Kernel::save(SaveWriter& out) const {
    out.put_tag(section_tag);
    out.put_u32(frame);
    out.put_u64(run_count);
    pids.save(out);

    // The count precedes the records, so the skipped processes must be known first: of five in the
    // list, one terminated and one without a tag, the count is 3.
    std::vector<const Process*> saved;
    for (const auto& p : run_list) {
        if (p->terminated) continue;
        if (!p->save_tag()) {
            log_line("save: process %u (%s) is not saved", p->pid, p->name());
            continue;
        }
        saved.push_back(p.get());
    }
    out.put_u32(static_cast<std::uint32_t>(saved.size()));
    for (const Process* p : saved) {
        out.put_string(p->save_tag());
        save_base(*p, out);
        p->save(out);
    }
}

bool Kernel::load(SaveReader& in, const ProcessFactory& factory) {
    reset();
    auto fail = [&] {
        in.set_bad();
        reset();
        return false;
    };
    if (!in.expect_tag(section_tag)) return fail();
    frame = in.read_u32();
    run_count = in.read_u64();
    pids.load(in);

    const std::uint32_t count = in.read_u32();
    // A record takes at least 26 bytes, so a count of 100 calls for 2600 more.
    if (in.bad() || !in.check_count(count, min_process_record)) return fail();
    for (std::uint32_t i = 0; i < count && !in.bad(); ++i) {
        const std::string tag = in.read_string();
        if (in.bad()) return fail();
        std::unique_ptr<Process> process = factory ? factory(tag) : nullptr;
        if (!process) {
            log_line("load: unknown process class '%s'", tag.c_str());
            return fail();
        }
        load_base(*process, in);
        if (!in.bad()) process->load(in);
        if (in.bad()) return fail();
        const std::uint16_t pid = process->pid;
        // The table holds one process per pid, so a pid of 0, one past the table or one that an
        // earlier record took fails the load before anything is linked.
        if (pid == 0 || pid >= table_size || get_process(pid)) return fail();

        Process& p = *process;
        p.kernel = this;
        p.sequence = ++last_sequence;
        place(pid, &p);
        // Inserting at the end keeps the saved run order, and the sequence numbers rise with it.
        // The reference p stays valid because only the ownership moves.
        p.run_node = run_list.insert(run_list.end(), std::move(process));
        pids.mark_used(pid);
    }
    if (in.bad()) return fail();

    free_unclaimed_pids();
    for (const auto& p : run_list) {
        std::erase_if(p->waiters, [&](std::uint16_t w) { return get_process(w) == nullptr; });
        p->awaiting = 0;
    }
    // This needs its own loop, after the missing waiters are gone, since a waiter may stand
    // anywhere in the list. If pids 7 and 9 both list 12, process 12 ends up awaiting 2.
    for (const auto& p : run_list)
        for (std::uint16_t w : p->waiters) ++get_process(w)->awaiting;
    return true;
}

void Kernel::free_unclaimed_pids() {
    // The saved allocator still marks the pids of processes that were not saved.
    pids.free_unclaimed(first_pid, last_pid + 1, [&](std::uint32_t pid) { return get_process(pid) == nullptr; });
}

}  // namespace vr
