#include "gamedata/flex.h"

#include "samples/byte_writer.h"
#include "samples/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vr {
namespace {

struct Row {
    std::uint32_t offset;
    std::uint32_t size;
};

// A Flex header written straight from the format's layout: 82 title bytes ("Arc" then 0x1A up to
// offset 81), 2 bytes not read, u32 count at 84, 40 bytes not read, then the table at 128.
kit::ByteWriter header(std::uint32_t count) {
    kit::ByteWriter w;
    w.text("Arc").fill(79, 0x1A);  // title, offsets 0..81
    w.u16(0xBEEF);                 // offsets 82-83 are not read: any value passes
    w.u32(count);                  // offset 84
    w.fill(40, 0xCC);              // offsets 88..127
    return w;
}

std::vector<std::uint8_t> archive(const std::vector<Row>& rows, std::size_t payload) {
    auto w = header(static_cast<std::uint32_t>(rows.size()));
    for (const Row& r : rows) w.u32(r.offset).u32(r.size);
    for (std::size_t i = 0; i < payload; ++i) w.u8(static_cast<std::uint8_t>(i));
    return w.take();
}

TEST(Flex, HandsOutEntriesAsViewsIntoTheFile) {
    // Table of 3 rows ends at 152; entry 0 = bytes 152..155, entry 1 empty, entry 2 = 156..157.
    auto bytes = archive({{152, 4}, {0, 0}, {156, 2}}, 6);
    Flex flex;
    ASSERT_TRUE(flex.parse(std::move(bytes)));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(flex.error(), "");
    EXPECT_EQ(flex.count(), 3u);

    auto e0 = flex.entry(0);
    ASSERT_EQ(e0.size(), 4u);
    EXPECT_EQ(e0.data(), flex.bytes().data() + 152);  // a view, not a copy
    EXPECT_EQ(e0[3], 3);
    EXPECT_EQ(flex.entry(2)[1], 5);
    for (std::uint32_t n : {1u, 3u, 0xFFFFFFFFu}) {
        EXPECT_EQ(flex.entry(n).data(), nullptr) << n;
        EXPECT_EQ(flex.entry(n).size(), 0u) << n;
    }

    Flex moved = std::move(flex);
    EXPECT_EQ(moved.count(), 3u);
    EXPECT_EQ(moved.entry(2).size(), 2u);
}

TEST(Flex, HeaderChecks) {
    auto with_title = [](std::size_t at, std::vector<std::uint8_t> title) {
        auto b = archive({}, 0);
        std::copy(title.begin(), title.end(), b.begin() + at);
        return b;
    };
    std::vector<std::uint8_t> all_letters(82, 'A');
    std::vector<std::uint8_t> letter_after_pad = {0x1A, 'B', 0x1A};
    auto late_pad = all_letters;
    late_pad[81] = 0x1A;

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* error;  // empty: parses
    };
    std::vector<Case> cases = {
        {"127 bytes", std::vector<std::uint8_t>(127, 0x1A), "file too short for a Flex header"},
        {"128 bytes, count 0", archive({}, 0), ""},
        {"pad first at 81", with_title(0, late_pad), ""},
        {"no pad at all", with_title(0, all_letters), "no 0x1A padding in the title"},
        {"letter inside the pad", with_title(10, letter_after_pad), "bad title padding"},
    };
    for (auto& c : cases) {
        Flex flex;
        EXPECT_EQ(flex.parse(std::move(c.bytes)), std::string(c.error).empty()) << c.name;
        EXPECT_EQ(flex.error(), c.error) << c.name;
    }
}

TEST(Flex, EntryTableLimits) {
    // 65536 rows of {0, 0} fit in a file of 128 + 8 * 65536 bytes.
    auto full = header(65536).fill(8 * 65536).take();
    Flex flex;
    ASSERT_TRUE(flex.parse(std::move(full))) << flex.error();
    EXPECT_EQ(flex.count(), 65536u);

    auto too_many = header(65537).fill(8 * 65537).take();
    EXPECT_FALSE(flex.parse(std::move(too_many)));
    EXPECT_EQ(flex.error(), "entry table does not fit");
    EXPECT_EQ(flex.count(), 0u);  // the earlier contents are gone

    auto short_table = header(2).u32(0).u32(0).take();  // one row of two
    EXPECT_FALSE(flex.parse(std::move(short_table)));
    EXPECT_EQ(flex.error(), "entry table does not fit");

    auto huge_count = header(0xFFFFFFFF).take();  // 8 * count would wrap in 32 bits
    EXPECT_FALSE(flex.parse(std::move(huge_count)));
    EXPECT_EQ(flex.error(), "entry table does not fit");
}

