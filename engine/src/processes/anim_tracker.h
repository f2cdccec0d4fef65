#pragma once
// Steps a character through one action of the animation data, testing each step against the world.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gamedata/anim_data.h"
#include "gamedata/type_flags.h"
#include "world/collision.h"
#include "world/collision_queries.h"
#include "world/recycled_blocks.h"

namespace vr {

class PartyHooks;
class SaveWriter;
class SaveReader;

// Where an action's step unit moves a character, per direction (0 toward -y, clockwise).
inline constexpr std::array<std::int32_t, 8> direction_x = {0, 1, 1, 1, 0, -1, -1, -1};
inline constexpr std::array<std::int32_t, 8> direction_y = {-1, -1, 0, 1, 1, 1, 0, -1};

// The state a character has, or will have, between actions.
struct AnimState {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::uint8_t direction = 0;  // 0..7
    std::uint16_t last_action = 0;
    std::uint16_t last_direction = 0;
    std::uint8_t first_step = 0;  // which half a two-halves action plays next
    std::uint8_t flipped = 0;
    std::uint8_t in_combat = 0;
};

// A move of the whole action.
struct AnimDelta {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
};

// One action of one character played frame by frame on a simulated position; the character itself
// is never touched. A value object with one owner; inactive until `init` succeeds.
class AnimTracker {
public:
    // Results of `run_to_end`.
    static constexpr int end_blocked = 0;
    static constexpr int end_unsafe = 1;
    static constexpr int end_safe = 2;
    // Frames appended after the first one at most: bounds a sequence that would never meet its end.
    static constexpr std::size_t max_extra_frames = 256;

    // Over the collision queries; the party (which may be absent) decides whom an attack passes by.
    AnimTracker(const Collision& collision, const std::unique_ptr<PartyHooks>& party)
        : collision(collision), party(party) {}
    // Leaves its frame list for the next tracker.
    ~AnimTracker();
    // The trackers of animation processes come and go with each action played.
    static void* operator new(std::size_t size) { return RecycledBlocks<AnimTracker>::take(size); }
    static void operator delete(void* p, std::size_t size) { RecycledBlocks<AnimTracker>::give(p, size); }

    // Starts afresh on the actor's action in a direction (8 or more: the start state's own), from
    // `state` or else from the actor as it is; `max_frames` > 0 cuts the sequence. False, leaving the
    // tracker inactive, for a non-actor, a missing action or one without frames.
    bool init(std::uint16_t actor, std::uint32_t action, std::uint32_t direction, const AnimState* state,
              std::uint32_t max_frames);
    bool active() const { return action_record != nullptr; }
    // The action keeps going after a blocked step; false when inactive.
    bool action_flag_8() const { return action_record && action_record->unstoppable(); }
    // The summed moves of the whole sequence in the current direction.
    AnimDelta total_delta() const;
    // Spreads the difference between the sequence's own end and the point over its airborne frames
    // (z difference clamped to +-16).
    void aim_at(std::int32_t x, std::int32_t y, std::int32_t z);
    // Plays the next frame; false when inactive, at the end, or after a stopping block.
    bool step();
    // The attack test of the current frame: sets the hit target to the first enemy the reach meets.
    bool check_hit();
    // Plays the rest: end_blocked, end_unsafe (falls, or with `check_landing` ends without firm
    // footing) or end_safe.
    int run_to_end(bool check_landing);
    // The character's state after what has been played.
    void snapshot(AnimState& out) const;

    // The tracker's record in a save; load finds the action and the current frame again and marks the
    // reader bad for a frame cursor outside its list.
    void save(SaveWriter& out) const;
    void load(SaveReader& in);

    const Collision& collision;
    const std::unique_ptr<PartyHooks>& party;
    const ActionRecord* action_record = nullptr;
    std::uint16_t actor = 0;
    std::uint32_t action = 0;
    std::uint32_t shape = 0;
    std::uint32_t direction = 0;
    std::vector<std::uint32_t> sequence;
    std::size_t position = 0;  // next entry of the sequence to play
    std::int32_t x = 0, y = 0, z = 0;
    std::int32_t prev_x = 0, prev_y = 0, prev_z = 0;
    ItemBox start_box;
    std::uint16_t shape_flags = 0;
    AnimState start;
    std::uint8_t flipped = 0;
    std::uint8_t blocked = 0;
    std::uint8_t falling = 0;
    std::uint16_t hit_target = 0;
    std::uint8_t homing = 0;
    std::int32_t homing_x = 0, homing_y = 0, homing_z = 0;
    std::int32_t homing_frames = 0;
    const ActionFrame* frame = nullptr;  // the last one played

private:
    // The shape's footprint unflipped and flipped, looked up with its flags when the action starts
    // or loads.
    std::array<Footprint, 2> footprints{};
    Footprint footprint_now() const { return footprints[flipped != 0 ? 1 : 0]; }
    void look_up_shape();
    void build_sequence(std::uint32_t max_frames);
    void try_target(std::int32_t nx, std::int32_t ny, std::int32_t nz, std::int32_t move_z, std::int32_t fx,
                    std::int32_t fy, std::int32_t fz);
};

}  // namespace vr
