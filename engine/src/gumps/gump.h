#pragma once
#include <cstdint>

namespace vr {

// An interface window. For now only what the world reads or sets; drawing and input join later.
class Gump {
public:
    Gump() = default;
    Gump(const Gump&) = delete;
    Gump& operator=(const Gump&) = delete;
    virtual ~Gump() = default;

    // Once per world step while open.
    virtual void tick() {}
    // Called by the purge when the gump is removed, before its notify process is ended.
    virtual void on_close() {}

    bool closing = false;          // asks the list to close it at the next purge
    bool modal = false;            // blocks the world while open
    bool close_on_reset = false;   // closed by a map change and by closing item windows
    std::uint16_t notify_pid = 0;  // ended with `result` when the gump closes
    std::uint32_t result = 0;
    std::int32_t layer = 0;
    std::uint64_t serial = 0;  // order of opening, set by the list
};

// A container's window, whose owner is the container's object id.
class ContainerGump : public Gump {
public:
    ContainerGump(std::uint16_t owner, std::uint16_t shape) : owner(owner), shape(shape) {
        close_on_reset = true;
    }
    std::uint16_t owner;
    std::uint16_t shape;
};

// The equipment window of the Avatar or a party member.
class PaperdollGump : public ContainerGump {
public:
    explicit PaperdollGump(std::uint16_t actor) : ContainerGump(actor, 0) {}
};

}  // namespace vr
