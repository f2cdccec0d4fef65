/*
 * Gives a caller a private folder that lives as long as the TempDir object, plus helpers to fill
 * it and to read files back whole. Text goes through the byte versions in both directions, so line
 * endings are kept as they are.
 */
#include "samples/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vr::kit {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "voren-test-XXXXXX").string();
    // mkdtemp creates the folder and replaces the X's in place, so pattern holds the real path
    // only after this call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path TempDir::write(const std::string& relative,
                                     const std::vector<std::uint8_t>& bytes) const {
    // relative must not be an absolute path: the / operator would then drop m_path and write
    // outside the folder.
    auto full = m_path / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return full;
}

std::filesystem::path TempDir::write_text(const std::string& relative, const std::string& text) const {
    return write(relative, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A file that cannot be opened reads as empty, the same as a file with no bytes.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_text(const std::filesystem::path& path) {
    auto bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace vr::kit
