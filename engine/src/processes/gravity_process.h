#pragma once
#include <cstdint>

#include "usecode/process.h"

namespace vr {

class World;
class Item;

// Moves one falling or thrown item (a character too) by its velocity: pulls it down, bounces it off
// walls, ceilings and what it falls on, slides it off edges and lands it. A landing character takes
// falling damage and plays its landing animation. Started only by `World::hurl_item`.
class GravityProcess : public Process {
public:
    // A character that drops this far or more is hurt when it lands.
    static constexpr std::int32_t hurting_drop = 80;
    // A drop this far or more kills.
    static constexpr std::int32_t fatal_drop = 104;
    // A flight ends after this many runs even when it never lands (an endless drop).
    static constexpr std::int32_t max_runs = 1800;

    // The damage of a character's landing after a drop: nothing below `hurting_drop`, all its hit
    // points from `fatal_drop` on.
    static std::int32_t fall_damage(std::int32_t drop, std::int32_t hit_points);

    GravityProcess(World& world, std::uint16_t id, std::int32_t dx, std::int32_t dy, std::int32_t dz,
                   std::int32_t gravity);
    // One step of the flight; ends the process when the item lands or leaves the map.
    void run() override;
    // Clears the item's gravity pid and its bouncing flag when they are still this process's.
    void on_terminate() override;
    const char* name() const override { return "gravity"; }
    static constexpr char tag[] = "gravity";
    const char* save_tag() const override { return tag; }
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    World& world;
    std::int32_t velocity_x;
    std::int32_t velocity_y;
    std::int32_t velocity_z;
    std::int32_t gravity;  // taken off the z velocity each run in free flight
    std::int32_t runs = 0;
    std::int32_t highest_z = -1;  // the highest z a falling character reached; -1 until known

private:
    // A falling Avatar steered toward a ledge grabs it and hangs instead of falling on; true when he did.
    bool avatar_catch(Item& object);
    // Ends the flight with the landing effects on a character.
    void land();
    // The fall onto something: bounce, slide off its edge, or land.
    void fall_onto(Item& item, std::uint16_t hit);
    // Turns the velocity by a random angle after a bounce off what it fell on.
    void scatter();
};

}  // namespace vr
