/*
 * Unpacks a file of save images, kept compressed until one is asked for. Parsing fills the entry
 * list and a parallel list of empty image places, and both are indexed by the number that a name
 * lookup returns, so such a number holds only until the next parse. Building inflates one entry,
 * first builds its base if it is a delta, checks the result against the recorded size and
 * checksum, and only then replaces the images being kept.
 */
#include "saves/story_pack.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "gamedata/checksums.h"
#include "gamedata/save_reader.h"
#include "saves/save_slots.h"
#include "stb_image.h"

namespace vr {
namespace {

constexpr char pack_magic[] = "VRSTORY1";
constexpr std::size_t pack_magic_size = 8;
// A delta's guess is a quarter of its image size, so sizes 0 to 3 give 0; this floor still leaves
// a buffer to start from.
constexpr std::size_t min_inflate_guess = 1024;
// Sizes come from the file; a damaged one must not make us ask for gigabytes up front. Buffers
// still grow past this as the data needs.
constexpr std::size_t max_size_guess = std::size_t{1} << 24;

// Lowest byte first: 10 01 00 00 in hex gives 16 + 256 = 272. The caller must have checked that
// four bytes remain at `at`.
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

bool inflate(const std::vector<std::uint8_t>& data, std::size_t guess, std::vector<std::uint8_t>& out) {
    // The decoder takes lengths as int, so a larger input would not survive the cast below.
    if (data.size() > INT_MAX) return false;
    guess = std::clamp(guess, min_inflate_guess, max_size_guess);
    int length = 0;
    const std::unique_ptr<char, decltype(&std::free)> inflated(
        stbi_zlib_decode_malloc_guesssize(reinterpret_cast<const char*>(data.data()),
                                          static_cast<int>(data.size()), static_cast<int>(guess), &length),
        &std::free);
    if (!inflated || length < 0) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(inflated.get());
    out.assign(bytes, bytes + length);
    return true;
}

}  // namespace

bool StoryPack::load(const std::string& path, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!read_file_prefix(path, bytes, 0)) {
        error = path + " not found";
        return false;
    }
    return parse(bytes, error);
}

bool StoryPack::parse(const std::vector<std::uint8_t>& bytes, std::string& error) {
    m_entries.clear();
    m_built.clear();
    if (bytes.size() < pack_magic_size || std::memcmp(bytes.data(), pack_magic, pack_magic_size) != 0) {
        error = "not a story checkpoints pack";
        return false;
    }
    SaveReader in(bytes.data() + pack_magic_size, bytes.size() - pack_magic_size);
    const std::uint32_t count = std::min(in.read_u32(), max_entries);
    for (std::uint32_t i = 0; i < count && !in.bad(); ++i) {
        Entry e;
        e.name = in.read_string();
        e.raw_size = in.read_u32();
        e.base = in.read_i32();
        e.checksum = in.read_u32();
        e.data = in.read_bytes();
        // Checked before the base, so a half-read entry is reported as truncation and not as a bad
        // base.
        if (in.bad()) break;
        // A base must come before its entry: entry 0 can only be whole, entry 3 may build on 0 to
        // 2. This is what makes the recursion in `build` end.
        if (e.base >= static_cast<std::int32_t>(i)) {
            error = "bad base in entry " + e.name;
            // The entries before it stay, each with its place for a built image.
            m_built.assign(m_entries.size(), {});
            return false;
        }
        m_entries.push_back(std::move(e));
    }
    if (in.bad()) {
        m_entries.clear();
        error = "truncated story checkpoints pack";
        return false;
    }
    m_built.assign(m_entries.size(), {});
    return true;
}

std::int32_t StoryPack::find(const std::string& name) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].name == name) return static_cast<std::int32_t>(i);
    return -1;
}

bool StoryPack::is_built(std::int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < m_built.size() &&
           !m_built[static_cast<std::size_t>(index)].empty();
}

bool StoryPack::build(std::int32_t index, std::vector<std::uint8_t>& image, std::string& error) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size()) {
        error = "no such checkpoint";
        return false;
    }
    const auto at = static_cast<std::size_t>(index);
    // An empty place means not kept, so an image of zero bytes is rebuilt at each call.
    if (!m_built[at].empty()) {
        image = m_built[at];
        return true;
    }
    const Entry& e = m_entries[at];
    const bool delta = e.base >= 0;
    std::vector<std::uint8_t> inflated;
    if (!inflate(e.data, delta ? e.raw_size / 4 : e.raw_size, inflated)) {
        error = "checkpoint " + e.name + " does not inflate";
        return false;
    }
    std::vector<std::uint8_t> built;
    if (delta) {
        std::vector<std::uint8_t> base;
        // On failure the error names the base that failed, not the entry asked for.
        if (!build(e.base, base, error)) return false;
        if (!apply_delta(base, inflated, e.raw_size, built)) {
            error = "checkpoint " + e.name + ": bad delta";
            return false;
        }
    } else {
        built = std::move(inflated);
    }
    if (built.size() != e.raw_size || crc32(built) != e.checksum) {
        error = "checkpoint " + e.name + ": checksum differs";
        return false;
    }
    // Runs only after the checks pass. With 2 based on 1 and 1 on 0, building 2 first leaves 0 and
    // 1 kept, then drops 0 and keeps 1 and 2.
    for (std::size_t i = 0; i < m_built.size(); ++i)
        if (!delta || i != static_cast<std::size_t>(e.base)) m_built[i].clear();
    m_built[at] = built;
    image = std::move(built);
    return true;
}

bool apply_delta(const std::vector<std::uint8_t>& base, const std::vector<std::uint8_t>& delta,
                 std::uint32_t raw_size, std::vector<std::uint8_t>& out) {
    out.clear();
    out.reserve(std::min<std::size_t>(raw_size, max_size_guess));
    std::size_t at = 0;
    while (out.size() < raw_size) {
        // `at` never passes the end, so the subtraction cannot wrap. Five bytes, a code and one
        // u32, are the least an operation takes, so each round moves forward.
        if (delta.size() - at < 5) return false;
        const std::uint8_t code = delta[at];
        if (code == 1) {
            if (delta.size() - at < 9) return false;
            // Held in 64 bits so that the sum of two u32 values cannot wrap past the bounds check.
            const std::uint64_t offset = u32_at(delta, at + 1);
            const std::uint64_t length = u32_at(delta, at + 5);
            if (offset + length > base.size()) return false;
            out.insert(out.end(), base.begin() + static_cast<std::ptrdiff_t>(offset),
                       base.begin() + static_cast<std::ptrdiff_t>(offset + length));
            at += 9;
        } else if (code == 0) {
            const std::uint64_t length = u32_at(delta, at + 1);
            if (delta.size() - at - 5 < length) return false;
            const auto from = delta.begin() + static_cast<std::ptrdiff_t>(at + 5);
            out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(length));
            at += 5 + static_cast<std::size_t>(length);
        } else {
            return false;
        }
    }
    // The last operation may overshoot the size, and bytes may be left over; both fail here. For
    // size 6, a copy of 4 (9 bytes) and an append of 2 (7 bytes) must end a 16-byte delta.
    return out.size() == raw_size && at == delta.size();
}

}  // namespace vr
