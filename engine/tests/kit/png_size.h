#pragma once
// The size of a PNG file as a standard decoder (stb_image, which shares no code with the engine's
// encoder) reads it. Header only.
#include <stb/stb_image.h>

#include <string>
#include <utility>
#include <vector>

#include "samples/temp_dir.h"

namespace vr::kit {

// (width, height), or (0, 0) when the file does not decode as a PNG.
inline std::pair<int, int> decoded_png_size(const std::string& path) {
    const std::vector<std::uint8_t> bytes = read_file(path);
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels)) return {0, 0};
    return {w, h};
}

}  // namespace vr::kit
