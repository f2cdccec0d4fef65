#pragma once
// Type flags for the made-up shapes of the tests' and benchmarks' scenes.
#include <cstdint>

#include "gamedata/game_data.h"

namespace vr::kit {

// Gives the shape its first flag byte and its footprint in units of 32 across, 32 down and 8 high.
inline void set_shape(GameData& data, std::uint16_t shape, std::uint8_t byte0, std::uint8_t fx,
                      std::uint8_t fy, std::uint8_t fz) {
    TypeFlagRecord r;
    r.bytes[0] = byte0;
    r.bytes[2] = static_cast<std::uint8_t>(fx << 4);
    r.bytes[3] = static_cast<std::uint8_t>((fz << 4) | (fy & 0x0F));
    data.type_flags.set_record(shape, r);
}

// Gives the shape its whole record: byte 0, byte 1 (family in the high nibble), the footprint as
// above, byte 5 and the weight.
inline void set_shape(GameData& data, std::uint16_t shape, std::uint8_t byte0, std::uint8_t byte1, std::uint8_t fx,
                      std::uint8_t fy, std::uint8_t fz, std::uint8_t byte5, std::uint8_t weight) {
    TypeFlagRecord r;
    r.bytes[0] = byte0;
    r.bytes[1] = byte1;
    r.bytes[2] = static_cast<std::uint8_t>(fx << 4);
    r.bytes[3] = static_cast<std::uint8_t>((fz << 4) | (fy & 0x0F));
    r.bytes[5] = byte5;
    r.bytes[6] = weight;
    data.type_flags.set_record(shape, r);
}

}  // namespace vr::kit
