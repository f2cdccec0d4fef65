#pragma once
// Calls a registered intrinsic of a World directly, with argument bytes built from 16-bit words.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "usecode/intrinsic_args.h"
#include "usecode/uc_process.h"
#include "world/world.h"

namespace vr::test {

// Little-endian argument bytes, one 16-bit slot per word.
inline std::vector<std::uint8_t> words(std::initializer_list<std::uint16_t> values) {
    std::vector<std::uint8_t> out;
    for (std::uint16_t v : values) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return out;
}

// Runs intrinsic `number` of the world with the bytes, as called by `caller` (may be null).
inline std::uint16_t call_intrinsic(World& world, std::uint16_t number,
                                    const std::vector<std::uint8_t>& bytes, UCProcess* caller = nullptr) {
    IntrinsicArgs args;
    args.machine = &world.usecode;
    args.process = caller;
    args.bytes = bytes.data();
    args.count = static_cast<std::uint32_t>(bytes.size());
    args.number = number;
    return world.usecode.intrinsics[number](args);
}

inline std::uint16_t call_intrinsic(World& world, std::uint16_t number,
                                    std::initializer_list<std::uint16_t> values,
                                    UCProcess* caller = nullptr) {
    return call_intrinsic(world, number, words(values), caller);
}

// A script process that is never run, only named as the caller of an intrinsic.
inline std::unique_ptr<UCProcess> script_caller(World& world, std::uint16_t code_class, std::uint16_t pid = 0,
                                                std::uint16_t item = 0) {
    auto p = std::make_unique<UCProcess>(world.usecode, code_class, 0, false, std::vector<std::uint8_t>{},
                                         std::vector<std::uint8_t>{});
    p->code_class = code_class;
    p->pid = pid;
    p->item = item;
    return p;
}

}  // namespace vr::test
