// The interpreter's arithmetic loop against the same loop in Lua 5.4, the usual yardstick of a
// small embedded interpreter. Each side runs turns of the loop (1000 rounds each) for a while; the
// program reports the median of several such runs as time per loop iteration and per executed VM
// instruction, and the engine's figures as multiples of Lua's. Lua's instruction count comes from
// a count hook in an untimed turn. Built without Lua (liblua5.4-dev, found with pkg-config), it
// times the engine's side alone. Run a Release build for figures.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>
#include <vector>

#include "usecode_loop.h"

#ifdef VOREN_HAVE_LUA
#include <lua.hpp>
#endif

namespace vr {
namespace {

constexpr int runs = 9;
constexpr double run_seconds = 0.25;

struct Figures {
    double per_iteration_ns = 0;
    double per_instruction_ns = 0;
    double instructions_per_iteration = 0;
};

// The median over `runs` runs of the time per turn, each run as many turns as fill run_seconds.
double median_turn_ns(const std::function<void()>& turn) {
    using Clock = std::chrono::steady_clock;
    // Warm up and size the runs.
    const auto t0 = Clock::now();
    std::uint64_t n = 0;
    while (Clock::now() - t0 < std::chrono::duration<double>(run_seconds / 4)) {
        turn();
        ++n;
    }
    const std::uint64_t turns = std::max<std::uint64_t>(1, n * 4);
    std::vector<double> per_turn;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        for (std::uint64_t i = 0; i < turns; ++i) turn();
        const std::chrono::duration<double, std::nano> took = Clock::now() - start;
        per_turn.push_back(took.count() / static_cast<double>(turns));
    }
    std::sort(per_turn.begin(), per_turn.end());
    return per_turn[per_turn.size() / 2];
}

Figures usecode_side() {
    LoopScript s(arithmetic_work);
    const double turn_ns = median_turn_ns([&s] {
        if (!s.turn()) throw std::runtime_error("the usecode script failed");
    });
    return {turn_ns / loop_rounds, turn_ns / static_cast<double>(s.per_turn),
            static_cast<double>(s.per_round)};
}

#ifdef VOREN_HAVE_LUA
// The same work as arithmetic_work, written as a Lua programmer would. The three results live in
// locals of the turn, as the script keeps them in locals of its frame, and are held to 16 bits as the
// script's 16-bit locals are.
constexpr const char* lua_loop = R"(
local function turn(rounds)
    local acc, flag, wide = 0, false, 0
    local counter = 0
    while counter < rounds do
        acc = (acc + counter * 3 - counter // 7) & 0xFFFF
        flag = (acc >> 2) & 0xFF ~= 0
        wide = (100000 + counter) & 0xFFFF
        counter = counter + 1
    end
    return acc, flag, wide
end
return turn
)";

std::uint64_t lua_counted = 0;

void count_instruction(lua_State*, lua_Debug*) {
    ++lua_counted;
}

// Calls the turn function kept at the top of the stack with `rounds` rounds.
void lua_turn(lua_State* L, int rounds) {
    lua_pushvalue(L, -1);
    lua_pushinteger(L, rounds);
    if (lua_pcall(L, 1, 3, 0) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
    lua_pop(L, 3);
}

Figures lua_side() {
    lua_State* L = luaL_newstate();
    if (!L) throw std::runtime_error("no Lua state");
    if (luaL_loadstring(L, lua_loop) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
        const std::runtime_error e(lua_tostring(L, -1));
        lua_close(L);
        throw e;
    }
    // Instructions of one turn, and of one round as the difference of two turn lengths.
    auto counted = [L](int rounds) {
        lua_counted = 0;
        lua_sethook(L, count_instruction, LUA_MASKCOUNT, 1);
        lua_turn(L, rounds);
        lua_sethook(L, nullptr, 0, 0);
        return lua_counted;
    };
    const std::uint64_t per_turn = counted(loop_rounds);
    const double per_round = static_cast<double>(per_turn - counted(loop_rounds - 1));
    const double turn_ns = median_turn_ns([L] { lua_turn(L, loop_rounds); });
    lua_close(L);
    return {turn_ns / loop_rounds, turn_ns / static_cast<double>(per_turn), per_round};
}
#endif

void print_row(const char* name, const Figures& f) {
    std::printf("%-10s %14.1f %16.2f %18.0f\n", name, f.per_iteration_ns, f.per_instruction_ns,
                f.instructions_per_iteration);
}

int run() {
#ifndef VOREN_HAVE_LUA
    std::printf("usecode vs lua: built without Lua 5.4 (liblua5.4-dev), the engine's side alone\n");
#endif
    std::printf("arithmetic loop, %d rounds a turn, median of %d runs\n", loop_rounds, runs);
    std::printf("%-10s %14s %16s %18s\n", "", "ns/iteration", "ns/instruction", "instructions/iter");
    const Figures engine = usecode_side();
    print_row("usecode", engine);
#ifdef VOREN_HAVE_LUA
    const Figures lua = lua_side();
    print_row("Lua 5.4", lua);
    std::printf("%-10s %13.2fx %15.2fx\n", "ratio", engine.per_iteration_ns / lua.per_iteration_ns,
                engine.per_instruction_ns / lua.per_instruction_ns);
#endif
    return 0;
}

}  // namespace
}  // namespace vr

int main() {
    try {
        return vr::run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "usecode vs lua: %s\n", e.what());
        return 1;
    }
}
