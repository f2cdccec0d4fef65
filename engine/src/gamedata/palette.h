#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vr {

// One colour of 8-bit (or, in the stored palette, 6-bit) channels.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

using PaletteColours = std::array<Rgb, 256>;

// The game's 256-colour palette, as stored (6-bit channels) and scaled to 8 bits.
struct Palette {
    // A 4-byte header that is not read, then 256 {r, g, b} triples.
    static constexpr std::size_t header_size = 4;
    static constexpr std::size_t min_file_size = header_size + 256 * 3;

    PaletteColours colours6{};  // 0 to 63
    PaletteColours colours8{};  // 0 to 255

    // Reads the palette file: only the low 6 bits of each byte count; bytes past the colours are
    // ignored. False, with the palette unchanged, when the file is shorter than `min_file_size` bytes.
    bool parse(std::span<const std::uint8_t> file);
};

// Scales a 6-bit channel to 8 bits: 0 -> 0, 31 -> 125, 32 -> 129, 63 -> 255.
constexpr std::uint8_t scale_6_to_8(std::uint8_t v) {
    return static_cast<std::uint8_t>((std::uint32_t{v} * 4244475u) >> 20);
}

// The game's nine 256-byte colour transform tables, entry 0 of a Flex archive.
struct XformTables {
    static constexpr std::size_t table_count = 9;
    static constexpr std::size_t table_size = 256;
    // Entry 1 is not used, but a file whose entry 1 is shorter than this is not a transform file.
    static constexpr std::size_t min_second_entry = 32;

    std::array<std::array<std::uint8_t, table_size>, table_count> tables{};

    // Reads the transform file (moved in). False, with the tables unchanged, when it is not a Flex,
    // entry 0 holds fewer than 9 * 256 bytes or entry 1 fewer than 32; extra bytes of entry 0 are ignored.
    bool parse(std::vector<std::uint8_t>&& file);
};

// Per-channel weights of the colour distance used by `nearest_palette_index`.
struct ColourWeights {
    int r = 1;
    int g = 1;
    int b = 1;
};

// The palette indices a nearest-colour search may choose, both ends included.
struct IndexRange {
    std::uint8_t first;
    std::uint8_t last;
};
// The lowest 16 colours belong to the interface, so a colour picked for drawing comes from the rest.
inline constexpr IndexRange kDrawableIndices{16, 255};
// An indexed picture keeps 255 for "transparent", so its drawn pixels must stay below it.
inline constexpr IndexRange kOpaquePictureIndices{16, 254};

// The index of `range` in `palette8` nearest to `colour` by weighted squared distance; the lowest
// index wins a tie. With `tables` (the transform tables, once loaded) only indices whose byte in
// table 1 is 0xFF count; when no index of the range qualifies the result is the range's first index.
std::uint8_t nearest_palette_index(const PaletteColours& palette8, Rgb colour, const XformTables* tables,
                                   ColourWeights weights = {}, IndexRange range = kDrawableIndices);

}  // namespace vr
