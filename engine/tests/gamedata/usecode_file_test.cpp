#include "gamedata/usecode_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gamedata/fix_switches.h"
#include "samples/byte_writer.h"

namespace vr {
namespace {

constexpr std::uint32_t name_table_size = 1431 * 13;

// A Flex archive written by hand: an 82-byte title padded with 0x1A, 2 unread bytes, the u32 entry
// count at 84, 40 unread bytes, then per entry a u32 offset and a u32 size, then the entries' bytes.
// Entries not in `entries` are empty (offset 0, size 0).
std::vector<std::uint8_t> flex_file(std::uint32_t count,
                                    const std::map<std::uint32_t, std::vector<std::uint8_t>>& entries) {
    kit::ByteWriter w;
    w.text("usecode").fill(82 - 7, 0x1A).u16(0).u32(count).fill(40);
    const std::size_t table_at = w.size();
    w.fill(std::size_t{8} * count);
    for (const auto& [n, bytes] : entries) {
        w.put_u32(table_at + 8 * n, static_cast<std::uint32_t>(w.size()));
        w.put_u32(table_at + 8 * n + 4, static_cast<std::uint32_t>(bytes.size()));
        w.bytes(bytes);
    }
    return w.take();
}

// A name record: a u32 word the engine ignores, then up to 9 name bytes, zero-padded.
void put_name(std::vector<std::uint8_t>& table, std::uint32_t c, const std::string& name) {
    kit::ByteWriter w;
    w.u32(0xDEADBEEF).text(name).fill(9 - name.size());
    std::copy(w.data().begin(), w.data().end(), table.begin() + 13 * c);
}

// A class entry: the 12-byte header (filled with 0xEE, not interpreted) and then the body.
std::vector<std::uint8_t> class_entry(const std::vector<std::uint8_t>& body) {
    kit::ByteWriter w;
    w.fill(12, 0xEE).bytes(body);
    return w.take();
}

// A body of `size` bytes whose event table holds 0x100 + n in slot n (when it is long enough).
std::vector<std::uint8_t> body_with_events(std::size_t size, std::uint32_t base = 0x100) {
    kit::ByteWriter w;
    for (std::uint32_t n = 0; n < 32 && w.size() + 4 <= size; ++n) w.u32(base + n);
    w.fill(size - w.size(), 0x5A);
    return w.take();
}

// Classes used below: 0 entry of 12 bytes, 1 of 13 bytes, 2 body of 127 bytes, 3 body of 128 bytes,
// 4 empty entry, 5 body of 200 bytes, 6 and 7 short texts, 1430 the last class.
std::vector<std::uint8_t> usecode_file() {
    std::vector<std::uint8_t> names(name_table_size, 0);
    put_name(names, 0, "AVATAR");
    put_name(names, 3, "NINECHARS");
    put_name(names, 1430, "LAST");
    // Class 4's record starts with a 0 name byte though a name follows it.
    put_name(names, 4, std::string("\0HIDDEN", 7));
    std::map<std::uint32_t, std::vector<std::uint8_t>> entries = {
        {0, std::vector<std::uint8_t>{'t', 'e', 'x', 't', 's', ':'}},
        {1, names},
        {2 + 0, class_entry({})},
        {2 + 1, class_entry({0x42})},
        {2 + 2, class_entry(body_with_events(127))},
        {2 + 3, class_entry(body_with_events(128))},
        {2 + 5, class_entry(body_with_events(200))},
        // Entries 8 and 9 lie next to each other in the file: "HEL" | "LO you".
        {2 + 6, std::vector<std::uint8_t>{'s', 'a', 'y', ' ', 'H', 'E', 'L'}},
        {2 + 7, std::vector<std::uint8_t>{'L', 'O', ' ', 'y', 'o', 'u'}},
        {2 + 1430, class_entry(body_with_events(130))},
    };
    return flex_file(1433, entries);
}

TEST(UsecodeFile, OpenChecksEntriesAndNameTable) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        const char* error;
    };
    const Case cases[] = {
        {"not a Flex", std::vector<std::uint8_t>(127, 0x1A), "file too short for a Flex header"},
        {"1432 entries", flex_file(1432, {{1, std::vector<std::uint8_t>(name_table_size)}}),
         "too few entries"},
        {"name table one byte short", flex_file(1433, {{1, std::vector<std::uint8_t>(name_table_size - 1)}}),
         "short name table"},
        {"no name table", flex_file(1433, {}), "short name table"},
        {"smallest good file", flex_file(1433, {{1, std::vector<std::uint8_t>(name_table_size)}}), ""},
        {"more entries than classes", flex_file(1500, {{1, std::vector<std::uint8_t>(name_table_size)}}), ""},
    };
    for (const Case& c : cases) {
        UsecodeFile uc;
        auto file = c.file;
        EXPECT_EQ(uc.open(std::move(file)), std::string(c.error).empty()) << c.what;
        EXPECT_EQ(uc.error(), c.error) << c.what;
    }
}

