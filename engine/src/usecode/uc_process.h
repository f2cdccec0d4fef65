#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "usecode/process.h"

namespace vr {

class UCMachine;

// A running usecode script: one class's bytecode from an entry point, with its own stack and
// registers. The stack is little-endian and grows down from its end.
class UCProcess : public Process {
public:
    static constexpr std::uint32_t stack_size = 4096;

    // What an owned id is, and so how it is freed when the process ends.
    enum OwnedKind : std::uint8_t { owned_string = 1, owned_string_list = 2, owned_list = 3 };
    struct Owned {
        std::uint16_t id = 0;
        std::uint8_t kind = 0;
    };

    // A script not yet started: the stack is laid out when a kernel adds it.
    UCProcess(UCMachine& machine, std::uint16_t entry_class, std::uint16_t entry_offset, bool has_this,
              std::vector<std::uint8_t> this_bytes, std::vector<std::uint8_t> arg_bytes);

    void run() override;
    // Frees the strings and lists the script adopted and nothing has freed since.
    void on_terminate() override;
    // Lays out the initial stack: the this value, the arguments, a pointer to the this value and
    // the end-of-script return frame.
    void on_added() override;
    const char* name() const override { return "usecode"; }
    static constexpr char tag[] = "usecode";
    const char* save_tag() const override { return tag; }
    void save(SaveWriter& out) const override;
    // Reads the registers, the used stack and the owned ids, which it claims from the machine (so
    // the machine's section must be loaded first). Sets the bad flag when the stack block disagrees
    // with sp.
    void load(SaveReader& in) override;

    std::uint16_t code_class = 0;
    std::uint16_t ip = 0;
    std::uint16_t bp = 0;
    std::uint32_t sp = stack_size;
    std::uint32_t retval = 0;
    std::array<std::uint8_t, stack_size> stack{};
    std::vector<Owned> owned;
    std::uint16_t entry_class;
    std::uint16_t entry_offset;
    bool has_this;
    std::vector<std::uint8_t> this_bytes;
    std::vector<std::uint8_t> arg_bytes;
    UCMachine* machine;
};

}  // namespace vr
