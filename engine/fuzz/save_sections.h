#pragma once
// A save image cut into its sections where the world's own section readers end them, and the seed
// form of one section: its number in the image's order as the first byte, then its bytes.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "gamedata/save_reader.h"
#include "world/world.h"

namespace vr::fuzz {

struct SaveSections {
    std::uint32_t version = 0;
    std::array<std::vector<std::uint8_t>, save_section_count> bytes;
    std::size_t read = 0;  // how many sections, from the first, read whole
};

// Loads the image into `world` one section after another, keeping each section's bytes; stops at the
// first that does not read (the world is then left as that failure leaves it).
inline SaveSections cut_sections(World& world, std::span<const std::uint8_t> image) {
    SaveSections out;
    SaveReader in(image);
    if (!read_save_header(in, out.version)) return out;
    world.reset_for_load();
    for (std::size_t n = 0; n < save_section_count; ++n) {
        const std::size_t start = in.pos();
        if (!world.load_section(static_cast<SaveSection>(n), in, out.version)) break;
        out.bytes[n].assign(image.begin() + static_cast<std::ptrdiff_t>(start),
                            image.begin() + static_cast<std::ptrdiff_t>(in.pos()));
        out.read = n + 1;
    }
    return out;
}

inline std::vector<std::uint8_t> section_seed(std::size_t section, const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> seed{static_cast<std::uint8_t>(section)};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    return seed;
}

}  // namespace vr::fuzz
