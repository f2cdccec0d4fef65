/*
 * Checks the writer that turns a copy's fingerprint into C++ source tables. A small hand-made
 * fingerprint goes through write_known_table and the result is compared line by line, which pins
 * layout, line breaks and escaping. The last test starts from a CopySource instead and goes
 * through the file writer, whose output must equal the text made in memory.
 */
#include "gamedata/known_table.h"

#include <gtest/gtest.h>

#include "data/compat.h"
#include "kit/temporaries.h"
#include "kit/text_lines.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

using kit::lines_of;

// The checksum lists have their full lengths because the line positions below depend on them, and
// different values in each list tell the three tables apart.
CopyFingerprint small_fingerprint() {
    CopyFingerprint f;
    f.files = {{"STATIC/U8PAL.PAL", "a9993e364706816aba3e25717850c26c9cd0d89d"}, {"STATIC/ANIM.DAT", ""}};
    f.class_crc = std::vector<std::uint32_t>(kKnownClassCount, 0);
    f.class_crc[0] = 0xCBF43926u;
    f.fixed_crc = std::vector<std::uint32_t>(kKnownMapCount, 0x1u);
    f.nonfixed_crc = std::vector<std::uint32_t>(kKnownMapCount, 0xFFFFFFFFu);
    return f;
}

TEST(KnownTable, WritesTheIncludeLayout) {
    const auto lines = lines_of(write_known_table(small_fingerprint()));
    ASSERT_GT(lines.size(), 8u);
    EXPECT_EQ(lines[0].rfind("// ", 0), 0u);
    EXPECT_EQ(lines[1],
              "// Hashes (no game data) of the copy our fixes were written for: English v2.10. Made by");
    EXPECT_EQ(lines[2], "// `voren --game DIR --write-known-table src/data/known_copies`. See data/compat.");
    EXPECT_EQ(lines[3], "const KnownFile kV210Files[] = {");
    EXPECT_EQ(lines[4], "    {\"STATIC/U8PAL.PAL\", \"a9993e364706816aba3e25717850c26c9cd0d89d\"},");
    EXPECT_EQ(lines[5], "    {\"STATIC/ANIM.DAT\", \"\"},");
    EXPECT_EQ(lines[6], "};");
    EXPECT_EQ(lines[7], "const uint32_t kV210ClassCrc[] = {");
    EXPECT_EQ(lines[8],
              "    0xCBF43926u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, "
              "0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u,");

    // 1431 values take 143 full lines and one of one value; 256 values 25 full lines and one of six.
    const std::size_t fixed_at = 8 + 144 + 1;
    EXPECT_EQ(lines[fixed_at - 2], "    0x00000000u,");
    EXPECT_EQ(lines[fixed_at - 1], "};");
    EXPECT_EQ(lines[fixed_at], "const uint32_t kV210FixedCrc[] = {");
    EXPECT_EQ(lines[fixed_at + 26],
              "    0x00000001u, 0x00000001u, 0x00000001u, 0x00000001u, 0x00000001u, 0x00000001u,");
    EXPECT_EQ(lines[fixed_at + 27], "};");
    EXPECT_EQ(lines[fixed_at + 28], "const uint32_t kV210NonfixedCrc[] = {");
    EXPECT_EQ(lines[fixed_at + 29].substr(0, 17), "    0xFFFFFFFFu, ");
    // Each 256-value table takes 28 lines: its opening, 26 rows and the closing brace. The final 1
    // is the bool line.
    EXPECT_EQ(lines.size(), fixed_at + 28 + 28 + 1);
    EXPECT_EQ(lines[lines.size() - 2], "};");
    // Tables made from a copy are real ones.
    EXPECT_EQ(lines.back(), "const bool kKnownTablesArePlaceholders = false;");
}

TEST(KnownTable, EscapesTextThatCouldBreakTheSource) {
    CopyFingerprint f = small_fingerprint();
    f.files = {{"A\"B\\C\n};\x01?\xFF", "0"}};
    const auto lines = lines_of(write_known_table(f));
    // An octal escape stops after three digits, so a digit that follows cannot be drawn into it as
    // it could with a hex escape. The newline becomes 012 and the byte 0xFF becomes 377.
    EXPECT_EQ(lines[4], R"(    {"A\"B\\C\012};\001\077\377", "0"},)");
    EXPECT_EQ(lines[5], "};");
}

TEST(KnownTable, WritesTheFileThroughATemporaryName) {
    kit::TempDir dir;
    CopySource source;  // no files, no archives: empty digests and zero checksums
    source.read = [](const std::string&, std::vector<std::uint8_t>&) { return false; };
    const auto path = (dir.path() / "known_copies").string();
    std::string error;
    ASSERT_TRUE(write_known_table_file(path, source, &error)) << error;
    const std::string text = kit::read_text(path);
    EXPECT_EQ(text, write_known_table(source));
    EXPECT_NE(text.find("    {\"USECODE/EUSECODE.FLX\", \"\"},\n"), std::string::npos);
    EXPECT_FALSE(kit::has_temporary_of(path));
    // The parent folder does not exist, so the failure has to come back as the return value.
    EXPECT_FALSE(write_known_table_file((dir.path() / "no/folder/x").string(), source, &error));
}

}  // namespace
}  // namespace vr