TEST(Flex, EntryBounds) {
    Flex flex;
    // Empty entries may point anywhere; an entry may end exactly at the end of the file (136 + 4).
    ASSERT_TRUE(flex.parse(archive({{0xFFFFFFF0, 0}, {136, 4}}, 4))) << flex.error();
    EXPECT_EQ(flex.entry(0).data(), nullptr);
    EXPECT_EQ(flex.entry(1).size(), 4u);

    // One byte further fails; the rows before the bad one stay readable, the rest read as empty.
    EXPECT_FALSE(flex.parse(archive({{152, 1}, {152, 2}, {152, 1}}, 1)));  // file ends at 153
    EXPECT_EQ(flex.error(), "entry outside the file");
    EXPECT_EQ(flex.entry(0).size(), 1u);
    EXPECT_EQ(flex.entry(1).data(), nullptr);
    EXPECT_EQ(flex.entry(2).data(), nullptr);

    // offset + size computed in 32 bits would wrap back inside the file.
    EXPECT_FALSE(flex.parse(archive({{0xFFFFFFFF, 0x90}}, 8)));
    EXPECT_EQ(flex.error(), "entry outside the file");
}

// An archive opened from its file reads its entries when they are first asked for and answers as
// the same bytes parsed whole do, damaged files included.
TEST(Flex, OpenedFileAnswersAsTheParsedBytes) {
    kit::TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"three entries", archive({{152, 4}, {0, 0}, {156, 2}}, 6)},
        {"127 bytes", std::vector<std::uint8_t>(127, 0x1A)},
        {"empty file", {}},
        {"no pad", [] {
             auto b = archive({}, 0);
             std::fill(b.begin(), b.begin() + 82, 'A');
             return b;
         }()},
        {"short table", header(2).u32(0).u32(0).take()},
        {"huge count", header(0xFFFFFFFF).take()},
        {"entry outside the file", archive({{152, 1}, {152, 2}, {152, 1}}, 1)},
        {"entry ends at the end", archive({{0xFFFFFFF0, 0}, {136, 4}}, 4)},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write("case.flx", c.bytes).string();
        std::vector<std::uint8_t> copy = c.bytes;
        Flex parsed;
        const bool parses = parsed.parse(std::move(copy));
        Flex opened;
        FileRead read = FileRead::missing;
        EXPECT_EQ(opened.open_file(path, read), parses) << c.name;
        EXPECT_EQ(read, FileRead::ok) << c.name;
        EXPECT_EQ(opened.error(), parsed.error()) << c.name;
        ASSERT_EQ(opened.count(), parsed.count()) << c.name;
        for (std::uint32_t n = 0; n <= opened.count(); ++n) {
            const auto a = opened.entry(n), b = parsed.entry(n);
            EXPECT_EQ(std::vector<std::uint8_t>(a.begin(), a.end()), std::vector<std::uint8_t>(b.begin(), b.end()))
                << c.name << " entry " << n;
            EXPECT_EQ(a.data() == nullptr, b.data() == nullptr) << c.name << " entry " << n;
        }
        if (parses) {
            EXPECT_EQ(std::vector<std::uint8_t>(opened.bytes().begin(), opened.bytes().end()), c.bytes) << c.name;
        }
    }

    Flex flex;
    FileRead read = FileRead::ok;
    EXPECT_FALSE(flex.open_file((dir.path() / "none.flx").string(), read));
    EXPECT_EQ(read, FileRead::missing);
    EXPECT_FALSE(flex.open_file(dir.path().string(), read));
    EXPECT_EQ(read, FileRead::missing);
    EXPECT_EQ(flex.count(), 0u);
}

// The entries come from the file that was opened: one put in its place later does not mix in, and
// one cut short in place leaves the entries past its end empty.
TEST(Flex, OpenedFileKeepsToTheFileItOpened) {
    kit::TempDir dir;
    const auto first = archive({{144, 4}, {148, 4}}, 8);
    const std::string path = dir.write("maps.flx", first).string();
    Flex flex;
    FileRead read = FileRead::missing;
    ASSERT_TRUE(flex.open_file(path, read)) << flex.error();

    auto other = first;
    std::fill(other.begin() + 144, other.end(), 0xEE);
    const std::string replacement = dir.write("new.flx", other).string();
    std::filesystem::rename(replacement, path);
    const auto e0 = flex.entry(0);
    EXPECT_EQ(std::vector<std::uint8_t>(e0.begin(), e0.end()), (std::vector<std::uint8_t>{0, 1, 2, 3}));

    Flex cut;
    ASSERT_TRUE(cut.open_file(path, read)) << cut.error();
    std::filesystem::resize_file(path, 146);
    EXPECT_EQ(cut.entry(1).size(), 0u);
    EXPECT_EQ(cut.entry(1).data(), nullptr);
    EXPECT_EQ(cut.entry(0).size(), 0u);  // ends at 148, past the cut

    Flex moved = std::move(flex);
    EXPECT_EQ(moved.entry(1).size(), 4u);
    EXPECT_EQ(moved.entry(1)[0], 4);
    EXPECT_EQ(flex.count(), 0u);
}

}  // namespace
}  // namespace vr
