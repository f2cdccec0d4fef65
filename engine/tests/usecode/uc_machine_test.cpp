/*
 * Tests the state that the usecode machine keeps for itself: 4096 global bits, the tables of
 * strings and lists, and the allocators that hand out their ids. The tests call the machine
 * directly, without running usecode, and edit the bytes of a list in place through find_list(). An
 * id and its table entry must stay in step, so many checks free something and look at which id
 * comes next. The save tests write this state as one section, compare it byte for byte, and load
 * whole and damaged copies of it.
 */
#include <gtest/gtest.h>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "samples/byte_writer.h"
#include "test_process.h"
#include "usecode/kernel.h"
#include "usecode/uc_machine.h"

namespace vr {
namespace {

using test::save_of;

struct Machine {
    // The kernel must come first: members are built in the order of declaration, and the machine
    // is constructed with a reference to this one.
    Kernel kernel;
    UCMachine uc{nullptr, kernel};
};

TEST(UCMachineGlobals, BitRunsAtTheEdges) {
    Machine m;
    // Sets the last eight bits. The read of ten bits from 4090 then finds six ones, 0x3F, and four
    // positions past the end.
    m.uc.set_globals(4088, 8, 0xFF);
    EXPECT_EQ(m.uc.get_globals(4090, 10), 0x3Fu) << "bits past 4095 read as 0";
    EXPECT_EQ(m.uc.get_globals(4090, 0), 0u);
    EXPECT_EQ(m.uc.get_globals(5000, 8), 0u);

    m.uc.set_globals(100, 16, 0xFFFF);
    m.uc.set_globals(116, 16, 0xFFFF);
    // All bits from 100 to 131 are ones before this. A run of 20 bits takes 16 from the value and
    // clears the next four, while bits 120 to 123 keep their ones and give the leading F.
    m.uc.set_globals(100, 20, 0xABCD);
    EXPECT_EQ(m.uc.get_globals(100, 24), 0xF0ABCDu) << "bits 16 to 19 of the value are 0";

    m.uc.globals.fill(0);
    m.uc.set_globals(4095, 8, 0xFFFF);
    // Only bit 4095 is inside the array. Bits count from the lowest of each byte, so it is the top
    // bit of byte 511.
    EXPECT_EQ(m.uc.globals[511], 0x80);
    EXPECT_EQ(m.uc.get_globals(4088, 32), 0x80u);
    m.uc.set_globals(4096, 8, 0xFFFF);  // writes nothing
    // In 32 bits, 0xFFFFFFF0 + 0x20 wraps round to 0x10, so a range test on the sum alone would
    // take this run for a valid one.
    m.uc.set_globals(0xFFFFFFF0, 0x20, 0xFFFF);

    m.uc.globals.fill(0);
    // Runs longer than 32 bits use the value again from its start: bits 32 to 39 receive its low
    // byte, 0x34. A long read folds back the same way and combines the bits with OR.
    m.uc.set_globals(0, 40, 0x1234);
    EXPECT_EQ(m.uc.get_globals(0, 16), 0x1234u);
    EXPECT_EQ(m.uc.get_globals(16, 16), 0u);
    EXPECT_EQ(m.uc.get_globals(32, 8), 0x34u);
    EXPECT_EQ(m.uc.get_globals(0, 40), 0x1234u | 0x34u) << "bit i lands on bit i mod 32";
    EXPECT_EQ(m.uc.get_globals(0, 0xFFFFFFFF), m.uc.get_globals(0, 4096)) << "a huge count ends";
}

TEST(UCMachineStrings, IdsRunOutAndComeBack) {
    Machine m;
    // Ids go up from 1. 0 is never a valid id, which lets new_string() use it to report failure.
    for (std::uint32_t i = 1; i <= UCMachine::last_id; ++i) ASSERT_EQ(m.uc.new_string("s"), i);
    testing::internal::CaptureStderr();
    EXPECT_EQ(m.uc.new_string("one too many"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "usecode: out of string ids\n");
    EXPECT_EQ(m.uc.strings.size(), 65534u);
    // 77 is now the only free id, so the next string must get it whatever the order of reuse.
    m.uc.free_string(77);
    EXPECT_EQ(m.uc.new_string("back"), 77);
    EXPECT_EQ(m.uc.get_string(77), "back");
}

// A freed id's storage is kept for its next value: nothing of the old value may show through.
TEST(UCMachineStrings, AReusedIdHoldsOnlyItsNewValue) {
    Machine m;
    const std::uint16_t text = m.uc.new_string("a long text that does not fit a short string");
    const std::uint16_t list = m.uc.new_list(2);
    m.uc.find_list(list)->bytes = {1, 2, 3, 4};
    // Uses up both allocators. Id 1 of each is already taken, so the loop starts at 2, and the two
    // ids freed below are the only ones that can come back.
    for (std::uint32_t i = 2; i <= UCMachine::last_id; ++i) {
        ASSERT_NE(m.uc.new_string("s"), 0);
        ASSERT_NE(m.uc.new_list(1), 0);
    }
    m.uc.free_string(text);
    m.uc.free_list(list);
    EXPECT_FALSE(m.uc.strings.contains(text));
    EXPECT_EQ(m.uc.find_list(list), nullptr);
    EXPECT_EQ(m.uc.get_string(text), "") << "a freed id reads as no text";

    EXPECT_EQ(m.uc.new_string("x"), text);
    EXPECT_EQ(m.uc.get_string(text), "x");
    EXPECT_EQ(m.uc.new_list(4), list);
    ASSERT_NE(m.uc.find_list(list), nullptr);
    EXPECT_EQ(m.uc.find_list(list)->element_size, 4u);
    // The old list had four bytes; a new list starts empty even in reused storage.
    EXPECT_TRUE(m.uc.find_list(list)->bytes.empty());

    m.uc.free_string(text);
    EXPECT_EQ(m.uc.copy_string(2), text) << "a copy into a reused id copies the source";
    EXPECT_EQ(m.uc.get_string(text), "s");
}

TEST(UCMachineStrings, FreeingWhatTheMapDoesNotHoldLeavesTheAllocatorAlone) {
    Machine m;
    m.uc.string_ids.mark_used(5);  // as after a save whose map and allocator disagree
    // No string has id 5, so nothing is freed and the allocator must keep the id as used.
    m.uc.free_string(5);
    EXPECT_TRUE(m.uc.string_ids.is_used(5));
    const std::uint16_t id = m.uc.new_string("x");
    m.uc.free_string(id);
    // The second call must do nothing. If it released the id again, two later strings could be
    // given the same one.
    m.uc.free_string(id);
    EXPECT_EQ(m.uc.get_string(id), "");
    EXPECT_EQ(m.uc.get_string(0), "");
    // The source does not exist, so the copy is empty. It gets id 2 and not the freed 1, because
    // ids not handed out before go first.
    EXPECT_EQ(m.uc.copy_string(999), 2) << "a new empty string";
    EXPECT_EQ(m.uc.get_string(2), "");
}

UCList list_of(std::uint32_t element_size, std::vector<std::uint8_t> bytes) {
    return {element_size, std::move(bytes)};
}

TEST(UCMachineLists, CopiesAndFreesOfStringLists) {
    Machine m;
    const std::uint16_t a = m.uc.new_string("alpha"), b = m.uc.new_string("beta");
    const std::uint16_t wide = m.uc.new_list(4);
    // The string id is in the first two bytes of each element, low byte first. The 9s and 8s fill
    // the rest and must not end up in the copy.
    m.uc.find_list(wide)->bytes = {static_cast<std::uint8_t>(a), 0, 9, 9,
                                   static_cast<std::uint8_t>(b), 0, 8, 8};

    const std::uint16_t copy = m.uc.copy_string_list(wide);
    const UCList* c = m.uc.find_list(copy);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->element_size, 2u);
    ASSERT_EQ(c->count(), 2u);
    EXPECT_EQ(m.uc.get_string(c->id_at(0)), "alpha");
    EXPECT_EQ(m.uc.get_string(c->id_at(1)), "beta");
    // The copy names strings of its own. That is what allows free_string_list() to free them below
    // without harming the originals.
    EXPECT_NE(c->id_at(0), a);

    m.uc.free_string_list(copy);
    EXPECT_EQ(m.uc.find_list(copy), nullptr);
    EXPECT_EQ(m.uc.strings.size(), 2u) << "the copies are gone, the originals stay";

    // For a missing source the second argument gives the element size of the new, empty list. For
    // an existing one, as with the next copy, the size of the source wins and the bytes are taken
    // over unchanged, string ids included.
    const std::uint16_t empty = m.uc.copy_list(555, 2);
    EXPECT_EQ(m.uc.find_list(empty)->element_size, 2u);
    EXPECT_TRUE(m.uc.find_list(empty)->bytes.empty());
    const std::uint16_t same = m.uc.copy_list(wide, 2);
    EXPECT_EQ(m.uc.find_list(same)->element_size, 4u);
    EXPECT_EQ(m.uc.find_list(same)->bytes, m.uc.find_list(wide)->bytes);
}

// Elements smaller than a string id hold none: reading one would pass the end of the list.
TEST(UCMachineLists, ElementsTooSmallForAnIdAreNeverRead) {
    for (std::uint32_t size : {0u, 1u}) {
        Machine m;
        const std::uint16_t s = m.uc.new_string("kept");
        const std::uint16_t odd = m.uc.new_list(size);
        // The bytes do contain the id of a living string, so code that read or freed through them
        // would be noticed.
        m.uc.find_list(odd)->bytes = {static_cast<std::uint8_t>(s), 0, static_cast<std::uint8_t>(s)};
        const std::uint16_t copy = m.uc.copy_string_list(odd);
        EXPECT_EQ(m.uc.find_list(copy)->element_size, 2u) << size;
        EXPECT_TRUE(m.uc.find_list(copy)->bytes.empty()) << size;
        EXPECT_EQ(m.uc.strings.size(), 1u) << size;
        m.uc.free_string_list(odd);
        EXPECT_EQ(m.uc.find_list(odd), nullptr) << size;
        EXPECT_EQ(m.uc.get_string(s), "kept") << size;
    }
    EXPECT_EQ(list_of(3, {1, 0, 0, 2, 0}).count(), 1u) << "a partial element is not counted";
    // Bytes 3 and 4 exist, but they belong to the incomplete second element, so it reads as id 0.
    EXPECT_EQ(list_of(3, {1, 0, 0, 2, 0}).id_at(1), 0);
}

TEST(UCMachineLists, ResetEmptiesEverythingButTheLinks) {
    Machine m;
    test::FakeHost host;
    m.uc.host = &host;
    m.uc.text_hook = [](std::uint16_t, std::string&) {};
    m.uc.register_intrinsic(
        3, [](IntrinsicArgs&) -> std::uint16_t { return 1; }, "three");
    m.uc.new_string("s");
    m.uc.new_list(2);
    m.uc.set_globals(0, 8, 0xFF);
    // Counters and the set of missing intrinsics are state and are cleared. The host, the text
    // hook and the registered intrinsics are links set from outside and must survive.
    m.uc.intrinsic_calls[3] = 4;
    m.uc.missing_intrinsics.insert(9);
    m.uc.reset();
    EXPECT_TRUE(m.uc.strings.empty() && m.uc.lists.empty());
    EXPECT_EQ(m.uc.get_globals(0, 32), 0u);
    EXPECT_EQ(m.uc.intrinsic_calls[3], 0u);
    EXPECT_TRUE(m.uc.missing_intrinsics.empty());
    EXPECT_EQ(m.uc.new_string("t"), 1);
    EXPECT_EQ(m.uc.host, &host);
    EXPECT_TRUE(m.uc.text_hook);
    EXPECT_TRUE(m.uc.intrinsic(3));
    EXPECT_EQ(m.uc.intrinsic_name(3), "three");
    EXPECT_TRUE(host.calls.empty()) << "the machine's own state never reaches into the world";
}

// An allocator over 1..65534 in its saved form, with `taken` ids handed out from the front.
void id_record(kit::ByteWriter& w, std::uint16_t taken) {
    // With one id taken, the two 16-bit fields hold 2, the next new id, and 65533, the number
    // still free. The last field is the size of the bit table in bytes.
    w.u32(1).u32(65534).u32(1).u16(taken + 1).u16(65534 - taken).u32(8192);
    std::vector<std::uint8_t> bits(8192, 0);
    // Bits count from the first id, so id 1 is bit 0 of byte 0.
    for (std::uint16_t i = 0; i < taken; ++i) bits[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    w.bytes(bits);
}

TEST(UCMachineSave, MatchesTheSectionLayoutAndRoundTripsByteForByte) {
    Machine m;
    m.uc.set_globals(9, 3, 5);
    m.uc.new_string("hello");
    const std::uint16_t list = m.uc.new_list(2);
    m.uc.find_list(list)->bytes = {1, 0, 2, 0};

    kit::ByteWriter expected;
    // The value 5 at bit 9 sets bits 9 and 11, which makes byte 1 equal to 0x0A. With the zeros
    // around it the globals fill 512 bytes.
    expected.text("UCVM").fill(1).u8(0x0A).fill(510);
    expected.u32(1).u16(1).u32(5).text("hello");
    expected.u32(1).u16(1).u8(2).u32(4).bytes({1, 0, 2, 0});
    id_record(expected, 1);
    id_record(expected, 1);
    EXPECT_EQ(save_of(m.uc), expected.data());

    // More state: ids out of order, freed and queued again, an empty string and list.
    for (int i = 0; i < 5; ++i) m.uc.new_string("s" + std::to_string(i));
    m.uc.free_string(3);
    m.uc.new_string("");
    m.uc.new_list(7);
    m.uc.free_list(list);
    m.uc.new_list(1);
    const auto image = save_of(m.uc);

    Machine copy;
    SaveReader in(image);
    ASSERT_TRUE(copy.uc.load(in));
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(save_of(copy.uc), image);
    // Equal next ids show that the allocators were restored too, not only the tables.
    EXPECT_EQ(copy.uc.new_string("next"), m.uc.new_string("next"));
    EXPECT_EQ(copy.uc.new_list(2), m.uc.new_list(2));
}

TEST(UCMachineSave, DamagedSectionsFailAndLeaveTheMachineReset) {
    Machine good;
    good.uc.new_string("text");
    good.uc.find_list(good.uc.new_list(2))->bytes = {5, 0};
    const auto image = save_of(good.uc);
    const std::size_t counts_at = 4 + 512;

    auto expect_fails = [](std::vector<std::uint8_t> bytes, const std::string& what) {
        Machine m;
        // The machine holds old state before the load, so the checks can tell a reset from a
        // machine that was merely left as it was.
        m.uc.new_string("old");
        m.uc.set_globals(0, 1, 1);
        SaveReader in(bytes);
        EXPECT_FALSE(m.uc.load(in)) << what;
        EXPECT_TRUE(in.bad()) << what;
        EXPECT_TRUE(m.uc.strings.empty() && m.uc.lists.empty()) << what;
        EXPECT_EQ(m.uc.get_globals(0, 32), 0u) << what;
        EXPECT_EQ(m.uc.new_string("x"), 1) << what;
    };
    for (std::size_t i = 0; i < 4; ++i) {
        auto bad_tag = image;
        // Flipping this bit turns a capital letter of the tag into its small one, so the
        // comparison must respect case.
        bad_tag[i] ^= 0x20;
        expect_fails(bad_tag, "tag byte " + std::to_string(i));
    }
    auto patch32 = [&](std::size_t at, std::uint32_t v) {
        auto bytes = image;
        for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
        return bytes;
    };
    expect_fails(patch32(counts_at, 0xFFFFFFFF), "string count");
    expect_fails(patch32(counts_at + 4 + 2, 0xFFFFFFF0), "string length");
    // The offset skips the string count, the id, the length and the four letters of "text". From
    // there, the byte count of the list lies after the list count, a two-byte id and a one-byte
    // element size.
    const std::size_t lists_at = counts_at + 4 + 2 + 4 + 4;
    expect_fails(patch32(lists_at, 0x40000000), "list count");
    expect_fails(patch32(lists_at + 4 + 3, 0x7FFFFFFF), "list byte count");
    for (std::size_t size = 0; size < image.size(); ++size) {
        // Every cut around the counts and records; samples inside the globals and the id records,
        // whose cuts all fail alike.
        const bool near_records = size + 2 >= counts_at && size <= counts_at + 64;
        // Cuts shorter than 8 bytes are all tried, for the tag. Further on, one length in 997 is
        // enough, as each cut costs a new machine and a load.
        if (size >= 8 && !near_records && size % 997 != 0) continue;
        expect_fails(std::vector<std::uint8_t>(image.begin(), image.begin() + size),
                     "cut at " + std::to_string(size));
    }
}

}  // namespace
}  // namespace vr
