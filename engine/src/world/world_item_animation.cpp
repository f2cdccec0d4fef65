// Items that animate by themselves: each step, the items of the fast area step their frames by the
// animation settings of their shapes' type flags.
#include <utility>

#include "gamedata/game_data.h"
#include "world/world_map.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_upkeep.h"

namespace vr {

namespace {

namespace anim_kind {
constexpr std::uint8_t loop = 1;        // frames in order, wrapping
constexpr std::uint8_t random = 2;      // now and then a random frame
constexpr std::uint8_t loop_also = 3;   // as loop
constexpr std::uint8_t rest_first = 4;  // rests on frame 0, sometimes sets off through the rest
constexpr std::uint8_t scripted = 5;    // the item's class animates it
constexpr std::uint8_t loop_after = 6;  // as loop, but the first frame of a group is a resting frame
}  // namespace anim_kind

constexpr std::uint32_t event_animate = 0x02;

// The next frame of a looping animation. Frames form groups of `group` (one group of all frames
// when `group` is below 2); a frame steps within its group and wraps to `first_in_group` frames past
// the group's start, also when it would step past the shape's last frame.
std::uint16_t next_in_loop(std::uint32_t frame, std::uint32_t group, std::uint32_t count,
                           std::uint32_t first_in_group) {
    const std::uint32_t start = group < 2 ? 0 : frame - frame % group;
    const std::uint32_t end = group < 2 ? count : start + group;
    const std::uint32_t next = frame + 1;
    return static_cast<std::uint16_t>(next >= end || next >= count ? start + first_in_group : next);
}

}  // namespace

void WorldUpkeep::fast_area_items(std::vector<std::uint16_t>& ids) const {
    const std::vector<std::uint16_t>& kept = m_map.map.fast_area_steppers();
    ids.assign(kept.begin(), kept.end());
}

void WorldUpkeep::animate_items() {
    const std::uint32_t t = m_processes.kernel.frame / 2;
    // A copy: the events sent below may change the chunk lists.
    std::vector<std::uint16_t> ids = std::move(fast_area_ids);
    fast_area_items(ids);
    for (std::uint16_t id : ids) {
        Item* item = m_objects.objects.find(id);
        if (!item) continue;
        const TypeFlagRecord& flags = m_objects.type_flags_of(id);
        const std::uint8_t kind = flags.anim_type();
        if (kind == 0 || kind > anim_kind::loop_after) continue;
        const std::uint32_t param = flags.anim_param();
        const std::uint32_t speed = flags.anim_speed() < 2 ? 1 : flags.anim_speed();
        if (t % speed != id % speed) continue;
        const Shape* shape = m_objects.game_data.shapes.shape(item->shape);
        const std::uint32_t count = shape ? shape->frame_count() : 0;
        if (count == 0) continue;
        const std::uint32_t frame = item->frame;

        switch (kind) {
            case anim_kind::loop:
            case anim_kind::loop_also:
                if (param == 1 && (m_processes.rng() & 1)) break;
                item->frame = next_in_loop(frame, param, count, 0);
                break;
            case anim_kind::random:
                if (m_processes.rng() & 1)
                    item->frame =
                        static_cast<std::uint16_t>(m_processes.random(static_cast<std::int32_t>(count)));
                break;
            case anim_kind::rest_first:
                if (frame != 0)
                    item->frame = static_cast<std::uint16_t>((frame + 1) % count);
                else if (m_processes.random(static_cast<std::int32_t>(param) + 2) == 0)
                    item->frame = static_cast<std::uint16_t>(1 % count);
                break;
            case anim_kind::scripted:
                m_objects.call_usecode_event(id, event_animate);
                break;
            case anim_kind::loop_after:
                if (param == 1 && (m_processes.rng() & 1)) break;
                // The resting frame: frame 0, or the first of its group.
                if (param < 2 ? frame == 0 : frame % param == 0) break;
                item->frame = next_in_loop(frame, param, count, 1);
                break;
            default:
                break;
        }
    }
    fast_area_ids = std::move(ids);
}

}  // namespace vr
