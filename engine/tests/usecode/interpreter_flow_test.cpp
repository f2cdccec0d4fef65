// Control flow, intrinsic calls, processes and loops, run through the kernel as the world runs them.
#include <gtest/gtest.h>

#include "gamedata/fix_switches.h"
#include "kit/log_capture.h"
#include "script_rig.h"

namespace vr {
namespace {

using kit::UcAssembler;
using test::ScriptRig;
using test::top16;

// Runs small assembled scripts and checks what they leave in globals, on the stack and in the
// kernel. Some are started by an event and advanced with world steps; others are started at an
// offset and run directly, where one call to run is one turn. Arguments and this values are read
// from bp + 6 upwards and locals lie below bp, while results travel through retval or the process
// result. Globals are addressed by bit position and width, so flags and sums in one test must not
// overlap. A suspend at the end of a script keeps its process alive, with its stack open to
// inspection.
constexpr std::uint32_t use_event = 1;

TEST(InterpreterFlow, UseEventSetsAGlobalWithinOneWorldStep) {
    ScriptRig rig;
    UcAssembler& a = rig.code();
    const auto use = a.here();
    a.on_event(use_event, use);
    a.push_byte(1).pop_global(100, 1).ret();
    rig.load();
    const std::uint16_t pid = rig.uc.call_event(ScriptRig::main_class, use_event, 0x0203, {});
    ASSERT_NE(pid, 0);
    // The event call only creates the process; the script has not run until the world steps.
    EXPECT_EQ(rig.uc.get_globals(100, 1), 0u);
    rig.world_step();
    EXPECT_EQ(rig.uc.get_globals(100, 1), 1u);
    EXPECT_TRUE(rig.process(pid).terminate_requested);
    rig.kernel.run_pass();
    EXPECT_EQ(rig.kernel.process_count(), 0u) << "the finished script is deleted at the next visit";
}

TEST(InterpreterFlow, ReturnFromTheOutermostFrameEndsOnTheReturn) {
    ScriptRig rig;
    UcAssembler& a = rig.code();
    a.push_byte(1).pop_retval();
    // Marks the return itself: the outermost return leaves the instruction pointer on it instead
    // of moving past.
    const auto at = a.here();
    a.ret();
    rig.load();
    UCProcess& p = rig.start(kit::kUsecodeEventTableSize);
    rig.uc.run(p);
    EXPECT_TRUE(p.terminate_requested);
    EXPECT_EQ(p.ip, a.offset_of(at));
}

TEST(InterpreterFlow, JumpsAndSuspension) {
    ScriptRig rig;
    UcAssembler& a = rig.code();
    // A counting loop with a suspension in each round: one round per turn.
    auto top = a.label();
    auto done = a.label();
    a.reserve_locals(2);
    a.bind(top);
    // The local starts at zero and is tested before each round, so the body runs for 0, 1 and 2.
    a.push_local(-2).push_byte(3).lt().jump_if_zero(done);
    a.push_local(-2).push_byte(1).add().pop_local(-2).suspend().jump(top);
    a.bind(done);
    a.push_local(-2).pop_global(0, 8).ret();
    rig.load();
    UCProcess& p = rig.start(kit::kUsecodeEventTableSize);
    for (int turn = 0; turn < 3; ++turn) {
        rig.uc.run(p);
        ASSERT_TRUE(p.live());
        EXPECT_EQ(le16(p.stack.data() + p.bp - 2), turn + 1);
    }
    EXPECT_EQ(rig.uc.get_globals(0, 8), 0u);
    // The fourth turn resumes after the suspend, jumps back, finds that 3 < 3 is false and takes
    // the exit, which stores the count and returns.
    rig.uc.run(p);
    EXPECT_EQ(rig.uc.get_globals(0, 8), 3u);
    EXPECT_TRUE(p.terminate_requested);
}

TEST(InterpreterFlow, CallsAcrossClassesKeepTheArguments) {
    ScriptRig rig;
    UcAssembler& callee = rig.code(2);
    callee.push_byte(0);  // the function does not start at the first byte
    const auto twice = callee.here();
    // The single argument lies at bp + 6. Reading it twice gives 21 + 21 = 42, handed back in
    // retval.
    callee.push_local(6).push_local(6).add().pop_retval().ret();
    UcAssembler& a = rig.code();
    a.push_word(21).call(2, callee, twice).push_retval().suspend();
    rig.load();
    UCProcess& p = rig.start(kit::kUsecodeEventTableSize);
    const std::uint32_t bp = p.bp;
    rig.uc.run(p);
    ASSERT_TRUE(p.live());
    EXPECT_EQ(top16(p), 42);
    // The call does not remove its argument: 21 still lies under the pushed result, and dropping
    // it is the caller's job.
    EXPECT_EQ(top16(p, 2), 21);
    // The return must restore both the caller's frame and its class, or the caller's later locals
    // and code offsets would refer to the callee.
    EXPECT_EQ(p.bp, bp);
    EXPECT_EQ(p.code_class, 1);
}

TEST(InterpreterFlow, IntrinsicResultReachesTheScript) {
    ScriptRig rig;
    std::uint32_t seen_count = 0;
    rig.uc.register_intrinsic(
        0x10,
        [&](IntrinsicArgs& args) -> std::uint16_t {
            seen_count = args.count;
            // Offset 0 is the word pushed last, so the script's pushes of 1 and then 7 give 7 * 3
            // + 1 = 22. The reverse order would give 10.
            return static_cast<std::uint16_t>(args.u16_at(0) * 3 + args.u16_at(2));
        },
        "triple");
    UcAssembler& a = rig.code();
    const auto use = a.here();
    a.on_event(use_event, use);
    // The first operand is the size of the arguments in bytes, which the intrinsic sees as its
    // count. The script drops those four bytes itself, and retval survives that.
    a.push_word(1).push_word(7).call_intrinsic(4, 0x10).move_sp(-4);
    a.push_retval().pop_global(16, 16).ret();
    rig.load();
    rig.uc.call_event(ScriptRig::main_class, use_event, 9, {});
    rig.world_step();
    EXPECT_EQ(rig.uc.get_globals(16, 16), 22u);
    EXPECT_EQ(seen_count, 4u);
}

TEST(InterpreterFlow, AWaitingIntrinsicEndsTheTurnAndTheScriptResumesWithTheValue) {
    ScriptRig rig;
    Process* waiter = nullptr;
    rig.uc.register_intrinsic(
        0x20,
        [&](IntrinsicArgs& args) -> std::uint16_t {
            waiter = args.process;
            // Puts the calling process to sleep without a process to wait for; the test wakes it
            // by hand below. The 0 returned next is not the value the script ends up with.
            args.process->wait_for(0);
            return 0;
        },
        "ask");
    UcAssembler& a = rig.code();
    a.call_intrinsic(0, 0x20);
    const auto after = a.here();
    a.push_result().truncate().pop_global(0, 16).ret();
    rig.load();
    UCProcess& p = rig.start(kit::kUsecodeEventTableSize);
    rig.uc.run(p);
    EXPECT_TRUE(p.waiting);
    // The instruction pointer is already past the call, so the resumed script reads the result and
    // does not call the intrinsic again.
    EXPECT_EQ(p.ip, a.offset_of(after));
    ASSERT_EQ(waiter, &p);
    // The wake both clears the wait and supplies the value that the script then pushes, truncates
    // to a word and stores.
    p.wake(0x1234);
    rig.uc.run(p);
    EXPECT_EQ(rig.uc.get_globals(0, 16), 0x1234u);
}

TEST(InterpreterFlow, SpawnAndWaitResumesWithTheChildsResult) {
    ScriptRig rig;
    UcAssembler& a = rig.code();
    const auto child = a.label();
    const auto use = a.here();
    a.on_event(use_event, use);
    a.push_word(5).push_dword(0).spawn(2, 0, ScriptRig::main_class, child);  // one argument, no this
    a.push_pid().push_retval().implies().move_sp(-4);  // this process waits for the child
    // The result is read only after this suspend, when the child has ended and its value has
    // reached this process.
    a.suspend();
    a.push_result().truncate().pop_global(32, 16).ret();
    a.bind(child);
    // A spawned child runs at once inside the parent's turn. Without this suspend it would have
    // ended before the parent could start to wait for it.
    a.suspend();  // lives across a turn first
    // The argument 5 is at bp + 6, so the result is 5 * 10 = 50, widened to the size of a process
    // result.
    a.push_local(6).push_byte(10).mul().extend().pop_result().ret();
    rig.load();
    rig.uc.call_event(ScriptRig::main_class, use_event, 7, {});
    for (int step = 0; step < 4; ++step) rig.world_step();
    EXPECT_EQ(rig.uc.get_globals(32, 16), 50u);
    EXPECT_EQ(rig.kernel.process_count(), 0u);
}

TEST(InterpreterFlow, SpawnPassesThisValuesAndRunsAtOnce) {
    ScriptRig rig;
    UcAssembler& a = rig.code();
    const auto child = a.label();
    const auto use = a.here();
    a.on_event(use_event, use);
    a.push_dword_local(6).spawn(0, 2, ScriptRig::main_class, child);  // the item as this value
    a.spawn_inline(ScriptRig::main_class, child, 2);                  // the same through bp + 6
    a.push_retval().suspend();
    a.bind(child);
    // The this value at bp + 6 is a pointer; reading two bytes through it gives the item, 0x0100.
    // Each child adds that to the global, so two runs make 0x0200.
    a.push_dword_local(6).deref(2).push_global(0, 16).add().pop_global(0, 16).ret();
    rig.load();
    const std::uint16_t pid = rig.uc.call_event(ScriptRig::main_class, use_event, 0x0100, {});
    rig.world_step();
    EXPECT_EQ(rig.uc.get_globals(0, 16), 0x0200u) << "both children ran in the parent's turn";
    UCProcess& parent = rig.process(pid);
    // The retval was pushed last and lies on top, although it belongs to the first child. The pid
    // below it was pushed by the second spawn.
    EXPECT_EQ(top16(parent), pid + 1) << "0x57 leaves the new pid in retval";
    EXPECT_EQ(top16(parent, 2), pid + 2) << "0x58 pushes it";
}

TEST(InterpreterFlow, NamedProcessesAndExclusion) {
    ScriptRig rig;
    UcAssembler& a = rig.code();
    const auto entry = a.here();
    // The type is pushed first and the item second. The suspend keeps the first process alive
    // under that name while the second one tries to claim it.
    a.push_word(3).push_word(0x55).name_process().exclusive().suspend();
    a.push_byte(1).pop_global(0, 1).ret();
    rig.load();
    UCProcess& first = rig.start(a.offset_of(entry));
    rig.uc.run(first);
    EXPECT_TRUE(first.live()) << "alone with its item and type";
    EXPECT_EQ(first.item, 0x55);
    EXPECT_EQ(first.type, 3);
    UCProcess& second = rig.start(a.offset_of(entry));
    rig.uc.run(second);
    EXPECT_TRUE(second.terminate_requested) << "a twin exists";
    // The global is set only after the suspend. The first process has not been resumed, and the
    // second was ended before it got there.
    EXPECT_EQ(rig.uc.get_globals(0, 1), 0u);
}

TEST(InterpreterFlow, ImpliesMakesAnotherProcessWait) {
    ScriptRig rig;
    UcAssembler& a = rig.code();
    const auto idle = a.here();
    a.suspend().ret();
    const auto chain = a.here();
    a.push_local(6).push_local(8).implies().suspend();  // B = first argument, A = second
    rig.load();
    UCProcess& waiter = rig.start(a.offset_of(idle));
    UCProcess& awaited = rig.start(a.offset_of(idle));
    // Two little-endian words with just the low byte filled in, which holds as long as the pids of
    // this fresh rig stay below 256.
    const std::vector<std::uint8_t> args = {static_cast<std::uint8_t>(waiter.pid), 0,
                                            static_cast<std::uint8_t>(awaited.pid), 0};
    UCProcess& p = rig.start(a.offset_of(chain), std::nullopt, args);
    rig.uc.run(p);
    ASSERT_TRUE(p.live());
    // The awaited pid is still on top of the stack after the instruction. The process that ran it
    // goes on; the one named by the first argument is put to wait.
    EXPECT_EQ(top16(p), awaited.pid);
    EXPECT_TRUE(waiter.waiting);
    EXPECT_EQ(awaited.waiters, std::vector<std::uint16_t>{waiter.pid});
}

TEST(InterpreterFlow, SelfSpawningScriptIsStoppedAtTheNestingCap) {
    ScriptRig rig;
    UcAssembler& a = rig.code();
    const auto entry = a.here();
    // This dword is the null this pointer the spawn takes. The child starts at the same entry and
    // pushes its own, so every level is alike.
    a.push_dword(0);
    const auto spawn = a.here();
    a.spawn(0, 0, ScriptRig::main_class, entry).ret();
    rig.load();
    UCProcess& p = rig.start(a.offset_of(entry));
    testing::internal::CaptureStderr();
    rig.uc.run(p);
    const std::string log = testing::internal::GetCapturedStderr();
    // The process at the cap's depth is the one that fails.
    EXPECT_EQ(log,
              test::error_line("spawn: nesting too deep", UCMachine::max_run_depth, 1, a.offset_of(spawn)));
    EXPECT_EQ(rig.uc.run_depth, 0u);
    EXPECT_EQ(rig.kernel.process_count(), UCMachine::max_run_depth);
    rig.world_step();
    EXPECT_EQ(rig.kernel.process_count(), 0u) << "every one ended; the kernel runs on";
}

TEST(InterpreterFlow, SearchLoopVisitsLiveObjectsAndFreesItsList) {
    ScriptRig rig;
    rig.host.found = {10, 11, 12, 13};
    rig.host.gone = {12};
    UcAssembler& a = rig.code();
    const std::vector<std::uint8_t> script = {'%', 0x34, 0x12, '$'};
    auto top = a.label();
    auto done = a.label();
    a.reserve_locals(4);  // bp - 2: the object, bp - 4: the sum
    // 0xFE is -2 as a signed byte, the local that receives each object. The next two operands are
    // the script's length in bytes and the search type, which reach the host as 4 and 3.
    a.loop_script(script).push_word(256).push_word(0x0505).loop(0xFE, 4, 3);
    a.bind(top);
    // Consumes the truth value left by the loop start on the first round and by loop_next on later
    // ones, so both arrive here with the same stack.
    a.jump_if_zero(done);
    a.push_local(-4).push_local(-2).add().pop_local(-4).loop_next().jump(top);
    a.bind(done);
    // The search script and its frame stay on the stack while the loop runs, and the script has to
    // drop them itself. The sp check below would catch a wrong size.
    a.move_sp(-52).push_local(-4).pop_global(0, 16).suspend();
    rig.load();
    UCProcess& p = rig.start(kit::kUsecodeEventTableSize);
    // Taken before the run; the four bytes are the reserved locals, the only thing expected to
    // remain.
    const std::uint32_t sp = p.sp - 4;
    rig.uc.run(p);
    ASSERT_TRUE(p.live());
    // Object 12 was found by the search but is gone by the time the loop reaches it, so it is
    // skipped and the sum is 34.
    EXPECT_EQ(rig.uc.get_globals(0, 16), 10u + 11 + 13);
    EXPECT_EQ(rig.host.calls.front(), "loop_search 3 1285 256 4");
    ASSERT_EQ(rig.host.scripts.size(), 1u);
    EXPECT_EQ(rig.host.scripts[0], script) << "the script's first byte lies on top";
    EXPECT_EQ(p.sp, sp) << "the script and the frame are gone";
    EXPECT_TRUE(rig.uc.lists.empty());
}

TEST(InterpreterFlow, SearchLoopFrameSizeAndEmptySearch) {
    ScriptRig rig;
    UcAssembler& a = rig.code();
    a.loop_script(std::vector<std::uint8_t>(10, '$')).push_word(0).push_word(0).loop(0xFE, 10, 4);
    a.suspend();
    rig.load();
    UCProcess& p = rig.start(kit::kUsecodeEventTableSize);
    // Ten bytes for the search script; the two words pushed after it are popped again by the loop
    // instruction.
    const std::uint32_t after_pops = p.sp - 10;
    rig.uc.run(p);
    ASSERT_TRUE(p.live());
    EXPECT_EQ(p.sp, after_pops - 30 - 2) << "40 - 10 bytes of frame, then the truth";
    EXPECT_EQ(top16(p), 0);
    EXPECT_EQ(top16(p, 2), 0) << "the frame's list id is cleared";
    EXPECT_TRUE(rig.uc.lists.empty());
}

TEST(InterpreterFlow, ListLoops) {
    ScriptRig rig;
    UcAssembler& a = rig.code();
    auto top = a.label();
    auto done = a.label();
    auto empty_done = a.label();
    auto strings_done = a.label();
    auto missing_done = a.label();
    a.reserve_locals(4);  // bp - 2: the element, bp - 4: the sum
    // 0xFFFF is the index before the first element; the list id below it and this index form the
    // loop's frame.
    a.push_byte(4).push_byte(5).push_byte(6).make_list(2, 3).push_word(0xFFFF);
    a.bind(top);
    a.foreach_list(-2, 2, done);
    a.push_local(-4).push_local(-2).add().pop_local(-4).jump(top);
    a.bind(done);
    a.push_local(-4).pop_global(0, 16);
    // With no elements the body, which would set bit 16, is jumped over. Bits 16 and 17 lie just
    // past the sixteen bits of the sum.
    a.make_list(2, 0).push_word(0xFFFF).foreach_list(-2, 2, empty_done).push_byte(1).pop_global(16, 1);
    a.bind(empty_done);
    a.push_string("s").make_list(2, 1).push_word(0xFFFF);
    auto again = a.here();
    a.foreach_string_list(-2, 2, strings_done).jump(again);
    a.bind(strings_done);
    a.push_word(99).push_word(0xFFFF).foreach_list(-2, 2, missing_done);  // a missing list: a warning
    a.push_byte(1).pop_global(17, 1);
    a.bind(missing_done);
    a.suspend();
    rig.load();
    UCProcess& p = rig.start(kit::kUsecodeEventTableSize);
    const std::uint32_t sp = p.sp - 4;
    testing::internal::CaptureStderr();
    rig.uc.run(p);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(p.live()) << log;
    EXPECT_EQ(rig.uc.get_globals(0, 16), 15u);
    EXPECT_EQ(rig.uc.get_globals(16, 1), 0u) << "an empty list goes to the exit at once";
    EXPECT_TRUE(rig.uc.lists.empty());
    EXPECT_TRUE(rig.uc.strings.empty()) << "the string list loop frees the strings";
    EXPECT_NE(log.find("usecode: foreach over missing list 99 (class 0001:"), std::string::npos);
    EXPECT_EQ(rig.uc.get_globals(17, 1), 0u) << "a missing list goes to the exit";
    EXPECT_EQ(p.ip, a.offset_of(missing_done) + 1);
    // Each loop has to remove its own list id and index on the way out, also for the empty and the
    // missing list, or sp would be lower here.
    EXPECT_EQ(p.sp, sp);
}

TEST(InterpreterFlow, CodeAppendedByACorrectedBodyKeepsRunningWhenSwitchedOff) {
    ScopedFixSwitches switches;
    ScriptRig rig;
    UcAssembler& a = rig.code();
    a.push_byte(1).pop_global(0, 1).suspend().ret();
    rig.load();
    // The corrected body is the file's body with more code appended.
    std::vector<std::uint8_t> patched(rig.file.class_body(1),
                                      rig.file.class_body(1) + rig.file.class_body_size(1));
    // Read before the insert, so it is the size of the file's own body and also the offset of the
    // first appended byte.
    const auto appended = static_cast<std::uint16_t>(patched.size());
    patched.insert(patched.end(),
                   {0x0A, 0x01, 0x4F, 0x01, 0x00, 0x01, 0x53, 0x0A, 0x01, 0x4F, 0x02, 0x00, 0x01, 0x50});
    rig.file.set_patched_body(1, std::move(patched), 0);
    UCProcess& p = rig.start(appended);
    rig.uc.run(p);
    // Turned off between two turns, while the instruction pointer is past the end of the file's
    // body. Falling back to that body now would leave the script outside its code.
    fix_switches().bug_fixes = false;
    rig.uc.run(p);
    // The value 6 is bits 1 and 2. Bit 0 is set by the file's own body, which was never entered.
    EXPECT_EQ(rig.uc.get_globals(0, 3), 6u);
    EXPECT_TRUE(p.terminate_requested);
}

TEST(InterpreterFlow, TurnInstructionLimit) {
    ScriptRig rig;
    UcAssembler& a = rig.code();
    const auto spin = a.here();
    a.jump(spin);
    rig.load();
    UCProcess& p = rig.start(a.offset_of(spin));
    testing::internal::CaptureStderr();
    rig.uc.run(p);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              test::error_line("too many instructions in one turn", p.pid, 1, a.offset_of(spin)));
}

// A machine given a smaller budget per turn stops a loop at it, whether it runs translated or not.
TEST(InterpreterFlow, LoweredTurnBudgetStopsALoopThatMuch) {
    for (const bool translate : {true, false}) {
        ScriptRig rig;
        UcAssembler& a = rig.code();
        const auto spin = a.here();
        a.push_byte(1).pop_global(0, 1).jump(spin);
        rig.load();
        rig.uc.translate = translate;
        // The loop has three instructions, so this budget covers a thousand rounds.
        rig.uc.instructions_per_turn = 3000;
        UCProcess& p = rig.start(a.offset_of(spin));
        kit::LogCapture log;
        rig.uc.run(p);
        EXPECT_EQ(log.count("too many instructions in one turn"), 1) << log.text();
        EXPECT_TRUE(p.terminate_requested) << "translate " << translate;
    }
}

TEST(InterpreterFlow, IntrinsicThatStartsScriptsAtOnceIsStoppedAtTheNestingCap) {
    test::ScriptRig rig;
    kit::UcAssembler& a = rig.code();
    const auto entry = a.here();
    a.call_intrinsic(0, 0x30).ret();
    rig.uc.register_intrinsic(
        0x30,
        [&](IntrinsicArgs& args) -> std::uint16_t {
            // Starts the same script again inside the intrinsic call, so each level nests one more
            // run of the machine, without a spawn instruction in the script.
            return args.machine->spawn(test::ScriptRig::main_class, a.offset_of(entry), std::nullopt, {},
                                       RunNow::yes);
        },
        "recurse");
    rig.load();
    UCProcess& p = rig.start(a.offset_of(entry));
    testing::internal::CaptureStderr();
    rig.uc.run(p);
    const std::string log = testing::internal::GetCapturedStderr();
    // Unlike the spawn instruction at the cap, this path creates the process first and then
    // refuses to run it. The error therefore names a pid one above the cap, still at its entry
    // offset.
    EXPECT_EQ(log, test::error_line("spawn: nesting too deep", UCMachine::max_run_depth + 1, 1,
                                    a.offset_of(entry)));
    EXPECT_EQ(rig.uc.run_depth, 0u);
    rig.world_step();
    EXPECT_EQ(rig.kernel.process_count(), 0u);
}

}  // namespace
}  // namespace vr
