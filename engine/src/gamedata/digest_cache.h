#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vr {

// The SHA-1 digests of whole files, kept in a small text file between runs so that a start-up
// hashes only the files that changed since the last one. A file counts as unchanged while its
// size, modification time, status-change time and inode are those recorded with its digest (any
// change to its bytes through the file system changes at least the status-change time) and those
// times are older than the cache file: a file changed within the clock tick of its hashing keeps
// its times, so such an entry is hashed again.
//
// The file holds a first line "voren file digests 1" and then one line per file:
// "<size> <mtime ns> <ctime ns> <inode> <40 hex digits> <full path>". A file that does not read
// or parse is treated as empty, line by line: a damaged line is dropped and the rest kept.
class DigestCache {
public:
    // The most files kept; the least recently asked for go first.
    static constexpr std::size_t max_entries = 256;
    // The largest cache file read: each line holds a path of at most 4096 bytes and some 120 more,
    // so a whole cache stays under this; anything larger is not one.
    static constexpr std::uint64_t kMaxFileBytes = max_entries * 4300;

    // Reads the cache file at `path`; a missing or damaged file leaves the cache empty (or without
    // its damaged lines). Something at `path` that is not a regular file under the cap (a folder, a
    // pipe, a device; a link counts as what it names) is neither read nor written over: one line
    // says so. An empty path gives a cache that is never read nor written.
    explicit DigestCache(std::string path);

    // The digest of the file at `full_path` (as sha1_hex gives it): the recorded one while the file
    // is unchanged, else the file is read and hashed and the new digest recorded. Empty when the
    // file cannot be read.
    std::string digest(const std::string& full_path);

    // Writes the cache back through a temporary file when a digest was recorded since it was read,
    // making its folders and following a link (`write_user_file`). False with `error` set when that
    // write failed.
    bool save(std::string& error);

private:
    struct Entry {
        std::uint64_t size = 0;
        std::int64_t mtime_ns = 0;
        std::int64_t ctime_ns = 0;
        std::uint64_t inode = 0;
        std::string sha1;
        std::string path;
        bool operator==(const Entry&) const = default;
    };
    // The stat fields of a file, with its path; false when it is not a regular file.
    static bool stat_entry(const std::string& full_path, Entry& entry);

    std::string m_path;
    std::vector<Entry> m_entries;  // most recently asked for first
    std::int64_t m_written_ns = 0;  // the cache file's modification time when it was read
    bool m_changed = false;
    bool m_refused = false;  // what stands at the path is not a cache file
};

}  // namespace vr
