/*
 * Turns a description of animations into the bytes of an animation file. anim_bytes reserves each
 * offset table as zeros, appends the data behind it and then writes the real offsets back, so an
 * unused slot keeps offset 0. The two helpers at the end build common actions in the
 * direction-major order that the writer expects.
 */
#include "samples/anim_writer.h"

#include <stdexcept>

#include "samples/byte_writer.h"

namespace vr::kit {

std::array<std::uint8_t, 6> anim_frame_record(const AnimFrameDesc& f) {
    // The number has 11 bits, and a larger one would spill into the flag bits of byte 1. Frame
    // 0x123 with flag_b gives byte 0 as 0x23 and byte 1 as 0x11.
    if (f.frame > 0x7FF) throw std::invalid_argument("animation frame number above 0x7FF");
    std::uint8_t byte1 =
        static_cast<std::uint8_t>((f.frame >> 8) | (f.flag_a ? 0x08 : 0) | (f.flag_b ? 0x10 : 0) |
                                  (f.flag_c ? 0x40 : 0) | f.byte1_extra);
    return {static_cast<std::uint8_t>(f.frame & 0xFF), byte1,        static_cast<std::uint8_t>(f.dz), f.sfx,
            static_cast<std::uint8_t>(f.distance),     f.frame_flags};
}

Bytes anim_bytes(const AnimDataDesc& desc) {
    ByteWriter w;
    w.fill(4 * kAnimShapeSlots);
    for (const auto& [shape, actions] : desc.shapes) {
        if (shape >= kAnimShapeSlots) throw std::invalid_argument("animation shape number above 2047");
        // The first shape's table lands at 4 × 2048 = 8192, and its first action after 256 more
        // bytes, at 8448.
        std::size_t table = w.size();
        w.put_u32(4 * shape, static_cast<std::uint32_t>(table));
        w.fill(4 * kAnimActionSlots);
        for (std::size_t a = 0; a < kAnimActionSlots; ++a) {
            if (!actions.actions[a]) continue;
            const AnimActionDesc& action = *actions.actions[a];
            std::size_t per_dir = action.frames.size() / kAnimDirections;
            // The count must fit one header byte. An empty list passes and writes a header with 0
            // frames.
            if (action.frames.size() % kAnimDirections != 0 || per_dir > 255)
                throw std::invalid_argument("animation action needs 8 × n frames, n at most 255");
            if (action.frame_repeat > 15 || action.byte2_high > 15)
                throw std::invalid_argument("animation header nibble above 15");
            w.put_u32(table + 4 * a, static_cast<std::uint32_t>(w.size()));
            w.u8(static_cast<std::uint32_t>(per_dir)).u8(action.flags);
            // Both values share one byte: repeat 3 with high nibble 2 gives 0x23.
            w.u8(action.frame_repeat | (action.byte2_high << 4)).u8(action.byte3);
            for (const auto& f : action.frames) {
                auto rec = anim_frame_record(f);
                w.bytes(Bytes(rec.begin(), rec.end()));
            }
        }
    }
    return w.take();
}

std::filesystem::path write_anim(const TempDir& dir, const AnimDataDesc& desc, const std::string& relative) {
    return dir.write(relative, anim_bytes(desc));
}

AnimActionDesc same_in_every_direction(const std::vector<AnimFrameDesc>& frames, std::uint8_t flags) {
    AnimActionDesc a;
    a.flags = flags;
    // Appending the whole list eight times puts direction d's copy at d × n.
    for (int d = 0; d < 8; ++d) a.frames.insert(a.frames.end(), frames.begin(), frames.end());
    return a;
}

AnimActionDesc ground_walk(std::size_t n, std::int8_t distance) {
    constexpr std::uint8_t on_ground = 0x02;
    AnimActionDesc a;
    for (std::size_t i = 0; i < 8 * n; ++i) {
        AnimFrameDesc f;
        // With n = 3, i = 4 is frame 1 of direction 1. For n = 0 the loop never runs, so nothing
        // is divided by zero.
        f.frame = static_cast<std::uint16_t>(i % n);
        f.distance = distance;
        f.frame_flags = on_ground;
        a.frames.push_back(f);
    }
    return a;
}

}  // namespace vr::kit
