/*
 * Checks that the interpreter and the test assembler agree on how long each instruction is, and
 * that bytes written by hand behave as the assembled ones do. The length tests feed
 * `UCMachine::instruction_length` with zero-filled operands, with the output of the assembler's
 * named methods, and with opcodes outside the table. It returns 0 for an unknown opcode or an
 * instruction cut short. The last tests run hand-written programs in a ScriptRig and read the
 * results from the process stack.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "kit/usecode_assembler.h"
#include "script_rig.h"
#include "usecode/uc_machine.h"

namespace vr {
namespace {

using kit::UcAssembler;

// The assembler's body begins with an event table of fixed size, which is cut off so that the
// first byte left is an opcode.
std::vector<std::uint8_t> code_of(const UcAssembler& a) {
    std::vector<std::uint8_t> body = a.body();
    return std::vector<std::uint8_t>(body.begin() + kit::kUsecodeEventTableSize, body.end());
}

TEST(InstructionLength, EveryOpcodeAgreesWithTheAssemblerTable) {
    for (const kit::UcOpcodeInfo& info : kit::uc_opcodes()) {
        // 0x0D is the string literal, whose length depends on its text, so no single table entry
        // can be compared. It has a test of its own below.
        if (info.opcode == 0x0D) continue;
        SCOPED_TRACE(info.mnemonic);
        // The buffer is exactly as long as the table says, so an interpreter that expects more
        // bytes returns 0 and fails the comparison.
        std::vector<std::uint8_t> bytes(info.length, 0);
        bytes[0] = info.opcode;
        EXPECT_EQ(UCMachine::instruction_length(bytes.data(), info.length), info.length);
    }
    // Pins the size of the table, since the loop alone would also pass if entries were missing.
    EXPECT_EQ(kit::uc_opcodes().size(), 105u);
}

// Each named instruction of the assembler, so that every opcode is checked through the method a
// fixture would use.
const std::vector<std::function<void(UcAssembler&)>>& every_instruction() {
    // The list is built once, on the first call, and then shared by reference. Each entry must
    // emit exactly one instruction, because the test using it takes the first byte as the opcode
    // and the full size as its length.
    static const std::vector<std::function<void(UcAssembler&)>> all = [] {
        std::vector<std::function<void(UcAssembler&)>> v;
        auto add = [&v](std::function<void(UcAssembler&)> f) { v.push_back(std::move(f)); };
        add([](UcAssembler& a) { a.pop_byte_local(-2); });
        add([](UcAssembler& a) { a.pop_local(-2); });
        add([](UcAssembler& a) { a.pop_dword_local(-4); });
        add([](UcAssembler& a) { a.pop_block_local(-4, 4); });
        add([](UcAssembler& a) { a.pop_result(); });
        add([](UcAssembler& a) { a.set_element(-2, 2); });
        add([](UcAssembler& a) { a.push_byte(-1); });
        add([](UcAssembler& a) { a.push_word(0x1234); });
        add([](UcAssembler& a) { a.push_dword(0x12345678); });
        add([](UcAssembler& a) { a.push_string("hello"); });
        add([](UcAssembler& a) { a.make_list(2, 3); });
        add([](UcAssembler& a) { a.call_intrinsic(4, 0x101); });
        add([](UcAssembler& a) { a.call(7, 0x90); });
        add([](UcAssembler& a) { a.pop_retval(); });
        add([](UcAssembler& a) { a.pop_retval32(); });
        // These methods take no operands and share one signature, which lets their pointers stand
        // in a single braced list. A method with operands needs a lambda of its own that supplies
        // them.
        for (auto f : {&UcAssembler::add,
                       &UcAssembler::add32,
                       &UcAssembler::str_cat,
                       &UcAssembler::list_append,
                       &UcAssembler::string_list_union,
                       &UcAssembler::string_list_sub,
                       &UcAssembler::list_sub,
                       &UcAssembler::sub,
                       &UcAssembler::sub32,
                       &UcAssembler::mul,
                       &UcAssembler::mul32,
                       &UcAssembler::div,
                       &UcAssembler::div32,
                       &UcAssembler::mod,
                       &UcAssembler::mod32,
                       &UcAssembler::eq,
                       &UcAssembler::eq32,
                       &UcAssembler::str_eq,
                       &UcAssembler::lt,
                       &UcAssembler::lt32,
                       &UcAssembler::le,
                       &UcAssembler::le32,
                       &UcAssembler::gt,
                       &UcAssembler::gt32,
                       &UcAssembler::ge,
                       &UcAssembler::ge32,
                       &UcAssembler::not_,
                       &UcAssembler::not32,
                       &UcAssembler::and_,
                       &UcAssembler::and32,
                       &UcAssembler::or_,
                       &UcAssembler::or32,
                       &UcAssembler::ne,
                       &UcAssembler::ne32,
                       &UcAssembler::bit_and,
                       &UcAssembler::bit_or,
                       &UcAssembler::bit_not,
                       &UcAssembler::shl,
                       &UcAssembler::shr,
                       &UcAssembler::push_pid,
                       &UcAssembler::push_retval_byte,
                       &UcAssembler::push_retval,
                       &UcAssembler::push_retval32,
                       &UcAssembler::extend,
                       &UcAssembler::truncate,
                       &UcAssembler::push_immediate_pointer,
                       &UcAssembler::push_result,
                       &UcAssembler::ret,
                       &UcAssembler::suspend,
                       &UcAssembler::implies,
                       &UcAssembler::loop_next,
                       &UcAssembler::name_process,
                       &UcAssembler::exclusive,
                       &UcAssembler::end_function,
                       &UcAssembler::end_code})
            add([f](UcAssembler& a) { (a.*f)(); });
        add([](UcAssembler& a) { a.in_list(2, true); });
        add([](UcAssembler& a) { a.push_byte_local(6); });
        add([](UcAssembler& a) { a.push_local(6); });
        add([](UcAssembler& a) { a.push_dword_local(6); });
        add([](UcAssembler& a) { a.copy_string_local(-2); });
        add([](UcAssembler& a) { a.copy_list_local(-2, 2); });
        add([](UcAssembler& a) { a.copy_string_list_local(-2); });
        add([](UcAssembler& a) { a.get_element(2, false); });
        add([](UcAssembler& a) { a.push_block_local(-4, 4); });
        add([](UcAssembler& a) { a.push_local_pointer(6); });
        add([](UcAssembler& a) { a.deref(2); });
        add([](UcAssembler& a) { a.store_through(2); });
        add([](UcAssembler& a) { a.push_global(0x123, 8); });
        add([](UcAssembler& a) { a.pop_global(0x123, 8); });
        add([](UcAssembler& a) {
            // The jump aims at its own start. The target does not matter for the length, but a
            // label that is already bound leaves no open reference behind.
            const auto l = a.here();
            a.jump_if_zero(l);
        });
        add([](UcAssembler& a) {
            const auto l = a.here();
            a.jump(l);
        });
        add([](UcAssembler& a) { a.spawn(4, 2, 3, 0x90); });
        add([](UcAssembler& a) { a.spawn_inline(3, 0x90, 0x10, 2); });
        add([](UcAssembler& a) { a.reserve_locals(5); });
        add([](UcAssembler& a) { a.line_number(1, 2); });
        add([](UcAssembler& a) { a.symbol_info({}); });
        add([](UcAssembler& a) { a.free_string_local(-2); });
        add([](UcAssembler& a) { a.free_string_list_local(-2); });
        add([](UcAssembler& a) { a.free_list_local(-2); });
        add([](UcAssembler& a) { a.free_string_sp(0); });
        add([](UcAssembler& a) { a.free_list_sp(0); });
        add([](UcAssembler& a) { a.free_string_list_sp(0); });
        add([](UcAssembler& a) { a.push_string_pointer(-2); });
        add([](UcAssembler& a) { a.adopt(-2, 1); });
        add([](UcAssembler& a) { a.move_sp(-2); });
        add([](UcAssembler& a) { a.push_sp_pointer(2); });
        add([](UcAssembler& a) { a.loop(0xFE, 1, 2); });
        add([](UcAssembler& a) { a.loop_script_byte('$'); });
        add([](UcAssembler& a) {
            const auto l = a.here();
            a.foreach_list(-2, 2, l);
        });
        add([](UcAssembler& a) {
            const auto l = a.here();
            a.foreach_string_list(-2, 2, l);
        });
        return v;
    }();
    return all;
}

TEST(InstructionLength, InterpreterAgreesWithTheAssemblerForEveryOpcode) {
    std::set<int> covered;
    for (const auto& build : every_instruction()) {
        UcAssembler a;
        build(a);
        const std::vector<std::uint8_t> code = code_of(a);
        ASSERT_FALSE(code.empty());
        const std::uint8_t opcode = code[0];
        SCOPED_TRACE(kit::uc_opcode(opcode).mnemonic);
        covered.insert(opcode);
        const auto size = static_cast<std::uint32_t>(code.size());
        // The table length applies only to instructions of fixed size. A string literal is checked
        // against the bytes the assembler emitted.
        if (opcode != 0x0D) {
            EXPECT_EQ(size, kit::uc_opcode(opcode).length);
        }
        EXPECT_EQ(UCMachine::instruction_length(code.data(), size), size);
        // For an instruction of one byte this passes a size of 0, so the empty buffer is covered
        // as well.
        EXPECT_EQ(UCMachine::instruction_length(code.data(), size - 1), 0u) << "a truncated instruction";
    }
    // The set counts distinct opcodes, so two methods that emit the same one cannot hide a missing
    // one. A new opcode in the table needs an entry in `every_instruction`.
    EXPECT_EQ(covered.size(), kit::uc_opcodes().size()) << "every opcode has a named instruction";
}

TEST(InstructionLength, OpcodesOutsideTheSetHaveNoLength) {
    std::set<int> in_set;
    for (const kit::UcOpcodeInfo& info : kit::uc_opcodes()) in_set.insert(info.opcode);
    // The counter is an int because an 8-bit one would wrap at 255 and the loop would not end.
    for (int op = 0; op < 256; ++op) {
        if (in_set.count(op)) continue;
        // The bytes after the opcode leave room for operands, so that a result of 0 comes from the
        // opcode and not from a short buffer.
        const std::vector<std::uint8_t> code(16, 0);
        std::vector<std::uint8_t> bytes = code;
        bytes[0] = static_cast<std::uint8_t>(op);
        EXPECT_EQ(UCMachine::instruction_length(bytes.data(), 16), 0u) << std::hex << op;
        EXPECT_THROW(kit::uc_opcode(static_cast<std::uint8_t>(op)), std::invalid_argument);
    }
}

TEST(InstructionLength, StringLiteralCarriesItsLength) {
    // The length is stored low byte first: 3 characters, plus the opcode, two length bytes and the
    // closing zero, make 7.
    const std::uint8_t literal[] = {0x0D, 0x03, 0x00, 'a', 'b', 'c', 0x00};
    EXPECT_EQ(UCMachine::instruction_length(literal, 7), 7u);
    // Only the closing zero is missing here, and that already counts as cut short.
    EXPECT_EQ(UCMachine::instruction_length(literal, 6), 0u);
    EXPECT_EQ(UCMachine::instruction_length(literal, 2), 0u) << "too short to read the length";
    EXPECT_EQ(UCMachine::instruction_length(literal, 0), 0u);
}

TEST(InstructionLength, GenericEmitRejectsWrongOperandCounts) {
    UcAssembler a;
    // 0x0B pushes a word and takes two operand bytes, so one is refused and two are accepted
    // below.
    EXPECT_THROW(a.emit(0x0B, {1}), std::invalid_argument);
    EXPECT_THROW(a.emit(0x0D, {0, 0, 0}), std::invalid_argument) << "literals go through push_string";
    EXPECT_NO_THROW(a.emit(0x0B, {1, 2}));
}

// Byte strings written by hand from the instruction tables, run as they are and compared with
// what the assembler makes of the same program.
struct HandCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::function<void(UcAssembler&)> same;
    // The 16-bit value expected on top of the stack once the program has run. Negative results are
    // written in two's complement, so -3 is 0xFFFD.
    std::uint16_t top;
};

TEST(InstructionLength, HandAssembledProgramsRunAndMatchTheAssembler) {
    // Each case fixes a detail that a wrong reading would change. Division rounds toward zero, so
    // -7 / 2 is -3, not -4. The shift takes its count from below the value: 3 is pushed first,
    // then 1, and 1 << 3 is 8. Truncation keeps the low word, so 0x00010002 becomes 2.
    const std::vector<HandCase> cases = {
        {"push.byte -7, push.byte 2, div",
         {0x0A, 0xF9, 0x0A, 0x02, 0x20},
         [](UcAssembler& a) { a.push_byte(-7).push_byte(2).div(); },
         0xFFFD},
        {"push.word 0x1234, push.word 1, add",
         {0x0B, 0x34, 0x12, 0x0B, 0x01, 0x00, 0x14},
         [](UcAssembler& a) { a.push_word(0x1234).push_word(1).add(); },
         0x1235},
        {"push 0, jne +3 over push 1, push 2",
         {0x0A, 0x00, 0x51, 0x02, 0x00, 0x0A, 0x01, 0x0A, 0x02},
         [](UcAssembler& a) {
             // The label is used before it is bound, so the assembler has to fill in the distance
             // later. It is 2, the size of the skipped push, counted from the end of the jump.
             auto skip = a.label();
             a.push_byte(0).jump_if_zero(skip).push_byte(1);
             a.bind(skip);
             a.push_byte(2);
         },
         2},
        {"global bits 10..12 = 5, read back",
         {0x0B, 0x05, 0x00, 0x4F, 0x0A, 0x00, 0x03, 0x4E, 0x0A, 0x00, 0x03},
         [](UcAssembler& a) { a.push_word(5).pop_global(10, 3).push_global(10, 3); },
         5},
        {"count 3 below value 1, shl",
         {0x0A, 0x03, 0x0A, 0x01, 0x3C},
         [](UcAssembler& a) { a.push_byte(3).push_byte(1).shl(); },
         8},
        {"dword 0x00010002 truncated",
         {0x0C, 0x02, 0x00, 0x01, 0x00, 0x61},
         [](UcAssembler& a) { a.push_dword(0x00010002).truncate(); },
         2},
    };
    for (const HandCase& c : cases) {
        SCOPED_TRACE(c.name);
        UcAssembler same;
        c.same(same);
        // Comparing the bytes first separates an encoding error in the assembler from a wrong
        // result in the interpreter, which the run below would show.
        EXPECT_EQ(code_of(same), c.bytes);

        test::ScriptRig rig;
        // The hand-written bytes are run, not the assembled ones, so the result does not depend on
        // the assembler's own encoding of these instructions.
        UCProcess& p = rig.run_snippet([&](UcAssembler& a) { a.raw(c.bytes); });
        EXPECT_TRUE(p.live());
        EXPECT_EQ(test::top16(p), c.top);
    }
}

TEST(InstructionLength, HandAssembledCallAndReturn) {
    // Class 1 at 128: push.word 9; call 2:0x80; push.retval; suspend.
    // Class 2 at 128: push.local +6 (the argument); push.byte 1; add; pop.retval; ret.
    test::ScriptRig rig;
    // The call names class 2 as 02 00 and offset 0x80 as 80 00, both low byte first. Offset 0x80
    // is 128, where the code of class 2 begins.
    rig.code(1).raw({0x0B, 0x09, 0x00, 0x11, 0x02, 0x00, 0x80, 0x00, 0x5E, 0x53});
    // The function reads 9 at +6, adds 1 and stores 10 as its return value. That value reaches the
    // caller's stack only through the push.retval after the call.
    rig.code(2).raw({0x3F, 0x06, 0x0A, 0x01, 0x14, 0x12, 0x50});
    rig.load();
    UCProcess& p = rig.start(128);
    rig.uc.run(p);
    EXPECT_TRUE(p.live());
    // The process is back in the calling class after `ret`, which shows that the return restored
    // the code position.
    EXPECT_EQ(p.code_class, 1);
    EXPECT_EQ(test::top16(p), 10) << "the result";
    // The argument lies one 16-bit value, 2 bytes, below the result. The return does not remove
    // it, so cleaning up is left to the caller, and this program does not do it.
    EXPECT_EQ(test::top16(p, 2), 9) << "the argument stays";
    // The ten bytes of class 1 are 3 for the push, 5 for the call and 1 each for push.retval and
    // suspend. The process therefore stops just past the suspend, ready to go on from there.
    EXPECT_EQ(p.ip, 128 + 10);
}

}  // namespace
}  // namespace vr
