#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vr::kit {

// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Writes a file below the folder, creating the folders on the way; returns its full path.
    std::filesystem::path write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const;
    std::filesystem::path write_text(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path m_path;
};

std::vector<std::uint8_t> read_file(const std::filesystem::path& path);
std::string read_text(const std::filesystem::path& path);

}  // namespace vr::kit
