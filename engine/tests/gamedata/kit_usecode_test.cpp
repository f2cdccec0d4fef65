/*
 * Checks the usecode archive writer, which turns a sparse set of class descriptions into a full
 * archive. Entry 0 is given raw, entry 1 is the name table, and class n goes to entry n + 2, so
 * classes are read back through flex_row and flex_entry with that shift.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "kit_flex_view.h"
#include "samples/temp_dir.h"
#include "samples/usecode_writer.h"

namespace vr::kit {
namespace {

using kit_test::flex_entry;
using kit_test::flex_row;

TEST(KitUsecode, PaddedToEveryClassWithNameTableAndEventTables) {
    UsecodeFileDesc desc;
    desc.entry0 = {'h', 'i'};
    desc.classes[0].name = "ABCDEFGHI";  // nine characters: no terminator
    desc.classes[0].name_word = 0x01020304;
    auto& door = desc.classes[2];
    door.name = "door";
    // The table is 32 offsets of four bytes, 128 in all, and offsets count from its start, so 128
    // points just past it, to 0x51.
    door.events[1] = kUsecodeEventTableSize;  // the handler is the first code byte
    door.code = {0x51, 0x52};
    desc.classes[1430].event_table = false;  // header only: no body

    Bytes b = usecode_bytes(desc);
    // The 1431 classes plus the two leading entries make 1433, or 0x0599, stored low byte first.
    EXPECT_EQ(Bytes(b.begin() + 84, b.begin() + 88), (Bytes{0x99, 0x05, 0, 0}));  // 1433 entries
    EXPECT_EQ(flex_entry(b, 0), (Bytes{'h', 'i'}));

    Bytes names = flex_entry(b, 1);
    ASSERT_EQ(names.size(), 18603u);  // 1431 × 13
    Bytes record0 = {4, 3, 2, 1, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'};
    Bytes record2 = {0, 0, 0, 0, 'd', 'o', 'o', 'r', 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(names.begin(), names.begin() + 13), record0);
    EXPECT_EQ(Bytes(names.begin() + 13, names.begin() + 26), Bytes(13, 0));  // class 1 unnamed
    EXPECT_EQ(Bytes(names.begin() + 26, names.begin() + 39), record2);

    Bytes door_entry = flex_entry(b, 4);  // class 2
    Bytes expected(12 + 128, 0);          // header, then 32 event offsets
    expected[12 + 4] = 0x80;              // slot 1: code offset 128
    expected.push_back(0x51);
    expected.push_back(0x52);
    EXPECT_EQ(door_entry, expected);

    EXPECT_EQ(flex_row(b, 3).size, 0u);      // class 1 absent: empty entry
    EXPECT_EQ(flex_row(b, 1432).size, 12u);  // class 1430: just its header

    TempDir dir;
    EXPECT_EQ(read_file(write_usecode(dir, desc)), b);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "USECODE/EUSECODE.FLX"));
}

TEST(KitUsecode, BadDescriptionsAreRefused) {
    UsecodeFileDesc past;
    // Class numbers end at 1430; merely naming 1431 is enough for the writer to refuse.
    past.classes[1431];
    EXPECT_THROW(usecode_bytes(past), std::invalid_argument);
    UsecodeFileDesc long_name;
    // Ten characters, one more than the name field of a 13-byte record holds after its four-byte
    // word.
    long_name.classes[0].name = "ABCDEFGHIJ";
    EXPECT_THROW(usecode_bytes(long_name), std::invalid_argument);
}

}  // namespace
}  // namespace vr::kit
