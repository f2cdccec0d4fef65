#pragma once
#include <functional>
#include <string_view>

namespace vr {

// An optional listener told, by name, each step of the World's construction, destruction and world
// step as it happens; empty unless a test or a debug tool sets it. Main thread only.
using WorldTrace = std::function<void(std::string_view step)>;
WorldTrace& world_trace();

// Sets the listener for its lifetime and puts the previous one back.
class ScopedWorldTrace {
public:
    explicit ScopedWorldTrace(WorldTrace trace) : m_saved(std::move(world_trace())) {
        world_trace() = std::move(trace);
    }
    ~ScopedWorldTrace() { world_trace() = std::move(m_saved); }
    ScopedWorldTrace(const ScopedWorldTrace&) = delete;
    ScopedWorldTrace& operator=(const ScopedWorldTrace&) = delete;

private:
    WorldTrace m_saved;
};

}  // namespace vr
