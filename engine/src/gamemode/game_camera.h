#pragma once
// The view between world steps: it follows the actors and the view centre step by step and blends
// them for frames drawn between two steps.
#include <cstdint>
#include <map>

#include "gamemode/view_mapping.h"
#include "world/current_map.h"

namespace vr {

class GameMode;

class GameCamera {
public:
    explicit GameCamera(GameMode& game) : m_game(game) {}
    GameCamera(const GameCamera&) = delete;
    GameCamera& operator=(const GameCamera&) = delete;

    // After each world step: the actors' tracks and the view centre move on.
    void follow();
    // An actor's point blended for the current frame; false when it has no track.
    bool smoothed_position(std::uint16_t id, WorldPoint& at) const;
    // Places the view for a frame drawn at output `scale`, `alpha` of the way through the world
    // step and `dt` seconds after the last frame; the World learns the view's size.
    void place(std::int32_t scale, double alpha, double dt);

    // Each actor's last move, the view centre at the last two steps (of the map `centre_map`; -1
    // before the first), the smoothing of its jumps and the fraction of the step at the last frame.
    std::map<std::uint16_t, ActorTrack> tracks;
    WorldPoint centre_prev, centre_now;
    std::int32_t centre_map = -1;
    CameraSmoothing smoothing;
    double frame_alpha = 0.0;

private:
    // Moves the remembered points of the view along when the stitched world has re-based them.
    void take_map_shift(std::int32_t map);

    GameMode& m_game;
    // The stitched world's last re-basing of coordinates that the camera took over.
    std::uint32_t m_shift_serial = 0;
};

}  // namespace vr
