#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <set>

namespace vr {

class World;

// The engine's new creatures. For now the set of actors it drives (always empty) and hooks that
// handle nothing.
class Creatures {
public:
    explicit Creatures(World& world) : world(world) {}
    Creatures(const Creatures&) = delete;
    Creatures& operator=(const Creatures&) = delete;

    // True when the look at a new creature was handled (the look event is then not sent).
    bool look(std::uint16_t actor);
    // Reacts to bait near water; the got-hit event is still sent.
    void on_bait(std::uint16_t item, std::uint16_t first_arg);
    void tick();
    void reset();

    // Appends the creatures' option row to the registry, once per process.
    static void register_options();

    World& world;
    bool enabled = false;
    std::set<std::uint16_t> driven;  // actors the feature drives itself
};

// The creature data record of a shape: hit-point range (bytes 2-3), dexterity range (bytes 4-5),
// alignment byte (9: low nibble alignment, high nibble enemy alignment), flags (12; 0x10 undead).
struct CreatureRecord {
    std::array<std::uint8_t, 16> bytes{};
    std::uint8_t min_hit_points() const { return bytes[2]; }
    std::uint8_t max_hit_points() const { return bytes[3]; }
    std::uint8_t min_dexterity() const { return bytes[4]; }
    std::uint8_t max_dexterity() const { return bytes[5]; }
    std::uint8_t alignment() const { return bytes[9] & 0x0F; }
    std::uint8_t enemy_alignment() const { return bytes[9] >> 4; }
    bool undead() const { return bytes[12] & 0x10; }
};

// The creature record of a shape; none until the creature data is read.
std::optional<CreatureRecord> creature_record(std::uint16_t shape);

}  // namespace vr
