#pragma once
// Golden pictures: a screenshot compared with a committed PNG of the same name in engine/tests/golden,
// by its size and decoded pixels, so that the encoder's compression setting may change without the
// pictures changing. Run the tests with VOREN_UPDATE_GOLDEN=1 to write the pictures anew after a
// deliberate change of drawing, and look at them before committing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kit/png_pixels.h"

namespace vr::kit {

inline std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void expect_golden(const std::string& shot, const std::string& name) {
    const std::filesystem::path golden = std::filesystem::path(VOREN_GOLDEN_DIR) / (name + ".png");
    ASSERT_FALSE(file_text(shot).empty()) << shot << " was not written";
    const RgbPicture actual = decoded_png(shot);
    ASSERT_FALSE(actual.pixels.empty()) << shot << " does not decode as a PNG";
    if (std::getenv("VOREN_UPDATE_GOLDEN")) {
        // A picture drawn as before keeps its committed file, whatever the encoder's setting.
        const RgbPicture kept = decoded_png(golden.string());
        if (kept.width != actual.width || kept.height != actual.height || kept.pixels != actual.pixels)
            std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(golden)) << golden << " is missing (VOREN_UPDATE_GOLDEN=1 writes it)";
    const RgbPicture expected = decoded_png(golden.string());
    ASSERT_FALSE(expected.pixels.empty()) << golden << " does not decode as a PNG";
    if (actual.width != expected.width || actual.height != expected.height || actual.pixels != expected.pixels) {
        const std::filesystem::path kept = std::filesystem::temp_directory_path() / (name + ".actual.png");
        std::filesystem::copy_file(shot, kept, std::filesystem::copy_options::overwrite_existing);
        ADD_FAILURE() << name << " is drawn differently from " << golden << " (" << actual.width << " x "
                      << actual.height << " against " << expected.width << " x " << expected.height
                      << "); the new picture is " << kept;
    }
}

}  // namespace vr::kit
