/*
 * Exercises the id allocator through its queue order, its used bits and its saved image. Freed ids
 * join the back of the queue, and ids marked used stay queued until `alloc` skips them, so an id
 * can stand in the queue more than once. An image holds the first and last id, a run count, the
 * runs as start and length, a byte count and the used bits, low bit first. Tests compare images
 * with hand-written bytes, reload them, or run the allocator beside a plain model that must agree
 * step by step. Damaged images must set the reader's bad flag.
 */
#include "usecode/id_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <utility>
#include <vector>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "samples/byte_writer.h"

namespace vr {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Comparing images checks the range, the queue order and the used bits at once, which is why most
// tests compare these bytes instead of single ids.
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
    // `alloc` returns 0 when no id is left, which ends the loop. In a range that starts at 0,
    // handing out id 0 ends it too, so both sides of a comparison have to be drained in the same
    // way.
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
    // The queue is 3 4 5 1 at this point. The entry for 4 is dropped because its used bit is set,
    // and freeing 4 later queues it anew.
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
    // Handing out the first 2 sets its used bit, so the second entry is skipped when it reaches
    // the front.
    EXPECT_EQ(drain(a), (std::vector<std::uint16_t>{1, 2, 3}));
}

TEST(IdAllocator, AFreshItemRangeSavesAsOneRunWithOnlyTheReservedIdUsed) {
    IdAllocator a(512, 32766);
    a.mark_used(666);
    Bytes b = saved(a);
    kit::ByteWriter want;
    // The range holds 32766 - 512 + 1 = 32255 ids, which need 4032 bytes of used bits. Id 666
    // stays in the queue although it is marked, so the queue remains a single run.
    want.u32(512).u32(32766).u32(1).u16(512).u16(32255).u32(4032);
    Bytes used(4032, 0);
    // Id 666 is bit 666 - 512 = 154 of the used bits, which is byte 19, bit 2, hence 0x04.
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
    // The queue now saves as four runs: 151 to 200, then 7, then 3 to 5, then 190. Marking 170
    // does not split the first run, since its entry stays queued.
    Bytes first = saved(a);

    Loaded b = load_from(first);
    ASSERT_FALSE(b.bad);
    EXPECT_EQ(b.left, 0u);
    EXPECT_EQ(saved(b.ids), first);
    // Draining changes both allocators, so it has to follow the comparison of images.
    EXPECT_EQ(drain(b.ids), drain(a));
}

TEST(IdAllocator, LongQueuesSplitIntoRunsOfAtMost65535) {
    IdAllocator a(0, 65535);
    Bytes b = saved(a);
    SaveReader peek(b);
    peek.read_u32();
    peek.read_u32();
    // The queue holds 65536 ids but a run length is a 16-bit number, so they save as 65535 ids
    // from 0 and one more at 65535. The two reads before this pass over the first and last id.
    EXPECT_EQ(peek.read_u32(), 2u);
    Loaded c = load_from(b);
    EXPECT_FALSE(c.bad);
    EXPECT_EQ(saved(c.ids), b);
}

// The allocator as its rules read, one queue entry per id, and the image those rules save.
struct PlainAllocator {
    std::uint32_t first = 0, last = 0;
    std::deque<std::uint16_t> queue;
    std::vector<bool> used;

