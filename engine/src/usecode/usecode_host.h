#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace vr {

// The world as the usecode machine sees it: the calls through which the interpreter reaches the
// objects of the running game. The world implements it; tests use a recording fake.
class UsecodeHost {
public:
    virtual ~UsecodeHost() = default;
    // Appends to `out` the object ids of search kind `kind` with parameters a and b for which the
    // loop script is true.
    virtual void loop_search(int kind, std::uint16_t a, std::uint16_t b, std::span<const std::uint8_t> script,
                             std::vector<std::uint16_t>& out) = 0;
    // True when an object holds the id.
    virtual bool object_exists(std::uint16_t id) const = 0;
};

}  // namespace vr
