#pragma once
// Small processes of the world: handles to wait on, countdowns and one-shot world services.
#include <cstdint>
#include <functional>

#include "usecode/process.h"
#include "world/process_types.h"

namespace vr {

class WorldObjects;
class WorldProcesses;
class WorldUpkeep;

// Waits a count of runs: a count of k ends on its k-th run, 0 or less on its first.
class DelayProcess : public Process {
public:
    explicit DelayProcess(std::int32_t count) : count(count) {}
    void run() override;
    const char* name() const override { return "delay"; }
    static constexpr char tag[] = "delay";
    const char* save_tag() const override { return tag; }
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    std::int32_t count;
};

// A handle that scripts wait on; does nothing when run and ends only when its holder (a gump, the
// target pick) terminates it with a result. An optional callback is called with that result.
class NotifyProcess : public Process {
public:
    NotifyProcess() { type = process_type::notify; }
    void run() override {}
    void on_terminate() override;
    const char* name() const override { return "gump notify"; }
    static constexpr char tag[] = "notify";
    const char* save_tag() const override { return tag; }

    // Not saved: a loaded handle comes back without it.
    std::function<void(std::uint32_t)> callback;
};

// Destroys its item on its turn (the deferred destruction of an item).
class DestroyItemProcess : public Process {
public:
    DestroyItemProcess(WorldObjects& world, std::uint16_t id);
    void run() override;
    const char* name() const override { return "destroy item"; }
    const char* save_tag() const override { return "destroy"; }

    WorldObjects& world;
};

// Runs the world's egg pass on every turn; a map change ends it.
class EggHatcherProcess : public Process {
public:
    explicit EggHatcherProcess(WorldUpkeep& world) : world(world) {}
    void run() override;
    const char* name() const override { return "egg hatcher"; }
    static constexpr char tag[] = "egghatch";
    const char* save_tag() const override { return tag; }

    WorldUpkeep& world;
};

// Teleports the Avatar to an egg of a map on its first run, then ends.
class TeleportProcess : public Process {
public:
    TeleportProcess(WorldUpkeep& world, std::int32_t map, std::int32_t egg);
    void run() override;
    const char* name() const override { return "teleport"; }
    static constexpr char tag[] = "teleport";
    const char* save_tag() const override { return tag; }
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    WorldUpkeep& world;
    std::int32_t map;
    std::int32_t egg;
};

// Ends an actor's feigned death after a pause of 900 runs.
class ClearFeignProcess : public Process {
public:
    static constexpr std::int32_t pause_runs = 900;

    ClearFeignProcess(WorldObjects& objects, WorldProcesses& processes, std::uint16_t actor);
    void run() override;
    const char* name() const override { return "clear feign death"; }
    const char* save_tag() const override { return "clearfeign"; }
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    WorldObjects& objects;
    WorldProcesses& processes;
    std::int32_t phase = 0;
};

}  // namespace vr
