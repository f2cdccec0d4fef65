#include <array>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <span>

#include "gamedata/bytes.h"
#include "gamedata/usecode_file.h"
#include "usecode/uc_arith.h"
#include "usecode/uc_exec.h"
#include "usecode/uc_machine.h"
#include "usecode/uc_process.h"
#include "usecode/uc_steps.h"

namespace vr {

namespace {

// The string literal carries its own length: a u16 text length, the text and a 0 byte.
constexpr std::uint8_t push_string = 0x0D;
constexpr std::uint32_t push_string_head = 3;
constexpr std::uint32_t push_string_extra = 4;

constexpr std::array<std::uint8_t, 256> make_lengths() {
    std::array<std::uint8_t, 256> len{};
    auto set = [&len](std::uint8_t n, std::initializer_list<int> ops) {
        for (int op : ops) len[op] = n;
    };
    auto range = [&len](std::uint8_t n, int first, int last) {
        for (int op = first; op <= last; ++op) len[op] = n;
    };
    set(1, {0x08, 0x12, 0x13, 0x50, 0x53, 0x59, 0x6B, 0x6D, 0x73});
    range(1, 0x14, 0x17);
    range(1, 0x1C, 0x26);
    range(1, 0x28, 0x37);
    range(1, 0x39, 0x3D);
    range(1, 0x5D, 0x61);
    range(1, 0x77, 0x7A);
    set(2, {0x00, 0x01, 0x02, 0x0A, 0x19, 0x1A, 0x1B, 0x41, 0x43, 0x5A, 0x69, 0x6E, 0x6F, 0x74});
    range(2, 0x3E, 0x40);
    range(2, 0x4B, 0x4D);
    range(2, 0x62, 0x67);
    set(3, {0x03, 0x0B, 0x0E, 0x38, 0x42, 0x44, 0x45, 0x51, 0x52, 0x54, 0x5B, 0x6C});
    set(4, {0x09, 0x0F, 0x4E, 0x4F, 0x70});
    set(5, {0x0C, 0x11, 0x75, 0x76});
    set(7, {0x57});
    set(9, {0x58});
    set(12, {0x5C});
    return len;
}

constexpr std::array<std::uint8_t, 256> lengths = make_lengths();

}  // namespace

std::uint32_t UCMachine::instruction_length(const std::uint8_t* code, std::uint32_t remaining) {
    if (remaining == 0) return 0;
    std::uint32_t n = lengths[code[0]];
    if (code[0] == push_string) {
        if (remaining < push_string_head) return 0;
        n = le16(code + 1) + push_string_extra;
    }
    return n <= remaining ? n : 0;
}

namespace {

// The opcodes run from 0x00 to 0x7A.
constexpr std::size_t opcode_count = 0x7B;

std::array<OpHandler, opcode_count> make_handlers() {
    std::array<OpHandler, opcode_count> table{};
    install_stack_ops(table.data());
    install_list_ops(table.data());
    install_flow_ops(table.data());
    return table;
}

const std::array<OpHandler, opcode_count> handlers = make_handlers();

// Counts the turns in progress for the length of one turn.
class DepthGuard {
public:
    explicit DepthGuard(std::uint32_t& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    std::uint32_t& m_depth;
};

// The code a class executes from an ip: its current body, or its corrected-body slot when ip lies
// past the body's end but inside the slot (a script that entered code a patch appended keeps
// running there after the patch's setting is switched off).
std::span<const std::uint8_t> code_at(const UsecodeFile* file, std::uint16_t code_class, std::uint16_t ip) {
    if (!file) return {};
    std::span<const std::uint8_t> body(file->class_body(code_class), file->class_body_size(code_class));
    if (ip < body.size()) return body;
    const std::vector<std::uint8_t>& slot = file->patched_slot(code_class);
    if (ip < slot.size()) return slot;
    return body;
}

constexpr std::uint32_t stack_end = UCProcess::stack_size;

std::uint16_t load16(const std::uint8_t* mem, std::uint32_t at) {
    return le16(mem + at);
}
std::uint32_t load32(const std::uint8_t* mem, std::uint32_t at) {
    return le32(mem + at);
}
// A value is stored in one piece where the host is little-endian: a value stored byte by byte
// and read back whole at once (as the next step does with what this one pushed) waits for the
// stores to drain instead of being forwarded to the load.
void store16(std::uint8_t* mem, std::uint32_t at, std::uint16_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(mem + at, &v, 2);
    } else {
        mem[at] = static_cast<std::uint8_t>(v);
        mem[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
}
void store32(std::uint8_t* mem, std::uint32_t at, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(mem + at, &v, 4);
    } else {
        store16(mem, at, static_cast<std::uint16_t>(v));
        store16(mem, at + 2, static_cast<std::uint16_t>(v >> 16));
    }
}
std::uint16_t widen(std::int8_t v) {
    return static_cast<std::uint16_t>(v);
}
std::uint32_t widen(std::uint16_t v) {
    return static_cast<std::uint32_t>(static_cast<std::int16_t>(v));
}

}  // namespace

// A turn runs in two gears. The fast one dispatches on the steps of the class body's translation,
// going on to the next step in memory, with the registers, the stack pointer and the instruction
// budget in locals; a step first checks everything that could make its instructions fault and
// otherwise runs them all without further tests. Whatever it does not cover (a fault, the end of
// the budget or of the body, an opcode outside the set) it hands to the careful gear, which runs
// one instruction with every check of a turn in the order the instruction tables give, so that
// errors come with the same texts at the same instructions.
// A fused step writes the same stack bytes as its instructions, intermediate values included.
void UCMachine::run(UCProcess& process) {
    DepthGuard depth(run_depth);
    if (run_depth > max_run_depth) {
        // Reached only through an intrinsic that starts scripts at once; the spawn instructions
        // refuse before nesting this deep.
        fail(process, "spawn: nesting too deep");
        return;
    }
    if (run_depth == 1) m_code->release_replaced();

    Exec x{*this, process};
    // Instructions this turn may still execute.
    std::uint32_t remaining = instructions_per_turn;

    // Runs the instruction at ip through its handler; false when the turn is over.
    auto execute = [&](const std::uint8_t* op, std::uint16_t ip, std::uint32_t length) {
        x.op = op;
        x.next = static_cast<std::uint16_t>(ip + length);
        x.target = x.next;
        x.end_turn = false;
        x.error = nullptr;
        handlers[*op](x);
        if (x.error) {
            // A handler that ran another process moved ip on before it; the report names the
            // failing instruction.
            if (!process.terminated) process.ip = ip;
            fail(process, x.error);
            return false;
        }
        if (process.terminated) return false;
        process.ip = x.target;
        return !x.end_turn;
    };

    // The body the turn runs in, both gears alike: looked up again when a call or a return changes
    // the class, or when ip lies past its end.
    std::span<const std::uint8_t> code;
    std::int32_t code_class = -1;
    auto look_up = [&](std::uint16_t ip) {
        if (process.code_class != code_class || ip >= code.size()) {
            code = code_at(file, process.code_class, ip);
            code_class = process.code_class;
        }
    };
    // One instruction at the process's ip with every check; false when the turn is over. The
    // budget is the caller's to count, so that it never has an address and stays in a register.
    auto careful_step = [&](bool within_budget) {
        const std::uint16_t ip = process.ip;
        look_up(ip);
        if (ip >= code.size()) {
            fail(process, "IP outside class code");
            return false;
        }
        const std::uint32_t length =
            instruction_length(code.data() + ip, static_cast<std::uint32_t>(code.size() - ip));
        if (length == 0) {
            fail(process, "unknown opcode or truncated instruction");
            return false;
        }
        if (!within_budget) {
            fail(process, "too many instructions in one turn");
            return false;
        }
        return execute(code.data() + ip, ip, length);
    };

    // The fast gear's state: the translation of `code`, the step running and the process's
    // registers. The step's own ip stands for the instruction pointer.
    Translation* t = nullptr;
    const std::uint8_t* base = nullptr;
    const std::uint32_t* entry = nullptr;
    const Step* steps = nullptr;
    std::uint32_t limit = 0;
    std::uint32_t ip = 0;
    std::uint32_t sp = 0;
    std::uint32_t bp = 0;
    // The stack is addressed through the process, so that one register holds both.
#define mem (process.stack.data())
    const Step* s = nullptr;
    // While a run goes on, the budget where the run was entered plus the Step::upto of the
    // instructions before it: the budget left before a step s of the run is credit less
    // s->upto - s->count, and after it credit less s->upto.
    std::uint32_t credit = 0;

// The labels of an operation's fused kinds, in the order of StepKind.
#define VR_UC_FUSED_LABELS(op, f)                                                                   \
    &&f##_ss_push, &&f##_ss_local, &&f##_ss_jump, &&f##_sk_push, &&f##_sk_local, &&f##_sk_jump,     \
        &&f##_lk_push, &&f##_lk_local, &&f##_lk_jump, &&f##_kl_push, &&f##_kl_local, &&f##_kl_jump, \
        &&f##_ll_push, &&f##_ll_local, &&f##_ll_jump, &&f##_lr_push, &&f##_lr_local, &&f##_lr_jump,
    static const void* const kinds[] = {
#define VR_UC_LABEL(k) &&k,
#define VR_UC_WIDE_LABEL(op, f) &&f,
        VR_UC_STEP_KINDS(VR_UC_LABEL) VR_UC_BINARY32(VR_UC_WIDE_LABEL) VR_UC_COMPARE32(VR_UC_WIDE_LABEL)
#undef VR_UC_WIDE_LABEL
#undef VR_UC_LABEL
        VR_UC_BINARY16(VR_UC_FUSED_LABELS)};
#undef VR_UC_FUSED_LABELS
    static_assert(std::size(kinds) == static_cast<std::size_t>(fused_kind(arith::binary16_place(0x3D) + 1,
                                                                          FusedShape::ss, FusedEnd::push)));
    // The budget is counted where a run of steps ends (a jump, a call, a return, a link, the end
    // of a translation, a step for the careful gear) rather than at every step, through Step::upto.
    // A run goes straight on through one body, so it executes fewer instructions than it has
    // bytes: a run is only started while the budget covers that many, and the turn's last ones
    // go through the careful gear, which stops at the very instruction that exhausts the budget.
    // Only a script that loops for most of a turn's budget ever gets there.
    constexpr std::uint32_t straight_run_limit = 0x10000;

// Runs the step s.
#define VR_DISPATCH() goto* kinds[static_cast<int>(s->kind)]
#define VR_NEXT()      \
    do {               \
        ++s;           \
        VR_DISPATCH(); \
    } while (false)
// Starts the run from ip (below limit); where execution has not been, the unknown step hands it
// to `enter`, which works it out.
// Every jump, call and return has a copy, so that each dispatches on its own: one shared
// dispatch would guess badly among the places all of them go to.
#define VR_ENTER()                                       \
    do {                                                 \
        if (remaining <= straight_run_limit) goto enter; \
        s = steps + entry[ip];                           \
        credit = remaining + s->upto - s->count;         \
        VR_DISPATCH();                                   \
    } while (false)
// Ends the run and continues at `to`, which the translation has made sure lies inside it.
#define VR_JUMP(to)                   \
    do {                              \
        remaining = credit - s->upto; \
        ip = (to);                    \
        VR_ENTER();                   \
    } while (false)
// The stack address of local `offset` when `width` bytes there lie inside the stack; otherwise
// the careful gear runs the step's first instruction, which faults.
#define VR_LOCAL(name, offset, width)                                                                \
    const std::uint32_t name = static_cast<std::uint32_t>(static_cast<std::int32_t>(bp) + (offset)); \
    if (name > stack_end - (width)) goto bail

resume:
    if (!process.live()) return;
    if (!translate || remaining <= straight_run_limit) goto careful_gear;
    ip = process.ip;
    look_up(static_cast<std::uint16_t>(ip));
    if (!t || t->code.data() != code.data() || t->code.size() != code.size() || t->code_class != code_class) {
        t = m_code->find(file, static_cast<std::uint32_t>(code_class), code);
        if (!t) goto careful_gear;
        base = t->code.data();
        limit = t->limit;
    }
    // A turn nested in an instruction's handler may have worked out more steps since.
    entry = t->entry.data();
    steps = t->steps.data();
    if (ip >= limit) goto careful_gear;
    sp = process.sp;
    bp = process.bp;

enter:
    if (remaining <= straight_run_limit) goto leave;
    // A run from ip, worked out first if execution has not been there.
    if (const std::uint32_t known = entry[ip]) {
        s = steps + known;
    } else {
        const std::uint32_t place = t->enter(ip);
        steps = t->steps.data();
        s = steps + place;
    }
    credit = remaining + s->upto - s->count;
    VR_DISPATCH();

bail:
careful:
    // The run's steps before this one have executed.
    remaining = credit - (s->upto - s->count);
    process.ip = s->ip;
    process.sp = sp;
    process.bp = static_cast<std::uint16_t>(bp);
careful_gear:
    if (!careful_step(remaining != 0)) return;
    --remaining;
    goto resume;
leave:
    process.ip = static_cast<std::uint16_t>(ip);
    process.sp = sp;
    process.bp = static_cast<std::uint16_t>(bp);
    goto resume;

unknown:
    goto enter;
link:
    remaining = credit - s->upto;
    ip = s->ip;
    goto enter;
generic:
    remaining = credit - s->upto;
    process.ip = s->ip;
    process.sp = sp;
    process.bp = static_cast<std::uint16_t>(bp);
    if (!execute(base + s->ip, s->ip, s->length)) return;
    goto resume;

push16:
    if (sp < 2) goto bail;
    sp -= 2;
    store16(mem, sp, s->k);
    VR_NEXT();
push32:
    if (sp < 4) goto bail;
    sp -= 4;
    store32(mem, sp, load32(base, s->ip + 1u));
    VR_NEXT();
push_local_byte : {
    VR_LOCAL(at, s->a, 1);
    if (sp < 2) goto bail;
    sp -= 2;
    store16(mem, sp, widen(static_cast<std::int8_t>(mem[at])));
    VR_NEXT();
}
push_local : {
    VR_LOCAL(at, s->a, 2);
    if (sp < 2) goto bail;
    const std::uint16_t v = load16(mem, at);
    sp -= 2;
    store16(mem, sp, v);
    VR_NEXT();
}
push_local32 : {
    VR_LOCAL(at, s->a, 4);
    if (sp < 4) goto bail;
    const std::uint32_t v = load32(mem, at);
    sp -= 4;
    store32(mem, sp, v);
    VR_NEXT();
}
pop_local_byte : {
    if (sp > stack_end - 2) goto bail;
    VR_LOCAL(at, s->a, 1);
    mem[at] = static_cast<std::uint8_t>(load16(mem, sp));
    sp += 2;
    VR_NEXT();
}
pop_local : {
    if (sp > stack_end - 2) goto bail;
    VR_LOCAL(at, s->a, 2);
    const std::uint16_t v = load16(mem, sp);
    sp += 2;
    store16(mem, at, v);
    VR_NEXT();
}
pop_local32 : {
    if (sp > stack_end - 4) goto bail;
    VR_LOCAL(at, s->a, 4);
    const std::uint32_t v = load32(mem, sp);
    sp += 4;
    store32(mem, at, v);
    VR_NEXT();
}
// The 32-bit operations: b on top, a below it. A result replaces a, a truth the low half of it.
#define VR_WIDE(op, f)                                                          \
    f : {                                                                       \
        if (sp > stack_end - 8) goto bail;                                      \
        const std::uint32_t v = arith::f(load32(mem, sp + 4), load32(mem, sp)); \
        sp += 4;                                                                \
        store32(mem, sp, v);                                                    \
        VR_NEXT();                                                              \
    }
#define VR_COMPARE(op, f)                                                                    \
    f : {                                                                                    \
        if (sp > stack_end - 8) goto bail;                                                   \
        const std::uint16_t v = arith::truth(arith::f(load32(mem, sp + 4), load32(mem, sp))); \
        sp += 6;                                                                             \
        store16(mem, sp, v);                                                                 \
        VR_NEXT();                                                                           \
    }
    VR_UC_BINARY32(VR_WIDE)
    VR_UC_COMPARE32(VR_COMPARE)
#undef VR_WIDE
#undef VR_COMPARE
not16:
    if (sp > stack_end - 2) goto bail;
    store16(mem, sp, arith::truth(load16(mem, sp) == 0));
    VR_NEXT();
bit_not:
    if (sp > stack_end - 2) goto bail;
    store16(mem, sp, static_cast<std::uint16_t>(~load16(mem, sp)));
    VR_NEXT();
extend : {
    if (sp > stack_end - 2 || sp < 2) goto bail;
    const std::uint16_t v = load16(mem, sp);
    sp -= 2;
    store32(mem, sp, widen(v));
    VR_NEXT();
}
truncate : {
    if (sp > stack_end - 4) goto bail;
    const std::uint16_t v = load16(mem, sp);
    sp += 2;
    store16(mem, sp, v);
    VR_NEXT();
}
move_sp : {
    const std::int32_t moved = static_cast<std::int32_t>(sp) - s->a;
    if (moved < 0 || moved > static_cast<std::int32_t>(stack_end)) goto bail;
    sp = static_cast<std::uint32_t>(moved);
    VR_NEXT();
}
jump:
    VR_JUMP(s->k);
jump_if_zero : {
    if (sp > stack_end - 2) goto bail;
    const std::uint16_t v = load16(mem, sp);
    sp += 2;
    if (v == 0) VR_JUMP(s->k);
    VR_NEXT();
}
suspend:
    process.ip = static_cast<std::uint16_t>(s->ip + s->length);
    process.sp = sp;
    process.bp = static_cast<std::uint16_t>(bp);
    return;
nop:
    VR_NEXT();

// The three ends of a fused 16-bit operation f of one shape. The shape's statements make the
// checks and the pushes of the operands and set `slot`, where the operation pushes its result,
// and `r`, the result. Then the result stays pushed, or is popped into local b, or is popped by a
// jump taken when it is 0.
#define VR_FUSED(f, shape, ...)      \
    f##_##shape##_push : {           \
        __VA_ARGS__;                 \
        store16(mem, slot, r);       \
        sp = slot;                   \
        VR_NEXT();                   \
    }                                \
    f##_##shape##_local : {          \
        VR_LOCAL(to, s->b, 2);       \
        __VA_ARGS__;                 \
        store16(mem, slot, r);       \
        sp = slot + 2;               \
        store16(mem, to, r);         \
        VR_NEXT();                   \
    }                                \
    f##_##shape##_jump : {           \
        __VA_ARGS__;                 \
        store16(mem, slot, r);       \
        sp = slot + 2;               \
        if (r == 0) VR_JUMP(s->aux); \
        VR_NEXT();                   \
    }

