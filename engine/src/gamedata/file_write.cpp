#include "gamedata/file_write.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vr {

namespace {

WriteResult fail(const std::string& tmp, std::string* error, const std::string& text) {
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    if (error) *error = text;
    return WriteResult::failed;
}

std::string cannot_write(const std::string& tmp, int error_number) {
    return "cannot write " + tmp + ": " + (error_number ? std::strerror(error_number) : "short write");
}

}  // namespace

WriteResult write_through_tmp(const std::string& path, std::span<const std::uint8_t> bytes,
                              std::string* error) {
    const std::string tmp = path + ".tmp";
    std::FILE* file = std::fopen(tmp.c_str(), "wb");
    if (!file) {
        // Whatever stands at the temporary name was not made here, so it is left alone.
        if (error) *error = cannot_write(tmp, errno);
        return WriteResult::not_created;
    }
    const std::size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    bool ok = true;
    int fault = 0;  // errno of the first step that failed
    auto step = [&](bool succeeded) {
        if (ok && !succeeded) {
            ok = false;
            fault = errno;
        }
    };
    step(written == bytes.size());
    // The stream's buffer may hold the tail, so a full disk may show only at the flush. The sync makes
    // the bytes reach the disk before the rename does: without it a power cut can leave the new name
    // on an empty file.
    step(std::fflush(file) == 0);
    step(::fsync(::fileno(file)) == 0);
    step(std::fclose(file) == 0);
    if (!ok) return fail(tmp, error, cannot_write(tmp, fault));
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) return fail(tmp, error, "cannot rename " + tmp + " to " + path + ": " + ec.message());
    return WriteResult::written;
}

bool write_file_replacing(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error) {
    return write_through_tmp(path, bytes, error) == WriteResult::written;
}

}  // namespace vr
