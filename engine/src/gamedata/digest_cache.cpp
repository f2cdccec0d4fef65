#include "gamedata/digest_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "gamedata/checksums.h"
#include "gamedata/file_read.h"
#include "gamedata/file_write.h"
#include "gamedata/game_folder.h"
#include "gamedata/log_line.h"

namespace vr {

namespace {

constexpr std::string_view first_line = "voren file digests 1";
constexpr std::size_t sha1_digits = 40;

// The next blank-separated number of `line`, taken off its front; false when there is none.
template <typename Number>
bool take_number(std::string_view& line, Number& value) {
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (ec != std::errc() || end == line.data() + line.size() || *end != ' ') return false;
    line.remove_prefix(static_cast<std::size_t>(end - line.data()) + 1);
    return true;
}

bool is_sha1(std::string_view text) {
    return text.size() == sha1_digits &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

DigestCache::DigestCache(std::string path) : m_path(std::move(path)) {
    std::vector<std::uint8_t> bytes;
    struct stat st{};
    if (m_path.empty() || ::stat(m_path.c_str(), &st) != 0) return;
    const FileRead read = S_ISREG(st.st_mode) ? read_file_capped(m_path, kMaxFileBytes, bytes) : FileRead::missing;
    if (read != FileRead::ok) {
        // Whatever stands there is the user's: it is neither read nor written over.
        m_refused = true;
        log_line("game data: %s is not a digests file (%s): the file digests are not kept", m_path.c_str(),
                 read == FileRead::too_large ? "too large" : S_ISREG(st.st_mode) ? "unreadable" : "not a regular file");
        return;
    }
    m_written_ns = nanoseconds(st.st_mtim);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t at = 0;
    bool first = true;
    while (at < text.size() && m_entries.size() < max_entries) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (std::exchange(first, false)) {
            if (line != first_line) return;
            continue;
        }
        Entry e;
        if (!take_number(line, e.size) || !take_number(line, e.mtime_ns) || !take_number(line, e.ctime_ns) ||
            !take_number(line, e.inode) || line.size() < sha1_digits + 2 || !is_sha1(line.substr(0, sha1_digits)) ||
            line[sha1_digits] != ' ')
            continue;
        e.sha1 = std::string(line.substr(0, sha1_digits));
        e.path = std::string(line.substr(sha1_digits + 1));
        m_entries.push_back(std::move(e));
    }
}

bool DigestCache::stat_entry(const std::string& full_path, Entry& entry) {
    struct stat st{};
    if (::stat(full_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    entry.size = static_cast<std::uint64_t>(st.st_size);
    entry.mtime_ns = nanoseconds(st.st_mtim);
    entry.ctime_ns = nanoseconds(st.st_ctim);
    entry.inode = static_cast<std::uint64_t>(st.st_ino);
    entry.path = full_path;
    return true;
}

std::string DigestCache::digest(const std::string& full_path) {
    Entry now;
    if (!stat_entry(full_path, now)) return {};
    const auto known = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](const Entry& e) { return e.path == full_path; });
    if (known != m_entries.end()) {
        // The file asked for moves to the front, so the least recently asked for are dropped first;
        // the order alone is not worth a write.
        std::rotate(m_entries.begin(), known, known + 1);
        now.sha1 = m_entries.front().sha1;
        // A file time the file system rounds to its clock's tick: a file changed again within the tick
        // it was hashed in keeps its times, so an entry as new as the cache file itself is not trusted.
        const Entry& e = m_entries.front();
        if (e == now && e.mtime_ns < m_written_ns && e.ctime_ns < m_written_ns) return now.sha1;
        m_entries.erase(m_entries.begin());
    }
    std::vector<std::uint8_t> bytes;
    if (!read_whole_file(full_path, bytes)) return {};
    now.sha1 = sha1_hex(bytes);
    // A file that changed while it was read has its digest used this once, not kept; nor is one
    // whose name would not fit on a line.
    Entry after;
    const bool steady = stat_entry(full_path, after) && after.size == now.size && after.mtime_ns == now.mtime_ns &&
                        after.ctime_ns == now.ctime_ns && after.inode == now.inode;
    if (steady && full_path.find('\n') == std::string::npos) {
        m_entries.insert(m_entries.begin(), now);
        if (m_entries.size() > max_entries) m_entries.pop_back();
        m_changed = true;
    }
    return now.sha1;
}

bool DigestCache::save(std::string& error) {
    if (m_path.empty() || !m_changed || m_refused) return true;
    std::string text(first_line);
    text += '\n';
    for (const Entry& e : m_entries)
        text += std::to_string(e.size) + ' ' + std::to_string(e.mtime_ns) + ' ' + std::to_string(e.ctime_ns) + ' ' +
                std::to_string(e.inode) + ' ' + e.sha1 + ' ' + e.path + '\n';
    if (write_user_file(m_path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, &error) !=
        WriteResult::written)
        return false;
    m_changed = false;
    return true;
}

}  // namespace vr
