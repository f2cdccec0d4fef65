#pragma once
// A usecode assembler for fixtures: builds class bodies instruction by instruction, with labels for
// jumps, calls, spawns and event handlers, and whole usecode files from them. Written from the
// instruction tables, independent of the engine's interpreter on purpose.
#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "samples/temp_dir.h"
#include "samples/usecode_writer.h"

namespace vr::kit {

// One opcode of the instruction set: its number, the assembler's mnemonic and its length in bytes
// (0 for the string literal, whose length is its text's plus 4).
struct UcOpcodeInfo {
    std::uint8_t opcode;
    const char* mnemonic;
    std::uint32_t length;
};

// Every opcode of the set, in increasing order (105 of them).
const std::vector<UcOpcodeInfo>& uc_opcodes();
// The entry for an opcode; throws std::invalid_argument for one outside the set.
const UcOpcodeInfo& uc_opcode(std::uint8_t opcode);

// A position in a class's code, bound once; usable before it is bound (fixed up at the end).
struct UcLabel {
    std::uint32_t id = 0xFFFFFFFFu;
};

// Assembles one class body. Code offsets count from the body's first byte, so with an event
// table (the default) the first instruction lies at offset 128. Every instruction method appends
// one instruction; the operands are given in the order they are encoded. Misuse (an unbound label
// at body(), a jump out of s16 range, a label of another assembler) throws std::logic_error.
class UcAssembler {
public:
    explicit UcAssembler(bool event_table = true);

    // Labels: a new unbound label, binding it at the current position, and a new bound label.
    UcLabel label();
    void bind(UcLabel l);
    UcLabel here();
    // The code offset of a bound label.
    std::uint16_t offset_of(UcLabel l) const;
    // The code offset the next instruction will have.
    std::uint16_t position() const;
    // The handler of an event slot (0 to 31) starts at the label.
    void on_event(std::uint32_t slot, UcLabel l);

    // Raw bytes appended as they are: for malformed code and hand-made instructions.
    UcAssembler& raw(std::initializer_list<std::uint8_t> bytes);
    UcAssembler& raw(std::span<const std::uint8_t> bytes);
    // Any opcode with its operand bytes; throws std::invalid_argument when the count of operand
    // bytes does not match the opcode's length.
    UcAssembler& emit(std::uint8_t opcode, std::initializer_list<std::uint8_t> operands = {});

    // Stack and locals.
    UcAssembler& pop_byte_local(std::int8_t local);                       // 0x00
    UcAssembler& pop_local(std::int8_t local);                            // 0x01
    UcAssembler& pop_dword_local(std::int8_t local);                      // 0x02
    UcAssembler& pop_block_local(std::int8_t local, std::uint8_t n);      // 0x03
    UcAssembler& pop_result();                                            // 0x08
    UcAssembler& push_byte(std::int8_t v);                                // 0x0A
    UcAssembler& push_word(std::uint16_t v);                              // 0x0B
    UcAssembler& push_dword(std::uint32_t v);                             // 0x0C
    UcAssembler& pop_retval();                                            // 0x12
    UcAssembler& pop_retval32();                                          // 0x13
    UcAssembler& push_byte_local(std::int8_t local);                      // 0x3E
    UcAssembler& push_local(std::int8_t local);                           // 0x3F
    UcAssembler& push_dword_local(std::int8_t local);                     // 0x40
    UcAssembler& push_block_local(std::int8_t local, std::uint8_t n);     // 0x45
    UcAssembler& push_pid();                                              // 0x59
    UcAssembler& reserve_locals(std::uint8_t n);                          // 0x5A
    UcAssembler& line_number(std::uint8_t a, std::uint8_t b);             // 0x5B
    UcAssembler& symbol_info(const std::array<std::uint8_t, 11>& bytes);  // 0x5C
    UcAssembler& push_retval_byte();                                      // 0x5D
    UcAssembler& push_retval();                                           // 0x5E
    UcAssembler& push_retval32();                                         // 0x5F
    UcAssembler& extend();                                                // 0x60
    UcAssembler& truncate();                                              // 0x61
    UcAssembler& push_result();                                           // 0x6D
    UcAssembler& move_sp(std::int8_t delta);                              // 0x6E
    UcAssembler& loop_script_byte(std::uint8_t b);                        // 0x74

