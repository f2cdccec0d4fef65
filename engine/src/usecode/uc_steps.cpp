#include "usecode/uc_steps.h"

#include <algorithm>
#include <optional>

#include "gamedata/bytes.h"
#include "gamedata/usecode_file.h"
#include "usecode/uc_arith.h"
#include "usecode/uc_machine.h"

namespace vr {

namespace {

// Opcodes the steps name.
enum Opcode : std::uint8_t {
    op_pop_local_byte = 0x00,
    op_pop_local = 0x01,
    op_pop_local32 = 0x02,
    op_push_byte = 0x0A,
    op_push_word = 0x0B,
    op_push_dword = 0x0C,
    op_push_string = 0x0D,
    op_call = 0x11,
    op_pop_retval = 0x12,
    op_not = 0x30,
    op_bit_not = 0x3B,
    op_push_local_byte = 0x3E,
    op_push_local = 0x3F,
    op_push_local32 = 0x40,
    op_ret = 0x50,
    op_jump_if_zero = 0x51,
    op_jump = 0x52,
    op_suspend = 0x53,
    op_line_number = 0x5B,
    op_symbol_info = 0x5C,
    op_push_retval = 0x5E,
    op_extend = 0x60,
    op_truncate = 0x61,
    op_move_sp = 0x6E,
};

// The furthest a 16-bit instruction pointer reaches.
constexpr std::uint32_t ip_end = 0x10000;

// One instruction of the code, whole; absent past the end, for an opcode outside the set and for
// one that does not fit.
struct Instruction {
    std::uint8_t op;
    std::uint32_t at;
    std::uint32_t length;
};

class Decoder {
public:
    explicit Decoder(std::span<const std::uint8_t> code) : m_code(code) {}

    std::optional<Instruction> at(std::uint32_t ip) const {
        if (ip >= m_code.size()) return std::nullopt;
        const std::uint32_t length =
            UCMachine::instruction_length(m_code.data() + ip, static_cast<std::uint32_t>(m_code.size() - ip));
        if (length == 0 || ip + length >= ip_end) return std::nullopt;
        return Instruction{m_code[ip], ip, length};
    }
    std::optional<Instruction> after(const Instruction& i) const { return at(i.at + i.length); }

