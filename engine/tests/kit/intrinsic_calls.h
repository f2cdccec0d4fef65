#pragma once
// Calls registered intrinsics the way the interpreter does: the argument bytes on top of the calling
// script's stack, then the slot's function object. Header only: include it only from test programs
// that link the usecode machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "usecode/intrinsic_args.h"
#include "usecode/uc_machine.h"
#include "usecode/uc_process.h"

namespace vr::kit {

// Argument bytes in call order, the first argument first, each value little-endian.
struct ArgBytes {
    std::vector<std::uint8_t> bytes;

    ArgBytes& u16(std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    // A usecode pointer: the low word (a stack offset, or an immediate's value), then the high word
    // (a pid, or 0x8000 for an immediate).
    ArgBytes& pointer(std::uint16_t high, std::uint16_t low) { return u16(low).u16(high); }
    ArgBytes& ptr(std::uint32_t p) {
        return pointer(static_cast<std::uint16_t>(p >> 16), static_cast<std::uint16_t>(p));
    }
    // The item argument: an immediate pointer to the object id, the script's `this`.
    ArgBytes& item(std::uint16_t id) { return pointer(0x8000, id); }
};

// One 16-bit argument per value.
inline std::vector<std::uint8_t> words(std::initializer_list<std::uint16_t> values) {
    ArgBytes out;
    for (std::uint16_t v : values) out.u16(v);
    return std::move(out.bytes);
}

// Pushes the bytes onto the caller's stack, as a script pushes its arguments, and gives the call's
// view of them. The caller's sp stays lowered past them.
inline IntrinsicArgs push_args(UCMachine& uc, UCProcess& caller, std::span<const std::uint8_t> bytes,
                               std::uint16_t number = 0) {
    caller.sp -= static_cast<std::uint32_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), caller.stack.begin() + caller.sp);
    return IntrinsicArgs{&uc, &caller, caller.stack.data() + caller.sp,
                         static_cast<std::uint32_t>(bytes.size()), number};
}

// Calls intrinsic `number` of the machine and gives its result. With a caller the bytes lie on top of
// its stack during the call and its sp comes back afterwards; without one they are read where they
// are. An empty slot fails the test and gives 0.
inline std::uint16_t call_intrinsic(UCMachine& uc, std::uint16_t number,
                                    const std::vector<std::uint8_t>& bytes, UCProcess* caller = nullptr) {
    const Intrinsic& fn = uc.intrinsic(number);
    EXPECT_TRUE(fn) << "intrinsic " << number << " is registered";
    if (!fn) return 0;
    if (!caller) {
        IntrinsicArgs args{&uc, nullptr, bytes.data(), static_cast<std::uint32_t>(bytes.size()), number};
        return fn(args);
    }
    const std::uint32_t sp = caller->sp;
    IntrinsicArgs args = push_args(uc, *caller, bytes, number);
    const std::uint16_t result = fn(args);
    caller->sp = sp;
    return result;
}

inline std::uint16_t call_intrinsic(UCMachine& uc, std::uint16_t number,
                                    std::initializer_list<std::uint16_t> values,
                                    UCProcess* caller = nullptr) {
    return call_intrinsic(uc, number, words(values), caller);
}

// The same on the machine of a world (anything with a `usecode` machine).
template <typename Owner>
requires requires(Owner& owner) {
    static_cast<UCMachine&>(owner.usecode);
}
std::uint16_t call_intrinsic(Owner& owner, std::uint16_t number, const std::vector<std::uint8_t>& bytes,
                             UCProcess* caller = nullptr) {
    return call_intrinsic(owner.usecode, number, bytes, caller);
}

template <typename Owner>
requires requires(Owner& owner) {
    static_cast<UCMachine&>(owner.usecode);
}
std::uint16_t call_intrinsic(Owner& owner, std::uint16_t number, std::initializer_list<std::uint16_t> values,
                             UCProcess* caller = nullptr) {
    return call_intrinsic(owner.usecode, number, words(values), caller);
}

// A script process that is never run, only named as the caller of an intrinsic: its class, pid and
// item as given, its stack empty.
inline std::unique_ptr<UCProcess> script_caller(UCMachine& uc, std::uint16_t code_class,
                                                std::uint16_t pid = 0, std::uint16_t item = 0) {
    auto p = std::make_unique<UCProcess>(uc, code_class, 0, false, std::vector<std::uint8_t>{},
                                         std::vector<std::uint8_t>{});
    p->code_class = code_class;
    p->pid = pid;
    p->item = item;
    return p;
}

template <typename Owner>
requires requires(Owner& owner) {
    static_cast<UCMachine&>(owner.usecode);
}
std::unique_ptr<UCProcess> script_caller(Owner& owner, std::uint16_t code_class, std::uint16_t pid = 0,
                                         std::uint16_t item = 0) {
    return script_caller(owner.usecode, code_class, pid, item);
}

}  // namespace vr::kit
