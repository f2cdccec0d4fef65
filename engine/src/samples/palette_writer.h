#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "samples/flex_writer.h"
#include "samples/temp_dir.h"

namespace vr::kit {

// One palette colour as stored in the file: the reader keeps only the low 6 bits of each byte.
struct PaletteColour {
    std::uint8_t r = 0, g = 0, b = 0;
};

// The game palette: a 4-byte header that nothing reads, then 256 colours.
struct PaletteDesc {
    std::array<std::uint8_t, 4> header{};
    std::array<PaletteColour, 256> colours{};
};

// 772 bytes: the header, then r, g, b per colour, bytes written as given.
Bytes palette_bytes(const PaletteDesc& desc);
std::filesystem::path write_palette(const TempDir& dir, const PaletteDesc& desc,
                                    const std::string& relative = "STATIC/U8PAL.PAL");

inline constexpr std::size_t kXformTableCount = 9;
inline constexpr std::size_t kXformTableSize = 256;

// The palette transform tables file: a Flex whose entry 0 holds the nine 256-byte tables back to back
// and whose entry 1 is a block of at least 32 bytes that nothing interprets.
struct XformPalDesc {
    std::array<std::array<std::uint8_t, kXformTableSize>, kXformTableCount> tables{};
    Bytes entry1 = Bytes(32, 0);
};

Bytes xformpal_bytes(const XformPalDesc& desc);
std::filesystem::path write_xformpal(const TempDir& dir, const XformPalDesc& desc,
                                     const std::string& relative = "STATIC/XFORMPAL.DAT");

}  // namespace vr::kit