    std::int8_t s8(const Instruction& i) const { return static_cast<std::int8_t>(m_code[i.at + 1]); }
    // The 16-bit operand `at` bytes into the instruction's operands.
    std::uint16_t u16_at(const Instruction& i, std::uint32_t at) const {
        return le16(m_code.data() + i.at + 1 + at);
    }
    std::uint16_t u16(const Instruction& i) const { return u16_at(i, 0); }
    // Whether a translation of the code has a step for the offset.
    bool inside(std::uint32_t offset) const { return offset < std::min<std::size_t>(m_code.size(), ip_end); }
    // Where a jump goes: its distance on from the next instruction; code offsets wrap at 65536.
    std::uint16_t target(const Instruction& i) const {
        return static_cast<std::uint16_t>(i.at + i.length + u16(i));
    }
    // The value a 16-bit constant push pushes; absent for any other instruction.
    std::optional<std::uint16_t> constant(const std::optional<Instruction>& i) const {
        if (!i) return std::nullopt;
        if (i->op == op_push_byte) return static_cast<std::uint16_t>(s8(*i));
        if (i->op == op_push_word) return le16(m_code.data() + i->at + 1);
        return std::nullopt;
    }

private:
    std::span<const std::uint8_t> m_code;
};

bool is(const std::optional<Instruction>& i, std::uint8_t op) {
    return i && i->op == op;
}
bool is_binary16(const std::optional<Instruction>& i) {
    return i && arith::is_binary16(i->op);
}

// Fuses a 16-bit operation, the last of `first` to `operation`, with a following store into a
// local or conditional jump.
Step fuse(const Decoder& d, FusedShape shape, const Instruction& first, const Instruction& operation,
          std::uint8_t count, Step step) {
    const unsigned place = arith::binary16_place(operation.op);
    step.kind = fused_kind(place, shape, FusedEnd::push);
    step.count = count;
    std::uint32_t end = operation.at + operation.length;
    const std::optional<Instruction> then = d.after(operation);
    if (is(then, op_pop_local)) {
        step.kind = fused_kind(place, shape, FusedEnd::local);
        step.b = d.s8(*then);
        ++step.count;
        end = then->at + then->length;
    } else if (is(then, op_jump_if_zero) && d.inside(d.target(*then))) {
        step.kind = fused_kind(place, shape, FusedEnd::jump);
        step.aux = d.target(*then);
        ++step.count;
        end = then->at + then->length;
    }
    step.length = static_cast<std::uint8_t>(end - first.at);
    return step;
}

// A fused run starting with the instruction `i`, if one does.
std::optional<Step> fused_run(const Decoder& d, const Instruction& i) {
    const std::optional<Instruction> second = d.after(i);
    if (!second) return std::nullopt;
    const std::optional<Instruction> third = d.after(*second);
    if (i.op == op_push_local) {
        if (const auto k = d.constant(second); k && is_binary16(third))
            return fuse(d, FusedShape::lk, i, *third, 3, Step{.a = d.s8(i), .k = *k});
        if (is(second, op_push_local) && is_binary16(third))
            return fuse(d, FusedShape::ll, i, *third, 3,
                        Step{.a = d.s8(i), .k = static_cast<std::uint8_t>(d.s8(*second))});
        if (is(second, op_push_retval) && is_binary16(third))
            return fuse(d, FusedShape::lr, i, *third, 3, Step{.a = d.s8(i)});
        if (is(second, op_extend)) {
            return Step{.kind = StepKind::push_local_extend,
                        .count = 2,
                        .length = static_cast<std::uint8_t>(i.length + second->length),
                        .a = d.s8(i)};
        }
    } else if (const auto k = d.constant(i)) {
        if (is(second, op_push_local) && is_binary16(third))
            return fuse(d, FusedShape::kl, i, *third, 3, Step{.a = d.s8(*second), .k = *k});
        if (is_binary16(second)) return fuse(d, FusedShape::sk, i, *second, 2, Step{.k = *k});
    } else if (arith::is_binary16(i.op)) {
        return fuse(d, FusedShape::ss, i, i, 1, Step{});
    } else if (i.op == op_pop_retval && is(second, op_ret)) {
        return Step{.kind = StepKind::return_value,
                    .count = 2,
                    .length = static_cast<std::uint8_t>(i.length + second->length)};
    } else if (i.op == op_truncate && is(second, op_pop_local)) {
        return Step{.kind = StepKind::truncate_pop_local,
                    .count = 2,
                    .length = static_cast<std::uint8_t>(i.length + second->length),
                    .b = d.s8(*second)};
    }
    return std::nullopt;
}

// The instructions with a step of their own, and where the step takes its operand from.
enum class Operand : std::uint8_t { none, local, constant, target, call };
struct Single {
    std::uint8_t op;
    StepKind kind;
    Operand operand;
};
constexpr std::array<Single, 23> singles = {{
    {op_push_byte, StepKind::push16, Operand::constant},
    {op_push_word, StepKind::push16, Operand::constant},
    {op_push_dword, StepKind::push32, Operand::none},
    {op_push_local_byte, StepKind::push_local_byte, Operand::local},
    {op_push_local, StepKind::push_local, Operand::local},
    {op_push_local32, StepKind::push_local32, Operand::local},
    {op_pop_local_byte, StepKind::pop_local_byte, Operand::local},
    {op_pop_local, StepKind::pop_local, Operand::local},
    {op_pop_local32, StepKind::pop_local32, Operand::local},
    {op_not, StepKind::not16, Operand::none},
    {op_bit_not, StepKind::bit_not, Operand::none},
    {op_extend, StepKind::extend, Operand::none},
    {op_truncate, StepKind::truncate, Operand::none},
    {op_move_sp, StepKind::move_sp, Operand::local},
    {op_jump, StepKind::jump, Operand::target},
    {op_jump_if_zero, StepKind::jump_if_zero, Operand::target},
    {op_suspend, StepKind::suspend, Operand::none},
    {op_line_number, StepKind::nop, Operand::none},
    {op_symbol_info, StepKind::nop, Operand::none},
    {op_call, StepKind::call, Operand::call},
    {op_ret, StepKind::ret, Operand::none},
    {op_pop_retval, StepKind::pop_retval, Operand::none},
    {op_push_retval, StepKind::push_retval, Operand::none},
}};

// The step of the instruction `i` alone.
Step single(const Decoder& d, const Instruction& i) {
    Step step{.kind = StepKind::generic, .count = 1, .length = static_cast<std::uint8_t>(i.length)};
    for (const Single& one : singles) {
        if (one.op != i.op) continue;
        step.kind = one.kind;
        if (one.operand == Operand::local) step.a = d.s8(i);
        if (one.operand == Operand::constant) step.k = *d.constant(i);
        if (one.operand == Operand::target) {
            step.k = d.target(i);
            // A jump out of the translation's reach (into a corrected body's appended code)
            // goes through its handler, and the body is looked up again.
            if (!d.inside(step.k)) step.kind = StepKind::generic;
        }
        if (one.operand == Operand::call) {
            step.k = d.u16(i);
            step.aux = d.u16_at(i, 2);
        }
        return step;
    }
    switch (i.op) {
#define VR_UC_CASE(op, f)        \
    case op:                     \
        step.kind = StepKind::f; \
        break;
        VR_UC_BINARY32(VR_UC_CASE)
        VR_UC_COMPARE32(VR_UC_CASE)
#undef VR_UC_CASE
        default:
            break;
    }
    return step;
}

}  // namespace

Step translate_step(std::span<const std::uint8_t> code, std::uint16_t code_class, std::uint32_t ip) {
    const Decoder d(code);
    const std::optional<Instruction> i = d.at(ip);
    // The string literal's length does not fit a step; it is rare next to its allocation anyway.
    if (!i || i->op == op_push_string) return Step{.kind = StepKind::careful};
    if (std::optional<Step> run = fused_run(d, *i)) return *run;
    Step step = single(d, *i);
    // A call that stays in this body needs no look-up of the class or test of the offset; one
    // with an argument pushed from a local just before it takes the push along.
    const auto near = [&d, code_class](const Instruction& call) {
        return d.u16(call) == code_class && d.inside(d.u16_at(call, 2));
    };
    if (step.kind == StepKind::call && near(*i)) {
        step.kind = StepKind::call_near;
    } else if (step.kind == StepKind::push_local) {
        if (const std::optional<Instruction> call = d.after(*i); is(call, op_call) && near(*call)) {
            step.kind = StepKind::local_call_near;
            step.count = 2;
            step.length = static_cast<std::uint8_t>(i->length + call->length);
            step.k = d.u16(*call);
            step.aux = d.u16_at(*call, 2);
        }
    }
    return step;
}

Translation* CodeCache::find(const UsecodeFile* file, std::uint32_t c, std::span<const std::uint8_t> code) {
    if (code.empty() || !file || c >= UsecodeFile::class_count) return nullptr;
    if (file != m_file || file->revision() != m_revision) {
        for (auto& ways : m_classes)
            for (auto& t : ways)
                if (t) m_replaced.push_back(std::move(t));
        m_file = file;
        m_revision = file->revision();
    }
    if (m_classes.empty()) m_classes.resize(UsecodeFile::class_count);
    auto& ways = m_classes[c];
    for (const auto& t : ways)
        if (t && t->code.data() == code.data() && t->code.size() == code.size()) return t.get();
    // Only another revision brings a third body; the older way gives way.
    auto& way = !ways[0] ? ways[0] : ways[1];
    if (way) m_replaced.push_back(std::move(way));
    way = std::make_unique<Translation>();
    way->code = code;
    way->code_class = static_cast<std::uint16_t>(c);
    way->limit = static_cast<std::uint32_t>(std::min<std::size_t>(code.size(), ip_end));
    way->entry.resize(way->limit);
    return way.get();
}

std::uint32_t Translation::enter(std::uint32_t ip) {
    if (const std::uint32_t known = entry[ip]) return known;
    const auto first = static_cast<std::uint32_t>(steps.size());
    std::uint32_t upto = steps.back().upto;
    for (bool ends = false; !ends;) {
        Step step;
        if (ip < limit && entry[ip]) {
            step.kind = StepKind::link;
        } else if (ip < limit) {
            step = translate_step(code, code_class, ip);
            entry[ip] = static_cast<std::uint32_t>(steps.size());
        }
        step.ip = static_cast<std::uint16_t>(ip);
        upto += step.count;
        step.upto = upto;
        steps.push_back(step);
        switch (step.kind) {
            case StepKind::link:
            case StepKind::careful:
            case StepKind::generic:
            case StepKind::jump:
            case StepKind::suspend:
            case StepKind::call:
            case StepKind::call_near:
            case StepKind::local_call_near:
            case StepKind::ret:
            case StepKind::return_value:
                ends = true;
                break;
            default:
                ip += step.length;
                break;
        }
    }
    return first;
}

}  // namespace vr
