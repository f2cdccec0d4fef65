#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "samples/flex_writer.h"
#include "samples/temp_dir.h"

namespace vr::kit {
namespace {

// The 128-byte header of an archive titled "T" holding `count` entries.
Bytes header_of_t(std::uint8_t count) {
    Bytes h(128, 0);
    h[0] = 'T';
    for (int i = 1; i < 82; ++i) h[i] = 0x1A;  // padding from the first 0x1A up to offset 81
    h[84] = count;                             // u32 count; bytes 82-83 and 88-127 stay 0
    return h;
}

TEST(KitFlex, WritesHeaderTableAndEntriesWithEmptyOnesAsZeroRows) {
    FlexDesc desc{"T", {}};
    desc.set(0, {0xAA, 0xBB}).set(2, {0xCC});  // entry 1 left empty

    Bytes expected = header_of_t(3);
    Bytes table = {
        0x98, 0,    0,    0, 2, 0, 0, 0,  // entry 0 at 128 + 3 × 8 = 152, 2 bytes
        0,    0,    0,    0, 0, 0, 0, 0,  // entry 1 empty: offset 0, size 0
        0x9A, 0,    0,    0, 1, 0, 0, 0,  // entry 2 at 154, 1 byte
        0xAA, 0xBB, 0xCC,                 // the entries' bytes
    };
    expected.insert(expected.end(), table.begin(), table.end());
    EXPECT_EQ(flex_bytes(desc), expected);
}

TEST(KitFlex, EmptyArchiveIsTheBareHeader) {
    EXPECT_EQ(flex_bytes(FlexDesc{"T", {}}), header_of_t(0));
}

TEST(KitFlex, TitleOf82CharactersLeavesNoPadding) {
    Bytes b = flex_bytes(FlexDesc{std::string(90, 'x'), {}});
    ASSERT_EQ(b.size(), 128u);
    EXPECT_EQ(b[81], 'x');
    EXPECT_EQ(b[82], 0);
}

TEST(KitFlex, WritesIntoTempDir) {
    TempDir dir;
    FlexDesc desc{"T", {{1, 2, 3}}};
    auto path = write_flex(dir, "STATIC/A.FLX", desc);
    EXPECT_EQ(path, dir.path() / "STATIC/A.FLX");
    EXPECT_EQ(read_file(path), flex_bytes(desc));
}

}  // namespace
}  // namespace vr::kit
