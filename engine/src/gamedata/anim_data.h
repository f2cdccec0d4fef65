#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "gamedata/shape_numbers.h"

namespace vr {

// One frame of a character action in one direction.
struct ActionFrame {
    std::uint16_t frame = 0;   // the shape frame shown (11 bits)
    std::uint8_t flag_a = 0;   // 1: a footstep frame
    std::uint8_t flag_b = 0;   // kept as read; nothing uses it
    std::uint8_t flag_c = 0;   // 1: the actor receives usecode event 14 on this frame
    std::int8_t dz = 0;        // height change
    std::uint8_t sfx = 0;      // sound effect number, 0 for none
    std::int8_t distance = 0;  // movement along the facing direction, in steps of 4 world units
    std::uint8_t frame_flags = 0;

    bool ground() const { return frame_flags & 0x02; }
    // The reach of an attack on this frame in world units; 0 when the frame tests no hit.
    std::int32_t attack_reach() const { return (frame_flags & 0x1C) * 8; }
    bool flipped() const { return frame_flags & 0x20; }
};

// One action (walk, run, attack, die ...) of a character shape: the same number of frames in each of the
// 8 directions.
struct ActionRecord {
    std::uint32_t frames_per_dir = 0;
    std::uint8_t flags = 0;
    std::uint32_t frame_repeat = 0;   // further steps each frame is held
    std::uint8_t byte3 = 0;           // kept as read
    std::vector<ActionFrame> frames;  // direction-major: frame f of direction d at d * frames_per_dir + f

    static constexpr std::uint32_t directions = 8;

    // Frame f of direction dir; null past either range.
    const ActionFrame* frame_at(std::uint32_t dir, std::uint32_t f) const {
        if (dir >= directions || f >= frames_per_dir) return nullptr;
        return &frames[dir * frames_per_dir + f];
    }

    bool two_step() const { return flags & 0x01; }  // one run plays one half of the frames
    bool attack() const { return flags & 0x02; }
    bool looping() const { return flags & 0x14; }  // wraps to frame 1, not 0
    bool unstoppable() const { return flags & 0x08; }
};

// The characters' actions from ANIM.DAT: per shape number up to 64 actions.
class AnimData {
public:
    static constexpr std::uint32_t actions_per_shape = 64;
    static constexpr std::uint32_t file_shapes = 2048;

    // Replaces the table with the actions of `bytes` (the whole file). False, leaving the table empty,
    // when the file is shorter than its 2048 shape offsets or any action table or action it points to
    // does not lie wholly inside it.
    bool load(std::span<const std::uint8_t> bytes);

    // The action of a shape; null when the shape is past the table or has no actions, the action number
    // is 64 or more, or the slot is empty. The pointer lives until the shape's actions are replaced.
    const ActionRecord* action(std::uint32_t shape, std::uint32_t action) const;

    // Gives shape `to` its own copy of the actions of shape `from`, replacing any it had and growing the
    // table up to `to`. False, changing nothing, when `from` has no actions or `to` is not below
    // `shape_number_limit`.
    bool copy_shape(std::uint32_t from, std::uint32_t to);

    // The number of shape numbers the table covers (2048 after a load, more after copies).
    std::size_t size() const { return m_shapes.size(); }

private:
    using ActionTable = std::array<std::unique_ptr<ActionRecord>, actions_per_shape>;
    std::vector<std::unique_ptr<ActionTable>> m_shapes;
};

}  // namespace vr
