// Interpreter speed in instructions per second: a tight arithmetic loop, string and list work, and
// intrinsic calls through the table. Each benchmark iteration is one turn of a script that runs
// its loop `loop_rounds` times and suspends. Run a Release build for figures.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "alloc_count.h"
#include "usecode_loop.h"

namespace vr {
namespace {

// Turns run before the allocations are counted: a new machine hands out string and list ids
// through the whole id space before it reuses one, and the storage of each id is made on its
// first use. The figure is that of a machine which has run for a while.
constexpr int warm_up_turns = 100;

// One turn per benchmark iteration, with the instructions per second and the heap allocations
// per turn.
void run_turns(LoopScript& s, benchmark::State& state) {
    for (int i = 0; i < warm_up_turns; ++i) {
        if (!s.turn()) {
            state.SkipWithError("the script failed");
            return;
        }
    }
    const std::size_t allocations = heap_allocations();
    for (auto _ : state) {
        if (!s.turn()) {
            state.SkipWithError("the script failed");
            break;
        }
    }
    const auto turns = static_cast<double>(state.iterations());
    state.counters["instructions/s"] =
        benchmark::Counter(turns * static_cast<double>(s.per_turn), benchmark::Counter::kIsRate);
    state.counters["allocs/turn"] = static_cast<double>(heap_allocations() - allocations) / turns;
}

constexpr std::int8_t counter = LoopScript::counter;

void BM_ArithmeticLoop(benchmark::State& state) {
    LoopScript s(arithmetic_work);
    run_turns(s, state);
}
BENCHMARK(BM_ArithmeticLoop);

void BM_StringsAndLists(benchmark::State& state) {
    LoopScript s([](kit::UcAssembler& a) {
        a.push_string("north").push_string("wind").str_cat().push_string("northwind").str_eq().pop_local(-4);
        a.push_byte(4);  // the value looked for
        a.push_byte(1).push_byte(2).push_byte(3).make_list(2, 3).push_byte(4).make_list(2, 1).list_append();
        a.in_list(2, false).pop_local(-6);
    });
    run_turns(s, state);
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
    run_turns(s, state);
}
BENCHMARK(BM_IntrinsicCalls);

}  // namespace
}  // namespace vr
