#include "usecode_loop.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace vr {

namespace {
constexpr std::uint16_t bench_class = 1;
}  // namespace

LoopScript::LoopScript(const LoopWork& work, const std::function<void(UCMachine&)>& setup) {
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
    a.push_local(counter).push_word(loop_rounds).lt().jump_if_zero(done);
    const auto work_start = a.here();
    work.body(a);
    const auto work_end = a.here();
    a.push_local(counter).push_byte(1).add().pop_local(counter).jump(loop);
    a.bind(done);
    a.suspend().jump(turn);
    if (work.functions) work.functions(a);

    std::vector<std::uint8_t> bytes = program.bytes();
    if (!file.open(std::move(bytes))) throw std::runtime_error(file.error());
    constexpr std::uint64_t head = 2, check = 4, step = 5, tail = 2;
    const std::uint64_t bodies =
        work.executed ? work.executed() : loop_rounds * count(a.offset_of(work_start), a.offset_of(work_end));
    per_turn = head + loop_rounds * (check + step) + bodies + check + tail;
    per_round = check + step + (bodies + loop_rounds / 2) / loop_rounds;

    const std::uint16_t pid = uc.spawn(bench_class, a.offset_of(entry), std::nullopt, {}, RunNow::no);
    process = process_as<UCProcess>(kernel.get_process(pid));
    // The first turn also reserves the locals; later ones start at `turn`.
    if (!process || !this->turn()) throw std::runtime_error("bench script failed");
}

std::uint64_t LoopScript::count(std::uint16_t from, std::uint16_t to) const {
    const std::uint8_t* body = file.class_body(bench_class);
    std::uint64_t n = 0;
    for (std::uint32_t ip = from; ip < to; ++n) {
        const std::uint32_t len = UCMachine::instruction_length(body + ip, to - ip);
        if (len == 0) throw std::runtime_error("bad bench code");
        ip += len;
    }
    return n;
}

void arithmetic_work(kit::UcAssembler& a) {
    constexpr std::int8_t counter = LoopScript::counter;
    // acc = acc + counter * 3 - counter / 7; flag = (acc >> 2) & 0xFF != 0; wide = 100000 + counter
    a.push_local(-4).push_local(counter).push_byte(3).mul().add();
    a.push_local(counter).push_byte(7).div().sub().pop_local(-4);
    a.push_byte(2).push_local(-4).shr().push_word(0xFF).bit_and().push_byte(0).ne().pop_local(-6);
    a.push_dword(100000).push_local(counter).extend().add32().truncate().pop_local(-8);
}

LoopWork calls_work() {
    constexpr std::int8_t counter = LoopScript::counter, total = -4;
    constexpr std::int8_t argument = 6;  // the callee's first argument, above its frame
    constexpr std::uint16_t limit = 30000;
    auto step = std::make_shared<kit::UcLabel>();
    LoopWork work;
    // total += step(counter); if total > 30000 then total -= 30000. The argument is dropped after
    // the call.
    work.body = [step](kit::UcAssembler& a) {
        *step = a.label();
        auto kept = a.label();
        a.push_local(counter).call(bench_class, *step).move_sp(-2);
        a.push_local(total).push_retval().add().pop_local(total);
        a.push_local(total).push_word(limit).gt().jump_if_zero(kept);
        a.push_local(total).push_word(limit).sub().pop_local(total);
        a.bind(kept);
    };
    // step(x): x % 3 == 0 gives x + 7; else an even x gives x - 1 and an odd one x * 2.
    work.functions = [step](kit::UcAssembler& a) {
        auto not_third = a.label(), even = a.label();
        a.bind(*step);
        a.push_local(argument).push_byte(3).mod().push_byte(0).eq().jump_if_zero(not_third);
        a.push_local(argument).push_byte(7).add().pop_retval().ret();
        a.bind(not_third);
        a.push_local(argument).push_byte(1).bit_and().jump_if_zero(even);
        a.push_local(argument).push_byte(2).mul().pop_retval().ret();
        a.bind(even);
        a.push_local(argument).push_byte(1).sub().pop_retval().ret();
    };
    // One turn from a total of 0 as the code above runs it: the result and the instructions, 11
    // for the call and the total's update, 4 for the test of the total and 4 for its decrease; 11,
    // 15 and 15 for the function's three ways.
    struct Turn {
        std::int32_t total = 0;
        std::uint64_t instructions = 0;
    };
    const auto mirror = [] {
        Turn t;
        for (std::int32_t x = 0; x < loop_rounds; ++x) {
            t.total += x % 3 == 0 ? x + 7 : (x & 1) == 0 ? x - 1 : x * 2;
            t.instructions += 11 + 4 + (x % 3 == 0 ? 11 : 15);
            if (t.total > limit) t.total -= limit, t.instructions += 4;
        }
        return t;
    };
    work.executed = [mirror] { return mirror().instructions; };
    work.check = [mirror](const UCProcess& p) {
        const std::uint32_t at = p.bp + static_cast<std::uint32_t>(static_cast<std::int32_t>(total));
        const auto left = static_cast<std::uint16_t>(p.stack[at] | p.stack[at + 1] << 8);
        return left == mirror().total;
    };
    return work;
}

}  // namespace vr