// The shapes. b on top, a below it; the result replaces a.
#define VR_SS(F)                           \
    if (sp > stack_end - 4) goto bail;     \
    const std::uint32_t slot = sp + 2;     \
    const std::uint16_t r = F(load16(mem, sp + 2), load16(mem, sp))
// The constant is pushed onto a and popped as b; the result replaces a.
#define VR_SK(F)                                \
    if (sp < 2 || sp > stack_end - 2) goto bail; \
    store16(mem, sp - 2, s->k);                 \
    const std::uint32_t slot = sp;              \
    const std::uint16_t r = F(load16(mem, sp), s->k)
// Two pushes, a at sp - 2 (where the result goes) and b at sp - 4. A local is read after the
// bytes pushed before it are written: it may lie on them.
#define VR_LK(F)                                  \
    VR_LOCAL(from, s->a, 2);                      \
    if (sp < 4) goto bail;                        \
    const std::uint16_t v = load16(mem, from);    \
    store16(mem, sp - 4, s->k);                   \
    const std::uint32_t slot = sp - 2;            \
    const std::uint16_t r = F(v, s->k)
#define VR_KL(F)                                  \
    VR_LOCAL(from, s->a, 2);                      \
    if (sp < 4) goto bail;                        \
    store16(mem, sp - 2, s->k);                   \
    const std::uint16_t v = load16(mem, from);    \
    store16(mem, sp - 4, v);                      \
    const std::uint32_t slot = sp - 2;            \
    const std::uint16_t r = F(s->k, v)
