/*
 * Sorts frames into groups and lets two items merge when their shapes match and the family is
 * quantity, or is reagent with equal groups.
 */
#include "gamemode/stacking.h"

#include "gamedata/world_ids.h"

namespace vr {

namespace {

constexpr std::uint32_t kReagentShape = 395, kGemShape = 398;

// The frame group of a shape whose frames stack in groups; frames that stand alone are their own.
std::uint32_t frame_group(std::uint32_t shape, std::uint32_t frame) {
    // The offset of 100 keeps a frame that stands alone clear of the group numbers, which stay
    // below 21.
    if (frame > 20) return 100 + frame;
    if (shape == kReagentShape) {
        if (frame <= 5) return 0;
        if (frame <= 7) return 6;
        if (frame >= 10 && frame <= 12) return 10;
        if (frame == 14 || frame == 15) return 14;
        if (frame >= 16) return 16;
        return 100 + frame;  // 8, 9 and 13
    }
    // Gems go in fours after frames 0 and 1: frame 5 gives 7 / 4 * 4 - 2 = 2, frame 6 gives 6.
    if (shape == kGemShape) return frame <= 1 ? 0 : (frame + 2) / 4 * 4 - 2;
    return frame;
}

}  // namespace

bool can_merge(std::uint32_t shape_a, std::uint32_t frame_a, std::uint32_t shape_b, std::uint32_t frame_b,
               std::uint32_t family, bool frame_20_alone) {
    if (shape_a != shape_b) return false;
    if (family == item_family::quantity) return true;
    if (family != item_family::reagent) return false;
    if (frame_20_alone && shape_a == kReagentShape && (frame_a == 20) != (frame_b == 20)) return false;
    return frame_group(shape_a, frame_a) == frame_group(shape_b, frame_b);
}

}  // namespace vr