    // Arithmetic, comparison and logic; the 32-bit forms end in 32.
    UcAssembler& add();      // 0x14
    UcAssembler& add32();    // 0x15
    UcAssembler& sub();      // 0x1C
    UcAssembler& sub32();    // 0x1D
    UcAssembler& mul();      // 0x1E
    UcAssembler& mul32();    // 0x1F
    UcAssembler& div();      // 0x20
    UcAssembler& div32();    // 0x21
    UcAssembler& mod();      // 0x22
    UcAssembler& mod32();    // 0x23
    UcAssembler& eq();       // 0x24
    UcAssembler& eq32();     // 0x25
    UcAssembler& lt();       // 0x28
    UcAssembler& lt32();     // 0x29
    UcAssembler& le();       // 0x2A
    UcAssembler& le32();     // 0x2B
    UcAssembler& gt();       // 0x2C
    UcAssembler& gt32();     // 0x2D
    UcAssembler& ge();       // 0x2E
    UcAssembler& ge32();     // 0x2F
    UcAssembler& not_();     // 0x30
    UcAssembler& not32();    // 0x31
    UcAssembler& and_();     // 0x32
    UcAssembler& and32();    // 0x33
    UcAssembler& or_();      // 0x34
    UcAssembler& or32();     // 0x35
    UcAssembler& ne();       // 0x36
    UcAssembler& ne32();     // 0x37
    UcAssembler& bit_and();  // 0x39
    UcAssembler& bit_or();   // 0x3A
    UcAssembler& bit_not();  // 0x3B
    UcAssembler& shl();      // 0x3C: value on top, count below
    UcAssembler& shr();      // 0x3D

    // Strings and lists.
    UcAssembler& set_element(std::int8_t local, std::uint8_t n);            // 0x09
    UcAssembler& push_string(std::string_view text);                        // 0x0D, with its 0 byte
    UcAssembler& make_list(std::uint8_t element_size, std::uint8_t count);  // 0x0E
    UcAssembler& str_cat();                                                 // 0x16
    UcAssembler& list_append();                                             // 0x17
    UcAssembler& string_list_union();                                       // 0x19
    UcAssembler& string_list_sub();                                         // 0x1A
    UcAssembler& list_sub();                                                // 0x1B
    UcAssembler& str_eq();                                                  // 0x26
    UcAssembler& in_list(std::uint8_t n, bool strings);                     // 0x38
    UcAssembler& copy_string_local(std::int8_t local);                      // 0x41
    UcAssembler& copy_list_local(std::int8_t local, std::uint8_t size);     // 0x42
    UcAssembler& copy_string_list_local(std::int8_t local);                 // 0x43
    UcAssembler& get_element(std::uint8_t n, bool string);                  // 0x44
    UcAssembler& free_string_local(std::int8_t local);                      // 0x62
    UcAssembler& free_string_list_local(std::int8_t local);                 // 0x63
    UcAssembler& free_list_local(std::int8_t local);                        // 0x64
    UcAssembler& free_string_sp(std::int8_t offset);                        // 0x65
    UcAssembler& free_list_sp(std::int8_t offset);                          // 0x66
    UcAssembler& free_string_list_sp(std::int8_t offset);                   // 0x67
    UcAssembler& adopt(std::int8_t local, std::uint8_t kind);               // 0x6C

    // Pointers and globals.
    UcAssembler& push_local_pointer(std::int8_t local);                  // 0x4B
    UcAssembler& deref(std::uint8_t n);                                  // 0x4C
    UcAssembler& store_through(std::uint8_t n);                          // 0x4D
    UcAssembler& push_global(std::uint16_t offset, std::uint8_t count);  // 0x4E
    UcAssembler& pop_global(std::uint16_t offset, std::uint8_t count);   // 0x4F
    UcAssembler& push_string_pointer(std::int8_t local);                 // 0x69
    UcAssembler& push_immediate_pointer();                               // 0x6B
    UcAssembler& push_sp_pointer(std::int8_t offset);                    // 0x6F

