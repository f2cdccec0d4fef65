#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vr {

// The story checkpoints: save images of chosen moments, packed in one file ("VRSTORY1", a count,
// then per entry its name, image size, base, CRC-32 and a zlib stream). An entry is a whole image or
// a delta against an earlier entry, so a long chain of nearby moments stays small. The pack stays
// compressed in memory; only the image built last and its base are kept built.
class StoryPack {
public:
    // Entries past this many are ignored.
    static constexpr std::uint32_t max_entries = 256;

    struct Entry {
        std::string name;
        std::uint32_t raw_size = 0;
        std::uint32_t checksum = 0;
        std::int32_t base = -1;  // negative: a whole image; else an earlier entry this one is a delta on
        std::vector<std::uint8_t> data;
    };

    // Reads and parses the file; "<path> not found" when it cannot be opened.
    bool load(const std::string& path, std::string& error);
    // Replaces the entries with those of the bytes. After a bad base the entries before it stay and
    // build as after a good parse; after any other failure there are none.
    bool parse(const std::vector<std::uint8_t>& bytes, std::string& error);
    // The first entry of exactly that name, or -1.
    std::int32_t find(const std::string& name) const;
    // Rebuilds the save image of an entry, its bases first, and checks its size and CRC-32.
    bool build(std::int32_t index, std::vector<std::uint8_t>& image, std::string& error);

    const std::vector<Entry>& entries() const { return m_entries; }
    // Whether the entry's image is being kept (the last built and its base).
    bool is_built(std::int32_t index) const;

private:
    std::vector<Entry> m_entries;
    std::vector<std::vector<std::uint8_t>> m_built;  // one per entry, empty when not kept
};

// Rebuilds an image from its base and a delta: code 1 (u32 offset, u32 length) copies from the
// base, code 0 (u32 length, bytes) appends bytes. False unless the delta is read to its last byte
// and the output comes to exactly `raw_size`.
bool apply_delta(const std::vector<std::uint8_t>& base, const std::vector<std::uint8_t>& delta,
                 std::uint32_t raw_size, std::vector<std::uint8_t>& out);

}  // namespace vr
