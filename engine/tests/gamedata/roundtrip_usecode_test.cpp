// Usecode files written by the test kit read back through the engine's usecode file.
#include <gtest/gtest.h>

#include "gamedata/usecode_file.h"
#include "samples/usecode_writer.h"

namespace vr {
namespace {

TEST(RoundTripUsecode, ClassesNamesAndEventHandlersComeBack) {
    kit::UsecodeFileDesc desc;
    desc.entry0 = {'a', 'n', 'k', 'h'};
    auto& first = desc.classes[0];
    first.name = "NINECHARS";  // fills the record without a terminator
    first.events[0] = kit::kUsecodeEventTableSize;
    first.events[31] = kit::kUsecodeEventTableSize + 1;
    first.code = {0x10, 0x20, 0x30};
    auto& last = desc.classes[1430];
    last.name = "LAST";
    last.events[14] = 0x1234;
    desc.classes[7].name = "BARE";
    desc.classes[7].event_table = false;  // header only: a named class without a body
    desc.classes[8].event_table = false;
    desc.classes[8].code = {0x55};  // a one-byte body without event table

    UsecodeFile file;
    ASSERT_TRUE(file.open(kit::usecode_bytes(desc))) << file.error();

    EXPECT_EQ(file.class_name(0), "NINECHARS");
    EXPECT_EQ(file.class_name(1430), "LAST");
    EXPECT_EQ(file.class_name(7), "BARE");
    EXPECT_EQ(file.class_name(1), "");

    ASSERT_EQ(file.class_body_size(0), 128u + 3);
    EXPECT_EQ(file.class_body(0)[128], 0x10);
    EXPECT_EQ(file.event_offset(0, 0), 128u);
    EXPECT_EQ(file.event_offset(0, 31), 129u);
    EXPECT_EQ(file.event_offset(0, 1), 0u);
    EXPECT_EQ(file.event_offset(1430, 14), 0x1234u);
    EXPECT_EQ(file.class_body_size(1430), 128u);

    EXPECT_EQ(file.class_body(1), nullptr);  // not described: empty entry
    EXPECT_EQ(file.class_body(7), nullptr);  // 12-byte entry
    ASSERT_EQ(file.class_body_size(8), 1u);
    EXPECT_EQ(file.class_body(8)[0], 0x55);
    EXPECT_EQ(file.event_offset(8, 0), 0u);

    EXPECT_TRUE(file.find_text("ankh"));
    EXPECT_TRUE(file.find_text("NINECHARS"));  // in the name table
}

}  // namespace
}  // namespace vr
