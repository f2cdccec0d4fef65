#pragma once
// Walking the Avatar to an item out of reach, then using it or carrying out the drop asked for.
#include <cstdint>

#include "gamemode/drag_and_drop.h"
#include "platform/input_event.h"

namespace vr {

class GameMode;

// What a walk to an item is for: nothing, using it, or taking it (carrying out a drop on arrival).
inline constexpr std::int32_t kActNone = 0, kActUse = 1, kActTake = 2;

struct PendingAct {
    std::int32_t action = kActNone;
    std::uint16_t target = 0;
    DropAt request;
    std::uint16_t walker = 0;  // the pid of the Avatar's walk
    std::int32_t retries = 0;  // walks started anew after one stopped short
    std::int32_t steps = 0;    // game updates since the walk began
};

class WalkToAct {
public:
    explicit WalkToAct(GameMode& game) : m_game(game) {}
    WalkToAct(const WalkToAct&) = delete;
    WalkToAct& operator=(const WalkToAct&) = delete;

    // Whether a walk to the item is allowed, and whether the Avatar finds a safe way there now.
    bool can_reach(std::uint16_t target) const;
    bool safe_path_exists(std::uint16_t target) const;
    // Starts a walk to use (kActUse) or take (kActTake, carrying out `request`) the item; false when
    // the caller should act at once or not at all.
    bool start(std::int32_t action, std::uint16_t target, const DropAt* request);
    // Once per game update: gives the walk up, waits for it or acts on arrival.
    void tick();
    void cancel(const char* reason);
    // A key or button press gives up the walk.
    void cancel_on_input(const InputEvent& event);

    // The walk under way; its action is kActNone when there is none.
    PendingAct pending;
    // How far, in world units between the boxes, a walk may go; 0 or less: never.
    std::int32_t range = 512;

private:
    std::uint16_t start_walker(std::uint16_t target);
    bool walker_alive() const;

    GameMode& m_game;
};

}  // namespace vr
