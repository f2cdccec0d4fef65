#include "gamedata/file_write.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>
#include <system_error>

namespace vr {

namespace {

// This process's writes so far: the last part of each temporary name.
std::atomic<unsigned long> write_count{0};

std::string temporary_path(const std::string& path, unsigned long n) {
    return path + ".tmp." + std::to_string(static_cast<long>(::getpid())) + "." + std::to_string(n);
}

bool all_digits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// When this process started, on the clock file times are kept in (nanoseconds since the epoch). The
// kernel counts a process's start in clock ticks since the boot; 0 when that cannot be read.
long long process_start_ns() {
    std::ifstream stat_file("/proc/self/stat");
    std::string line;
    if (!std::getline(stat_file, line)) return 0;
    // The command name in parentheses may hold spaces; the fields after it are plain.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    unsigned long long start_ticks = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index != 22) continue;
        start_ticks = std::strtoull(field.c_str(), nullptr, 10);
        break;
    }
    const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
    if (start_ticks == 0 || ticks_per_second <= 0) return 0;
    timespec real{}, boot{};
    if (::clock_gettime(CLOCK_REALTIME, &real) != 0 || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0) return 0;
    const long long ns = 1000000000LL;
    const long long boot_at = (real.tv_sec * ns + real.tv_nsec) - (boot.tv_sec * ns + boot.tv_nsec);
    return boot_at + static_cast<long long>(start_ticks) * (ns / ticks_per_second);
}

// A temporary file's process still runs: only this one's own and finished ones' files are taken.
bool process_runs(long pid) {
    if (pid == static_cast<long>(::getpid())) return false;
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

std::mutex cleaned_mutex;
std::set<std::string> cleaned_folders;  // folders this run has cleaned already

std::string folder_of(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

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
    const std::string folder = folder_of(path);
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
    remove_stale_temporaries(folder_of(path));
    const std::string tmp = temporary_path(path, write_count.fetch_add(1));
    // Created only when nothing stands at the name: whatever does was not made by this write, so
    // it is left alone.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!file) {
        const int fault = errno;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
        }
        if (error) *error = cannot_write(tmp, fault);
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
    remove_stale_temporaries(folder_of(path));
    const std::string tmp = temporary_path(path, write_count.fetch_add(1));
    std::error_code ec;
    // copy_file's default refuses a name that is taken, as the exclusive create above does.
    std::filesystem::copy_file(from, tmp, ec);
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

std::string next_temporary_path(const std::string& path) {
    return temporary_path(path, write_count.load());
}

bool is_temporary_name(const std::string& file_name) {
    const std::size_t last_dot = file_name.rfind('.');
    if (last_dot == std::string::npos || last_dot == 0 || !all_digits(file_name.substr(last_dot + 1)))
        return false;
    const std::size_t pid_dot = file_name.rfind('.', last_dot - 1);
    if (pid_dot == std::string::npos || !all_digits(file_name.substr(pid_dot + 1, last_dot - pid_dot - 1)))
        return false;
    constexpr std::string_view marker = ".tmp";
    // A name of one character or more before the marker.
    return pid_dot > marker.size() && file_name.compare(pid_dot - marker.size(), marker.size(), marker) == 0;
}

int remove_stale_temporaries(const std::string& folder) {
    {
        std::lock_guard<std::mutex> lock(cleaned_mutex);
        if (!cleaned_folders.insert(folder).second) return 0;
    }
    const long long started = process_start_ns();
    if (started == 0) return 0;  // without a start to compare with, nothing is known to be stale
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!is_temporary_name(name)) continue;
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        const long long changed =
            static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
        if (changed >= started) continue;
        const std::size_t last_dot = name.rfind('.');
        const std::size_t pid_dot = name.rfind('.', last_dot - 1);
        const long pid = std::strtol(name.c_str() + pid_dot + 1, nullptr, 10);
        if (process_runs(pid)) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

std::string link_target(const std::string& path) {
    // The kernel's own limit on the links one lookup follows.
    constexpr int kMostLinks = 40;
    std::filesystem::path at = path;
    for (int hop = 0; hop < kMostLinks; ++hop) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(at, ec)) return at.string();
        const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
        if (ec) return at.string();
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return path;
}

bool user_may_write(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return true;
    if (info.st_uid == ::geteuid()) return (info.st_mode & S_IWUSR) != 0;
    return ::access(path.c_str(), W_OK) == 0;
}

bool make_folders(const std::string& folder, std::string* error) {
    if (folder.empty()) return true;
    std::size_t end = 0;
    while (end != std::string::npos) {
        end = folder.find('/', end + 1);
        const std::string step = folder.substr(0, end);
        if (step.empty() || step.back() == '/') continue;
        struct stat info {};
        if (::stat(step.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
        int fault = 0;
        if (::stat(step.c_str(), &info) == 0)
            fault = ENOTDIR;  // a file stands where the folder would go
        else if (::mkdir(step.c_str(), 0755) != 0 && !(errno == EEXIST && std::filesystem::is_directory(step)))
            fault = errno;
        if (fault != 0) {
            if (error) *error = "cannot make folder " + step + ": " + std::strerror(fault);
            return false;
        }
    }
    return true;
}

WriteResult write_user_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error) {
    const std::string file = link_target(path);
    // A link to a device or a folder is no file of the user's to replace: the rename would put a
    // plain file in its place (and the temporary beside it, in /dev).
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (error) *error = "cannot write " + file + ": " + (S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file");
        return WriteResult::not_created;
    }
    if (!user_may_write(file)) {
        if (error) *error = "cannot write " + file + ": the file is read-only";
        return WriteResult::not_created;
    }
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    if (!parent.empty() && !make_folders(parent.string(), error)) return WriteResult::not_created;
    return write_through_tmp(file, bytes, error);
}

bool write_file_replacing(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error) {
    return write_through_tmp(path, bytes, error) == WriteResult::written;
}

}  // namespace vr
