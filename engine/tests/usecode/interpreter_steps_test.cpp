// The interpreter's translated steps against its instruction-by-instruction reference: random
// runs of the instructions the steps fuse, with calls and returns within a class and to another,
// on stacks near empty and near full and with locals in and out of reach; the turn's instruction budget
// running out inside a fused run and in a run that goes on into steps worked out before; and translations
// following the file when it changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "gamedata/fix_switches.h"
#include "script_rig.h"

namespace vr {
namespace {

using kit::UcAssembler;
using kit::UcLabel;
using test::ScriptRig;

// Everything a turn leaves that a script, a save or the log can show.
struct TurnResult {
    std::string log;
    std::uint16_t ip = 0;
    std::uint16_t bp = 0;
    std::uint32_t sp = 0;
    std::uint32_t retval = 0;
    std::uint32_t result = 0;
    bool live = false;
    std::array<std::uint8_t, UCProcess::stack_size> stack{};

    bool operator==(const TurnResult&) const = default;
};

// One turn of a new process at the first instruction of the class; the log names the process
// as "pid _", so that the turns of two processes compare.
TurnResult run_turn(ScriptRig& rig, std::uint16_t code_class, bool translate) {
    rig.uc.translate = translate;
    UCProcess& p = rig.start(kit::kUsecodeEventTableSize, std::nullopt, {}, code_class);
    testing::internal::CaptureStderr();
    rig.uc.run(p);
    TurnResult r;
    r.log = testing::internal::GetCapturedStderr();
    const std::string pid = "(pid " + std::to_string(p.pid) + ",";
    if (const std::size_t at = r.log.find(pid); at != std::string::npos)
        r.log.replace(at, pid.size(), "(pid _,");
    r.ip = p.ip;
    r.bp = p.bp;
    r.sp = p.sp;
    r.retval = p.retval;
    r.result = p.result;
    r.live = p.live();
    r.stack = p.stack;
    return r;
}

// Writes random straight code: expressions of 16-bit operations on locals, constants and the
// stack whose results stay pushed, go into locals or steer forward jumps, mixed with the other
// instructions the translation covers. The stack starts near full, near empty or in between;
// locals lie in the frame, on the bytes about the top of the stack, and now and then out of
// reach.
// The functions random code calls in another class: each returns its argument doubled, or nothing.
struct Callees {
    std::uint16_t code_class = 0;
    const UcAssembler* code = nullptr;
    UcLabel twice, bare;
};

class RandomCode {
public:
    RandomCode(std::uint32_t seed, std::uint16_t code_class, const Callees& callees)
        : m_rng(seed), m_class(code_class), m_callees(callees) {}

    // The functions of the class itself that the code calls, after its end: one gives its
    // argument plus the value on top of the stack, one a constant, one returns nothing.
    void functions(UcAssembler& a) {
        a.bind(m_sum);
        a.push_local(6).push_retval().add().pop_retval().ret();
        a.bind(m_constant);
        a.push_word(value()).pop_retval().ret();
        a.bind(m_bare);
        a.ret();
    }

