// Opcodes of control flow, intrinsic calls, processes and loops.
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "gamedata/log_line.h"
#include "usecode/kernel.h"
#include "usecode/uc_exec.h"
#include "usecode/usecode_host.h"

namespace vr {

namespace {

// The return words of the frame every script starts with (see UCProcess::on_added).
constexpr std::uint16_t end_of_script = 0xFFFF;
constexpr const char* nesting_message = "spawn: nesting too deep";

// Search loops: kinds 2 to 6, scripts of at most 32 bytes, and the bytes each kind reserves for
// its frame on the stack.
constexpr int first_search_kind = 2;
constexpr int last_search_kind = 6;
constexpr std::uint32_t max_loop_script = 32;
constexpr std::array<std::uint32_t, 5> search_frame_bytes = {52, 52, 40, 42, 61};
// A search frame: list id, index, local variable, a zero byte.
constexpr std::uint32_t search_frame_head = 6;
// A list loop's frame: index, list id.
constexpr std::uint32_t foreach_frame = 4;

void call_intrinsic(Exec& x) {
    if (!x.uc.call_intrinsic(x.p, x.u8(0), x.u16(1))) return x.fault();
    if (x.p.waiting && x.p.live()) x.end_turn = true;
}

void call(Exec& x) {
    const std::uint16_t code_class = x.u16(0);
    x.push16(x.p.code_class);
    x.push16(x.next);
    x.push16(x.p.bp);
    if (x.error) return;
    x.p.bp = static_cast<std::uint16_t>(x.p.sp);
    x.p.code_class = code_class;
    x.target = x.u16(2);
}

void return_from(Exec& x) {
    if (x.p.bp > Exec::stack_end) return x.fault();
    x.p.sp = x.p.bp;
    x.p.bp = x.pop16();
    const std::uint16_t offset = x.pop16();
    const std::uint16_t code_class = x.pop16();
    if (x.error) return;
    if (offset == end_of_script && code_class == end_of_script) {
        if (!x.p.terminated) x.p.terminate_requested = true;
        x.target = x.p.ip;  // the turn ends on the return instruction
        x.end_turn = true;
        return;
    }
    x.p.code_class = code_class;
    x.target = offset;
}

void jump_if_zero(Exec& x) {
    if (x.pop16() == 0) x.jump(x.s16(0));
}
void jump(Exec& x) {
    x.jump(x.s16(0));
}
void suspend(Exec& x) {
    x.end_turn = true;
}

void implies(Exec& x) {
    const std::uint16_t a = x.pop16();
    const std::uint16_t b = x.pop16();
    x.push16(a);
    if (a == 0) return;
    if (!x.uc.kernel->get_process(a)) return x.fail("implies: no such process");
    if (Process* waiter = x.uc.kernel->get_process(b)) waiter->wait_for(a);
}

// Adds the new process and runs its first turn nested in this one. The spawner's ip moves on
// first, so that a spawner the child ends is left past the spawn.
std::uint16_t start_process(Exec& x, std::uint16_t code_class, std::uint16_t offset, bool has_this,
                            std::vector<std::uint8_t> this_bytes, std::vector<std::uint8_t> args) {
    std::unique_ptr<Process> process = std::make_unique<UCProcess>(x.uc, code_class, offset, has_this,
                                                                   std::move(this_bytes), std::move(args));
    x.p.ip = x.next;
    return x.uc.kernel->add_and_run(process);
}

void spawn(Exec& x) {
    const std::uint32_t pointer = x.pop32();
    const std::uint32_t n = x.u8(0);
    const std::uint32_t t = x.u8(1);
    if (!x.on_stack(n) || x.error) return;
    std::vector<std::uint8_t> args(x.mem() + x.p.sp, x.mem() + x.p.sp + n);
    std::vector<std::uint8_t> this_bytes;
    const bool has_this = t != 0 && pointer != 0;
    if (has_this) {
        this_bytes.resize(t);
        if (!x.uc.read_through(pointer, this_bytes)) return x.fail("spawn: bad this pointer");
    }
    if (x.uc.run_depth >= UCMachine::max_run_depth) return x.fail(nesting_message);
    x.p.retval = start_process(x, x.u16(2), x.u16(4), has_this, std::move(this_bytes), std::move(args));
}

void spawn_inline(Exec& x) {
    const std::uint16_t offset = static_cast<std::uint16_t>(x.u16(2) + x.u16(4));
    const std::uint32_t t = x.u8(6);
    std::vector<std::uint8_t> this_bytes;
    bool has_this = false;
    if (t != 0) {
        const std::uint32_t pointer = x.read32(static_cast<std::int64_t>(x.p.bp) + 6);
        if (x.error) return;
        this_bytes.resize(t);
        has_this = pointer != 0 && x.uc.read_through(pointer, this_bytes);
        if (!has_this) this_bytes.clear();
    }
    if (x.uc.run_depth >= UCMachine::max_run_depth) return x.fail(nesting_message);
    x.push16(start_process(x, x.u16(0), offset, has_this, std::move(this_bytes), {}));
}

void name_process(Exec& x) {
    x.p.item = x.pop16();
    x.p.type = x.pop16();
}

void exclusive(Exec& x) {
    if (x.uc.kernel->count_exact(x.p.item, x.p.type) < 2) return;
    x.p.terminate_requested = true;
    x.end_turn = true;
}

void fell_off(Exec& x) {
    x.fail("fell off the end of a function");
}

// The next object of a search loop whose frame lies at sp: stores it in the loop's local and
// pushes 1, or frees the list and pushes 0 when none is left.
void loop_next(Exec& x) {
    const std::int64_t frame = x.p.sp;
    if (!x.reach(frame, search_frame_head)) return;
    const std::uint16_t id = x.read16(frame);
    const std::uint16_t index = x.read16(frame + 2);
    const auto var = static_cast<std::int8_t>(x.read8(frame + 4));
    const UCList* list = id ? x.uc.find_list(id) : nullptr;
    if (id != 0 && !list) return x.fail("loopnext: snapshot list missing");
    // The saved index is a u16, so elements past 65535 are out of the loop's reach.
    const std::uint32_t n = std::min<std::uint32_t>(list ? list->id_count() : 0, 0xFFFF);
    for (std::uint32_t i = index; i < n; ++i) {
        const std::uint16_t object = list->id_at(i);
        if (x.uc.host && !x.uc.host->object_exists(object)) continue;
        x.write16(x.local(var), object);
        x.write16(frame + 2, static_cast<std::uint16_t>(i + 1));
        return x.push16(1);
    }
    x.uc.free_list(id);
    x.write16(frame, 0);
    x.push16(0);
}

// The loop script lies on top of the stack with its first byte at sp; see docs/usecode.md.
void loop_start(Exec& x) {
    const std::uint16_t a = x.pop16();
    const std::uint16_t b = x.pop16();
    const std::uint8_t var = x.u8(0);
    const std::uint32_t len = x.u8(1);
    const int kind = x.u8(2);
    if (kind < first_search_kind || kind > last_search_kind || len > max_loop_script)
        return x.fail("loop: bad search type or script");
    if (x.error || !x.on_stack(len)) return;

    std::vector<std::uint16_t> found;
    if (x.uc.host) x.uc.host->loop_search(kind, a, b, {x.mem() + x.p.sp, len}, found);
    const std::int64_t sp =
        static_cast<std::int64_t>(x.p.sp) + len - search_frame_bytes[kind - first_search_kind];
    if (sp < 0) return x.fault();
    x.p.sp = static_cast<std::uint32_t>(sp);

    const std::uint16_t id = x.uc.new_list(2);
    if (UCList* list = x.uc.find_list(id)) {
        list->bytes.reserve(found.size() * 2);
        for (std::uint16_t object : found) {
            list->bytes.push_back(static_cast<std::uint8_t>(object));
            list->bytes.push_back(static_cast<std::uint8_t>(object >> 8));
        }
    }
    x.write16(sp, id);
    x.write16(sp + 2, 0);
    x.write8(sp + 4, var);
    x.write8(sp + 5, 0);
    loop_next(x);
}

template <bool Strings>
void foreach_next(Exec& x) {
    const std::int64_t frame = x.p.sp;
    if (!x.reach(frame, foreach_frame)) return;
    const std::uint16_t index = x.read16(frame);
    const std::uint16_t id = x.read16(frame + 2);
    const UCList* list = x.uc.find_list(id);
    if (!list) {
        log_line("usecode: foreach over missing list %u (class %04X:%04X)", id, x.p.code_class,
                 x.p.ip);
        x.p.sp += foreach_frame;
        return x.jump(x.s16(2));
    }
    const std::uint32_t n = x.u8(1);
    const auto k = static_cast<std::uint16_t>(index + 1);
    if (k < list->count()) {
        x.write16(frame, k);
        const std::int64_t at = x.local(x.s8(0));
        if (list->element_size == n && x.reach(at, n) && n)
            std::memcpy(x.mem() + at, list->bytes.data() + std::size_t{k} * n, n);
        return;
    }
    if (Strings)
        x.uc.free_string_list(id);
    else
        x.uc.free_list(id);
    x.p.sp += foreach_frame;
    x.jump(x.s16(2));
}

}  // namespace

void install_flow_ops(OpHandler* t) {
    t[0x0F] = call_intrinsic;
    t[0x11] = call;
    t[0x50] = return_from;
    t[0x51] = jump_if_zero;
    t[0x52] = jump;
    t[0x53] = suspend;
    t[0x54] = implies;
    t[0x57] = spawn;
    t[0x58] = spawn_inline;
    t[0x70] = loop_start;
    t[0x73] = loop_next;
    t[0x75] = foreach_next<false>;
    t[0x76] = foreach_next<true>;
    t[0x77] = name_process;
    t[0x78] = exclusive;
    t[0x79] = fell_off;
    t[0x7A] = fell_off;
}

}  // namespace vr