    void reset(std::uint32_t f, std::uint32_t l) {
        first = f;
        last = l;
        // The bits are indexed by the id itself, so the vector needs last + 1 entries. `saved`
        // subtracts `first` to get the bit positions of the image.
        used.assign(l + 1, false);
        queue.clear();
        // The counter is wider than an id on purpose: a 16-bit one would wrap after 65535 and the
        // loop would not end.
        for (std::uint32_t id = f; id <= l; ++id) queue.push_back(static_cast<std::uint16_t>(id));
    }
    bool in_range(std::uint32_t id) const { return id >= first && id <= last; }
    std::uint16_t alloc() {
        while (!queue.empty()) {
            const std::uint16_t id = queue.front();
            queue.pop_front();
            // A queued id can be in use already, through `mark_used` or an earlier duplicate
            // entry. Its entry is then lost, and only a later `free` puts the id back.
            if (used[id]) continue;
            used[id] = true;
            return id;
        }
        return 0;
    }
    void free(std::uint32_t id) {
        // Ignoring ids that are not in use keeps a second `free` from adding another entry. The
        // range check comes first because it guards the index into `used`.
        if (!in_range(id) || !used[id]) return;
        used[id] = false;
        queue.push_back(static_cast<std::uint16_t>(id));
    }
    void mark_used(std::uint32_t id) {
        if (in_range(id)) used[id] = true;
    }
    Bytes saved() const {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
        for (std::uint16_t id : queue) {
            // An id extends the last run only if it follows directly: 3 4 5 1 becomes {3, 3} and
            // {1, 1}. The sum is taken in 32 bits, so id 0 after 65535 starts a new run instead of
            // seeming to follow it.
            if (!runs.empty() && runs.back().second < 0xFFFF && runs.back().first + runs.back().second == id)
                ++runs.back().second;
            else
                runs.push_back({id, 1});
        }
        kit::ByteWriter w;
        w.u32(first).u32(last).u32(static_cast<std::uint32_t>(runs.size()));
        for (auto [start, length] : runs) w.u16(start).u16(length);
        // Rounds the number of ids up to whole bytes: 10 to 20 is 11 ids, and (10 + 8) / 8 gives 2
        // bytes.
        Bytes bits((last - first + 8) / 8, 0);
        for (std::uint32_t i = 0; i <= last - first; ++i)
            if (used[first + i]) bits[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
        w.u32(static_cast<std::uint32_t>(bits.size())).bytes(bits);
        return w.take();
    }
};

TEST(IdAllocator, HandsOutAndSavesAsAQueueOfSingleIdsWouldThroughLongRandomUse) {
    struct Range {
        std::uint32_t first, last;
        int steps;
    };
    // A small range that wraps many times, the item range, and the whole 16 bits, whose fresh queue
    // saves as two runs.
    for (const Range range : {Range{1, 40, 20000}, Range{512, 32766, 1000}, Range{0, 65535, 1000}}) {
        SCOPED_TRACE(range.first);
        // A fixed seed for each range makes a failing step repeatable.
        std::mt19937 random(7 + range.last);
        // For 512 to 32766 this yields 510 to 32768. The shift by 2 is left out when `first` is
        // below 2, because the unsigned result could wrap below zero.
        const auto any_id = [&] {
            // Now and then just outside the range.
            return range.first + random() % (range.last - range.first + 5) - (range.first >= 2 ? 2 : 0);
        };
        IdAllocator a(range.first, range.last);
        PlainAllocator plain;
        plain.reset(range.first, range.last);
        std::vector<std::uint32_t> handed_out;
        for (int step = 0; step < range.steps; ++step) {
            const std::uint32_t pick = random() % 100;
            if (pick < 45) {
                const std::uint16_t id = plain.alloc();
                ASSERT_EQ(a.alloc(), id) << step;
                if (id) handed_out.push_back(id);
            } else if (pick < 80 && !handed_out.empty()) {
                // Mostly ids handed out lately, so that freed ids follow each other now and then.
                const std::size_t back = std::min<std::size_t>(handed_out.size(), 1 + random() % 8);
                // The id may have been freed already by the random branch below. Both allocators
                // must then ignore the call.
                const std::uint32_t id = handed_out[handed_out.size() - back];
                handed_out.erase(handed_out.end() - static_cast<std::ptrdiff_t>(back));
                a.free(id);
                plain.free(id);
            } else if (pick < 90) {
                const std::uint32_t id = any_id();
                a.free(id);
                plain.free(id);
            } else if (pick < 97) {
                const std::uint32_t id = any_id();
                a.mark_used(id);
                plain.mark_used(id);
            } else if (pick < 99) {
                const Bytes image = saved(a);
                ASSERT_EQ(image, plain.saved()) << step;
                Loaded b = load_from(image);
                ASSERT_FALSE(b.bad);
                // The run goes on with the reloaded allocator, so anything the image failed to
                // carry would show up in later steps.
                a = std::move(b.ids);
            } else if (random() % 20 == 0) {
                // Reached when `pick` is 99 and a further one-in-twenty draw succeeds, about once
                // in 2000 steps.
                a.reset(range.first, range.last);
                plain.reset(range.first, range.last);
                handed_out.clear();
            }
            // The lengths include duplicates and entries of marked ids, so dropping such an entry
            // too early is caught here even when the ids handed out still agree.
            ASSERT_EQ(a.queued(), plain.queue.size()) << step;
        }
        EXPECT_EQ(saved(a), plain.saved());
        std::vector<std::uint16_t> rest;
        while (std::uint16_t id = plain.alloc()) rest.push_back(id);
        EXPECT_EQ(drain(a), rest);
    }
}

// Freeing the unclaimed ids of a span at once must queue and save exactly as freeing them one by one:
// random used bits with long full and empty stretches (whole bytes), spans cut at odd places and past
// the range, and a claim that breaks stretches.
TEST(IdAllocator, FreeingUnclaimedIdsMatchesFreeingThemOneByOne) {
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        // Starting at 3 or more keeps `first - 2` below from wrapping around zero.
        const std::uint32_t first = 3 + rng() % 20;
        const std::uint32_t last = first + 40 + rng() % 300;
        IdAllocator whole(first, last);
        IdAllocator single(first, last);
        // Draining marks the whole range as used. Without it the later calls to free would have
        // nothing to do.
        drain(whole);
        drain(single);
        // Free stretches and scattered ids so the used bits mix full bytes, empty bytes and ragged ones.
        for (std::uint32_t id = first; id <= last;) {
            const std::uint32_t length = 1 + rng() % 24;
            if (rng() % 3 == 0) {
                for (std::uint32_t k = id; k < std::min(id + length, last + 1); ++k) {
                    whole.free(k);
                    single.free(k);
                }
            }
            id += length;
        }
        const std::uint32_t begin = first - 2 + rng() % 30;
        // `end` is exclusive and may lie beyond `last`. Ids outside the range must be ignored by
        // both ways of freeing.
        const std::uint32_t end = begin + rng() % (last - first + 20);
        // True means the id may be freed. Multiples of 11 count as claimed and keep their state,
        // which cuts through longer stretches.
        const auto unclaimed = [](std::uint32_t id) { return id % 11 != 0; };
        whole.free_unclaimed(begin, end, unclaimed);
        for (std::uint32_t id = begin; id < end; ++id) {
            if (unclaimed(id)) single.free(id);
        }
        // Equal images require the bulk call to append the freed ids in rising order, as the loop
        // above does.
        ASSERT_EQ(saved(whole), saved(single)) << "round " << round;
        ASSERT_EQ(drain(whole), drain(single)) << "round " << round;
    }
}

