#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vr {

// One Flex archive held in memory: a 128-byte header, a table of numbered entries and their bytes.
// Entries are handed out as views into the archive's own bytes, never copied.
class Flex {
public:
    // The header's entry count is a 32-bit field; no archive of the game comes near this many entries,
    // and the bound keeps a damaged count from sizing a table of billions of rows.
    static constexpr std::uint32_t max_entries = 65536;
    static constexpr std::size_t header_size = 128;

    Flex() = default;
    Flex(Flex&&) noexcept = default;
    Flex& operator=(Flex&&) noexcept = default;
    Flex(const Flex&) = delete;
    Flex& operator=(const Flex&) = delete;

    // Takes the whole file (the caller's vector is left empty), replacing what the archive held, and
    // checks the header and the entry table. On failure `error()` gives the reason, without the file's
    // name: "file too short for a Flex header", "no 0x1A padding in the title", "bad title padding",
    // "entry table does not fit" or "entry outside the file". When an entry lies outside the file the
    // entries before it stay readable and it and every later one read as empty.
    bool parse(std::vector<std::uint8_t>&& bytes);

    // The bytes of entry `n`, valid while the archive lives and is neither parsed again nor moved;
    // an empty view (null data, size 0) for a number not below `count()` or an empty entry.
    std::span<const std::uint8_t> entry(std::uint32_t n) const;

    // The number of rows of the entry table (empty entries included).
    std::uint32_t count() const { return static_cast<std::uint32_t>(m_entries.size()); }

    // Empty after a successful parse, else the reason of the last failure.
    const std::string& error() const { return m_error; }

    // The whole file as parsed.
    std::span<const std::uint8_t> bytes() const { return m_bytes; }

private:
    struct Entry {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };

    bool fail(const char* why);

    std::vector<std::uint8_t> m_bytes;
    std::vector<Entry> m_entries;
    std::string m_error;
};

}  // namespace vr
