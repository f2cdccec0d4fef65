#include "gamedata/file_write.h"

#include <fcntl.h>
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

// The rename lives in the folder's own entries: until they reach the disk a power cut can bring
// back the old name, or no name at all, whatever became of the file's bytes. A folder that cannot be
// opened for reading, or a file system that does not sync folders, is passed over: nothing more can
// be done there. False (errno set) only when the disk itself reports a fault.
bool sync_folder_of(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EROFS;
    const int fault = errno;
    ::close(fd);
    errno = fault;
    return synced;
}

// Puts the synced temporary file in place and makes the new name last.
WriteResult rename_into_place(const std::string& tmp, const std::string& path, std::string* error) {
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) return fail(tmp, error, "cannot rename " + tmp + " to " + path + ": " + ec.message());
    if (!sync_folder_of(path)) {
        // The new contents already stand under the name; only their lasting through a power cut is
        // in doubt, which the caller hears of as a failure.
        if (error) *error = "cannot sync the folder of " + path + ": " + std::strerror(errno);
        return WriteResult::failed;
    }
    return WriteResult::written;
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
    return rename_into_place(tmp, path, error);
}

WriteResult copy_through_tmp(const std::string& from, const std::string& path, std::string* error) {
    const std::string tmp = path + ".tmp";
    std::error_code ec;
    std::filesystem::copy_file(from, tmp, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        if (error) *error = "cannot write " + tmp + ": " + ec.message();
        return WriteResult::not_created;
    }
    const int fd = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    const int fault = errno;
    if (fd >= 0) ::close(fd);
    if (!synced) return fail(tmp, error, cannot_write(tmp, fault));
    return rename_into_place(tmp, path, error);
}

bool write_file_replacing(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error) {
    return write_through_tmp(path, bytes, error) == WriteResult::written;
}

}  // namespace vr
