#pragma once
// Tiny PNG files for the tests of picture readers, encoded by stb's writer (which shares no code
// with the engine's PNG reader). Header only.
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace vr::kit {

// Writes `width` × `height` pixels given as 0xRRGGBBAA, row by row, as an RGBA PNG; false when the
// file cannot be written.
inline bool write_rgba_png(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels) {
    std::vector<unsigned char> rgba;
    rgba.reserve(pixels.size() * 4);
    for (const std::uint32_t p : pixels)
        for (int shift : {24, 16, 8, 0}) rgba.push_back(static_cast<unsigned char>(p >> shift));
    std::vector<unsigned char> png;
    const auto sink = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    };
    if (!stbi_write_png_to_func(sink, &png, width, height, 4, rgba.data(), width * 4)) return false;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(file);
}

// A picture of one colour with a transparent top-left pixel when `hole` is set.
inline std::vector<std::uint32_t> solid_pixels(int width, int height, std::uint32_t rgba, bool hole = false) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height, rgba);
    if (hole && !out.empty()) out[0] = 0;
    return out;
}

}  // namespace vr::kit