#define VR_LL(F)                                                   \
    VR_LOCAL(first, s->a, 2);                                      \
    VR_LOCAL(second, static_cast<std::int8_t>(s->k), 2);           \
    if (sp < 4) goto bail;                                         \
    const std::uint16_t v = load16(mem, first);                    \
    store16(mem, sp - 2, v);                                       \
    const std::uint16_t w = load16(mem, second);                   \
    store16(mem, sp - 4, w);                                       \
    const std::uint32_t slot = sp - 2;                             \
    const std::uint16_t r = F(v, w)
// A local and then the return value's low half, pushed at sp - 2 and sp - 4.
#define VR_LR(F)                                                        \
    VR_LOCAL(from, s->a, 2);                                            \
    if (sp < 4) goto bail;                                              \
    const std::uint16_t v = load16(mem, from);                          \
    const std::uint16_t w = static_cast<std::uint16_t>(process.retval); \
    store16(mem, sp - 4, w);                                            \
    const std::uint32_t slot = sp - 2;                                  \
    const std::uint16_t r = F(v, w)
#define VR_FUSED_ALL(op, f)          \
    VR_FUSED(f, ss, VR_SS(arith::f)) \
    VR_FUSED(f, sk, VR_SK(arith::f)) \
    VR_FUSED(f, lk, VR_LK(arith::f)) \
    VR_FUSED(f, kl, VR_KL(arith::f)) \
    VR_FUSED(f, ll, VR_LL(arith::f)) \
    VR_FUSED(f, lr, VR_LR(arith::f))

    VR_UC_BINARY16(VR_FUSED_ALL)

