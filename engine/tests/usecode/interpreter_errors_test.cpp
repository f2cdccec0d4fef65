// Every way a script fails: one log line, the process ended, the kernel running on.
#include <gtest/gtest.h>

#include "script_rig.h"

namespace vr {
namespace {

using kit::UcAssembler;
using test::ScriptRig;

// Pairs an expected error message with a builder that assembles a script failing in that way and
// returns the offset of the instruction at fault. One test walks the table, gives each entry a
// fresh rig, starts the script through event 1 and compares the complete error text, the stopped
// instruction pointer and the removal of the process. A second test covers the warnings, after
// which a script carries on. Builders append behind an event entry that is already set, so the
// first instruction they emit is where the script starts.
struct Failure {
    const char* message;
    // Assembles the script; returns the code offset of the failing instruction.
    std::function<std::uint16_t(UcAssembler&)> build;
};

// Code before the failing instruction, then the label at it.
std::uint16_t at(UcAssembler& a) {
    return a.offset_of(a.here());
}

const std::vector<Failure>& failures() {
    static const std::vector<Failure> all = {
        {"IP outside class code",
         [](UcAssembler& a) {
             auto past = a.label();
             a.push_byte(0).jump(past);
             a.bind(past);  // one past the body's last byte
             return a.offset_of(past);
         }},
        {"unknown opcode or truncated instruction",
         [](UcAssembler& a) {
             a.push_byte(1);
             // Taken after the push and before the raw byte, so the expected offset is that of the
             // lone byte and not of the end of the body.
             const std::uint16_t p = at(a);
             a.raw({0x04});
             return p;
         }},
        {"too many instructions in one turn",
         [](UcAssembler& a) {
             const auto l = a.here();
             // The jump targets itself, so the turn budget runs out with the instruction pointer
             // on this same offset.
             a.jump(l);
             return a.offset_of(l);
         }},
        {"stack overflow/underflow or bad stack address",
         [](UcAssembler& a) {
             const std::uint16_t p = at(a);
             // A negative move drops bytes from the stack. Nothing was pushed here, so dropping 20
             // bytes leaves the stack.
             a.move_sp(-20);
             return p;
         }},
        {"push.str without terminator",
         [](UcAssembler& a) {
             const std::uint16_t p = at(a);
             a.raw({0x0D, 0x01, 0x00, 'a', 'b'});
             return p;
         }},
        {"strcat onto no string",
         [](UcAssembler& a) {
             // Id 0 takes the place of the left-hand string, while the right-hand one is real, so
             // the failure can come only from the left.
             a.push_word(0).push_string("b");
             const std::uint16_t p = at(a);
             a.str_cat();
             return p;
         }},
        {"lappend: element sizes differ",
         [](UcAssembler& a) {
             // One list has a two-byte element and the other a four-byte one. Both exist, which
             // leaves the sizes as the cause.
             a.push_byte(1).make_list(2, 1).push_dword(1).make_list(4, 1);
             const std::uint16_t p = at(a);
             a.list_append();
             return p;
         }},
        {"sl.union: no such list",
         [](UcAssembler& a) {
             a.push_byte(0).make_list(2, 1).push_word(321);
             const std::uint16_t p = at(a);
             a.string_list_union();
             return p;
         }},
        {"l.sub: no such list",
         [](UcAssembler& a) {
             // Here the unknown id lies below the real list; in the union entry above it lies on
             // top.
             a.push_word(321).push_byte(0).make_list(2, 1);
             const std::uint16_t p = at(a);
             a.list_sub();
             return p;
         }},
        {"inlist: no such list",
         [](UcAssembler& a) {
             a.push_byte(1).push_word(321);
             const std::uint16_t p = at(a);
             a.in_list(2, false);
             return p;
         }},
        {"setelem: no such list",
         [](UcAssembler& a) {
             // The reserved local starts as zero and so names no list. Index 1 is needed because a
             // store at index 0 does nothing.
             a.reserve_locals(2).push_byte(7).push_byte(1);
             const std::uint16_t p = at(a);
             a.set_element(-2, 2);
             return p;
         }},
        {"adopt: bad kind",
         [](UcAssembler& a) {
             a.reserve_locals(2);
             const std::uint16_t p = at(a);
             // Kinds 1 to 3 are the ones the list tests adopt with; 4 is the first value past
             // them.
             a.adopt(-2, 4);
             return p;
         }},
        {"deref: bad pointer",
         [](UcAssembler& a) {
             a.push_dword(0x7FFF0000);
             const std::uint16_t p = at(a);
             a.deref(2);
             return p;
         }},
        {"store: bad pointer",
         [](UcAssembler& a) {
             a.push_word(1).push_dword(0x80000005);  // immediates cannot be written
             const std::uint16_t p = at(a);
             a.store_through(2);
             return p;
         }},
        {"spawn: bad this pointer",
         [](UcAssembler& a) {
             a.push_dword(0x80010000);
             const std::uint16_t p = at(a);
             // The target is this script's own first code byte, which leaves the this pointer as
             // the cause.
             a.spawn(0, 2, 1, kit::kUsecodeEventTableSize);
             return p;
         }},
        {"implies: no such process",
         [](UcAssembler& a) {
             // The first pid is the script's own and valid; 999 belongs to no process in this
             // small rig.
             a.push_pid().push_word(999);
             const std::uint16_t p = at(a);
             a.implies();
             return p;
         }},
        {"loop: bad search type or script",
         [](UcAssembler& a) {
             a.loop_script(std::vector<std::uint8_t>{'$'}).push_word(0).push_word(0);
             const std::uint16_t p = at(a);
             a.loop(0xFE, 1, 7);
             return p;
         }},
        {"loopnext: snapshot list missing",
         [](UcAssembler& a) {
             // A search frame naming list 321: var and a zero byte, the index, the list id.
             a.reserve_locals(2).push_word(0x00FE).push_word(0).push_word(321);
             const std::uint16_t p = at(a);
             a.loop_next();
             return p;
         }},
        {"fell off the end of a function",
         [](UcAssembler& a) {
             // No return comes before the end marker, so the script runs into it. The next entry
             // does the same with the other marker and expects the same message.
             const std::uint16_t p = at(a);
             a.end_function();
             return p;
         }},
        {"fell off the end of a function",
         [](UcAssembler& a) {
             const std::uint16_t p = at(a);
             a.end_code();
             return p;
         }},
    };
    return all;
}

TEST(InterpreterErrors, EveryFailureIsLoggedAndEndsOnlyItsProcess) {
    for (const Failure& f : failures()) {
        SCOPED_TRACE(f.message);
        ScriptRig rig;
        std::vector<std::string> journal;
        UcAssembler& a = rig.code();
        const auto entry = a.here();
        a.on_event(1, entry);
        const std::uint16_t fail_at = f.build(a);
        rig.load();
        test::add_journal(rig.kernel, journal, "other");
        const std::uint16_t pid = rig.uc.call_event(ScriptRig::main_class, 1, 44, {});
        ASSERT_NE(pid, 0);
        // The error line also names the process's item, so the item is set before the script gets
        // its turn.
        rig.process(pid).item = 44;
        testing::internal::CaptureStderr();
        rig.world_step();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), test::error_line(f.message, pid, 1, fail_at, 44));
        UCProcess& p = rig.process(pid);
        EXPECT_TRUE(p.terminate_requested);
        EXPECT_EQ(p.ip, fail_at);
        // The failure only requests the end; this pass deletes the process. The reference p must
        // not be used after it.
        rig.kernel.run_pass();
        EXPECT_EQ(rig.kernel.get_process(pid), nullptr) << "ended and deleted";
        EXPECT_EQ(journal.size(), 3u) << "the other process ran in every pass";
    }
}

TEST(InterpreterErrors, WarningsLetTheScriptGoOn) {
    ScriptRig rig;
    UcAssembler& a = rig.code();
    const auto done = a.label();
    a.call_intrinsic(0, 0x101);  // nothing registered
    // The label is bound right behind the loop, so the script goes on at the same place. Its
    // address in the log is 0x8A, ten bytes after the intrinsic call at 0x80.
    a.push_word(55).push_word(0xFFFF).foreach_list(-2, 2, done);
    a.bind(done);
    a.push_byte(1).pop_global(0, 1).ret();
    rig.load();
    UCProcess& p = rig.start(kit::kUsecodeEventTableSize);
    testing::internal::CaptureStderr();
    rig.uc.run(p);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "usecode: intrinsic 101 not implemented (class 0001:0080)\n"
              "usecode: foreach over missing list 55 (class 0001:008A)\n");
    EXPECT_EQ(rig.uc.get_globals(0, 1), 1u);
}

}  // namespace
}  // namespace vr
