#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "usecode/id_allocator.h"
#include "usecode/id_slots.h"
#include "usecode/intrinsic_args.h"
#include "usecode/uc_list.h"

namespace vr {

class CodeCache;
class Kernel;
class SaveReader;
class SaveWriter;
class StoryPatches;
class UCProcess;
class UsecodeFile;
class UsecodeHost;

// An intrinsic: a native function a script calls by number; returns the call's 16-bit result.
using Intrinsic = std::function<std::uint16_t(IntrinsicArgs&)>;

// The intrinsics by number, with their names. A game's set-up fills one for the whole program and
// every machine that runs the game's scripts shares it.
struct IntrinsicTable {
    static constexpr std::uint32_t count = 258;
    std::array<Intrinsic, count> functions;
    std::array<std::string, count> names;

    // Fills a slot; numbers past the table are ignored, a null name keeps the old one.
    void set(std::uint32_t number, Intrinsic fn, const char* name);
};

// Whether a spawned process runs its first turn inside the spawning call.
enum class RunNow : bool { no, yes };

// The usecode machine's shared state: the global bits, the strings and lists that scripts create,
// the intrinsic slots, and the links to the usecode file, the kernel and the host. Owns its
// strings, lists and intrinsics; not the file, kernel or host.
class UCMachine {
public:
    static constexpr std::uint32_t global_bits = 4096;
    static constexpr std::uint32_t intrinsic_count = IntrinsicTable::count;
    static constexpr std::uint16_t first_id = 1;
    static constexpr std::uint16_t last_id = 65534;
    static constexpr std::uint32_t stack_size = 4096;
    // A turn executes at most this many instructions, so a looping script cannot freeze the game.
    static constexpr std::uint32_t max_instructions_per_turn = 2000000;
    // Turns nested by spawns that run at once. Each costs a few hundred bytes of the C++ stack;
    // the game's scripts nest a handful deep, and the cap keeps a self-spawning script from
    // overflowing the stack.
    static constexpr std::uint32_t max_run_depth = 64;

    // The machine applies the text corrections of `story` (which must outlive it) to every string
    // literal; null for none.
    UCMachine(const UsecodeFile* file, Kernel& kernel, const StoryPatches* story = nullptr);
    ~UCMachine();
    UCMachine(const UCMachine&) = delete;
    UCMachine& operator=(const UCMachine&) = delete;

    // Clears globals, strings, lists and their owners, the call counters and the missing-intrinsic
    // reports. The intrinsics, their names, the hook, the file, the kernel and the host stay.
    void reset();
    // Drops the translations of the bodies run so far; the next turn translates what it reaches
    // again. For a caller that hands the machine another file for a while and takes its own back,
    // so that the other file's translations do not stay held. Not during a turn.
    void forget_translations();

    // Bit (i mod 32) of the result is global bit offset + i, for i below count; bits past the
    // globals read as 0.
    std::uint32_t get_globals(std::uint32_t offset, std::uint32_t count) const;
    // Sets global bit offset + i to bit (i mod 32) of the value as a 32-bit number, for i below
    // count while inside the globals.
    void set_globals(std::uint32_t offset, std::uint32_t count, std::uint16_t value);

    // Stores a copy of the text under a new id; 0 (logged) when no id is left.
    std::uint16_t new_string(std::string_view text);
    // The text under the id, or a shared empty text; valid until that string is freed.
    const std::string& get_string(std::uint16_t id) const;
    std::uint16_t copy_string(std::uint16_t id);
    // Frees the id when it holds a string; otherwise nothing happens.
    void free_string(std::uint16_t id);

    // An empty list under a new id; 0 (logged) when no id is left.
    std::uint16_t new_list(std::uint32_t element_size);
    // The list under the id or null; valid until that list is freed.
    UCList* find_list(std::uint16_t id);
    const UCList* find_list(std::uint16_t id) const;
    // A copy of the list, or a new empty list of the default element size when there is none.
    std::uint16_t copy_list(std::uint16_t id, std::uint32_t default_size);
    // A new list of element size 2 holding copies of the strings named by the elements.
    std::uint16_t copy_string_list(std::uint16_t id);
    void free_list(std::uint16_t id);
    // Frees the strings named by the elements, then the list.
    void free_string_list(std::uint16_t id);

    // Makes the process the owner of a string or list (kind as UCProcess::OwnedKind): the id joins
    // its owned ids and is freed when the process ends, unless something frees it first.
    void adopt(UCProcess& process, std::uint16_t id, std::uint8_t kind);
    // Records the owner of an owned id read back from a save; an id that holds nothing is left as
    // it is.
    void claim(const UCProcess& process, std::uint16_t id, std::uint8_t kind);
    // Whether the owned id is still the process's: false once the id has been freed, even when it
    // has been handed out again since. An id the machine never saw adopted is taken at its word.
    bool owns(const UCProcess& process, std::uint16_t id, std::uint8_t kind) const;
    // Frees the owned ids that are still the process's and empties its owned ids.
    void free_owned(UCProcess& process);

    // Appends the "UCVM" section.
    void save(SaveWriter& out) const;
    // Resets, then reads the "UCVM" section; false (the machine reset) when it is damaged.
    bool load(SaveReader& in);

