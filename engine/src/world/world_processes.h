#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <random>

#include "usecode/kernel.h"
#include "usecode/uc_machine.h"
#include "world/process_hooks.h"

namespace vr {

class GameData;

// The world's processes: the kernel that runs them, the usecode machine, the factory of the
// processes the world starts, the camera and the characters' processes, the game clock (which runs on
// the kernel's frames) and the world's generator.
class WorldProcesses {
public:
    static constexpr std::uint32_t rng_seed = 12345;
    // Game steps in one game hour.
    static constexpr std::int64_t steps_per_hour = 27000;

    // Makes the processes the world starts; absent in a bare world, which then starts none.
    std::unique_ptr<ProcessHooks> processes;
    // Play the intro movie at the new game being set up (the start-up process reads it), and at a
    // new game the menu starts later in the run (which sets `intro_now` from it).
    bool intro_now = false;
    bool intro_later = false;
    std::mt19937 rng{rng_seed};
    // Replaces the generator's draws when set (a test scripts its rolls); asked only for n of 2 or
    // more, its answer taken modulo n.
    std::function<std::int32_t(std::int32_t n)> scripted_random;
    bool trace_events = false;
    std::uint64_t events_spawned = 0;
    Kernel kernel;
    UCMachine usecode;
    std::uint16_t camera_pid = 0;
    std::uint16_t notify_pid = 0;
    std::uint16_t avatar_mover_pid = 0;
    std::int32_t clock_offset = 0;

    // 0..n-1 from the world's generator (the next output modulo n); 0 without a draw for n < 2.
    std::int32_t random(std::int32_t n);
    // The game clock in world steps: clock_offset + kernel frames / 2.
    std::int64_t game_time() const;
    // Sets the clock so that the game time becomes h game hours.
    void set_time_hours(std::int32_t hours);
    // The object the live camera follows; 0 when none.
    std::uint16_t camera_position() const;
    // Replaces the world's notify handle with a new one; its pid.
    std::uint16_t notify();

    // Camera services: each ends the previous camera process and starts a new one.
    virtual void camera_follow(std::uint16_t id) = 0;
    virtual void camera_move_to(std::int32_t x, std::int32_t y, std::int32_t z) = 0;
    virtual void camera_scroll_to(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t steps) = 0;

    // Character processes; each returns the new process's pid, 0 when not started.
    virtual std::uint16_t start_actor_anim(std::uint16_t actor, std::int32_t animation,
                                           std::int32_t direction, std::int32_t steps) = 0;
    // The same for a gesture such as a cast: the action plays whole and never strikes, even when an
    // attack stands in for a gesture the shape does not have.
    virtual std::uint16_t start_actor_gesture(std::uint16_t actor, std::int32_t animation,
                                              std::int32_t direction) = 0;
    virtual std::uint16_t pathfind_to(std::uint16_t actor, std::int32_t x, std::int32_t y, std::int32_t z,
                                      std::uint16_t target) = 0;
    virtual std::uint16_t set_activity(std::uint16_t actor, std::int32_t activity) = 0;
    virtual void set_in_combat(std::uint16_t actor) = 0;
    virtual void clear_in_combat(std::uint16_t actor) = 0;

protected:
    explicit WorldProcesses(const GameData& data);
    ~WorldProcesses() = default;
};

}  // namespace vr
