#pragma once
// A folder in memory-backed /tmp for the targets whose readers take a path: each input is written into
// it under the names the reader looks for, and the same names are written over at the next input.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace vr::fuzz {

class TempFiles {
public:
    TempFiles() {
        const char* shm = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(shm) + "/voren-fuzz-files-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("fuzz: cannot make a folder for the input's files");
            std::abort();
        }
        m_root = pattern;
    }
    ~TempFiles() {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    TempFiles(const TempFiles&) = delete;
    TempFiles& operator=(const TempFiles&) = delete;

    const std::string& root() const { return m_root; }

    // Writes the text as `name` (a path below the folder, its folders made); returns the whole path.
    std::string write(const std::string& name, std::string_view text) const {
        const std::filesystem::path path = std::filesystem::path(m_root) / name;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
        return path.string();
    }

    // Removes `name` so that a reader finds it missing.
    void remove(const std::string& name) const {
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(m_root) / name, ec);
    }

private:
    std::string m_root;
};

}  // namespace vr::fuzz
