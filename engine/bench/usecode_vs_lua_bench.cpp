// The interpreter's loops against the same loops in Lua 5.4, the usual yardstick of a small
// embedded interpreter: an arithmetic loop, and one of calls and branches. Each side runs turns of a
// loop (1000 rounds each) for a while, the
// two taking turns run by run so that a machine busy with other work slows both alike; the
// program reports the median of the runs as time per loop iteration and per executed VM
// instruction, and the engine's figures as the median of the runs' multiples of Lua's. Lua's
// instruction count comes from a count hook in an untimed turn. Built without Lua (liblua5.4-dev,
// found with pkg-config) it says so and fails: a figure without its peer compares nothing, and
// vr_bench_usecode times the engine alone. Run a Release build for figures.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "usecode_loop.h"

#ifdef VOREN_HAVE_LUA
#include <lua.hpp>

namespace vr {
namespace {

constexpr int runs = 9;
constexpr double run_seconds = 0.25;

struct Figures {
    double per_iteration_ns = 0;
    double per_instruction_ns = 0;
    double instructions_per_iteration = 0;
};

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One side's loop: its turn, the turns a run takes and the time per turn of each run so far.
struct Side {
    explicit Side(std::function<void()> turn) : turn(std::move(turn)) {}

    std::function<void()> turn;
    std::uint64_t turns = 1;
    std::vector<double> per_turn_ns;

    // Warms up and sizes the runs to fill run_seconds.
    void size_runs() {
        const auto t0 = Clock::now();
        std::uint64_t n = 0;
        while (Clock::now() - t0 < std::chrono::duration<double>(run_seconds / 4)) {
            turn();
            ++n;
        }
        turns = std::max<std::uint64_t>(1, n * 4);
    }
    // Times one run; returns its time per turn.
    double run() {
        const auto start = Clock::now();
        for (std::uint64_t i = 0; i < turns; ++i) turn();
        const std::chrono::duration<double, std::nano> took = Clock::now() - start;
        per_turn_ns.push_back(took.count() / static_cast<double>(turns));
        return per_turn_ns.back();
    }
};

// Figures of one side from the median time of its runs' turns.
Figures figures(const Side& side, std::uint64_t instructions_per_turn, double per_round) {
    const double turn_ns = median(side.per_turn_ns);
    return {turn_ns / loop_rounds, turn_ns / static_cast<double>(instructions_per_turn), per_round};
}

Side usecode_side(LoopScript& s) {
    return Side([&s] {
        if (!s.turn()) throw std::runtime_error("the usecode script failed");
    });
}

// The same work as arithmetic_work, written as a Lua programmer would. The three results live in
// locals of the turn, as the script keeps them in locals of its frame, and are held to 16 bits as the
// script's 16-bit locals are.
constexpr const char* lua_arithmetic_loop = R"(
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

// The same work as calls_work. Its values stay below 32768, so no 16-bit masking is needed. (The
// script's total carries over from turn to turn, this one starts each turn at 0: the totals part by
// less than one decrease a turn of some thirty.)
constexpr const char* lua_calls_loop = R"(
local function step(x)
    if x % 3 == 0 then
        return x + 7
    elseif x & 1 == 0 then
        return x - 1
    else
        return x * 2
    end
end
local function turn(rounds)
    local total = 0
    local counter = 0
    while counter < rounds do
        total = total + step(counter)
        if total > 30000 then
            total = total - 30000
        end
        counter = counter + 1
    end
    return total
end
return turn
)";

std::uint64_t lua_counted = 0;

void count_instruction(lua_State*, lua_Debug*) {
    ++lua_counted;
}

// Calls the turn function kept at the top of the stack with `rounds` rounds.
void lua_turn(lua_State* L, int rounds) {
    const int top = lua_gettop(L);
    lua_pushvalue(L, -1);
    lua_pushinteger(L, rounds);
    if (lua_pcall(L, 1, LUA_MULTRET, 0) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
    lua_settop(L, top);
}

// A Lua state holding the loop's turn function, with the instructions of one turn and of one round.
class LuaLoop {
public:
    explicit LuaLoop(const char* source) : m_state(luaL_newstate()) {
        if (!m_state) throw std::runtime_error("no Lua state");
        if (luaL_loadstring(m_state, source) != LUA_OK || lua_pcall(m_state, 0, 1, 0) != LUA_OK) {
            const std::runtime_error e(lua_tostring(m_state, -1));
            lua_close(m_state);
            throw e;
        }
        // One round's instructions as the difference of two turn lengths.
        per_turn = counted(loop_rounds);
        per_round = static_cast<double>(per_turn - counted(loop_rounds - 1));
    }
    ~LuaLoop() { lua_close(m_state); }
    LuaLoop(const LuaLoop&) = delete;
    LuaLoop& operator=(const LuaLoop&) = delete;

    Side side() {
        return Side([L = m_state] { lua_turn(L, loop_rounds); });
    }

    std::uint64_t per_turn = 0;
    double per_round = 0;

private:
    std::uint64_t counted(int rounds) {
        lua_counted = 0;
        lua_sethook(m_state, count_instruction, LUA_MASKCOUNT, 1);
        lua_turn(m_state, rounds);
        lua_sethook(m_state, nullptr, 0, 0);
        return lua_counted;
    }

    lua_State* m_state;
};

void print_row(const char* name, const Figures& f) {
    std::printf("%-10s %14.1f %16.2f %18.0f\n", name, f.per_iteration_ns, f.per_instruction_ns,
                f.instructions_per_iteration);
}

// Times one loop on both sides, the runs alternating, and prints its rows.
void compare(const char* name, const LoopWork& work, const char* lua_source) {
    std::printf("%s loop, %d rounds a turn, median of %d runs\n", name, loop_rounds, runs);
    std::printf("%-10s %14s %16s %18s\n", "", "ns/iteration", "ns/instruction", "instructions/iter");
    LoopScript script(work);
    if (work.check && !work.check(*script.process))
        std::printf("usecode: the first turn left another result than the loop computes: MISMATCH\n");
    Side engine = usecode_side(script);
    engine.size_runs();
    LuaLoop lua_loop(lua_source);
    Side lua = lua_loop.side();
    lua.size_runs();
    std::vector<double> ratios;
    for (int r = 0; r < runs; ++r) {
        const double engine_ns = engine.run();
        ratios.push_back(engine_ns / lua.run());
    }
    const Figures engine_figures = figures(engine, script.per_turn, static_cast<double>(script.per_round));
    const Figures lua_figures = figures(lua, lua_loop.per_turn, lua_loop.per_round);
    print_row("usecode", engine_figures);
    print_row("Lua 5.4", lua_figures);
    // Both sides' time per iteration and per instruction keep one proportion within a run.
    const double ratio = median(ratios);
    const double instruction_ratio =
        ratio * (static_cast<double>(lua_loop.per_turn) / static_cast<double>(script.per_turn));
    std::printf("%-10s %13.2fx %15.2fx\n", "ratio", ratio, instruction_ratio);
}

int run() {
    compare("arithmetic", LoopWork{arithmetic_work, {}, {}, {}}, lua_arithmetic_loop);
    std::printf("\n");
    compare("calls and branches", calls_work(), lua_calls_loop);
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

#else

int main() {
    std::fprintf(stderr,
                 "usecode vs lua: built without Lua 5.4 (liblua5.4-dev; scripts/setup --bench installs it), "
                 "so there is nothing to compare against\n");
    return 1;
}

#endif
