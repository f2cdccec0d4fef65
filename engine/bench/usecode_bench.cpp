// Interpreter speed in instructions per second: a tight arithmetic loop, string and list work, and
// intrinsic calls through the table. Each benchmark iteration is one turn of a script that runs
// its loop `rounds` times and suspends. Run a Release build for figures.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "alloc_count.h"
#include "gamedata/usecode_file.h"
#include "kit/usecode_assembler.h"
#include "usecode/kernel.h"
#include "usecode/uc_machine.h"
#include "usecode/uc_process.h"

namespace vr {
namespace {

constexpr std::uint16_t bench_class = 1;
constexpr std::uint16_t rounds = 1000;
// Locals: bp - 2 the round counter, bp - 4 to bp - 8 the loop's own.
constexpr std::int8_t counter = -2;

// A script of the shape
//   entry: reserve locals
//   turn:  counter = 0
//   loop:  if !(counter < rounds) goto done
//          <work>
//          counter += 1; goto loop
//   done:  suspend; goto turn
// and the number of instructions one turn executes.
struct LoopScript {
    UsecodeFile file;
    Kernel kernel;
    UCMachine uc{&file, kernel};
    UCProcess* process = nullptr;
    std::uint64_t per_turn = 0;

    // `setup` prepares the machine (intrinsics) before the first turn.
    explicit LoopScript(const std::function<void(kit::UcAssembler&)>& work,
                        const std::function<void(UCMachine&)>& setup = {}) {
        if (setup) setup(uc);
        kit::UcProgram program;
        kit::UcAssembler& a = program.cls(bench_class, "bench");
        auto loop = a.label();
        auto done = a.label();
        const auto entry = a.here();
        a.reserve_locals(8);
        const auto turn = a.here();
        a.push_byte(0).pop_local(counter);
        a.bind(loop);
        a.push_local(counter).push_word(rounds).lt().jump_if_zero(done);
        const auto work_start = a.here();
        work(a);
        const auto work_end = a.here();
        a.push_local(counter).push_byte(1).add().pop_local(counter).jump(loop);
        a.bind(done);
        a.suspend().jump(turn);

        std::vector<std::uint8_t> bytes = program.bytes();
        if (!file.open(std::move(bytes))) throw std::runtime_error(file.error());
        const std::uint64_t work_count = count(a.offset_of(work_start), a.offset_of(work_end));
        constexpr std::uint64_t head = 2, check = 4, step = 5, tail = 2;
        per_turn = head + rounds * (check + work_count + step) + check + tail;

        const std::uint16_t pid = uc.spawn(bench_class, a.offset_of(entry), std::nullopt, {}, RunNow::no);
        process = dynamic_cast<UCProcess*>(kernel.get_process(pid));
        uc.run(*process);  // the first turn also reserves the locals; later ones start at `turn`
        if (!process->live()) throw std::runtime_error("bench script failed");
    }

    // Instructions between two code offsets of the class.
    std::uint64_t count(std::uint16_t from, std::uint16_t to) const {
        const std::uint8_t* body = file.class_body(bench_class);
        std::uint64_t n = 0;
        for (std::uint32_t ip = from; ip < to; ++n) {
            const std::uint32_t len = UCMachine::instruction_length(body + ip, to - ip);
            if (len == 0) throw std::runtime_error("bad bench code");
            ip += len;
        }
        return n;
    }

    void run(benchmark::State& state) {
        const std::size_t allocations = heap_allocations();
        for (auto _ : state) {
            uc.run(*process);
            if (!process->live()) {
                state.SkipWithError("the script failed");
                break;
            }
        }
        const auto turns = static_cast<double>(state.iterations());
        state.counters["instructions/s"] =
            benchmark::Counter(turns * static_cast<double>(per_turn), benchmark::Counter::kIsRate);
        state.counters["allocs/turn"] = static_cast<double>(heap_allocations() - allocations) / turns;
    }
};

void BM_ArithmeticLoop(benchmark::State& state) {
    LoopScript s([](kit::UcAssembler& a) {
        // acc = acc + counter * 3 - counter / 7; flag = (acc >> 2) & 0xFF != 0
        a.push_local(-4).push_local(counter).push_byte(3).mul().add();
        a.push_local(counter).push_byte(7).div().sub().pop_local(-4);
        a.push_byte(2).push_local(-4).shr().push_word(0xFF).bit_and().push_byte(0).ne().pop_local(-6);
        a.push_dword(100000).push_local(counter).extend().add32().truncate().pop_local(-8);
    });
    s.run(state);
}
BENCHMARK(BM_ArithmeticLoop);

void BM_StringsAndLists(benchmark::State& state) {
    LoopScript s([](kit::UcAssembler& a) {
        a.push_string("north").push_string("wind").str_cat().push_string("northwind").str_eq().pop_local(-4);
        a.push_byte(4);  // the value looked for
        a.push_byte(1).push_byte(2).push_byte(3).make_list(2, 3).push_byte(4).make_list(2, 1).list_append();
        a.in_list(2, false).pop_local(-6);
    });
    s.run(state);
}
BENCHMARK(BM_StringsAndLists);

void BM_IntrinsicCalls(benchmark::State& state) {
    LoopScript s(
        [](kit::UcAssembler& a) {
            a.push_local(counter).push_local(-4).call_intrinsic(4, 0x50).move_sp(-4).push_retval().pop_local(
                -4);
        },
        [](UCMachine& uc) {
            uc.register_intrinsic(
                0x50,
                [](IntrinsicArgs& args) -> std::uint16_t {
                    return static_cast<std::uint16_t>(args.u16_at(0) + args.u16_at(2));
                },
                "bench_add");
        });
    s.run(state);
}
BENCHMARK(BM_IntrinsicCalls);

}  // namespace
}  // namespace vr
