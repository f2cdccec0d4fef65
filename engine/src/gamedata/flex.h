#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gamedata/file_read.h"

namespace vr {

// One Flex archive held in memory: a 128-byte header, a table of numbered entries and their bytes.
// Entries are handed out as views into the archive's own bytes, never copied. An archive opened from
// its file (`open_file`) reads an entry's bytes the first time it is asked for, from the file it
// opened, and keeps them.
class Flex {
public:
    // The header's entry count is a 32-bit field; no archive of the game comes near this many entries,
    // and the bound keeps a damaged count from sizing a table of billions of rows.
    static constexpr std::uint32_t max_entries = 65536;
    static constexpr std::size_t header_size = 128;

    Flex() = default;
    ~Flex();
    Flex(Flex&& other) noexcept;
    Flex& operator=(Flex&& other) noexcept;
    Flex(const Flex&) = delete;
    Flex& operator=(const Flex&) = delete;

    // Takes the whole file (the caller's vector is left empty), replacing what the archive held, and
    // checks the header and the entry table. On failure `error()` gives the reason, without the file's
    // name: "file too short for a Flex header", "no 0x1A padding in the title", "bad title padding",
    // "entry table does not fit" or "entry outside the file". When an entry lies outside the file the
    // entries before it stay readable and it and every later one read as empty.
    bool parse(std::vector<std::uint8_t>&& bytes);
    // The same for a file read into storage of its own (the caller's is left empty).
    bool parse(FileBytes&& bytes);

    // Opens the regular file at `path` and reads and checks its header and entry table as `parse`
    // does; each entry is read the first time it is asked for, through the file kept open, so that a
    // file renamed or replaced meanwhile still gives the bytes of the one opened. False when the file
    // does not read (`read` says how, as `read_file_capped` would) or does not parse (`read` is ok,
    // `error()` gives the reason). An entry whose read fails later reads as empty, with one log line.
    bool open_file(const std::string& path, FileRead& read);

    // The bytes of entry `n`, valid while the archive lives and is neither parsed again nor moved;
    // an empty view (null data, size 0) for a number not below `count()` or an empty entry.
    std::span<const std::uint8_t> entry(std::uint32_t n) const;

    // The number of rows of the entry table (empty entries included).
    std::uint32_t count() const { return static_cast<std::uint32_t>(m_entries.size()); }

    // Empty after a successful parse, else the reason of the last failure.
    const std::string& error() const { return m_error; }

    // The whole file as parsed (for an opened file, every entry read first).
    std::span<const std::uint8_t> bytes() const;

private:
    struct Entry {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };

    // Entries of an opened file not read yet, read and failed.
    enum class Loaded : std::uint8_t { no, yes, failed };

    bool fail(const char* why);
    // Checks the header and fills the entry table from `m_view`.
    bool parse_view();
    // Drops the bytes, the table and the opened file.
    void clear();
    // Reads entry `n` of an opened file into its place; false when the read failed.
    bool load_entry(std::uint32_t n) const;

    // The archive's bytes are held by one of the two; `m_view` covers them, and stays valid when the
    // archive is moved since neither store moves its bytes then.
    std::vector<std::uint8_t> m_bytes;
    FileBytes m_file;
    std::span<const std::uint8_t> m_view;
    std::vector<Entry> m_entries;
    std::string m_error;
    // For an opened file: its descriptor and which entries have been read.
    int m_fd = -1;
    std::string m_path;
    mutable std::vector<Loaded> m_loaded;
    mutable bool m_whole_read = false;
};

}  // namespace vr
