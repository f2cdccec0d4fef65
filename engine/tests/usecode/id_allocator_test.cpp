#include "usecode/id_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "samples/byte_writer.h"

namespace vr {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes saved(const IdAllocator& a) {
    SaveWriter w;
    a.save(w);
    return w.take();
}

// Loads an allocator from an image; `bad` and `left` tell how the reader ended.
struct Loaded {
    IdAllocator ids;
    bool bad = false;
    std::size_t left = 0;
};
Loaded load_from(const Bytes& bytes) {
    Loaded out;
    SaveReader r(bytes);
    out.ids.load(r);
    out.bad = r.bad();
    out.left = r.remaining();
    return out;
}

// Hands out every id left and returns them in order.
std::vector<std::uint16_t> drain(IdAllocator& a) {
    std::vector<std::uint16_t> ids;
    while (std::uint16_t id = a.alloc()) ids.push_back(id);
    return ids;
}

TEST(IdAllocator, HandsOutInRisingOrderAndFreedIdsGoToTheBack) {
    IdAllocator a(1, 5);
    EXPECT_EQ(a.alloc(), 1);
    EXPECT_EQ(a.alloc(), 2);
    a.free(1);
    a.free(1);  // twice: no second copy
    a.free(9);  // outside: nothing
    a.mark_used(4);
    EXPECT_EQ(drain(a), (std::vector<std::uint16_t>{3, 5, 1}));
    EXPECT_EQ(a.alloc(), 0);
    a.free(4);
    EXPECT_EQ(a.alloc(), 4);
}

TEST(IdAllocator, AnIdMarkedWhileQueuedAndFreedStandsTwiceButIsHandedOutOnce) {
    IdAllocator a(1, 3);
    a.mark_used(2);
    a.free(2);  // queue: 1 2 3 2
    EXPECT_EQ(a.queued(), 4u);
    EXPECT_EQ(drain(a), (std::vector<std::uint16_t>{1, 2, 3}));
}

TEST(IdAllocator, AFreshItemRangeSavesAsOneRunWithOnlyTheReservedIdUsed) {
    IdAllocator a(512, 32766);
    a.mark_used(666);
    Bytes b = saved(a);
    kit::ByteWriter want;
    want.u32(512).u32(32766).u32(1).u16(512).u16(32255).u32(4032);
    Bytes used(4032, 0);
    used[19] = 0x04;
    want.bytes(used);
    EXPECT_EQ(b, want.data());
}

TEST(IdAllocator, SaveAndLoadRoundTripByteForByte) {
    IdAllocator a(1, 200);
    for (int i = 0; i < 150; ++i) a.alloc();
    a.free(7);
    a.free(3);
    a.free(4);
    a.free(5);
    a.mark_used(190);
    a.free(190);  // a duplicate in the queue
    a.mark_used(170);
    Bytes first = saved(a);

    Loaded b = load_from(first);
    ASSERT_FALSE(b.bad);
    EXPECT_EQ(b.left, 0u);
    EXPECT_EQ(saved(b.ids), first);
    EXPECT_EQ(drain(b.ids), drain(a));
}

TEST(IdAllocator, LongQueuesSplitIntoRunsOfAtMost65535) {
    IdAllocator a(0, 65535);
    Bytes b = saved(a);
    SaveReader peek(b);
    peek.read_u32();
    peek.read_u32();
    EXPECT_EQ(peek.read_u32(), 2u);
    Loaded c = load_from(b);
    EXPECT_FALSE(c.bad);
    EXPECT_EQ(saved(c.ids), b);
}

// A hand-made saved allocator. By default the counts agree with what follows them.
struct Image {
    std::uint32_t first = 10;
    std::uint32_t last = 20;
    std::vector<std::pair<int, int>> runs;
    std::int64_t run_count = -1;      // -1: the number of runs
    std::int64_t byte_count = -1;     // -1: the right count for the range
    std::int64_t bytes_present = -1;  // -1: as many as byte_count says

    Bytes bytes() const {
        kit::ByteWriter w;
        w.u32(first).u32(last).u32(run_count < 0 ? runs.size() : run_count);
        for (auto [start, length] : runs) w.u16(start).u16(length);
        std::uint32_t count = byte_count < 0 ? (last - first + 8) / 8 : byte_count;
        w.u32(count).fill(bytes_present < 0 ? count : bytes_present, 0x01);
        return w.take();
    }
};

TEST(IdAllocator, DamagedImagesSetTheBadFlag) {
    struct Case {
        const char* name;
        Image image;
    };
    const Case cases[] = {
        {"last above 65535", {.first = 1, .last = 65536, .runs = {}, .byte_count = 0}},
        {"last below first", {.first = 20, .last = 10, .runs = {}, .byte_count = 0}},
        {"run below the range", {.runs = {{9, 2}}}},
        {"run past the range", {.runs = {{15, 7}}}},
        {"run that wraps 16 bits", {.runs = {{0xFFFF, 0xFFFF}}}},
        {"queue far longer than the range", {.runs = std::vector<std::pair<int, int>>(12, {10, 11})}},
        {"run count beyond the bytes left", {.runs = {{10, 1}}, .run_count = 0xFFFFFFFF}},
        {"used bytes of the wrong count", {.runs = {{10, 11}}, .byte_count = 3}},
        {"used bytes of a huge count", {.runs = {{10, 11}}, .byte_count = 0xFFFFFFFF, .bytes_present = 2}},
        {"used bytes cut short", {.runs = {{10, 11}}, .bytes_present = 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = c.image.bytes();
        IdAllocator a(1, 3);
        SaveReader r(bytes);
        a.load(r);
        EXPECT_TRUE(r.bad());
        EXPECT_LE(a.queued(), IdAllocator::max_queue_factor * 11);
    }
}

TEST(IdAllocator, AQueueWithinTheBoundLoads) {
    // Every id of the range queued four times: the most a saved queue may hold.
    Image image{.runs = std::vector<std::pair<int, int>>(4, {10, 11})};
    Bytes bytes = image.bytes();
    Loaded a = load_from(bytes);
    EXPECT_FALSE(a.bad);
    EXPECT_EQ(a.ids.queued(), 44u);
    EXPECT_EQ(saved(a.ids), bytes);
}

TEST(IdAllocator, EveryCutOfAnImageFailsCleanly) {
    IdAllocator a(1, 40);
    a.alloc();
    a.free(1);
    Bytes full = saved(a);
    for (std::size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        IdAllocator b;
        SaveReader r(full.data(), n);
        b.load(r);
        EXPECT_TRUE(r.bad());
    }
}

TEST(IdAllocator, ABadRangeLeavesTheAllocatorAsItWas) {
    IdAllocator a(1, 3);
    a.alloc();
    Bytes bad = Image{.first = 1, .last = 70000, .runs = {}, .byte_count = 0}.bytes();
    SaveReader r(bad);
    a.load(r);
    EXPECT_TRUE(r.bad());
    EXPECT_EQ(a.first(), 1u);
    EXPECT_EQ(a.last(), 3u);
    EXPECT_EQ(drain(a), (std::vector<std::uint16_t>{2, 3}));
}

}  // namespace
}  // namespace vr
