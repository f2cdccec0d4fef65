/*
 * Exercises the machine's dispatch of numbered intrinsics and the pointer arguments those calls
 * receive. Each test builds a fresh kernel and machine with two usecode processes: one makes the
 * calls, the other's stack serves as memory to point into. Argument bytes are pushed onto the
 * caller's stack, and the same pointer rules are then tried through the argument view and through
 * the machine directly. A pointer's high word selects either an immediate value or the process
 * whose stack is meant, and its low word is the value or the stack offset.
 */
#include <gtest/gtest.h>

#include "kit/intrinsic_calls.h"
#include "test_process.h"
#include "usecode/kernel.h"
#include "usecode/uc_machine.h"
#include "usecode/uc_process.h"

namespace vr {
namespace {

// The kernel is declared before the machine because members are built in that order and the
// machine's constructor takes the kernel.
struct Calls {
    Kernel kernel;
    UCMachine uc{nullptr, kernel};
    UCProcess* caller = nullptr;
    UCProcess* other = nullptr;

    Calls() {
        caller = &start();
        other = &start();
        // The last stack bytes of `other`, where the pointer tests look.
        other->stack[4093] = 0x11;
        // Words are little-endian, so offset 4094 reads 0x1234 and 4093 reads 0x3411, while 4095
        // has just one byte left and cannot give a word.
        other->stack[4094] = 0x34;
        other->stack[4095] = 0x12;
    }
    // Spawned without a turn, so no script code has to exist at the given class and offset. The
    // reference is good only while the kernel still holds the process.
    UCProcess& start() {
        const std::uint16_t pid = uc.spawn(1, 0, std::nullopt, {}, RunNow::no);
        return *process_as<UCProcess>(kernel.get_process(pid));
    }
    // Pushes argument bytes onto the caller's stack, first argument last, as a script does.
    IntrinsicArgs args(const std::vector<std::uint8_t>& bytes) { return kit::push_args(uc, *caller, bytes); }
};

// Lays the pointer out as it stands in memory, low word first: pointer(0x8000, 0x0123) gives 23 01
// 00 80.
std::vector<std::uint8_t> pointer(std::uint16_t high, std::uint16_t low) {
    return {static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(low >> 8),
            static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(high >> 8)};
}

TEST(IntrinsicCall, MissingNumbersAreReportedOncePerReset) {
    Calls c;
    c.caller->code_class = 0x22;
    c.caller->ip = 0x33;
    c.caller->retval = 5;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(c.uc.call_intrinsic(*c.caller, 0, 258));
    EXPECT_TRUE(c.uc.call_intrinsic(*c.caller, 0, 258));
    EXPECT_TRUE(c.uc.call_intrinsic(*c.caller, 2, 0x2A));
    // 258 is 0x102 and was called twice, yet it logs one line; the report is kept per number, so
    // 0x2A still gets its own.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "usecode: intrinsic 102 not implemented (class 0022:0033)\n"
              "usecode: intrinsic 02A not implemented (class 0022:0033)\n");
    // A missing intrinsic still succeeds and clears the 5 left in the result, so a script never
    // sees a stale value.
    EXPECT_EQ(c.caller->retval, 0u);
    EXPECT_EQ(c.uc.intrinsic_calls[0x2A], 1u);
    std::uint64_t total = 0;
    for (auto n : c.uc.intrinsic_calls) total += n;
    EXPECT_EQ(total, 1u) << "258 counts nowhere";

    c.uc.reset();
    testing::internal::CaptureStderr();
    c.uc.call_intrinsic(*c.caller, 0, 258);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

TEST(IntrinsicCall, ResultIsZeroExtendedAndArgumentsAreTheStackTop) {
    Calls c;
    std::vector<std::uint32_t> seen;
    c.uc.register_intrinsic(
        7,
        [&](IntrinsicArgs& a) -> std::uint16_t {
            // Bytes CD AB 02 01 read as 0xABCD at 0 and 0x0102 at 2; offset 4 lies past the four
            // argument bytes and reads as 0.
            seen = {a.count, a.number, a.u16_at(0), a.u16_at(2), a.u16_at(4), a.u32_at(0)};
            EXPECT_EQ(a.process, c.caller);
            EXPECT_EQ(a.machine, &c.uc);
            return 0xFFFF;
        },
        "seven");
    c.args({0xCD, 0xAB, 0x02, 0x01});
    ASSERT_TRUE(c.uc.call_intrinsic(*c.caller, 4, 7));
    EXPECT_EQ(c.caller->retval, 65535u);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{4, 7, 0xABCD, 0x0102, 0, 0x0102ABCD}));
    EXPECT_EQ(c.uc.intrinsic_calls[7], 1u);
    EXPECT_EQ(c.caller->sp, 4090u - 4) << "the arguments stay on the stack";

    // Three argument bytes from 4094 would end at 4097, beyond the 4096-byte stack, so the handler
    // must not run and the call count stays at 1.
    c.caller->sp = 4094;
    EXPECT_FALSE(c.uc.call_intrinsic(*c.caller, 3, 7)) << "past the stack: a fault, no call";
    EXPECT_EQ(c.uc.intrinsic_calls[7], 1u);
}

TEST(IntrinsicCall, RegistrationReplacesAndIgnoresNumbersPastTheTable) {
    Calls c;
    auto returns = [](std::uint16_t v) { return [v](IntrinsicArgs&) -> std::uint16_t { return v; }; };
    c.uc.register_intrinsic(300, returns(1), "far");
    c.uc.register_intrinsic(9, returns(1), "first");
    // A null name swaps the handler but keeps the name already registered, hence "first" together
    // with the result 2.
    c.uc.register_intrinsic(9, returns(2), nullptr);
    EXPECT_EQ(c.uc.intrinsic_name(9), "first");
    c.uc.call_intrinsic(*c.caller, 0, 9);
    EXPECT_EQ(c.caller->retval, 2u);
    c.uc.register_intrinsic(9, returns(3), "second");
    EXPECT_EQ(c.uc.intrinsic_name(9), "second");
}

