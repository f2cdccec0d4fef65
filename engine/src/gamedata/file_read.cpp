#include "gamedata/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

namespace vr {

namespace {

// Opens the regular file at `path` and reads it whole into the room `make_room(size)` gives (null
// when there is none). One open and one status of the open file: the size and the kind are those of
// the bytes read, even when the file changes in between. Opened without waiting, so that a pipe at
// the path is refused rather than waited on.
template <typename MakeRoom>
FileRead read_whole(const std::string& path, std::uint64_t cap, MakeRoom make_room) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        std::error_code ec;
        return std::filesystem::is_regular_file(path, ec) ? FileRead::unreadable : FileRead::missing;
    }
    struct ::stat status {};
    FileRead result = FileRead::ok;
    if (::fstat(fd, &status) != 0) {
        result = FileRead::unreadable;
    } else if (!S_ISREG(status.st_mode)) {
        result = FileRead::missing;
    } else if (static_cast<std::uint64_t>(status.st_size) > cap) {
        result = FileRead::too_large;
    } else {
        const auto size = static_cast<std::size_t>(status.st_size);
        std::uint8_t* room = nullptr;
        try {
            room = make_room(size);
        } catch (const std::bad_alloc&) {
            result = FileRead::unreadable;
        } catch (const std::length_error&) {
            result = FileRead::unreadable;
        }
        std::size_t got = 0;
        while (result == FileRead::ok && got < size) {
            const ::ssize_t n = ::read(fd, room + got, size - got);
            if (n < 0 && errno == EINTR) continue;
            // A file that shrinks while it is read is a failure, not zero-filled bytes.
            if (n <= 0) result = FileRead::unreadable;
            got += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
    }
    ::close(fd);
    return result;
}

}  // namespace

FileRead read_file_capped(const std::string& path, std::uint64_t cap, std::vector<std::uint8_t>& out) {
    out.clear();
    const FileRead result = read_whole(path, cap, [&out](std::size_t size) {
        out.resize(size);
        return out.data();
    });
    if (result != FileRead::ok) out.clear();
    return result;
}

FileRead read_file_capped(const std::string& path, std::uint64_t cap, FileBytes& out) {
    out = FileBytes{};
    const FileRead result = read_whole(path, cap, [&out](std::size_t size) {
        // Left as it comes: the read fills every byte, or the buffer is dropped.
        out.data.reset(new std::uint8_t[size]);
        out.size = size;
        return out.data.get();
    });
    if (result != FileRead::ok) out = FileBytes{};
    return result;
}

bool file_holds(const std::string& path, std::span<const std::uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return bytes.empty();
    struct ::stat status {};
    bool same = false;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        same = bytes.empty();
    } else if (static_cast<std::uint64_t>(status.st_size) == bytes.size()) {
        std::array<std::uint8_t, 64 * 1024> block;
        std::size_t got = 0;
        same = true;
        while (same && got < bytes.size()) {
            const ::ssize_t n = ::read(fd, block.data(), std::min(block.size(), bytes.size() - got));
            if (n < 0 && errno == EINTR) continue;
            // A read that fails part way leaves the file as unreadable, which counts as empty.
            if (n <= 0) {
                same = false;
                break;
            }
            const auto size = static_cast<std::size_t>(n);
            same = std::memcmp(block.data(), bytes.data() + got, size) == 0;
            got += size;
        }
    }
    ::close(fd);
    return same;
}

std::string file_read_error(FileRead result, std::string_view name, std::string_view what) {
    const std::string named(name);
    switch (result) {
        case FileRead::ok:
            return {};
        case FileRead::missing:
            return "missing " + named;
        case FileRead::unreadable:
            return "cannot read " + named;
        case FileRead::too_large:
            return named + ": file too large" + (what.empty() ? std::string() : " for " + std::string(what));
    }
    return {};
}

std::string in_data_folder(std::string_view folder, std::string_view message) {
    const std::size_t end = message.find_first_of(": ");
    const std::string_view head = message.substr(0, end);
    const bool bare_name = !folder.empty() && head.size() > 5 && head.ends_with(".json") &&
                           head.find('/') == std::string_view::npos;
    if (!bare_name) return std::string(message);
    return std::string(folder) + "/" + std::string(message);
}

}  // namespace vr