    // Starts a script at class and offset, with a this value when given; returns the pid, or 0
    // when the kernel had none (the process is then dropped).
    std::uint16_t spawn(std::uint16_t code_class, std::uint16_t offset,
                        std::optional<std::uint16_t> this_value, std::span<const std::uint8_t> args,
                        RunNow run_now);
    // Starts the handler of an event slot for an item; 0 when the class has none there.
    std::uint16_t call_event(std::uint16_t code_class, std::uint32_t slot, std::uint16_t item,
                             std::span<const std::uint8_t> args);
    // Logs a usecode error of the process and asks for its termination. Always 0.
    std::uint32_t fail(UCProcess& process, std::string_view message);
    // One turn of a script: executes from its ip until it suspends, waits, returns from its
    // outermost frame or fails. Spawns that run the new process at once nest calls of run; past
    // max_run_depth nested turns the spawning script fails instead. The class bodies run in a
    // translation the machine makes as execution reaches them (see `translate`).
    void run(UCProcess& process);
    // Whether run executes the translations, whose steps fuse short runs of instructions and make
    // their checks once per step. False executes instruction by instruction with every check:
    // slower, and the reference the translations are tested against. Either way a script sees
    // the same values, stack bytes, errors and instruction pointers.
    bool translate = true;
    // The instructions one turn may execute before the script is stopped: `max_instructions_per_turn`
    // in a game; a run that feeds the machine damaged scripts by the thousand lowers it, so that a
    // looping one costs a fraction of a millisecond.
    std::uint32_t instructions_per_turn = max_instructions_per_turn;
    // The length in bytes of the instruction whose opcode is at `code`, given the code bytes from
    // there to the end of the body; 0 for an opcode outside the set or an instruction that does
    // not fit in those bytes.
    static std::uint32_t instruction_length(const std::uint8_t* code, std::uint32_t remaining);

    // Fills an intrinsic slot of this machine's own, which goes before the shared table's; numbers
    // past the table are ignored, a null name keeps the old one.
    void register_intrinsic(std::uint32_t number, Intrinsic fn, const char* name);
    // Shares a table (which must outlive the machine) for the slots the machine has not filled.
    void share_intrinsics(const IntrinsicTable& table) { shared_intrinsics = &table; }
    // The intrinsic a call of `number` runs: the machine's own, else the shared table's; an empty
    // function for none.
    const Intrinsic& intrinsic(std::uint32_t number) const;
    // The name of that intrinsic; empty for none.
    const std::string& intrinsic_name(std::uint32_t number) const;
    // Calls intrinsic `number` with the top n bytes of the process's stack as arguments and sets
    // the process's retval. False, with nothing called, when the n bytes pass the stack's end.
    bool call_intrinsic(UCProcess& process, std::uint32_t n, std::uint16_t number);

    // Usecode pointer access. A process pointer (high word 1 to 32766) resolves when that pid holds
    // a usecode process and the access lies inside its stack; high word 0x8000 or 0x8002 marks an
    // immediate value in the low word; any other pointer is invalid.
    std::uint16_t deref_u16(std::uint32_t pointer) const;
    // Copies len bytes from where the pointer designates; an immediate gives its low word, then
    // zeros, for len up to 4. False (nothing copied) otherwise.
    bool read_through(std::uint32_t pointer, std::span<std::uint8_t> dest) const;
    // Copies bytes to where a process pointer designates; immediates are refused.
    bool write_through(std::uint32_t pointer, std::span<const std::uint8_t> src);

    // Applied to every string literal a script pushes, with the class number.
    std::function<void(std::uint16_t, std::string&)> text_hook;
    // The story text corrections, applied to every string literal before text_hook; those of the
    // story patches the machine was given, if any.
    std::function<void(std::string&)> text_corrections;
    const UsecodeFile* file;
    Kernel* kernel;
    UsecodeHost* host = nullptr;
    std::array<std::uint8_t, global_bits / 8> globals{};
    IdSlots<std::string> strings;
    IdSlots<UCList> lists;
    IdAllocator string_ids;
    IdAllocator list_ids;
    IntrinsicTable own_intrinsics;
    const IntrinsicTable* shared_intrinsics = nullptr;
    std::array<std::uint64_t, intrinsic_count> intrinsic_calls{};
    std::set<std::uint16_t> missing_intrinsics;
    // The process that last adopted a string or list id, and whether the id still holds what it
    // adopted. Kept after the id is freed, so that the owner's record of it is known to be stale.
    struct Owner {
        std::uint16_t pid = 0;
        bool held = false;
    };
    std::unordered_map<std::uint16_t, Owner> string_owners;
    std::unordered_map<std::uint16_t, Owner> list_owners;
    // Turns of run in progress, nested ones included.
    std::uint32_t run_depth = 0;

private:
    // The stack bytes [offset, offset + width) of the process a pointer names, or null.
    std::uint8_t* resolve(std::uint32_t pointer, std::uint32_t width) const;

    // The interpreter's translations of the bodies it has run.
    std::unique_ptr<CodeCache> m_code;
};

}  // namespace vr