    void write(UcAssembler& a) {
        m_sum = a.label();
        m_constant = a.label();
        m_bare = a.label();
        // A process started without arguments has bp = sp = 4090.
        constexpr int start = 4090;
        const int locals = pick(0, 24) * 2;
        a.reserve_locals(static_cast<std::uint8_t>(locals));
        m_top = -locals;
        int move = 0;
        switch (pick(0, 5)) {
            case 0:  // near full
                move = start - locals - pick(0, 12);
                break;
            case 1:  // near empty
                move = -(6 + locals) + pick(0, 6);
                break;
            default:
                break;
        }
        m_top -= move;
        for (int step = 0; move != 0; move -= step) {
            step = std::clamp(move, -128, 127);
            a.move_sp(static_cast<std::int8_t>(step));
        }
        std::vector<std::pair<UcLabel, int>> pending;
        for (int piece = 0; piece < 40; ++piece) {
            for (auto& [label, left] : pending)
                if (left-- == 0) a.bind(label);
            std::erase_if(pending, [](const auto& p) { return p.second < 0; });
            if (pick(0, 2) == 0)
                other(a, pending);
            else
                expression(a, pending);
        }
        for (auto& [label, left] : pending) a.bind(label);
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    // A local of the frame or the arguments side above bp, one on or just below the top of the
    // stack (as far as straight code tells where it is), sometimes odd, sometimes at the end of
    // the stack or anywhere (and so often out of reach).
    std::int8_t local() {
        if (pick(0, 63) == 0) return static_cast<std::int8_t>(pick(-128, 127));
        if (pick(0, 63) == 0) return static_cast<std::int8_t>(pick(3, 6));  // bp + 6 is the end
        const int even =
            pick(0, 2) == 0 ? m_top - 2 * pick(0, 2) : 2 * pick(std::clamp(m_top / 2, -60, 2), 2);
        return static_cast<std::int8_t>(std::clamp(pick(0, 7) == 0 ? even + 1 : even, -128, 127));
    }
    std::uint16_t value() {
        static constexpr std::array<std::uint16_t, 12> edges = {0,      1,      2,      7,      15,     16,
                                                                0x7FFF, 0x8000, 0xFFFF, 0xFFF9, 0x0100, 20};
        return pick(0, 2) == 0 ? static_cast<std::uint16_t>(pick(0, 0xFFFF)) : edges[pick(0, 11)];
    }
    void constant(UcAssembler& a) {
        const std::uint16_t v = value();
        if (pick(0, 1) == 0)
            a.push_byte(static_cast<std::int8_t>(v));
        else
            a.push_word(v);
        m_top -= 2;
    }
    void operand(UcAssembler& a) {
        if (pick(0, 1) == 0) {
            a.push_local(local());
            m_top -= 2;
        } else {
            constant(a);
        }
    }
    UcLabel forward(std::vector<std::pair<UcLabel, int>>& pending, UcAssembler& a) {
        const UcLabel l = a.label();
        pending.emplace_back(l, pick(0, 3));
        return l;
    }

    void expression(UcAssembler& a, std::vector<std::pair<UcLabel, int>>& pending) {
        static constexpr std::array<std::uint8_t, 17> operations = {0x14, 0x1C, 0x1E, 0x20, 0x22, 0x24,
                                                                    0x28, 0x2A, 0x2C, 0x2E, 0x32, 0x34,
                                                                    0x36, 0x39, 0x3A, 0x3C, 0x3D};
        // Zero, one or two operands pushed here; the rest come from the stack.
        const int pushed = pick(0, 2);
        for (int i = 0; i < pushed; ++i) operand(a);
        a.emit(operations[pick(0, 16)]);
        m_top += 2;
        switch (pick(0, 2)) {
            case 0:
                a.pop_local(local());
                m_top += 2;
                break;
            case 1:
                a.jump_if_zero(forward(pending, a));
                m_top += 2;
                break;
            default:
                break;
        }
    }

    void other(UcAssembler& a, std::vector<std::pair<UcLabel, int>>& pending) {
        static constexpr std::array<std::uint8_t, 13> wide = {0x15, 0x1D, 0x1F, 0x21, 0x23, 0x33, 0x35,
                                                              0x25, 0x29, 0x2B, 0x2D, 0x2F, 0x37};
        switch (pick(0, 18)) {
            case 0:
                a.push_byte_local(local());
                m_top -= 2;
                break;
            case 1:
                a.push_dword_local(local());
                m_top -= 4;
                break;
            case 2:
                a.pop_byte_local(local());
                m_top += 2;
                break;
            case 3:
                a.pop_dword_local(local());
                m_top += 4;
                break;
            case 4:
                a.push_dword(static_cast<std::uint32_t>(value()) << 16 | value());
                m_top -= 4;
                break;
            case 5: {
                const std::size_t i = static_cast<std::size_t>(pick(0, 12));
                a.emit(wide[i]);
                m_top += i < 7 ? 4 : 6;
                break;
            }
            case 6:
                a.push_local(local()).extend();
                m_top -= 4;
                break;
            case 7:
                a.truncate().pop_local(local());
                m_top += 4;
                break;
            case 8:
                pick(0, 1) ? a.extend() : a.truncate();
                break;
            case 9:
                pick(0, 1) ? a.not_() : a.bit_not();
                break;
            case 10: {
                const int move = pick(-8, 8);
                a.move_sp(static_cast<std::int8_t>(move));
                m_top -= move;
                break;
            }
            case 11:
                a.jump(forward(pending, a));
                break;
            case 12:
                a.line_number(1, 2);
                break;
            case 13:
                a.pop_retval();
                m_top += 2;
                break;
            case 14:
                a.push_retval();
                m_top -= 2;
                break;
            case 15:
                call(a);
                break;
            case 16:
                // The end of the script: now and then, so that most code runs.
                if (pick(0, 7) == 0) a.ret();
                break;
            default:
                a.push_local(local());
                m_top -= 2;
                break;
        }
    }

    // A call with an argument pushed first (or none), and the return value pushed after it now
    // and then. The callee's frame lies below the argument, so a stack near full faults in it.
    void call(UcAssembler& a) {
        const bool argument = pick(0, 3) != 0;
        if (argument) operand(a);
        switch (pick(0, 4)) {
            case 0:
                a.call(m_class, m_sum);
                break;
            case 1:
                a.call(m_class, m_constant);
                break;
            case 2:
                a.call(m_class, m_bare);
                break;
            case 3:
                a.call(m_callees.code_class, *m_callees.code, m_callees.twice);
                break;
            default:
                a.call(m_callees.code_class, *m_callees.code, m_callees.bare);
                break;
        }
        if (pick(0, 1) == 0) {
            a.push_retval();
            m_top -= 2;
        }
    }

    std::mt19937 m_rng;
    std::uint16_t m_class;
    Callees m_callees;
    UcLabel m_sum, m_constant, m_bare;
    // sp - bp, as far as straight code tells.
    int m_top = 0;
};

TEST(InterpreterSteps, TranslatedRunsLeaveWhatTheInstructionsOneByOneLeave) {
    // One class of random code per seed.
    constexpr std::uint16_t seeds = 400;
    ScriptRig rig;
    Callees callees;
    callees.code_class = seeds + 1;
    UcAssembler& other = rig.code(callees.code_class);
    callees.code = &other;
    callees.twice = other.here();
    other.push_local(6).push_local(6).add().pop_retval().ret();
    callees.bare = other.here();
    other.ret();
    for (std::uint16_t seed = 1; seed <= seeds; ++seed) {
        UcAssembler& a = rig.code(seed);
        RandomCode code(seed, seed, callees);
        code.write(a);
        a.suspend();
        code.functions(a);
    }
    rig.load();
    int faulted = 0;
    for (std::uint16_t seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE(seed);
        const TurnResult reference = run_turn(rig, seed, false);
        const TurnResult translated = run_turn(rig, seed, true);
        EXPECT_EQ(translated.log, reference.log);
        EXPECT_EQ(translated.ip, reference.ip);
        EXPECT_EQ(translated.sp, reference.sp);
        EXPECT_TRUE(translated == reference) << "the stacks or registers differ";
        if (!reference.live) ++faulted;
    }
    // Both endings are exercised: runs that fault part way and runs that reach their end.
    EXPECT_GT(faulted, seeds / 8);
    EXPECT_LT(faulted, seeds * 7 / 8);
}

TEST(InterpreterSteps, TheBudgetEndsAtTheSameInstructionWhereverItFallsInAFusedRun) {
    // The loop: counter += 1 (one fused step of four instructions), then a push and a fused
    // comparison and jump back (three instructions); eight in all. The leading no-ops move the
    // turn's 2,000,001st instruction through every position of the loop.
    constexpr std::uint32_t loop_length = 8;
    for (std::uint32_t lead = 0; lead < loop_length; ++lead) {
        SCOPED_TRACE(lead);
        ScriptRig rig;
        UcAssembler& a = rig.code();
        const UcLabel entry = a.here();
        a.reserve_locals(2);
        for (std::uint32_t i = 0; i < lead; ++i) a.line_number(0, 0);
        std::vector<UcLabel> loop;
        const UcLabel top = a.label();
        a.bind(top);
        loop.push_back(top);
        a.push_local(-2);
        loop.push_back(a.here());
        a.push_byte(1);
        loop.push_back(a.here());
        a.add();
        loop.push_back(a.here());
        a.pop_local(-2);
        loop.push_back(a.here());
        a.push_byte(1);
        loop.push_back(a.here());
        a.push_byte(0);
        loop.push_back(a.here());
        a.lt();
        loop.push_back(a.here());
        a.jump_if_zero(top);
        rig.load();
        UCProcess& p = rig.start(a.offset_of(entry));
        testing::internal::CaptureStderr();
        rig.uc.run(p);
        const std::string log = testing::internal::GetCapturedStderr();
        const std::uint32_t before_loop = 1 + lead;
        const std::uint16_t failing =
            a.offset_of(loop[(UCMachine::max_instructions_per_turn - before_loop) % loop_length]);
        EXPECT_EQ(log, test::error_line("too many instructions in one turn", p.pid, 1, failing));
        EXPECT_EQ(p.ip, failing);
    }
}

TEST(InterpreterSteps, TheBudgetEndsAtTheSameInstructionWhenARunGoesOnIntoCodeReachedBefore) {
    // The loop is first entered at `middle`, so the run from `top` that each jump back starts
    // reaches steps worked out before: its no-op, then the counter's four and a push and a fused
    // comparison and jump (three); nine in all. The leading no-ops move the turn's last
    // instruction through every position of the loop.
    constexpr std::uint16_t loop_length = 9;
    ScriptRig rig;
    for (std::uint16_t lead = 0; lead < loop_length; ++lead) {
        UcAssembler& a = rig.code(lead + 1);
        a.reserve_locals(2);
        for (std::uint16_t i = 0; i < lead; ++i) a.line_number(0, 0);
        const UcLabel top = a.label();
        const UcLabel middle = a.label();
        a.jump(middle);
        a.bind(top);
        a.line_number(0, 0);
        a.bind(middle);
        a.push_local(-2).push_byte(1).add().pop_local(-2);
        a.push_byte(1).push_byte(0).lt().jump_if_zero(top);
    }
    rig.load();
    for (std::uint16_t lead = 0; lead < loop_length; ++lead) {
        SCOPED_TRACE(lead);
        const TurnResult reference = run_turn(rig, lead + 1, false);
        const TurnResult translated = run_turn(rig, lead + 1, true);
        EXPECT_NE(reference.log.find("too many instructions in one turn"), std::string::npos);
        EXPECT_EQ(translated.log, reference.log);
        EXPECT_EQ(translated.ip, reference.ip);
        EXPECT_TRUE(translated == reference) << "the stacks or registers differ";
    }
}

TEST(InterpreterSteps, JumpsAndCallsPastTheBodysEndFailAsTheInstructionsOneByOneDo) {
    // Each class ends in a jump or a call to 64 bytes past its end: a plain jump, the jump of a
    // fused comparison, a call into its own class and one with an argument pushed from a local.
    constexpr std::uint8_t past = 64;
    ScriptRig rig;
    const auto far = [](UcAssembler& a, std::uint8_t opcode, std::uint16_t code_class) {
        // The distance counts from the end of the instruction; a call names the offset itself.
        const auto at = static_cast<std::uint16_t>(a.offset_of(a.here()) + (opcode == 0x11 ? 5 : 3) + past);
        if (opcode == 0x11)
            a.emit(opcode, {static_cast<std::uint8_t>(code_class), static_cast<std::uint8_t>(code_class >> 8),
                            static_cast<std::uint8_t>(at), static_cast<std::uint8_t>(at >> 8)});
        else
            a.emit(opcode, {past, 0});
    };
    for (std::uint16_t c = 1; c <= 4; ++c) {
        UcAssembler& a = rig.code(c);
        a.reserve_locals(2);
        if (c == 1) far(a, 0x52, c);
        if (c == 2) far(a.push_local(-2).push_byte(1).gt(), 0x51, c);
        if (c == 3) far(a, 0x11, c);
        if (c == 4) far(a.push_local(-2), 0x11, c);
    }
    rig.load();
    for (std::uint16_t c = 1; c <= 4; ++c) {
        SCOPED_TRACE(c);
        const TurnResult reference = run_turn(rig, c, false);
        const TurnResult translated = run_turn(rig, c, true);
        EXPECT_NE(reference.log.find("IP outside class code"), std::string::npos);
        EXPECT_EQ(translated.log, reference.log);
        EXPECT_TRUE(translated == reference) << "the stacks or registers differ";
    }
}

TEST(InterpreterSteps, BothWaysRunTheSameBytesAfterAJumpFromAppendedCodeBackIntoACorrectedBody) {
    // A corrected body that differs from the file's in a string literal and appends a jump back
    // to it; the process starts in the appended code with the correction switched off. The
    // literal is the first instruction the translation leaves to the careful checks.
    ScopedFixSwitches switches;
    auto text_pushed = [](bool translate) {
        ScriptRig rig;
        rig.uc.translate = translate;
        UcAssembler& a = rig.code();
        const UcLabel literal = a.here();
        a.push_string("aa").suspend().ret();
        rig.load();
        std::vector<std::uint8_t> corrected(rig.file.class_body(1),
                                            rig.file.class_body(1) + rig.file.class_body_size(1));
        const std::uint16_t at = a.offset_of(literal);
        corrected[at + 3] = 'b';
        corrected[at + 4] = 'b';
        const auto appended = static_cast<std::uint16_t>(corrected.size());
        const auto back = static_cast<std::uint16_t>(at - (appended + 3));
        corrected.insert(corrected.end(),
                         {0x52, static_cast<std::uint8_t>(back), static_cast<std::uint8_t>(back >> 8)});
        rig.file.set_patched_body(1, std::move(corrected), 0);
        fix_switches().bug_fixes = false;
        UCProcess& p = rig.start(appended);
        rig.uc.run(p);
        EXPECT_TRUE(p.live());
        return rig.uc.get_string(test::top16(p));
    };
    EXPECT_EQ(text_pushed(true), text_pushed(false));
}

TEST(InterpreterSteps, TranslationsFollowTheFileWhenItIsOpenedAgain) {
    ScriptRig rig;
    for (std::int8_t addend : {2, 5, 9}) {
        SCOPED_TRACE(addend);
        kit::UcProgram program;
        UcAssembler& a = program.cls(ScriptRig::main_class, "test");
        a.push_byte(1).push_byte(addend).add().pop_retval().suspend();
        std::vector<std::uint8_t> bytes = program.bytes();
        ASSERT_TRUE(rig.file.open(std::move(bytes)));
        UCProcess& p = rig.start(kit::kUsecodeEventTableSize);
        rig.uc.run(p);
        EXPECT_EQ(p.retval, 1u + addend);
    }
}

}  // namespace
}  // namespace vr
