// Values on the stack: arithmetic, comparisons, logic, locals, registers, pointers and globals.
#include <gtest/gtest.h>

#include <functional>

#include "script_rig.h"

namespace vr {
namespace {

using kit::UcAssembler;
using test::ScriptRig;
using test::top16;
using test::top32;

// Assembles short instruction sequences, runs each in a process of a ScriptRig and reads back what
// the process and the machine hold afterwards. Tests that need an entry offset, arguments or a
// chosen sp write the code, load the rig, start the process and run it themselves; the others hand
// a builder function to run_snippet. The hand-written sequences end in a suspend, so the process
// stays live and its stack can be inspected. The stack grows downwards: a push lowers sp, and
// top16 and top32 read upwards from it.
struct ValueCase {
    const char* name;
    std::function<void(UcAssembler&)> build;
    std::uint32_t expected;
    bool wide = false;  // a 32-bit result
};

TEST(InterpreterValues, ArithmeticComparisonAndLogic) {
    // The one dividend whose quotient by -1 does not fit: 2147483648 is out of range for 32 signed
    // bits, and C++ leaves that division undefined. The cases pin the quotient to the dividend
    // itself and the remainder to 0.
    constexpr std::uint32_t int_min = 0x80000000u;
    // Operands are pushed left to right, except that shifts take the count first and the value on
    // top: 2, then 0x0100, gives 0x0040. Negative results are written as bit patterns, so -7 / 2 =
    // -3 is 0xFFFD in 16 bits. The 32-bit comparisons and not32 leave a 16-bit truth value, while
    // and32 and or32 leave 32 bits.
    const std::vector<ValueCase> cases = {
        {"16-bit add wraps", [](UcAssembler& a) { a.push_word(0xFFFF).push_word(2).add(); }, 1},
        {"32-bit add wraps", [](UcAssembler& a) { a.push_dword(0xFFFFFFFF).push_dword(3).add32(); }, 2, true},
        {"a - b pops b first", [](UcAssembler& a) { a.push_byte(10).push_byte(3).sub(); }, 7},
        {"32-bit sub", [](UcAssembler& a) { a.push_dword(1).push_dword(2).sub32(); }, 0xFFFFFFFF, true},
        {"16-bit mul wraps", [](UcAssembler& a) { a.push_word(0xFFFF).push_word(0xFFFF).mul(); }, 1},
        {"32-bit mul wraps", [](UcAssembler& a) { a.push_dword(0x10000).push_dword(0x10001).mul32(); },
         0x10000, true},
        {"-7 / 2 truncates", [](UcAssembler& a) { a.push_byte(-7).push_byte(2).div(); }, 0xFFFD},
        {"-7 % 2 has the sign of a", [](UcAssembler& a) { a.push_byte(-7).push_byte(2).mod(); }, 0xFFFF},
        {"division by 0", [](UcAssembler& a) { a.push_byte(5).push_byte(0).div(); }, 0},
        {"remainder by 0", [](UcAssembler& a) { a.push_byte(5).push_byte(0).mod(); }, 0},
        {"-32768 / -1 (16)", [](UcAssembler& a) { a.push_word(0x8000).push_byte(-1).div(); }, 0x8000},
        {"32-bit signed division", [](UcAssembler& a) { a.push_dword(0xFFFFFFF9).push_dword(2).div32(); },
         0xFFFFFFFD, true},
        {"INT_MIN / -1 (32)", [](UcAssembler& a) { a.push_dword(int_min).push_dword(0xFFFFFFFF).div32(); },
         int_min, true},
        {"INT_MIN % -1 (32)", [](UcAssembler& a) { a.push_dword(int_min).push_dword(0xFFFFFFFF).mod32(); }, 0,
         true},
        {"32-bit remainder", [](UcAssembler& a) { a.push_dword(0xFFFFFFF9).push_dword(2).mod32(); },
         0xFFFFFFFF, true},
        {"32-bit division by 0", [](UcAssembler& a) { a.push_dword(9).push_dword(0).div32(); }, 0, true},
        {"eq", [](UcAssembler& a) { a.push_byte(4).push_byte(4).eq(); }, 1},
        {"eq32 differs in the high half", [](UcAssembler& a) { a.push_dword(0x10004).push_dword(4).eq32(); },
         0},
        {"ne32", [](UcAssembler& a) { a.push_dword(0x10004).push_dword(4).ne32(); }, 1},
        {"lt is signed", [](UcAssembler& a) { a.push_byte(-1).push_byte(1).lt(); }, 1},
        {"lt32 is signed", [](UcAssembler& a) { a.push_dword(0xFFFFFFFF).push_dword(1).lt32(); }, 1},
        {"le", [](UcAssembler& a) { a.push_byte(3).push_byte(3).le(); }, 1},
        {"gt", [](UcAssembler& a) { a.push_byte(3).push_byte(3).gt(); }, 0},
        {"ge32", [](UcAssembler& a) { a.push_dword(3).push_dword(0xFFFFFFFF).ge32(); }, 1},
        {"gt32", [](UcAssembler& a) { a.push_dword(0).push_dword(0x80000000).gt32(); }, 1},
        {"le32", [](UcAssembler& a) { a.push_dword(0).push_dword(0x80000000).le32(); }, 0},
        {"not", [](UcAssembler& a) { a.push_byte(0).not_(); }, 1},
        {"not32 sees the high half", [](UcAssembler& a) { a.push_dword(0x10000).not32(); }, 0},
        {"and", [](UcAssembler& a) { a.push_byte(2).push_byte(0).and_(); }, 0},
        {"and32 gives 32 bits", [](UcAssembler& a) { a.push_dword(2).push_dword(0x10000).and32(); }, 1, true},
        {"or32 gives 32 bits", [](UcAssembler& a) { a.push_dword(0).push_dword(0x10000).or32(); }, 1, true},
        {"or", [](UcAssembler& a) { a.push_byte(0).push_byte(0).or_(); }, 0},
        {"ne", [](UcAssembler& a) { a.push_byte(1).push_byte(2).ne(); }, 1},
        {"bitwise and", [](UcAssembler& a) { a.push_word(0xF0F0).push_word(0x3C3C).bit_and(); }, 0x3030},
        {"bitwise or", [](UcAssembler& a) { a.push_word(0xF000).push_word(0x000F).bit_or(); }, 0xF00F},
        {"bitwise not", [](UcAssembler& a) { a.push_word(0x00FF).bit_not(); }, 0xFF00},
        {"shl by 16 gives 0", [](UcAssembler& a) { a.push_byte(16).push_byte(1).shl(); }, 0},
        {"shr is arithmetic, at most 15", [](UcAssembler& a) { a.push_byte(20).push_word(0x8000).shr(); },
         0xFFFF},
        {"shr", [](UcAssembler& a) { a.push_byte(2).push_word(0x0100).shr(); }, 0x0040},
        {"push.byte sign-extends", [](UcAssembler& a) { a.push_byte(-2); }, 0xFFFE},
        {"extend", [](UcAssembler& a) { a.push_word(0x8001).extend(); }, 0xFFFF8001, true},
        {"truncate", [](UcAssembler& a) { a.push_dword(0xABCD1234).truncate(); }, 0x1234},
        {"retval low byte", [](UcAssembler& a) { a.push_word(0x1234).pop_retval().push_retval_byte(); },
         0x34},
        {"retval 32", [](UcAssembler& a) { a.push_dword(0xDEADBEEF).pop_retval32().push_retval32(); },
         0xDEADBEEF, true},
        {"retval low half", [](UcAssembler& a) { a.push_dword(0xDEADBEEF).pop_retval32().push_retval(); },
         0xBEEF},
        {"result register", [](UcAssembler& a) { a.push_dword(0x12345).pop_result().push_result(); }, 0x12345,
         true},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case keeps globals, registers and processes of one case out of the
        // next.
        ScriptRig rig;
        UCProcess& p = rig.run_snippet(c.build);
        ASSERT_TRUE(p.live());
        // Without arguments sp starts at 4090, so a 16-bit result leaves 4088 and a 32-bit one
        // 4086. This catches an operand left behind or a result of the wrong width, which the
        // value on top alone might not show.
        EXPECT_EQ(p.sp, 4090u - (c.wide ? 4 : 2)) << "one value left";
        EXPECT_EQ(c.wide ? top32(p) : top16(p), c.expected);
    }
}

TEST(InterpreterValues, LocalsArgumentsAndBlocks) {
    ScriptRig rig;
    // An event for item 0x0505 with 4 argument bytes: the first argument lies at bp + 10, after
    // the pointer to the item at bp + 6.
    kit::UcAssembler& a = rig.code();
    const auto entry = a.here();
    // An odd size is rounded up to keep the stack on words: 11 becomes 12, so the block stored at
    // bp - 12 lies just inside the frame.
    a.reserve_locals(11)  // 12 bytes at bp - 12
        .push_local(10)   // the argument
        .pop_local(-2)
        .push_word(0x1FF)
        .pop_byte_local(-3)  // low byte only
        .push_dword(0x11223344)
        .pop_dword_local(-8)
        .push_block_local(-8, 4)
        .pop_block_local(-12, 2)  // the top two bytes (0x44, 0x33) to bp - 12
        .move_sp(-2)              // drop the other two
        .push_byte_local(-3)      // 0xFF sign-extended
        .push_local_pointer(6)    // the this pointer's own address
        .deref(4)                 // the this pointer
        .deref(2)                 // the item
        .suspend();
    rig.load();
    // The argument bytes are given low byte first: 0xCD, 0xAB reads back as the word 0xABCD at bp
    // + 10.
    UCProcess& p = rig.start(a.offset_of(entry), 0x0505, {0xCD, 0xAB, 0, 0});
    rig.uc.run(p);
    ASSERT_TRUE(p.live());
    const std::uint32_t bp = p.bp;
    // Also guards the byte pop that follows at bp - 3: had it stored the whole word 0x01FF, the
    // 0x01 would have landed on bp - 2 and this would read 0xAB01.
    EXPECT_EQ(le16(p.stack.data() + bp - 2), 0xABCD);
    EXPECT_EQ(p.stack[bp - 3], 0xFF);
    EXPECT_EQ(le16(p.stack.data() + bp - 12), 0x3344);
    // The block push copies from the local, so the dword there must be unchanged afterwards.
    EXPECT_EQ(le32(p.stack.data() + bp - 8), 0x11223344u);
    EXPECT_EQ(top16(p), 0x0505);
    EXPECT_EQ(top16(p, 2), 0xFFFF);
    // 12 bytes of locals, the sign-extended byte as one word and the item number as another make
    // 16. Each deref replaces its 4-byte pointer with the bytes read, and move_sp(-2) raises sp by
    // 2.
    EXPECT_EQ(p.sp, bp - 16);
}

TEST(InterpreterValues, PointersIntoOtherProcessesAndImmediates) {
    ScriptRig rig;
    kit::UcAssembler& a = rig.code();
    const auto writer = a.here();
    // Stores 0x4242 through the pointer argument (at bp + 6) into the other process's stack.
    a.push_word(0x4242).push_dword_local(6).store_through(2).suspend();
    const auto reader = a.here();
    a.reserve_locals(2)
        .push_word(0x77)
        .pop_local(-2)
        .push_string_pointer(-2)
        .deref(2)  // immediate
        .push_word(5)
        .push_immediate_pointer()
        .deref(4)
        .push_sp_pointer(0)
        .suspend();
    rig.load();
    UCProcess& target = rig.start(a.offset_of(reader));
    rig.uc.run(target);
    ASSERT_TRUE(target.live());
    // A stack pointer carries the process's pid in its high half and the offset into that
    // process's stack in its low half. Pushing it lowered sp by 4, hence the + 4 to get the sp it
    // was taken from.
    EXPECT_EQ(top32(target), (static_cast<std::uint32_t>(target.pid) << 16) | (target.sp + 4))
        << "a pointer to sp before the push";
    EXPECT_EQ(top16(target, 4), 5) << "an immediate reads its value, then zeros";
    EXPECT_EQ(top16(target, 6), 0);
    EXPECT_EQ(top16(target, 8), 0x77);

    // Offset 4000 lies below the target's sp of 4078 (4090 less 12 bytes in use), so the store
    // does not disturb the values checked above.
    const std::uint32_t into = (static_cast<std::uint32_t>(target.pid) << 16) | 4000u;
    const std::uint8_t arg[4] = {static_cast<std::uint8_t>(into), static_cast<std::uint8_t>(into >> 8),
                                 static_cast<std::uint8_t>(into >> 16),
                                 static_cast<std::uint8_t>(into >> 24)};
    // Started without an item, so no pointer to one precedes the arguments and the first lies at
    // bp + 6, not bp + 10. The reference to the target is still used after this start, so starting
    // a process must not move the existing ones.
    UCProcess& w = rig.start(a.offset_of(writer), std::nullopt, {arg, arg + 4});
    rig.uc.run(w);
    ASSERT_TRUE(w.live());
    EXPECT_EQ(le16(target.stack.data() + 4000), 0x4242);
}

TEST(InterpreterValues, GlobalsAreSharedAcrossProcesses) {
    ScriptRig rig;
    UCProcess& p = rig.run_snippet([](UcAssembler& a) {
        a.push_word(0xABCD).pop_global(4090, 16).push_global(4090, 16).push_word(0x3).pop_global(0, 20);
    });
    // Of the 16 bits asked for, only 6 lie within the globals, so 0xABCD is stored as its low six
    // bits, 0x0D, and the read back gives zeros above them. It is on top again only because the
    // 20-bit pop takes a single word.
    EXPECT_EQ(top16(p), 0x0D) << "bits 4090 to 4095 only";
    // A field wider than the popped word is filled up with zeros. The globals are read from the
    // machine, not from the process that wrote them.
    EXPECT_EQ(rig.uc.get_globals(0, 20), 3u);
    EXPECT_EQ(rig.uc.get_globals(4090, 6), 0x0Du);
}

// Each case faults on its very first instruction, with sp placed at the edge beforehand.
TEST(InterpreterValues, StackLimitsFaultAndKeepIpOnTheInstruction) {
    struct Limit {
        const char* name;
        std::uint32_t sp;
        std::function<void(UcAssembler&)> build;
        std::uint32_t sp_after;  // a faulting read goes on with 0; a faulting move does not move
    };
    // The stack ends at 4096 and a process without arguments has bp = 4090, so local 127 would lie
    // at 4217 and an 8-byte block at bp would end at 4098. Reserving 101 bytes needs 102 after
    // rounding. The faulting local read still pushes its 0, which takes sp from 4000 to 3998.
    const std::vector<Limit> cases = {
        {"push to sp 1", 1, [](UcAssembler& a) { a.push_byte(1); }, 1},
        {"push to sp 0", 0, [](UcAssembler& a) { a.push_byte(1); }, 0},
        {"pop from sp 4095", 4095, [](UcAssembler& a) { a.pop_retval(); }, 4095},
        {"pop from the empty stack", 4096, [](UcAssembler& a) { a.pop_retval(); }, 4096},
        {"local past the stack", 4000, [](UcAssembler& a) { a.push_local(127); }, 3998},
        {"block past the stack", 4090, [](UcAssembler& a) { a.pop_block_local(0, 8); }, 4090},
        {"reserve more than is left", 100, [](UcAssembler& a) { a.reserve_locals(101); }, 100},
        {"sp moved past the end", 4090, [](UcAssembler& a) { a.move_sp(-8); }, 4090},
        {"loop byte onto a full stack", 0, [](UcAssembler& a) { a.loop_script_byte('$'); }, 0},
    };
    for (const Limit& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRig rig;
        kit::UcAssembler& a = rig.code();
        const auto at = a.here();
        c.build(a);
        a.suspend();
        rig.load();
        UCProcess& p = rig.start(kit::kUsecodeEventTableSize);
        // Only sp is changed, after the start and before the first instruction; bp keeps its
        // starting value, on which the cases that address locals depend.
        p.sp = c.sp;
        testing::internal::CaptureStderr();
        rig.uc.run(p);
        // The whole captured log is compared, so the fault must be reported exactly once and
        // nothing else may be logged.
        EXPECT_EQ(
            testing::internal::GetCapturedStderr(),
            test::error_line("stack overflow/underflow or bad stack address", p.pid, 1, a.offset_of(at)));
        EXPECT_TRUE(p.terminate_requested);
        // ip must still name the faulting instruction, not the suspend after it, matching the
        // offset in the logged line.
        EXPECT_EQ(p.ip, a.offset_of(at));
        EXPECT_EQ(p.sp, c.sp_after);
    }
}

}  // namespace
}  // namespace vr