TEST(IntrinsicPointers, DerefFollowsThePointerRules) {
    Calls c;
    const std::uint16_t other = c.other->pid;
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint16_t expected;
    };
    const std::vector<Case> cases = {
        {pointer(0x8000, 0x0123), 0x0123},
        {pointer(0x8002, 0x0123), 0x0123},
        {pointer(0x7FFF, 0x0123), 0},
        {pointer(0x8001, 0x0123), 0},
        {pointer(0, 4094), 0},
        {pointer(other, 4094), 0x1234},
        {pointer(other, 4095), 0},
        {pointer(other, 4093), 0x3411},
        {pointer(0x6000, 0), 0},  // a free pid
        {{0x23, 0x01}, 0},        // two bytes: the high word counts as 0
        {{}, 0},
    };
    for (const Case& k : cases) {
        // A new fixture per case keeps pushed arguments from piling up. It spawns in the same
        // order as the outer one, so the pid built into the case's pointer names its second
        // process too.
        Calls fresh;
        fresh.other->stack = c.other->stack;
        IntrinsicArgs a = fresh.args(k.bytes);
        EXPECT_EQ(a.deref_u16(0), k.expected) << testing::PrintToString(k.bytes);
        EXPECT_EQ(fresh.uc.deref_u16(a.pointer_at(0)), k.expected);
    }

    // A pid that holds a process of another class does not resolve; an ended usecode process
    // that the kernel still holds does.
    std::vector<std::string> journal;
    const std::uint16_t plain = test::add_journal(c.kernel, journal, "plain")->pid;
    EXPECT_EQ(c.uc.deref_u16((std::uint32_t{plain} << 16) | 0), 0);
    c.other->terminate();
    EXPECT_EQ(c.uc.deref_u16((std::uint32_t{other} << 16) | 4094), 0x1234);
    // Ending a process leaves its stack readable; it is the pass that removes it from the kernel,
    // after which the same pointer yields 0.
    c.kernel.run_pass();
    EXPECT_EQ(c.uc.deref_u16((std::uint32_t{other} << 16) | 4094), 0);
}

TEST(IntrinsicPointers, ReadAndWriteThrough) {
    Calls c;
    // Pid in the high word, offset 4093 in the low one, which leaves exactly three readable bytes.
    const std::uint32_t into_other = (std::uint32_t{c.other->pid} << 16) | 4093;
    std::uint8_t buf[5] = {9, 9, 9, 9, 9};
    EXPECT_FALSE(c.uc.read_through(0x80001234, buf));
    EXPECT_TRUE(c.uc.read_through(0x80001234, std::span<std::uint8_t>(buf, 3)));
    // The immediate 0x1234 is read as its bytes 34 12, followed by a zero. The last two 9s show
    // that the refused five-byte read did not fill the buffer.
    EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + 5), (std::vector<std::uint8_t>{0x34, 0x12, 0, 9, 9}));
    EXPECT_TRUE(c.uc.read_through(into_other, std::span<std::uint8_t>(buf, 3)));
    EXPECT_EQ(buf[0], 0x11);
    EXPECT_FALSE(c.uc.read_through(into_other, std::span<std::uint8_t>(buf, 4)));

    const std::uint8_t two[2] = {0xAA, 0xBB};
    // An immediate has no storage behind it, so writing through it is refused even though reading
    // works.
    EXPECT_FALSE(c.uc.write_through(0x80000010, two));
    EXPECT_TRUE(c.uc.write_through(into_other + 1, two));
    EXPECT_FALSE(c.uc.write_through(into_other + 2, two));
    EXPECT_EQ(c.other->stack[4095], 0xBB);

    IntrinsicArgs a = c.args(pointer(c.other->pid, 100));
    EXPECT_TRUE(a.write_u16_through(0, 0xBEEF));
    EXPECT_EQ(le16(c.other->stack.data() + 100), 0xBEEF);
    EXPECT_FALSE(a.write_u16_through(2, 1)) << "only 2 of the pointer's bytes are there";
    IntrinsicArgs imm = c.args(pointer(0x8000, 100));
    EXPECT_FALSE(imm.write_u16_through(0, 1));
    IntrinsicArgs end = c.args(pointer(c.other->pid, 4094));
    const std::uint8_t three[3] = {1, 2, 3};
    EXPECT_FALSE(end.write_through(0, three));
    EXPECT_TRUE(end.write_through(0, std::span<const std::uint8_t>(three, 2)));
}

TEST(IntrinsicPointers, StringArguments) {
    Calls c;
    const std::uint16_t id = c.uc.new_string("words");
    // Only the id's low byte is stored and the high byte is set to 0, which relies on the id being
    // below 256, as here for a string made in a new machine.
    c.other->stack[200] = static_cast<std::uint8_t>(id);
    c.other->stack[201] = 0;
    IntrinsicArgs a = c.args(pointer(0x8000, id));
    EXPECT_EQ(a.string_at(0), "words");
    IntrinsicArgs b = c.args(pointer(c.other->pid, 200));
    EXPECT_EQ(b.string_at(0), "words");
    // High word 0x8001 does not resolve, so a valid string id in the low word still gives an empty
    // string.
    IntrinsicArgs bad = c.args(pointer(0x8001, id));
    EXPECT_EQ(bad.string_at(0), "");
}

}  // namespace
}  // namespace vr
