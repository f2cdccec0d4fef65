#pragma once
// The looping script the interpreter benchmarks run: a counter loop around some work, one turn of
// which runs the loop `loop_rounds` times and suspends.
#include <cstdint>
#include <functional>

#include "gamedata/usecode_file.h"
#include "kit/usecode_assembler.h"
#include "usecode/kernel.h"
#include "usecode/uc_machine.h"
#include "usecode/uc_process.h"

namespace vr {

inline constexpr std::uint16_t loop_rounds = 1000;

// What one round of a loop does: `body`, the code inside the loop; `functions`, code assembled
// after the loop that the body may call; and, for a body whose path differs from round to round,
// `executed`, the instructions the bodies of one turn's rounds execute together (without it they
// are counted from the body's code, which then runs straight through); `check`, when given, whether
// the first turn left the result the loop computes.
struct LoopWork {
    std::function<void(kit::UcAssembler&)> body;
    std::function<void(kit::UcAssembler&)> functions;
    std::function<std::uint64_t()> executed;
    std::function<bool(const UCProcess&)> check;
};

// A script of the shape
//   entry: reserve locals
//   turn:  counter = 0
//   loop:  if !(counter < rounds) goto done
//          <work>
//          counter += 1; goto loop
//   done:  suspend; goto turn
//   <functions>
// with the numbers of instructions one round (on average) and one turn execute. The counter is local bp - 2;
// the work may use bp - 4 to bp - 8. Throws std::runtime_error when the script does not run.
struct LoopScript {
    static constexpr std::int8_t counter = -2;

    UsecodeFile file;
    Kernel kernel;
    UCMachine uc{&file, kernel};
    UCProcess* process = nullptr;
    std::uint64_t per_round = 0;
    std::uint64_t per_turn = 0;

    // `setup` prepares the machine (intrinsics) before the first turn.
    explicit LoopScript(const std::function<void(kit::UcAssembler&)>& work,
                        const std::function<void(UCMachine&)>& setup = {})
        : LoopScript(LoopWork{work, {}, {}, {}}, setup) {}
    explicit LoopScript(const LoopWork& work, const std::function<void(UCMachine&)>& setup = {});

    // One turn; false when the script failed.
    bool turn() {
        uc.run(*process);
        return process->live();
    }

private:
    // Instructions between two code offsets of the class.
    std::uint64_t count(std::uint16_t from, std::uint16_t to) const;
};

// The work of the arithmetic loop: 16- and 32-bit arithmetic, shifts, masks and comparisons on
// the counter and three locals.
void arithmetic_work(kit::UcAssembler& a);

// The work of the calls-and-branches loop: each round calls a function of the class with the
// counter, which takes one of three ways by the counter's remainders and returns a value; the
// round adds it to a total and takes 30000 off when the total passes 30000.
LoopWork calls_work();

}  // namespace vr