TEST(UsecodeFile, BodiesEventsAndNamesFromTheFile) {
    UsecodeFile uc;
    ASSERT_TRUE(uc.open(usecode_file())) << uc.error();

    EXPECT_EQ(uc.class_body(0), nullptr);  // 12 bytes: a header only
    EXPECT_EQ(uc.class_body_size(0), 0u);
    ASSERT_NE(uc.class_body(1), nullptr);  // 13 bytes: a one-byte body
    EXPECT_EQ(uc.class_body(1)[0], 0x42);
    EXPECT_EQ(uc.class_body_size(1), 1u);
    EXPECT_EQ(uc.event_offset(1, 0), 0u);
    EXPECT_EQ(uc.class_body(4), nullptr);  // empty entry
    EXPECT_EQ(uc.class_body_size(4), 0u);

    EXPECT_EQ(uc.class_body_size(2), 127u);
    for (std::uint32_t slot = 0; slot < 32; ++slot) EXPECT_EQ(uc.event_offset(2, slot), 0u) << slot;
    EXPECT_EQ(uc.class_body_size(3), 128u);
    for (std::uint32_t slot = 0; slot < 32; ++slot) EXPECT_EQ(uc.event_offset(3, slot), 0x100 + slot);
    EXPECT_EQ(uc.event_offset(3, 32), 0u);
    EXPECT_EQ(uc.event_offset(1430, 31), 0x100u + 31);

    EXPECT_EQ(uc.class_body(1431), nullptr);
    EXPECT_EQ(uc.class_body_size(1431), 0u);
    EXPECT_EQ(uc.event_offset(1431, 0), 0u);
    EXPECT_EQ(uc.class_name(1431), "");

    EXPECT_EQ(uc.class_name(0), "AVATAR");
    EXPECT_EQ(uc.class_name(3), "NINECHARS");  // no terminator in the record
    EXPECT_EQ(uc.class_name(4), "");           // first name byte 0
    EXPECT_EQ(uc.class_name(1430), "LAST");
    EXPECT_EQ(uc.class_name(7), "");

    UsecodeFile unopened;
    EXPECT_EQ(unopened.class_name(0), "");
    EXPECT_EQ(unopened.class_body(3), nullptr);
}

TEST(UsecodeFile, CorrectedBodiesFollowTheirSwitchAtEveryCall) {
    ScopedFixSwitches keep;
    UsecodeFile uc;
    ASSERT_TRUE(uc.open(usecode_file()));
    const std::uint8_t* file_body = uc.class_body(3);

    uc.set_patched_body(3, body_with_events(140, 0x200), 0);  // under bug_fixes
    uc.set_patched_body(5, body_with_events(150, 0x300), 1);  // under v212
    EXPECT_EQ(uc.patch_switch(3), 0);
    EXPECT_EQ(uc.patch_switch(5), 1);

    struct Case {
        bool bug_fixes;
        bool v212;
        std::uint32_t size3, event3, size5, event5;
    };
    const Case cases[] = {
        {true, true, 140, 0x200, 150, 0x300},
        {false, true, 128, 0x100, 150, 0x300},
        {true, false, 140, 0x200, 200, 0x100},
        {false, false, 128, 0x100, 200, 0x100},
    };
    for (const Case& c : cases) {
        fix_switches().bug_fixes = c.bug_fixes;
        fix_switches().v212 = c.v212;
        SCOPED_TRACE(testing::Message() << "bug_fixes " << c.bug_fixes << " v212 " << c.v212);
        EXPECT_EQ(uc.class_body_size(3), c.size3);
        EXPECT_EQ(uc.event_offset(3, 0), c.event3);
        EXPECT_EQ(uc.class_body_size(5), c.size5);
        EXPECT_EQ(uc.event_offset(5, 0), c.event5);
        EXPECT_EQ(uc.class_body(3) == file_body, !c.bug_fixes);
        // The corrected body stays reachable whichever body is current.
        EXPECT_EQ(uc.patched_slot(3).size(), 140u);
    }

    fix_switches().bug_fixes = true;
    uc.set_patched_body(3, {}, 0);  // an empty correction leaves the file's code
    EXPECT_EQ(uc.class_body(3), file_body);
    EXPECT_TRUE(uc.patched_slot(3).empty());

    uc.set_patched_body(1431, body_with_events(140), 0);  // no such class
    EXPECT_TRUE(uc.patched_slot(1431).empty());
    EXPECT_TRUE(uc.patched_slot(1000).empty());
    EXPECT_EQ(uc.patch_switch(1000), 0);

    // A body installed for a class past the others keeps earlier bodies where they were.
    const std::uint8_t* v212_body = uc.class_body(5);
    uc.set_patched_body(1430, body_with_events(128, 0x400), 7);  // any value but 1 means bug_fixes
    EXPECT_EQ(uc.class_body(5), v212_body);
    EXPECT_EQ(uc.event_offset(1430, 0), 0x400u);
    fix_switches().bug_fixes = false;
    EXPECT_EQ(uc.event_offset(1430, 0), 0x100u);
}

TEST(UsecodeFile, FindTextSearchesEachEntryOfTheFileOnly) {
    UsecodeFile uc;
    ASSERT_TRUE(uc.open(usecode_file()));
    uc.set_patched_body(3, {'o', 'n', 'l', 'y', 'h', 'e', 'r', 'e'}, 0);

    EXPECT_TRUE(uc.find_text("texts:"));     // entry 0
    EXPECT_TRUE(uc.find_text("NINECHARS"));  // the name table
    EXPECT_TRUE(uc.find_text("LO you"));     // the entry of class 7
    EXPECT_FALSE(uc.find_text("onlyhere"));  // a corrected body is not the file
    EXPECT_FALSE(uc.find_text(""));
    // "HEL" ends one entry and "LO" begins the next; entries are searched one by one.
    EXPECT_FALSE(uc.find_text("HELLO"));
}

}  // namespace
}  // namespace vr