#undef VR_FUSED_ALL
#undef VR_SS
#undef VR_SK
#undef VR_LK
#undef VR_KL
#undef VR_LL
#undef VR_LR
#undef VR_FUSED

push_local_extend : {
    VR_LOCAL(from, s->a, 2);
    if (sp < 4) goto bail;
    const std::uint16_t v = load16(mem, from);
    sp -= 4;
    store32(mem, sp, widen(v));
    VR_NEXT();
}
truncate_pop_local : {
    if (sp > stack_end - 4) goto bail;
    VR_LOCAL(to, s->b, 2);
    const std::uint16_t v = load16(mem, sp);
    store16(mem, sp + 2, v);
    sp += 4;
    store16(mem, to, v);
    VR_NEXT();
}

// The frame of a call from this step, below the `pushed` bytes the step pushes first: the
// caller's class, the offset after the call and bp; bp then points at it.
#define VR_PUSH_FRAME(caller, pushed)                                             \
    store16(mem, sp - (pushed)-2, (caller));                                      \
    store16(mem, sp - (pushed)-4, static_cast<std::uint16_t>(s->ip + s->length)); \
    store16(mem, sp - (pushed)-6, static_cast<std::uint16_t>(bp));                \
    sp -= (pushed) + 6;                                                           \
    bp = sp
