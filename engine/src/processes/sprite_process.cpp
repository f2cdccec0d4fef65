/*
 * Carries a sprite item from creation to removal. The constructor makes the item, the first run
 * puts it at its point, later runs count down and step the frame, and termination destroys it. The
 * item is held by id and looked up again before each frame change, since it can vanish between
 * runs.
 */
#include "processes/sprite_process.h"

#include <algorithm>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "world/world_objects.h"

namespace vr {

SpriteProcess::SpriteProcess(WorldObjects& w, std::uint16_t shape, std::int32_t first_frame,
                             std::int32_t last_frame, std::int32_t repeat_count, std::int32_t frame_delay,
                             std::int32_t at_x, std::int32_t at_y, std::int32_t at_z)
    : world(w),
      first(first_frame),
      last(last_frame),
      repeats(std::max(1, repeat_count)),
      delay(std::max(1, frame_delay)),
      current(first_frame),
      x(at_x),
      y(at_y),
      z(at_z) {
    sprite = world.create_item(shape, static_cast<std::uint16_t>(first_frame));
    if (Item* item = world.objects.find(sprite)) {
        item->flags |= item_flag::glob_part;
        item->ext_flags |= item_ext_flag::sprite;
    }
}

void SpriteProcess::run() {
    if (!placed) {
        placed = 1;
        world.move_item(sprite, x, y, z, false);
        countdown = 2 * delay;
        return;
    }
    // The test sees the value before the decrement, so a countdown of k passes on its k-th run. A
    // frame thus lasts 2 × delay runs: six with delay 3.
    if (countdown-- > 1) return;
    countdown = 2 * delay;
    Item* item = world.objects.find(sprite);
    if (!item) {
        terminate();
        return;
    }
    if (current == last) {
        // Reached only after the last frame has had its full time. With repeats 2, the first
        // arrival goes back to first and the second ends the process.
        if (repeats-- < 2) {
            terminate();
            return;
        }
        current = first;
    } else {
        current += first <= last ? 1 : -1;
    }
    item->frame = static_cast<std::uint16_t>(current);
}

void SpriteProcess::on_terminate() {
    if (sprite != 0 && world.objects.find(sprite)) world.destroy_item(sprite);
    sprite = 0;
}

void SpriteProcess::save(SaveWriter& out) const {
    out.put_u16(sprite);
    for (std::int32_t v : {first, last, repeats, delay, current, countdown, x, y, z})
        out.put_u32(static_cast<std::uint32_t>(v));
    out.put_u8(placed);
}

void SpriteProcess::load(SaveReader& in) {
    // Reads must keep the order and widths that save writes.
    sprite = in.read_u16();
    for (std::int32_t* v : {&first, &last, &repeats, &delay, &current, &countdown, &x, &y, &z})
        *v = static_cast<std::int32_t>(in.read_u32());
    placed = in.read_u8();
}

}  // namespace vr
