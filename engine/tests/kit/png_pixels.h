#pragma once
// The pixels of a PNG file as a standard decoder (stb_image, which shares no code with the engine's
// encoder) reads them. Header only.
#include <stb/stb_image.h>

#include <cstdint>
#include <string>
#include <vector>

#include "samples/temp_dir.h"

namespace vr::kit {

// A decoded picture: 0xRRGGBB per pixel, row by row; empty when the file does not decode.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline RgbPicture decoded_png(const std::string& path) {
    const std::vector<std::uint8_t> bytes = read_file(path);
    RgbPicture picture;
    int channels = 0;
    stbi_uc* rgb = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &picture.width,
                                         &picture.height, &channels, 3);
    if (!rgb) return {};
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
    stbi_image_free(rgb);
    return picture;
}

}  // namespace vr::kit