    // Control flow and processes. Calls and spawns name a code offset, or a label of this
    // assembler or of another one (the other class's body must be assembled as well).
    UcAssembler& call_intrinsic(std::uint8_t arg_bytes, std::uint16_t number);  // 0x0F
    UcAssembler& call(std::uint16_t code_class, std::uint16_t offset);          // 0x11
    UcAssembler& call(std::uint16_t code_class, UcLabel l);
    UcAssembler& call(std::uint16_t code_class, const UcAssembler& other, UcLabel l);
    UcAssembler& ret();                    // 0x50
    UcAssembler& jump_if_zero(UcLabel l);  // 0x51
    UcAssembler& jump(UcLabel l);          // 0x52
    UcAssembler& suspend();                // 0x53
    UcAssembler& implies();                // 0x54
    UcAssembler& spawn(std::uint8_t arg_bytes, std::uint8_t this_size, std::uint16_t code_class,
                       std::uint16_t offset);  // 0x57
    UcAssembler& spawn(std::uint8_t arg_bytes, std::uint8_t this_size, std::uint16_t code_class, UcLabel l);
    UcAssembler& spawn(std::uint8_t arg_bytes, std::uint8_t this_size, std::uint16_t code_class,
                       const UcAssembler& other, UcLabel l);
    // Starts the new process at offset1 + offset2; with a label, offset1 is 0 and offset2 the
    // label's offset.
    UcAssembler& spawn_inline(std::uint16_t code_class, std::uint16_t offset1, std::uint16_t offset2,
                              std::uint8_t this_size);  // 0x58
    UcAssembler& spawn_inline(std::uint16_t code_class, UcLabel l, std::uint8_t this_size);
    UcAssembler& name_process();  // 0x77
    UcAssembler& exclusive();     // 0x78
    UcAssembler& end_function();  // 0x79
    UcAssembler& end_code();      // 0x7A

    // Loops. A loop script is pushed so that its first byte lies on top of the stack: this emits
    // one 0x74 per byte, last byte first.
    UcAssembler& loop_script(std::span<const std::uint8_t> script);
    UcAssembler& loop(std::uint8_t local, std::uint8_t script_length, std::uint8_t kind);  // 0x70
    UcAssembler& loop_next();                                                              // 0x73
    UcAssembler& foreach_list(std::int8_t local, std::uint8_t n, UcLabel exit);            // 0x75
    UcAssembler& foreach_string_list(std::int8_t local, std::uint8_t n, UcLabel exit);     // 0x76

    // The whole body: the event table (when there is one) and the code, every fix-up applied.
    std::vector<std::uint8_t> body() const;
    // The class for a usecode file fixture: its name, its event table and its code.
    UsecodeClassDesc class_desc(std::string name) const;

private:
    enum class Fix { rel16, abs16 };
    struct Fixup {
        std::size_t at;            // where in m_code the u16 goes
        std::uint16_t next;        // code offset after the instruction, for relative jumps
        const UcAssembler* owner;  // whose label
        UcLabel l;
        Fix kind;
    };

    UcAssembler& op(std::uint8_t opcode);
    UcAssembler& u8(std::uint8_t v);
    UcAssembler& u16(std::uint16_t v);
    UcAssembler& u32(std::uint32_t v);
    // Appends a zero u16 to be filled with the label's offset at body().
    void fix(const UcAssembler& owner, UcLabel l, Fix kind, std::uint16_t next);
    std::uint16_t base() const { return m_event_table ? kUsecodeEventTableSize : 0; }
    std::vector<std::uint8_t> resolved_code() const;

    bool m_event_table;
    std::vector<std::uint8_t> m_code;
    std::vector<std::int64_t> m_labels;                     // code offset per label, -1 while unbound
    std::array<std::int64_t, kUsecodeEventSlots> m_events;  // label per slot, -1 for none
    std::vector<Fixup> m_fixups;
};

// A usecode file built from assembled classes. Assemblers are held by the program and keep their
// addresses, so labels may be shared between classes.
class UcProgram {
public:
    // The assembler of a class (0 to 1430), created on first use with the name.
    UcAssembler& cls(std::uint32_t code_class, std::string name = {});
    UsecodeFileDesc desc() const;
    std::vector<std::uint8_t> bytes() const;
    std::filesystem::path write(const TempDir& dir,
                                const std::string& relative = "USECODE/EUSECODE.FLX") const;

private:
    struct Entry {
        std::string name;
        std::unique_ptr<UcAssembler> code;
    };
    std::map<std::uint32_t, Entry> m_classes;
};

}  // namespace vr::kit
