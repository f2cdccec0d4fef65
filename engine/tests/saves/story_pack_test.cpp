// The story checkpoints pack: its refusals word for word, the entry cap, the base rules, damaged
// deltas and checksums, and a chain of deltas that rebuilds every image exactly.
#include "saves/story_pack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gamedata/checksums.h"
#include "gamedata/save_writer.h"
#include "samples/temp_dir.h"

// The encoder that the image writer compiles in; the engine itself only inflates.
extern "C" unsigned char* stbi_zlib_compress(unsigned char* data, int data_len, int* out_len, int quality);

namespace vr {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The encoder takes a non-const pointer, so the bytes come in by value. Its malloc'd result is
// copied into the vector before it is freed here.
Bytes zlib(Bytes raw) {
    // The encoder writes no final block for nothing at all; this is the stream zlib would write.
    if (raw.empty()) return {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    int length = 0;
    unsigned char* packed = stbi_zlib_compress(raw.data(), static_cast<int>(raw.size()), &length, 8);
    Bytes out(packed, packed + length);
    std::free(packed);
    return out;
}

// One entry as the tests describe it to pack_of, which stores the size and checksum of image but
// compresses payload. The two are equal for a whole entry and differ for a delta.
struct PackEntry {
    std::string name;
    std::int32_t base = -1;
    Bytes image;          // what the entry rebuilds to
    Bytes payload;        // the image itself, or the delta, before compression
    // Added to the stored checksum; any value but 0 makes an otherwise sound entry fail its check.
    std::int32_t crc_change = 0;
};

PackEntry full(std::string name, Bytes image) {
    return {std::move(name), -1, image, image};
}

// A delta that keeps the base's longest common start and end and spells out the middle.
Bytes delta_of(const Bytes& base, const Bytes& image) {
    std::size_t head = 0;
    while (head < base.size() && head < image.size() && base[head] == image[head]) ++head;
    std::size_t tail = 0;
    // Both limits leave out the head, so start and end never overlap. From "aaa" to "aa" the head
    // takes 2 and the tail stays 0; counting an end byte twice would make the middle's length
    // below wrap around.
    while (tail < base.size() - head && tail < image.size() - head &&
           base[base.size() - 1 - tail] == image[image.size() - 1 - tail])
        ++tail;
    // Code 1 copies an offset and length from the base, code 0 is followed by a length and that
    // many literal bytes. With a base of 10 bytes, an image of 12, head 4 and tail 3, this writes
    // copy (0, 4), 5 literal bytes, copy (7, 3). Parts of length 0 are written too.
    SaveWriter out;
    out.put_u8(1);
    out.put_u32(0);
    out.put_u32(static_cast<std::uint32_t>(head));
    out.put_u8(0);
    out.put_block(std::span(image).subspan(head, image.size() - head - tail));
    out.put_u8(1);
    out.put_u32(static_cast<std::uint32_t>(base.size() - tail));
    out.put_u32(static_cast<std::uint32_t>(tail));
    return out.take();
}

// A count of 0 or more replaces the true number of entries in the header, so a pack can announce
// more than it holds. The default -1 writes the true number.
Bytes pack_of(const std::vector<PackEntry>& entries, std::int64_t count = -1) {
    SaveWriter out;
    out.put_bytes(std::string_view("VRSTORY1"));
    out.put_u32(static_cast<std::uint32_t>(count < 0 ? static_cast<std::int64_t>(entries.size()) : count));
    for (const PackEntry& e : entries) {
        out.put_string(e.name);
        out.put_u32(static_cast<std::uint32_t>(e.image.size()));
        out.put_i32(e.base);
        out.put_u32(crc32(e.image) + static_cast<std::uint32_t>(e.crc_change));
        out.put_block(zlib(e.payload));
    }
    return out.take();
}

// Bytes that differ at every position, so that a misplaced copy shows.
Bytes counting(std::size_t n, std::uint32_t seed) {
    Bytes b(n);
    // The step of 7 alone would repeat every 256 bytes; i / 251 shifts each round. With seed 0,
    // byte 0 is 0 and byte 256 is 1.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 7 + seed * 13 + i / 251) & 0xFF);
    return b;
}

std::string parse_error(const Bytes& bytes) {
    StoryPack pack;
    std::string error;
    EXPECT_FALSE(pack.parse(bytes, error));
    return error;
}

// The pack must parse first, so the text returned comes from build. EXPECT is used because gtest's
// ASSERT macros need a function returning void.
std::string build_error(const Bytes& pack_bytes, std::int32_t index) {
    StoryPack pack;
    std::string error;
    EXPECT_TRUE(pack.parse(pack_bytes, error)) << error;
    Bytes image;
    EXPECT_FALSE(pack.build(index, image, error));
    return error;
}

TEST(StoryPack, RefusesWhatIsNotACompletePack) {
    const Bytes good = pack_of({full("start", counting(100, 1))});
    Bytes wrong_magic = good;
    wrong_magic[7] = '2';
    // The whole magic, then only three of the count's four bytes.
    Bytes three_more = {'V', 'R', 'S', 'T', 'O', 'R', 'Y', '1', 1, 0, 0};
    // The last byte belongs to the only entry's compressed block, so the block's length now runs
    // past the end.
    Bytes cut_data(good.begin(), good.end() - 1);
    const std::vector<std::pair<Bytes, std::string>> cases = {
        {Bytes(good.begin(), good.begin() + 7), "not a story checkpoints pack"},
        {wrong_magic, "not a story checkpoints pack"},
        {three_more, "truncated story checkpoints pack"},
        {cut_data, "truncated story checkpoints pack"},
    };
    for (const auto& [bytes, error] : cases) EXPECT_EQ(parse_error(bytes), error) << bytes.size();

    kit::TempDir dir;
    StoryPack pack;
    std::string error;
    const std::string missing = (dir.path() / "story/checkpoints.vrs").string();
    EXPECT_FALSE(pack.load(missing, error));
    EXPECT_EQ(error, missing + " not found");
    EXPECT_TRUE(pack.load(dir.write("story/checkpoints.vrs", good).string(), error)) << error;
    EXPECT_EQ(pack.find("start"), 0);
}

TEST(StoryPack, AnEmptyPackHasNoCheckpoint) {
    StoryPack pack;
    std::string error;
    ASSERT_TRUE(pack.parse(pack_of({}), error));
    EXPECT_TRUE(pack.entries().empty());
    EXPECT_EQ(pack.find("start"), -1);
    // -1 is also what find gives for an unknown name, so passing a failed lookup straight to build
    // is refused.
    EXPECT_EQ(build_error(pack_of({}), -1), "no such checkpoint");
    EXPECT_EQ(build_error(pack_of({full("a", counting(10, 1))}), 1), "no such checkpoint");
}

TEST(StoryPack, ReadsOnlyTheFirst256Entries) {
    std::vector<PackEntry> entries;
    for (int i = 0; i < 300; ++i) entries.push_back(full("cp" + std::to_string(i), counting(8, i)));
    StoryPack pack;
    std::string error;
    ASSERT_TRUE(pack.parse(pack_of(entries), error)) << error;
    EXPECT_EQ(pack.entries().size(), 256u);
    EXPECT_EQ(pack.find("cp255"), 255);
    EXPECT_EQ(pack.find("cp256"), -1);
    // The count alone is capped too: 300 announced, 256 present reads whole.
    entries.resize(256);
    EXPECT_TRUE(pack.parse(pack_of(entries, 300), error)) << error;
}

TEST(StoryPack, ABaseMustBeAnEarlierEntry) {
    const Bytes image = counting(64, 3);
    // Entry 0 naming base 0 refers to itself; a base index has to be lower than the entry's own.
    EXPECT_EQ(parse_error(pack_of({{"self", 0, image, image}})), "bad base in entry self");
    std::vector<PackEntry> later = {full("a", image), full("b", image), full("c", image),
                                    {"ahead", 5, image, image}};
    StoryPack pack;
    std::string error;
    EXPECT_FALSE(pack.parse(pack_of(later), error));
    EXPECT_EQ(error, "bad base in entry ahead");
    EXPECT_EQ(pack.entries().size(), 3u);  // the entries before it stay
    Bytes built;
    ASSERT_TRUE(pack.build(2, built, error)) << "an entry kept is whole: " << error;
    EXPECT_EQ(built, image);
    EXPECT_TRUE(pack.is_built(2));

    // A base of -2 is accepted and its payload taken as the whole image, just as with -1.
    ASSERT_TRUE(pack.parse(pack_of({{"minus two", -2, image, image}}), error));
    ASSERT_TRUE(pack.build(0, built, error)) << error;
    EXPECT_EQ(built, image);
}

TEST(StoryPack, BadDeltasAreRefused) {
    const Bytes base = counting(40, 5);
    auto op_copy = [](std::uint32_t offset, std::uint32_t length) {
        SaveWriter w;
        w.put_u8(1);
        w.put_u32(offset);
        w.put_u32(length);
        return w.take();
    };
    auto join = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        Bytes delta;
        std::uint32_t raw_size;
    };
    // Each delta breaks one rule against the 40-byte base. In the wrapping case 0xFFFFFFF0 + 0x20
    // is 0x10 in 32 bits, which is below 40, so a plain 32-bit sum would let it through. The code
    // 2 case has the shape of a valid one-byte literal, leaving the code as its only fault.
    const std::vector<Case> cases = {
        {"overshoots the size", op_copy(0, 20), 10},
        {"leaves bytes unread", join(op_copy(0, 10), {0}), 10},
        {"copies past the base", op_copy(30, 11), 11},
        {"wraps the offset", op_copy(0xFFFFFFF0u, 0x20), 0x20},
        {"has code 2", {2, 1, 0, 0, 0, 9}, 1},
        {"ends in an operation", {1, 0, 0, 0, 0, 4}, 4},
        {"spells out too few bytes", {0, 4, 0, 0, 0, 1, 2}, 4},
        {"comes short", op_copy(0, 5), 10},
    };
    Bytes out;
    for (const Case& c : cases) EXPECT_FALSE(apply_delta(base, c.delta, c.raw_size, out)) << c.what;
    // A copy ending exactly at the base's end is allowed: 30 + 10 = 40, and 2 literal bytes make
    // up the 12.
    EXPECT_TRUE(apply_delta(base, join(op_copy(30, 10), {0, 2, 0, 0, 0, 7, 8}), 12, out));
    EXPECT_EQ(out, join(Bytes(base.begin() + 30, base.end()), {7, 8}));

    // Through the pack, the same fault names the checkpoint.
    const PackEntry bad{"later", 0, counting(10, 6), op_copy(0, 20)};
    EXPECT_EQ(build_error(pack_of({full("first", base), bad}), 1), "checkpoint later: bad delta");
}

TEST(StoryPack, ChecksumsAndStreamsAreChecked) {
    PackEntry off = full("off", counting(300, 7));
    off.crc_change = 1;
    EXPECT_EQ(build_error(pack_of({off}), 0), "checkpoint off: checksum differs");
    // The first block of the stream given the block type that does not exist.
    Bytes pack = pack_of({full("plain", counting(300, 7))});
    // The entry's stream ends the pack, so its size counted back from the end finds its start, and
    // 2 more skips the zlib header. The low three bits of 0x07 mean a final block of reserved type
    // 3.
    pack[pack.size() - zlib(counting(300, 7)).size() + 2] = 0x07;
    EXPECT_EQ(build_error(pack, 0), "checkpoint plain does not inflate");

    // Written by hand because pack_of compresses every payload.
    SaveWriter not_zlib;
    not_zlib.put_bytes(std::string_view("VRSTORY1"));
    not_zlib.put_u32(1);
    not_zlib.put_string("raw");
    not_zlib.put_u32(3);
    not_zlib.put_i32(-1);
    not_zlib.put_u32(0);
    not_zlib.put_block(Bytes{1, 2, 3});
    EXPECT_EQ(build_error(not_zlib.take(), 0), "checkpoint raw does not inflate");
}

TEST(StoryPack, AChainOfDeltasRebuildsEveryImageExactly) {
    // Entry 0 whole; 1 to 4 each a delta on the one before; 5 a delta on 4; 6 another whole one.
    std::vector<Bytes> images = {counting(5000, 1)};
    for (int i = 1; i < 6; ++i) {
        Bytes next = images.back();
        // Each step drops 37 bytes near the start and inserts 90 + i further on, so later bytes
        // shift by 53 + i. The first goes from 5000 to 5054 bytes, and its delta must copy the end
        // from a different offset.
        next.erase(next.begin() + 100 * i, next.begin() + 100 * i + 37);
        const Bytes middle = counting(90 + i, 40 + i);
        next.insert(next.begin() + 700 * i, middle.begin(), middle.end());
        images.push_back(next);
    }
    std::vector<PackEntry> entries = {full("chapter 1", images[0])};
    for (int i = 1; i < 6; ++i)
        entries.push_back({"chapter " + std::to_string(i + 1), i - 1, images[i], delta_of(images[i - 1], images[i])});
    entries.push_back(full("epilogue", counting(777, 9)));
    StoryPack pack;
    std::string error;
    ASSERT_TRUE(pack.parse(pack_of(entries), error)) << error;

    Bytes built;
    ASSERT_TRUE(pack.build(5, built, error)) << error;
    EXPECT_EQ(built, images[5]);
    // Building 5 passes through the whole chain, but only the requested image and its direct base
    // stay kept.
    EXPECT_TRUE(pack.is_built(4) && pack.is_built(5));
    for (std::int32_t i : {0, 1, 2, 3, 6}) EXPECT_FALSE(pack.is_built(i)) << i;
    // Entry 0 has no base, so afterwards it is the only one kept.
    ASSERT_TRUE(pack.build(0, built, error));
    EXPECT_EQ(built, images[0]);
    for (std::int32_t i = 1; i < 7; ++i) EXPECT_FALSE(pack.is_built(i)) << i;

    // Going upwards, each entry finds its base kept from the step before.
    for (std::int32_t i = 0; i < 6; ++i) {
        ASSERT_TRUE(pack.build(pack.find(entries[static_cast<std::size_t>(i)].name), built, error)) << error;
        EXPECT_EQ(built, images[static_cast<std::size_t>(i)]) << i;
        ASSERT_TRUE(pack.build(i, built, error));  // again, from the kept copy
        EXPECT_EQ(built, images[static_cast<std::size_t>(i)]) << i;
    }
}

TEST(StoryPack, AnEmptyDeltaBuildsAnEmptyImage) {
    StoryPack pack;
    std::string error;
    ASSERT_TRUE(pack.parse(pack_of({full("a", counting(20, 2)), {"empty", 0, {}, {}}}), error));
    // Starts non-empty, so a build that left the output untouched would show.
    Bytes built = {1};
    ASSERT_TRUE(pack.build(1, built, error)) << error;
    EXPECT_TRUE(built.empty());
}

}  // namespace
}  // namespace vr