TEST(IdAllocator, UsedBitsPastTheRangeAreDroppedOnLoad) {
    kit::ByteWriter w;
    // Ids 10 to 20 queued; in the used bytes every bit set, the five past id 20 included.
    w.u32(10).u32(20).u32(1).u16(10).u16(11).u32(2).u8(0xFF).u8(0xFF);
    Loaded a = load_from(w.data());
    ASSERT_FALSE(a.bad);
    EXPECT_TRUE(a.ids.is_used(20));
    EXPECT_FALSE(a.ids.is_used(21));
    kit::ByteWriter want;
    // The second byte covers ids 18 to 25, of which only 18, 19 and 20 exist, so 0xFF comes back
    // as 0x07.
    want.u32(10).u32(20).u32(1).u16(10).u16(11).u32(2).u8(0xFF).u8(0x07);
    EXPECT_EQ(saved(a.ids), want.data());
    // The queue still lists 11 ids, but all of them are in use.
    EXPECT_EQ(a.ids.alloc(), 0);
}

// A hand-made saved allocator. By default the counts agree with what follows them.
struct Image {
    std::uint32_t first = 10;
    std::uint32_t last = 20;
    std::vector<std::pair<int, int>> runs;
    // The counts are 64 bits wide so that 0xFFFFFFFF can be a written value distinct from the -1
    // default.
    std::int64_t run_count = -1;      // -1: the number of runs
    std::int64_t byte_count = -1;     // -1: the right count for the range
    std::int64_t bytes_present = -1;  // -1: as many as byte_count says

    Bytes bytes() const {
        kit::ByteWriter w;
        w.u32(first).u32(last).u32(run_count < 0 ? runs.size() : run_count);
        for (auto [start, length] : runs) w.u16(start).u16(length);
        std::uint32_t count = byte_count < 0 ? (last - first + 8) / 8 : byte_count;
        // In the default range 0x01 marks ids 10 and 18 as used. Both bits lie within the range,
        // so loading drops nothing and a valid image saves back unchanged.
        w.u32(count).fill(bytes_present < 0 ? count : bytes_present, 0x01);
        return w.take();
    }
};

TEST(IdAllocator, DamagedImagesSetTheBadFlag) {
    struct Case {
        const char* name;
        Image image;
    };
    // In the default range of 10 to 20 the run {15, 7} ends at 21, one id too far. Twelve runs of
    // 11 ids make 132 entries, while the bound is 44. Each case breaks one rule and leaves the
    // other fields plausible.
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
        // The bound must hold after a failed load too, so a damaged image cannot leave a huge
        // queue behind.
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
    // Freeing 1 puts it behind 40, so the image has two runs and the cuts also fall between and
    // inside them.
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
    // The range is rejected before anything is replaced: id 1 is still in use, and 2 and 3 are
    // still queued.
    EXPECT_EQ(drain(a), (std::vector<std::uint16_t>{2, 3}));
}

}  // namespace
}  // namespace vr
