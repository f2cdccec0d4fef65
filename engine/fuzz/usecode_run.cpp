// A damaged usecode file run, not only read: the tour's world takes the input as its usecode file,
// the event handlers the file lists are started for the Avatar and the kernel runs them for a few
// passes with the world's intrinsics; then the world takes its own file back and is reset.
#include "fuzz_input.h"
#include "gamedata/usecode_file.h"
#include "sample_world.h"
#include "usecode/kernel.h"
#include "usecode/uc_machine.h"

namespace {

// Scripts started per input, and kernel passes they run for: enough to reach spawns, waits and the
// intrinsics, few enough that an input costs well under a millisecond.
constexpr int kMostStarts = 8;
constexpr int kPasses = 3;
// A turn's budget of instructions: a looping script is stopped after this many, as a game stops one
// after two million. Damaged files loop often, many of them through the ask intrinsics, each call
// laying out its answers again; at 2,000 a turn a grown corpus ran at 200 inputs a second.
constexpr std::uint32_t kInstructionsPerTurn = 400;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vr::fuzz::tour_world();
    return 0;
}

VR_FUZZ_TARGET {
    static vr::UsecodeFile file;
    if (!file.open(vr::fuzz::bytes(data, size))) return 0;
    vr::World& world = vr::fuzz::tour_world();
    vr::UCMachine& machine = world.usecode;
    const vr::UsecodeFile* own = machine.file;
    machine.file = &file;
    machine.instructions_per_turn = kInstructionsPerTurn;

    int started = 0;
    for (std::uint32_t c = 0; c < vr::UsecodeFile::class_count && started < kMostStarts; ++c) {
        if (file.class_body_size(c) == 0) continue;
        for (std::uint32_t slot = 0; slot < 32 && started < kMostStarts; ++slot) {
            if (file.event_offset(c, slot) == 0) continue;
            machine.call_event(static_cast<std::uint16_t>(c), slot, 1, {});
            ++started;
        }
    }
    for (int pass = 0; pass < kPasses && world.kernel.process_count() > 0; ++pass)
        world.kernel.run_pass();

    machine.file = own;
    machine.forget_translations();
    machine.instructions_per_turn = vr::UCMachine::max_instructions_per_turn;
    world.reset();
    return 0;
}
