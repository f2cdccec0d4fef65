/*
 * Checks how a usecode process gets its first stack, how it ends, and how it comes back from a
 * save. The tests start processes through call_event or spawn on the machine in Scripts, then read
 * stack and registers straight from the UCProcess. The stack is 4096 bytes and fills downwards, so
 * offsets are counted back from 4096. Two of the save tests load one kernel's save into a second
 * Scripts; the third builds its bytes by hand.
 */
#include <gtest/gtest.h>

#include "gamedata/fix_switches.h"
#include "gamedata/usecode_file.h"
#include "samples/byte_writer.h"
#include "test_process.h"
#include "usecode/kernel.h"
#include "usecode/uc_machine.h"
#include "usecode/uc_process.h"

namespace vr {
namespace {

using test::save_of;

constexpr std::uint16_t event_class = 0x12;
constexpr std::uint32_t event_slot = 3;
constexpr std::uint32_t handler = 0x90;

struct Scripts {
    Scripts() {
        fix_switches() = FixSwitches{};
        // A body with only an event table: slot 3 of the class points past it.
        std::vector<std::uint8_t> body(128 + 16, 0);
        // An entry is four bytes, low byte first, so slot 3 lies at byte 12 and its other three
        // bytes stay 0. The handler 0x90 is 144, exactly the size of the body, 128 + 16. The
        // remaining slots read 0, meaning no handler.
        body[4 * event_slot] = handler;
        file.set_patched_body(event_class, std::move(body), 0);
    }
    ScopedFixSwitches switches;
    UsecodeFile file;
    Kernel kernel;
    UCMachine uc{&file, kernel};

