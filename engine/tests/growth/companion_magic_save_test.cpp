/*
 * Checks how the state of the companions' magic is written to a saved game and read back. The
 * expected bytes are built by hand with the put helpers, so the layout is tested apart from the
 * writer. Some tests use the block alone through save and load_state; the others pass a whole game
 * image from one MagicWorld to a second, fresh one, so a value can only arrive through the bytes.
 * A successful load replaces what the world held before, and damaged bytes make the load fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "growth/companion_magic.h"
#include "magic_fixture.h"

namespace vr {
namespace {

using kit::MagicWorld;
using kit::ravel;
using kit::ravel_actor;
using Bytes = std::vector<std::uint8_t>;

// Low byte first, whatever the byte order of the machine: 257 goes out as 1, 1, 0, 0.
void put_u32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// A text is its length in four bytes and then its characters, with no closing zero.
void put_text(Bytes& b, const std::string& s) {
    put_u32(b, static_cast<std::uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

Bytes block_of(const CompanionMagic& m) {
    SaveWriter out;
    m.save(out);
    return out.bytes();
}

Bytes image_of(MagicWorld& g) {
    SaveWriter out;
    EXPECT_TRUE(g.w.save_game(out, "magic"));
    return out.bytes();
}

// Standard error is captured around the load so that a test can check the reason for a failure or
// print it. gtest allows one such capture at a time, so the caller must not have one open.
bool load_image(MagicWorld& g, const Bytes& image, std::string* log = nullptr) {
    SaveReader in(image);
    testing::internal::CaptureStderr();
    const bool ok = g.w.load_game(in);
    const std::string text = testing::internal::GetCapturedStderr();
    if (log) *log = text;
    return ok;
}

TEST(CompanionMagicSave, TheBlockAsLaidOut) {
    MagicWorld g;
    g.m.doses_left["ravel"] = {{"fire_bolt", 0}, {"ward", 7}};
    g.m.learned = {"storm"};
    g.m.warned_out = {"ravel"};
    Bytes want = {'L', 'V', 'L', '5', 1};
    put_u32(want, 1);
    put_text(want, "ravel");
    put_u32(want, 2);
    put_text(want, "fire_bolt");
    put_u32(want, 0);
    put_text(want, "ward");
    put_u32(want, 7);
    put_u32(want, 1);
    put_text(want, "storm");
    // The empty list between learned and warned_out still takes up its count of 0.
    put_u32(want, 0);
    put_u32(want, 1);
    put_text(want, "ravel");
    EXPECT_EQ(block_of(g.m), want);

    MagicWorld h;
    // These two values are not part of the block. They are set here to show that loading resets
    // them instead of leaving the old world's values.
    h.m.mythran_talk = true;
    h.m.next_check = 90;
    // The tag of a following section lets the last check prove that load_state stops exactly at
    // the end of its own block.
    want.insert(want.end(), {'E', 'N', 'D', '.'});
    SaveReader in(want);
    ASSERT_TRUE(h.m.load_state(in));
    EXPECT_EQ(h.m.doses_left, g.m.doses_left);
    EXPECT_EQ(h.m.uses_left("ravel", "fire_bolt"), 0) << "a record of 0 is out, unlike a missing one";
    EXPECT_EQ(h.m.uses_left("ravel", "lightning"), 12) << "no record: a full stock";
    EXPECT_EQ(h.m.learned, g.m.learned);
    EXPECT_EQ(h.m.warned_out, g.m.warned_out);
    EXPECT_FALSE(h.m.mythran_talk);
    EXPECT_EQ(h.m.next_check, 0u);
    EXPECT_TRUE(in.peek_tag("END."));
}

TEST(CompanionMagicSave, DamagedBlocksFail) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes head = {'L', 'V', 'L', '5', 1};
    Bytes too_many = head;
    put_u32(too_many, 65);
    Bytes too_many_spells = head;
    put_u32(too_many_spells, 1);
    put_text(too_many_spells, "ravel");
    put_u32(too_many_spells, 65);
    Bytes too_many_names = head;
    put_u32(too_many_names, 0);
    put_u32(too_many_names, 257);
    Bytes cut = head;
    put_u32(cut, 1);
    put_text(cut, "rav");
    // The length still says 3, but only two characters follow it.
    cut.pop_back();
    const std::vector<Case> cases = {
        {"65 companions", too_many},
        {"65 spells", too_many_spells},
        {"257 names", too_many_names},
        {"cut in a name", cut},
        {"no version", {'L', 'V', 'L', '5'}},
        {"version 0", {'L', 'V', 'L', '5', 0, 0, 0, 0, 0}},
        {"another tag", {'L', 'V', 'L', '6', 1}},
    };
    for (const Case& c : cases) {
        MagicWorld g;
        SaveReader in(c.bytes);
        EXPECT_FALSE(g.m.load_state(in)) << c.name;
    }
}

// A tag with no version byte is accepted only because another tag follows it; the same four bytes
// at the end of the data are refused above. The old state is cleared and the reader is left at the
// next tag.
TEST(CompanionMagicSave, ABareTagBeforeTheNextSectionHoldsNothing) {
    MagicWorld g;
    g.m.learned = {"storm"};
    const Bytes bare = {'L', 'V', 'L', '5', 'S', 'P', 'B', 'K'};
    SaveReader in(bare);
    ASSERT_TRUE(g.m.load_state(in));
    EXPECT_TRUE(g.m.learned.empty());
    EXPECT_TRUE(in.peek_tag("SPBK"));
}

// The levels section and what follows it, from an image.
Bytes levels_part(const Bytes& image) {
    const std::string text(image.begin(), image.end());
    // The last match is taken, since the same four bytes could also turn up in earlier data.
    const std::size_t at = text.rfind("LVL1");
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? Bytes{} : Bytes(image.begin() + static_cast<std::ptrdiff_t>(at), image.end());
}

TEST(CompanionMagicSave, SaveLoadAndSaveAgainGiveTheSameImage) {
    MagicWorld g;
    g.join(ravel, ravel_actor);
    g.m.use_dose(ravel, "fire_bolt");
    g.m.use_dose(ravel, "fire_bolt");
    g.m.learned.insert("flame");
    g.m.warned_low.insert("ravel");
    const Bytes first = image_of(g);
    MagicWorld h;
    std::string log;
    ASSERT_TRUE(load_image(h, first, &log)) << log;
    // Two doses taken from a stock of 10.
    EXPECT_EQ(h.m.uses_left("ravel", "fire_bolt"), 8);
    const Bytes second = image_of(h);
    EXPECT_EQ(levels_part(second), levels_part(first));
    // A loaded world starts its sound processes, so the whole image is compared from the first load on.
    MagicWorld k;
    ASSERT_TRUE(load_image(k, second, &log)) << log;
    EXPECT_EQ(image_of(k), second);
}

TEST(CompanionMagicSave, AGameWithoutLevelsHasNoBlockAndLoadsCleared) {
    MagicWorld g;
    g.l.enabled = false;
    g.l.start();
    g.m.doses_left["ravel"] = {{"fire_bolt", 1}};  // as if left over; not written while not running
    const Bytes image = image_of(g);
    const std::string text(image.begin(), image.end());
    EXPECT_EQ(text.find("LVL5"), std::string::npos);
    MagicWorld h;
    // State from before the load, which has to go although the image holds no block to replace it.
    h.m.learned = {"storm"};
    ASSERT_TRUE(load_image(h, image));
    EXPECT_TRUE(h.m.learned.empty());
    EXPECT_TRUE(h.m.doses_left.empty());
}

TEST(CompanionMagicSave, ACutBlockFailsTheLevelsSection) {
    MagicWorld g;
    g.m.doses_left["ravel"] = {{"fire_bolt", 4}};
    Bytes image = image_of(g);
    const std::string text(image.begin(), image.end());
    const std::size_t at = text.rfind("LVL5");
    ASSERT_NE(at, std::string::npos);
    // The tag fills bytes 0 to 3 and the version byte 4, so byte 5 is the low byte of the
    // companion count.
    image[at + 5] = 9;  // claims nine companions; the eighth byte on is the next section
    MagicWorld h;
    std::string log;
    EXPECT_FALSE(load_image(h, image, &log));
    EXPECT_NE(log.find("load: bad data in section levels"), std::string::npos) << log;

    // Twelve bytes hold the tag, the version, the count and three of the four length bytes of the
    // first name, so the data ends inside a number.
    Bytes cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(at + 12));
    EXPECT_FALSE(load_image(h, cut, &log));
    EXPECT_NE(log.find("load: bad data in section levels"), std::string::npos) << log;
}

}  // namespace
}  // namespace vr
