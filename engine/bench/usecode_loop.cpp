#include "usecode_loop.h"

#include <stdexcept>
#include <vector>

namespace vr {

namespace {
constexpr std::uint16_t bench_class = 1;
}  // namespace

LoopScript::LoopScript(const std::function<void(kit::UcAssembler&)>& work,
                       const std::function<void(UCMachine&)>& setup) {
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
    work(a);
    const auto work_end = a.here();
    a.push_local(counter).push_byte(1).add().pop_local(counter).jump(loop);
    a.bind(done);
    a.suspend().jump(turn);

    std::vector<std::uint8_t> bytes = program.bytes();
    if (!file.open(std::move(bytes))) throw std::runtime_error(file.error());
    constexpr std::uint64_t head = 2, check = 4, step = 5, tail = 2;
    per_round = check + count(a.offset_of(work_start), a.offset_of(work_end)) + step;
    per_turn = head + loop_rounds * per_round + check + tail;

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

}  // namespace vr