    UCProcess& process(std::uint16_t pid) { return *process_as<UCProcess>(kernel.get_process(pid)); }
};

std::uint16_t u16_at(const UCProcess& p, std::uint32_t at) {
    return le16(p.stack.data() + at);
}

// From the top down: the item word at 4094, a four-byte pointer to it (pid at 4092, offset 4094 at
// 4090), then a six-byte frame with return class and offset 0xFFFF and a saved bp of 0. That is 2
// + 4 + 6 = 12 bytes, so sp and bp end at 4084.
TEST(UCProcessStart, EventStackForAnItemWithoutArguments) {
    Scripts s;
    const std::uint16_t pid = s.uc.call_event(event_class, event_slot, 5, {});
    ASSERT_NE(pid, 0);
    const UCProcess& p = s.process(pid);
    EXPECT_EQ(u16_at(p, 4094), 5);
    EXPECT_EQ(u16_at(p, 4090), 4094);
    EXPECT_EQ(u16_at(p, 4092), pid);
    EXPECT_EQ(u16_at(p, 4088), 0xFFFF);
    EXPECT_EQ(u16_at(p, 4086), 0xFFFF);
    EXPECT_EQ(u16_at(p, 4084), 0);
    EXPECT_EQ(p.sp, 4084u);
    EXPECT_EQ(p.bp, 4084);
    EXPECT_EQ(p.code_class, event_class);
    EXPECT_EQ(p.ip, handler);
    EXPECT_EQ(p.interval, 2u);
    EXPECT_TRUE(p.this_bytes.empty() && p.arg_bytes.empty());
}

TEST(UCProcessStart, EventStackWithArgumentBytes) {
    Scripts s;
    const std::vector<std::uint8_t> args = {0x11, 0x22, 0x33, 0x44};
    const std::uint16_t pid = s.uc.call_event(event_class, event_slot, 0x0203, args);
    const UCProcess& p = s.process(pid);
    // Item 2, arguments 4, pointer 4 and frame 6 make 16 bytes, from 4080 up. The pointer still
    // aims at 4094, because the item lies above the arguments. The pid's high byte is expected as
    // 0, so the pid must be below 256.
    const std::vector<std::uint8_t> top(p.stack.begin() + 4080, p.stack.end());
    const std::vector<std::uint8_t> expected = {0x00, 0x00, 0xFF,
                                                0xFF, 0xFF, 0xFF,  // saved bp, return offset, return class
                                                0xFE, 0x0F, static_cast<std::uint8_t>(pid),
                                                0,  // pointer to the item: 4094 and the pid
                                                0x11, 0x22, 0x33,
                                                0x44, 0x03, 0x02};  // the arguments, then the item
    EXPECT_EQ(top, expected);
    EXPECT_EQ(p.sp, 4080u);
    EXPECT_EQ(p.bp, 4080);
}

// Without an object neither its word nor the pointer is pushed: 6 argument bytes and the 6-byte
// frame end at 4084. An item without arguments gives the same sp, since 2 + 4 also makes 6.
TEST(UCProcessStart, SpawnWithoutThisHasNoPointer) {
    Scripts s;
    const std::vector<std::uint8_t> args = {1, 2, 3, 4, 5, 6};
    const std::uint16_t pid = s.uc.spawn(0x40, 0x77, std::nullopt, args, RunNow::no);
    const UCProcess& p = s.process(pid);
    EXPECT_EQ(p.sp, 4084u);
    EXPECT_EQ(p.bp, 4084);
    EXPECT_EQ(std::vector<std::uint8_t>(p.stack.begin() + 4090, p.stack.end()), args);
    EXPECT_EQ(u16_at(p, 4088), 0xFFFF);
    EXPECT_EQ(u16_at(p, 4086), 0xFFFF);
    EXPECT_EQ(u16_at(p, 4084), 0);
    EXPECT_EQ(p.ip, 0x77);
}

TEST(UCProcessStart, EventsWithoutHandlersStartNothing) {
    Scripts s;
    // The table has 128 / 4 = 32 slots, so 32 is the first number past it.
    EXPECT_EQ(s.uc.call_event(event_class, 32, 5, {}), 0);
    EXPECT_EQ(s.uc.call_event(event_class, 4, 5, {}), 0) << "slot without a handler";
    EXPECT_EQ(s.uc.call_event(0x13, event_slot, 5, {}), 0) << "class without a body";
    Kernel kernel;
    UCMachine no_file(nullptr, kernel);
    EXPECT_EQ(no_file.call_event(event_class, event_slot, 5, {}), 0);
    EXPECT_EQ(s.kernel.process_count(), 0u);
}

TEST(UCProcessStart, NoPidLeavesNoProcess) {
    Scripts s;
    while (s.kernel.pids.alloc() != 0) {
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(s.uc.spawn(1, 2, 3, {}, RunNow::yes), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kernel: out of pids\n");
    EXPECT_EQ(s.kernel.process_count(), 0u);
}

// Arguments of nearly a whole stack leave no room for the pointer and the return frame: the
// script fails before anything is written outside its stack.
TEST(UCProcessStart, ArgumentsThatDoNotFitFailTheScript) {
    Scripts s;
    // 4090 argument bytes and the 2-byte item leave 4 bytes, while pointer and frame need 10.
    const std::vector<std::uint8_t> args(4090, 0xAB);
    testing::internal::CaptureStderr();
    const std::uint16_t pid = s.uc.spawn(0x12, 0x34, 9, args, RunNow::no);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "usecode error: stack overflow at start (pid 1, class 0012:0034, item 0)\n");
    ASSERT_EQ(pid, 1);
    const UCProcess& p = s.process(pid);
    EXPECT_TRUE(p.terminate_requested);
    EXPECT_EQ(p.sp, 4096u);
    // A failed start still returns a pid, and the process stays in the kernel until a pass carries
    // out its request to end.
    s.kernel.run_pass();
    EXPECT_EQ(s.kernel.process_count(), 0u);

    // The largest start that fits: 4084 argument bytes, the item, the pointer and the frame.
    const std::uint16_t fits = s.uc.spawn(0x12, 0x34, 9, std::vector<std::uint8_t>(4084, 1), RunNow::no);
    // 4084 + 2 + 4 + 6 = 4096 fills the stack to the last byte, so an sp of 0 is a valid start
    // here.
    EXPECT_EQ(s.process(fits).sp, 0u);
    EXPECT_FALSE(s.process(fits).terminate_requested);
}

TEST(UCProcessEnd, AdoptedIdsAreFreedAndOthersStay) {
    Scripts s;
    UCProcess& p = s.process(s.uc.spawn(1, 0, std::nullopt, {}, RunNow::no));
    const std::uint16_t a = s.uc.new_string("a"), b = s.uc.new_string("b"), loose = s.uc.new_string("loose");
    const std::uint16_t names = s.uc.new_list(2);
    s.uc.find_list(names)->bytes = {static_cast<std::uint8_t>(a), 0, static_cast<std::uint8_t>(b), 0};
    const std::uint16_t plain = s.uc.new_list(2);
    const std::uint16_t own = s.uc.new_string("own");
    // The kind decides how much is freed: a string list takes its strings a and b with it, a plain
    // list goes alone, and an entry of kind 7, which is none of the three, leaves its id
    // untouched. So loose is the one string that remains.
    p.owned = {{names, UCProcess::owned_string_list},
               {plain, UCProcess::owned_list},
               {own, UCProcess::owned_string},
               {loose, 7}};
    p.terminate();
    EXPECT_TRUE(p.owned.empty());
    EXPECT_TRUE(s.uc.lists.empty());
    ASSERT_EQ(s.uc.strings.size(), 1u);
    EXPECT_EQ(s.uc.get_string(loose), "loose");
}

TEST(UCProcessEnd, FailLogsAndAsksForTermination) {
    Scripts s;
    UCProcess& p = s.process(s.uc.spawn(0x0ABC, 0x0102, 77, {}, RunNow::no));
    p.item = 77;
    testing::internal::CaptureStderr();
    EXPECT_EQ(s.uc.fail(p, "bad thing"), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "usecode error: bad thing (pid 1, class 0ABC:0102, item 77)\n");
    EXPECT_TRUE(p.terminate_requested);
    p.terminate();
    testing::internal::CaptureStderr();
    // A process that has already ended must not be marked for ending again, so the flag is down
    // after this call.
    s.uc.fail(p, "again");
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(p.terminate_requested);
}

// Makes the blank process that a load then fills: class and offset 0 are overwritten from the
// record. A tag other than usecode gives null. The machine is captured by reference, so it must
// outlive the factory.
Kernel::ProcessFactory usecode_factory(UCMachine& uc) {
    return [&uc](std::string_view tag) -> std::unique_ptr<Process> {
        if (tag != "usecode") return nullptr;
        return std::make_unique<UCProcess>(uc, 0, 0, false, std::vector<std::uint8_t>{},
                                           std::vector<std::uint8_t>{});
    };
}

TEST(UCProcessSave, RoundTripContinuesFromTheSavedRegisters) {
    Scripts s;
    const std::uint16_t pid = s.uc.call_event(event_class, event_slot, 5, std::vector<std::uint8_t>{1, 2});
    UCProcess& p = s.process(pid);
    p.retval = 0x10002;
    p.ip = 0x99;
    p.owned = {{4, 1}, {9, 3}};
    const std::uint16_t idle = s.uc.spawn(2, 0, std::nullopt, {}, RunNow::no);
    s.process(idle).sp = 4096;  // an empty stack saves a zero-length block
    const auto image = save_of(s.kernel);

    Scripts t;
    SaveReader in(image);
    ASSERT_TRUE(t.kernel.load(in, usecode_factory(t.uc)));
    // Saving again must give the same bytes, which also covers fields not compared one by one
    // below.
    EXPECT_EQ(save_of(t.kernel), image);
    const UCProcess& q = t.process(pid);
    EXPECT_EQ(q.stack, p.stack);
    EXPECT_EQ(q.sp, p.sp);
    EXPECT_EQ(q.bp, p.bp);
    EXPECT_EQ(q.ip, 0x99);
    EXPECT_EQ(q.code_class, event_class);
    EXPECT_EQ(q.entry_offset, handler);
    EXPECT_EQ(q.retval, 0x10002u);
    EXPECT_EQ(q.machine, &t.uc);
    EXPECT_FALSE(q.has_this);
    EXPECT_EQ(t.process(idle).sp, 4096u);
}

TEST(UCProcessSave, OwnedIdsKeepTheirOwnerAcrossASaveAndFreedOnesAreLeftOut) {
    Scripts s;
    UCProcess& p = s.process(s.uc.spawn(1, 0, std::nullopt, {}, RunNow::no));
    const std::uint16_t kept = s.uc.new_string("kept"), gone = s.uc.new_string("gone");
    s.uc.adopt(p, kept, UCProcess::owned_string);
    s.uc.adopt(p, gone, UCProcess::owned_string);
    s.uc.free_string(gone);
    const auto image = save_of(s.kernel);

    Scripts t;
    t.uc.string_ids.reset(1, 1);  // one id, so that a freed one comes straight back
    // The strings do not come with the kernel's save, so the second machine needs its own string
    // under the same id.
    ASSERT_EQ(t.uc.new_string("kept"), kept);
    SaveReader in(image);
    ASSERT_TRUE(t.kernel.load(in, usecode_factory(t.uc)));
    UCProcess& q = t.process(p.pid);
    ASSERT_EQ(q.owned.size(), 1u);
    EXPECT_EQ(q.owned[0].id, kept);
    // The script frees its string and another takes the id: ending the script leaves that one be.
    t.uc.free_string(kept);
    ASSERT_EQ(t.uc.new_string("other"), kept);
    // q got its claim to the id through the load and not through adopt(), and freeing the string
    // must withdraw it all the same.
    q.terminate();
    EXPECT_EQ(t.uc.get_string(kept), "other");
}

// A stack block holds 4096 - sp bytes: sp 4090 needs 6, so a length of 4 is refused, and so is an
// sp above 4096. A huge owned count with no bytes behind it must fail too.
TEST(UCProcessSave, StackBlockMustMatchSp) {
    struct Case {
        const char* name;
        std::uint32_t sp, length, owned;
        bool ok;
    };
    for (const Case& c :
         {Case{"empty stack", 4096, 0, 0, true}, Case{"used stack", 4090, 6, 1, true},
          Case{"length disagrees", 4090, 4, 0, false}, Case{"sp past the stack", 4100, 0, 0, false},
          Case{"owned count past the bytes", 4096, 0, 0x20000000, false}}) {
        kit::ByteWriter w;
        w.text("KERN").u32(0).u32(0).u32(0);
        w.u32(1).u32(32766).u32(1).u16(1).u16(32766).u32(4096).fill(4096);
        w.u32(1).u32(7).text("usecode").u16(1).u16(0).u16(0).u32(0).u8(0).u8(0).u32(2).u8(0).u8(0).u32(0);
        w.u16(1).u16(2).u16(3).u32(c.sp).u32(0).u16(1).u16(2).u32(c.length).fill(c.length, 0x5A);
        w.u32(c.owned);
        if (c.owned == 1) w.u16(8).u8(1);
        Scripts s;
        SaveReader in(w.data());
        EXPECT_EQ(s.kernel.load(in, usecode_factory(s.uc)), c.ok) << c.name;
        EXPECT_EQ(in.bad(), !c.ok) << c.name;
        if (c.ok) {
            // The block belongs at the top of the stack: 6 bytes cover 4090 to 4095, and an empty
            // block leaves the last byte 0.
            EXPECT_EQ(s.process(1).stack[4095], c.length ? 0x5A : 0) << c.name;
        }
    }
}

}  // namespace
}  // namespace vr
