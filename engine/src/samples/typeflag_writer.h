#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "samples/flex_writer.h"
#include "samples/temp_dir.h"

namespace vr::kit {

// The properties of one shape, by field. Nibble fields must be 0 to 15.
struct TypeFlagDesc {
    bool fixed = false;            // byte 0 bit 0
    bool solid = false;            // byte 0 bit 1
    bool land = false;             // byte 0 bit 3
    bool occludes = false;         // byte 0 bit 4
    bool noisy = false;            // byte 0 bit 7
    bool draw = false;             // byte 1 bit 0
    bool roof = false;             // byte 1 bit 2
    bool translucent = false;      // byte 1 bit 3
    std::uint8_t family = 0;       // byte 1 high nibble
    std::uint8_t equip_slot = 0;   // byte 2 low nibble
    std::uint8_t footprint_x = 0;  // byte 2 high nibble, in 32 world units
    std::uint8_t footprint_y = 0;  // byte 3 low nibble, in 32 world units
    std::uint8_t footprint_z = 0;  // byte 3 high nibble, in 8 world units
    std::uint8_t anim_type = 0;    // byte 4 low nibble
    std::uint8_t anim_param = 0;   // byte 4 high nibble
    std::uint8_t anim_speed = 0;   // byte 5 low nibble
    bool editor = false;           // byte 5 bit 4
    bool explosive = false;        // byte 5 bit 5
    std::uint8_t weight = 0;       // byte 6
    std::uint8_t volume = 0;       // byte 7
    // ORed into the record last: for the bits without a field (byte 0 bits 2, 5 and 6, byte 1 bit 1,
    // byte 5 bits 6 and 7) or any raw pattern a test wants.
    std::array<std::uint8_t, 8> extra_bits{};
};

// The type-flag table: record n describes shape n.
struct TypeFlagsDesc {
    std::vector<TypeFlagDesc> records;

    // Puts a record at shape n, adding all-zero records up to n when the table is shorter.
    TypeFlagsDesc& set(std::size_t n, TypeFlagDesc record);
};

// The 8 bytes of one record. Throws std::invalid_argument when a nibble field exceeds 15.
std::array<std::uint8_t, 8> typeflag_record(const TypeFlagDesc& record);

// The records back to back, 8 bytes each, nothing else.
Bytes typeflag_bytes(const TypeFlagsDesc& desc);
std::filesystem::path write_typeflags(const TempDir& dir, const TypeFlagsDesc& desc,
                                      const std::string& relative = "STATIC/TYPEFLAG.DAT");

}  // namespace vr::kit
