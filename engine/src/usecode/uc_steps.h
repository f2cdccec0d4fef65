#pragma once
// The interpreter's own form of a class body: runs of steps in the order they execute, and for
// every code offset execution has reached, the step that runs from there. A step is one
// instruction, or a short run of instructions fused into one (pushes of locals and constants
// feeding a 16-bit operation whose result is pushed, stored in a local or tested by a conditional
// jump), with its operands decoded and its length checked against the body. A run is worked out
// when execution first reaches its first offset, so a jump into any byte of a body, and an
// instruction pointer read from a save, still mean offsets into the game's bytecode; the step
// after one is the next in memory, so that going on costs no lookup. Internal to the usecode
// library.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "usecode/uc_arith.h"

namespace vr {

class UsecodeFile;

// What a step does, X(kind) in the order of StepKind.
//   unknown             the run from ip is not worked out yet (the first step of every translation)
//   link                the run goes on in the steps of an earlier one, from this step's ip
//   careful             one instruction with every check of a turn: the end of the body, an
//                       opcode outside the set, a truncated instruction, a string literal
//   generic             one instruction through its opcode handler
//   push16, push32      0x0A and 0x0B (k), 0x0C (the operand in the code)
//   push_local...       0x3E, 0x3F, 0x40: local a
//   pop_local...        0x00, 0x01, 0x02: local a
//   move_sp             by a
//   jump, jump_if_zero  to offset k, inside the translation (others go through their handler)
//   push_local_extend   0x3F and 0x60: local a
//   truncate_pop_local  0x61 and 0x01: into local b
//   call                0x11 to class k, at offset aux
//   call_near           0x11 to the translation's own class, at offset aux inside it
//   local_call_near     0x3F and a call_near: local a pushed as the argument
//   ret                 0x50; the return out of a script's first frame goes to the careful gear
//   pop_retval          0x12
//   push_retval         0x5E
//   return_value        0x12 and 0x50, the way a function that gives a value ends
// clang-format off
#define VR_UC_STEP_KINDS(X)                                              \
    X(unknown) X(link) X(careful) X(generic)                             \
    X(push16) X(push32) X(push_local_byte) X(push_local) X(push_local32) \
    X(pop_local_byte) X(pop_local) X(pop_local32)                        \
    X(not16) X(bit_not) X(extend) X(truncate)                            \
    X(move_sp) X(jump) X(jump_if_zero) X(suspend) X(nop)                 \
    X(push_local_extend) X(truncate_pop_local)                           \
    X(call) X(call_near) X(local_call_near) X(ret) X(pop_retval) X(push_retval) X(return_value)
// clang-format on

// The 32-bit two-operand operations follow, a kind for each named after it (VR_UC_BINARY32, then
// VR_UC_COMPARE32), so that the kind fixes the operator. Then the fused kinds, one for every 16-bit
// two-operand operation (the order of VR_UC_BINARY16), shape of its operands and end, so that a step's kind
// fixes its operator too. A shape is named by where its operands come from, s the stack, l a local, k a
// constant and r the return value (a first, then b); the end says what becomes of the result: pushed, popped
// into local b or popped by a jump taken when it is 0.
#define VR_UC_FUSED_SHAPES(X) X(ss) X(sk) X(lk) X(kl) X(ll) X(lr)
#define VR_UC_FUSED_ENDS(X) X(push) X(local) X(jump)

enum class FusedShape : std::uint8_t {
#define VR_UC_SHAPE(s) s,
    VR_UC_FUSED_SHAPES(VR_UC_SHAPE)
#undef VR_UC_SHAPE
};
enum class FusedEnd : std::uint8_t { push, local, jump };
inline constexpr unsigned fused_shape_count = 6;
inline constexpr unsigned fused_end_count = 3;

enum class StepKind : std::uint16_t {
#define VR_UC_KIND(k) k,
    VR_UC_STEP_KINDS(VR_UC_KIND)
#undef VR_UC_KIND
#define VR_UC_WIDE_KIND(op, f) f,
    VR_UC_BINARY32(VR_UC_WIDE_KIND) VR_UC_COMPARE32(VR_UC_WIDE_KIND)
#undef VR_UC_WIDE_KIND
    first_fused
};

// The fused kind of an operation (its place in VR_UC_BINARY16), shape and end.
constexpr StepKind fused_kind(unsigned operation, FusedShape shape, FusedEnd end) {
    return static_cast<StepKind>(static_cast<unsigned>(StepKind::first_fused) +
                                 (operation * fused_shape_count + static_cast<unsigned>(shape)) * fused_end_count +
                                 static_cast<unsigned>(end));
}

struct Step {
    StepKind kind = StepKind::careful;
    std::uint8_t count = 0;   // instructions it stands for; 0 for link and careful
    std::uint8_t length = 0;  // bytes of code it covers: the next step lies at ip + length
    std::int8_t a = 0;        // the local operand, the first of two
    std::int8_t b = 0;        // the local a result is stored in
    // The constant, the offset a plain jump goes to, the class a call goes to, or (its low byte)
    // the second local operand.
    std::uint16_t k = 0;
    std::uint16_t ip = 0;  // the code offset of its first instruction
    // The offset a fused jump or a call goes to.
    std::uint16_t aux = 0;
    // The instructions of the translation's steps up to this one, itself included, in their
    // order in memory: what a run has executed is the difference of two of these.
    std::uint32_t upto = 0;
};
static_assert(sizeof(Step) == 16);

// The step at `ip` of the code, the body class `code_class` executes; the next offset after it
// never passes 0xFFFF.
Step translate_step(std::span<const std::uint8_t> code, std::uint16_t code_class, std::uint32_t ip);

// The steps of one body. A run ends with the step that leaves it for good (a jump, a suspend, an
// instruction through its handler), a careful step (also at the end of the body, or of what a
// 16-bit instruction pointer reaches) or a link to the step of an offset reached before.
struct Translation {
    std::span<const std::uint8_t> code;
    std::uint16_t code_class = 0;
    std::uint32_t limit = 0;
    // By offset below limit: the place in `steps` of the step that runs from there; 0 where
    // execution has not been, the place of the unknown step.
    std::vector<std::uint32_t> entry;
    std::vector<Step> steps{Step{.kind = StepKind::unknown}};

    // The place in `steps` of the step at ip (below limit), after working out a run from there
    // when execution has not reached it before. Every offset is worked out once, so the steps
    // number at most twice the offsets.
    std::uint32_t enter(std::uint32_t ip);
};

// The translations of the bodies a machine runs, made as execution reaches them.
class CodeCache {
public:
    // The translation of `code`, the body class c executes; null when the code is empty. A file
    // that is another or has changed (UsecodeFile::revision) starts the cache afresh.
    Translation* find(const UsecodeFile* file, std::uint32_t c, std::span<const std::uint8_t> code);
    // Frees the translations that find has replaced. Turns in progress may still run in them, so
    // only the machine's outermost turn calls it, before it starts.
    void release_replaced() { m_replaced.clear(); }

private:
    const UsecodeFile* m_file = nullptr;
    std::uint64_t m_revision = 0;
    // By class: its own body and its corrected body, the two a class can execute.
    std::vector<std::array<std::unique_ptr<Translation>, 2>> m_classes;
    std::vector<std::unique_ptr<Translation>> m_replaced;
};

}  // namespace vr
