#include "gamedata/file_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vr {

namespace {

bool fail(const std::string& tmp, std::string* error, const std::string& text) {
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    if (error) *error = text;
    return false;
}

}  // namespace

bool write_file_replacing(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error) {
    const std::string tmp = path + ".tmp";
    std::FILE* file = std::fopen(tmp.c_str(), "wb");
    if (!file) {
        if (error) *error = "cannot write " + tmp + ": " + std::strerror(errno);
        return false;
    }
    std::size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    int write_errno = errno;
    // fclose flushes the stream's buffer, so a full disk may show only here.
    int closed = std::fclose(file);
    int close_errno = errno;
    if (written != bytes.size()) {
        return fail(tmp, error, "cannot write " + tmp + ": " + std::strerror(write_errno));
    }
    if (closed != 0) return fail(tmp, error, "cannot write " + tmp + ": " + std::strerror(close_errno));
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) return fail(tmp, error, "cannot rename " + tmp + " to " + path + ": " + ec.message());
    return true;
}

}  // namespace vr
