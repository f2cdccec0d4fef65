#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "samples/flex_writer.h"
#include "samples/temp_dir.h"

namespace vr::kit {

// Shapes the animation file has an offset slot for, and action slots per shape.
inline constexpr std::size_t kAnimShapeSlots = 2048;
inline constexpr std::size_t kAnimActionSlots = 64;
inline constexpr std::size_t kAnimDirections = 8;

// One frame record of an action.
struct AnimFrameDesc {
    std::uint16_t frame = 0;  // the shape frame, 0 to 0x7FF
    bool flag_a = false;      // byte 1 bit 3
    bool flag_b = false;      // byte 1 bit 4
    bool flag_c = false;      // byte 1 bit 6
    std::int8_t dz = 0;
    std::uint8_t sfx = 0;
    std::int8_t distance = 0;
    std::uint8_t frame_flags = 0;
    std::uint8_t byte1_extra = 0;  // ORed into byte 1: for bits 5 and 7, which carry no field
};

// One action: its header bytes and 8 × n frames, direction-major (frame f of direction d at d × n + f).
struct AnimActionDesc {
    std::uint8_t flags = 0;             // header byte 1
    std::uint8_t frame_repeat = 0;      // header byte 2, low nibble
    std::uint8_t byte2_high = 0;        // header byte 2, high nibble; not interpreted
    std::uint8_t byte3 = 0;             // header byte 3
    std::vector<AnimFrameDesc> frames;  // the frame count per direction (header byte 0) is size / 8
};

// The actions of one shape; a shape present here gets an action table even when every slot is empty.
struct AnimShapeDesc {
    std::array<std::optional<AnimActionDesc>, kAnimActionSlots> actions;
};

// The whole file by shape number (below 2048); a shape not in the map has offset 0.
struct AnimDataDesc {
    std::map<std::uint32_t, AnimShapeDesc> shapes;
};

// An action of the same frames in all eight directions.
AnimActionDesc same_in_every_direction(const std::vector<AnimFrameDesc>& frames, std::uint8_t flags = 0);
// A walk on the ground: n frames a direction (shape frames 0 to n - 1), each moving `distance` step
// units with the on-ground frame flag.
AnimActionDesc ground_walk(std::size_t n, std::int8_t distance);

// The 6 bytes of one frame record. Throws std::invalid_argument when the frame number exceeds 0x7FF.
std::array<std::uint8_t, 6> anim_frame_record(const AnimFrameDesc& frame);

// The shape offset table (2048 u32), then per shape in number order its 64 u32 action offsets followed
// by its actions (4 header bytes and the frame records). Offsets count from the start of the file.
// Throws std::invalid_argument on a shape number past 2047, a frame list that is not 8 × n long with
// n at most 255, or a nibble above 15.
Bytes anim_bytes(const AnimDataDesc& desc);
std::filesystem::path write_anim(const TempDir& dir, const AnimDataDesc& desc,
                                 const std::string& relative = "STATIC/ANIM.DAT");

}  // namespace vr::kit
