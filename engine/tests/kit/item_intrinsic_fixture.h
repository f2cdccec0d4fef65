#pragma once
// A world with a live usecode process to call its item intrinsics from (with the kit's intrinsic
// calls), and a few item helpers for their tests.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "kit/intrinsic_calls.h"
#include "kit/world_fixture.h"
#include "usecode/uc_process.h"
#include "world/item.h"

namespace vr::test {

using kit::ArgBytes;

struct IntrinsicWorld : kit::TestWorld {
    UCProcess* caller = nullptr;
    // Where pointer arguments that receive results point into the caller's stack.
    static constexpr std::uint16_t scratch = 64;

    IntrinsicWorld() {
        caller = start<UCProcess>(world->usecode, std::uint16_t{0}, std::uint16_t{0}, false,
                                  std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{});
    }

    std::uint16_t pid() const { return caller->pid; }

    // Calls the slot's function with the bytes on top of the caller's stack; 0 (and a failure) when the
    // slot is empty.
    std::uint16_t call(std::uint16_t number, const ArgBytes& args) {
        return kit::call_intrinsic(world->usecode, number, args.bytes, caller);
    }
    std::uint16_t call_on(std::uint16_t number, std::uint16_t id) {
        return call(number, ArgBytes{}.item(id));
    }
    std::uint16_t call_on(std::uint16_t number, std::uint16_t id, std::uint16_t arg) {
        return call(number, ArgBytes{}.item(id).u16(arg));
    }

    Item& item(std::uint16_t id) { return *world->objects.find(id); }

    // An item of `shape` inside a container inside another, both of `holder` shape; the outer one at
    // the point.
    struct Nest {
        std::uint16_t outer = 0, inner = 0, item = 0;
    };
    Nest nest(std::uint16_t holder, std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z) {
        Nest n{place(holder, x, y, z), place(holder, x, y, z), place(shape, x, y, z)};
        EXPECT_TRUE(world->move_to_container(n.inner, n.outer, false, false));
        EXPECT_TRUE(world->move_to_container(n.item, n.inner, false, false));
        return n;
    }

    // The u16 at a byte offset of the caller's stack.
    std::uint16_t stack_u16(std::uint32_t at) const {
        return static_cast<std::uint16_t>(caller->stack[at] | (caller->stack[at + 1] << 8));
    }
};

}  // namespace vr::test