call : {
    if (sp < 6) goto bail;
    VR_PUSH_FRAME(process.code_class, 0);
    ip = s->aux;
    // Another class, or code past this body: the body is looked up.
    remaining = credit - s->upto;
    process.code_class = s->k;
    goto leave;
}
// A call the translation found to stay in this body.
call_near : {
    if (sp < 6) goto bail;
    VR_PUSH_FRAME(s->k, 0);
    remaining = credit - s->upto;
    ip = s->aux;
    VR_ENTER();
}
local_call_near : {
    // The argument is read before anything is pushed: the local may lie where the frame goes.
    VR_LOCAL(from, s->a, 2);
    if (sp < 8) goto bail;
    store16(mem, sp - 2, load16(mem, from));
    VR_PUSH_FRAME(s->k, 2);
    remaining = credit - s->upto;
    ip = s->aux;
    VR_ENTER();
}
#undef VR_PUSH_FRAME
// The return through the frame at bp, after `commit` (which the end of the script, or a frame out
// of reach, does not run: they go to the careful gear). The end's frame names no class a
// translation runs, so a return to this body is known by its class and offset alone.
#define VR_RETURN(commit)                                     \
    do {                                                      \
        if (bp > stack_end - 6) goto bail;                    \
        const std::uint16_t saved_bp = load16(mem, bp);       \
        const std::uint16_t offset = load16(mem, bp + 2);     \
        const std::uint16_t caller = load16(mem, bp + 4);     \
        if (caller == process.code_class && offset < limit) { \
            commit;                                           \
            sp = bp + 6;                                      \
            bp = saved_bp;                                    \
            ip = offset;                                      \
            remaining = credit - s->upto;                     \
            VR_ENTER();                                       \
        }                                                     \
        if (offset == 0xFFFF && caller == 0xFFFF) goto bail;  \
        commit;                                               \
        sp = bp + 6;                                          \
        bp = saved_bp;                                        \
        ip = offset;                                          \
        remaining = credit - s->upto;                         \
        process.code_class = caller;                          \
        goto leave;                                           \
    } while (false)
ret:
    VR_RETURN((void)0);
return_value : {
    // The value is popped only once the return is sure to run here.
    if (sp > stack_end - 2) goto bail;
    const std::uint16_t value = load16(mem, sp);
    VR_RETURN(process.retval = value);
}
#undef VR_RETURN
pop_retval:
    if (sp > stack_end - 2) goto bail;
    process.retval = load16(mem, sp);
    sp += 2;
    VR_NEXT();
push_retval:
    if (sp < 2) goto bail;
    sp -= 2;
    store16(mem, sp, static_cast<std::uint16_t>(process.retval));
    VR_NEXT();

#undef VR_DISPATCH
#undef VR_NEXT
#undef VR_ENTER
#undef VR_JUMP
#undef VR_LOCAL
#undef mem
}

}  // namespace vr
