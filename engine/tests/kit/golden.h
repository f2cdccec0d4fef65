#pragma once
// Golden pictures: a screenshot compared byte for byte with a committed PNG of the same name in
// engine/tests/golden. Run the tests with VOREN_UPDATE_GOLDEN=1 to write the pictures anew after a
// deliberate change of drawing, and look at them before committing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vr::kit {

inline std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void expect_golden(const std::string& shot, const std::string& name) {
    const std::filesystem::path golden = std::filesystem::path(VOREN_GOLDEN_DIR) / (name + ".png");
    const std::string actual = file_text(shot);
    ASSERT_FALSE(actual.empty()) << shot << " was not written";
    if (std::getenv("VOREN_UPDATE_GOLDEN")) {
        std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
        return;
    }
    const std::string expected = file_text(golden.string());
    ASSERT_FALSE(expected.empty()) << golden << " is missing (VOREN_UPDATE_GOLDEN=1 writes it)";
    if (actual != expected) {
        const std::filesystem::path kept = std::filesystem::temp_directory_path() / (name + ".actual.png");
        std::filesystem::copy_file(shot, kept, std::filesystem::copy_options::overwrite_existing);
        ADD_FAILURE() << name << " is drawn differently from " << golden << "; the new picture is " << kept;
    }
}

}  // namespace vr::kit
