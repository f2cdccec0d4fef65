/*
 * Tests the point arithmetic of the virtues, the stat scaling helper and the saved form of the
 * virtue state. The section tests compare save and load_state with bytes assembled by hand in
 * virtue_section, so a change of the layout has to be made on both sides. The last test goes
 * through the world's own save and load, where the section is present only if there is state to
 * keep.
 */
#include "growth/virtues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "growth/leveling.h"
#include "kit/world_fixture.h"

namespace vr {
namespace {

TEST(Virtues, PointsOncePerKeyWithinTheMaximum) {
    kit::TestWorld t;
    Virtues& v = *virtues_of(*t.world);
    // A call while off must not spend the key: the same key pays in full two lines further down.
    EXPECT_EQ(v.add_points(2, 5, "a"), 0);  // off: nothing
    v.enabled = true;
    EXPECT_EQ(v.add_points(2, 5, "a"), 5);
    EXPECT_EQ(v.add_points(2, 5, "a"), 0);
    EXPECT_TRUE(v.has_mark(2, "a"));
    EXPECT_TRUE(v.marks.contains("Valor/a"));
    EXPECT_EQ(v.add_points(2, 0, "b"), 0);
    EXPECT_FALSE(v.has_mark(2, "b"));  // a zero award leaves the key free
    // Only the room that is left is paid: 50 - 5 = 45.
    EXPECT_EQ(v.add_points(2, 100, ""), 45);
    EXPECT_EQ(v.add_points(2, 1, "c"), 0);  // at the maximum: the key is used up anyway
    EXPECT_TRUE(v.has_mark(2, "c"));
    EXPECT_EQ(v.add_points(2, -60, ""), -50);
    EXPECT_EQ(v.add_points(8, 5, ""), 0);
    ASSERT_EQ(v.pending_gains.size(), 1u);
    // The two gains, 5 and 45, were joined into one entry for the same virtue. The later loss of
    // 50 neither joins the queue nor reduces it.
    EXPECT_EQ(v.pending_gains[0].points, 50);
    EXPECT_EQ(v.total(), 0);
}

TEST(Virtues, AwardShowsItsMessageWhenPointsWereAdded) {
    kit::TestWorld t;
    Virtues& v = *virtues_of(*t.world);
    v.enabled = true;
    EXPECT_EQ(v.award(Virtues::spirituality, 3, "k", ""), 3);
    EXPECT_EQ(v.award(Virtues::spirituality, 3, "k", "again"), 0);
    EXPECT_EQ(v.award(0, 2, "", "Well done."), 2);
    // Three awards give two messages. The repeated key added no points, so its text "again" is not
    // shown, while the empty text of the first award falls back to the standard line.
    ASSERT_EQ(t.world->messages.channels[0].size(), 2u);
    EXPECT_EQ(t.world->messages.channels[0][0].text, "Your Spirituality grows.");
    EXPECT_EQ(t.world->messages.channels[0][1].text, "Well done.");
    EXPECT_EQ(v.total(), 5);
    v.reset();
    EXPECT_EQ(v.total(), 0);
    EXPECT_TRUE(v.marks.empty());
}

TEST(Growth, StatScaled) {
    EXPECT_EQ(stat_scaled(10, 5), 10);
    EXPECT_EQ(stat_scaled(10, 10), 10);
    // Stats up to 10 leave the value as it is. Above that it is scaled by (stat + 10) / 20, and
    // adding 10 before the division rounds to the nearest: (10 * 21 + 10) / 20 = 11.
    EXPECT_EQ(stat_scaled(10, 11), 11);
    EXPECT_EQ(stat_scaled(7, 25), 12);  // (7 * 35 + 10) / 20
}

}  // namespace
}  // namespace vr

namespace vr {
namespace {

// A virtues section written field by field: version, values, marks, then a following tag.
std::vector<std::uint8_t> virtue_section(std::uint8_t version, const std::vector<std::int32_t>& values,
                                         const std::vector<std::string>& marks) {
    SaveWriter out;
    out.put_tag("VIRT");
    out.put_u8(version);
    out.put_u8(static_cast<std::uint8_t>(values.size()));
    for (std::int32_t v : values) out.put_i32(v);
    out.put_u32(static_cast<std::uint32_t>(marks.size()));
    for (const std::string& m : marks) out.put_string(m);
    // The tag after the section shows whether the loader stops at the right byte: 4 bytes left
    // over means that it read exactly its own part.
    out.put_tag("SPBK");
    return out.take();
}

TEST(VirtueSection, KeepsValuesAndMarksAndWritesOnlyWithState) {
    kit::TestWorld t;
    Virtues& v = *virtues_of(*t.world);
    EXPECT_FALSE(v.has_state());
    v.marks.insert("mark/met_the_seer");
    EXPECT_TRUE(v.has_state());  // a mark alone is worth a section
    v.values = {1, 2, 3, 4, 5, 6, 7, 50};
    v.marks.insert("Valor/deed/7");
    SaveWriter out;
    v.save(out);
    out.put_tag("SPBK");
    const std::vector<std::uint8_t> bytes = out.take();
    // Marks come out in the set's byte order, where the capital V sorts before the small m,
    // whatever order they were inserted in.
    EXPECT_EQ(bytes, virtue_section(1, {1, 2, 3, 4, 5, 6, 7, 50}, {"Valor/deed/7", "mark/met_the_seer"}));

    kit::TestWorld other;
    Virtues& back = *virtues_of(*other.world);
    // Loading has to drop gains still waiting in the target, or they would be shown for points
    // that belong to another game.
    back.pending_gains.push_back({1, 2, 0});
    SaveReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(back.load_state(in));
    EXPECT_EQ(back.values, v.values);
    EXPECT_EQ(back.marks, v.marks);
    EXPECT_TRUE(back.pending_gains.empty());
    EXPECT_TRUE(in.peek_tag("SPBK"));
}

TEST(VirtueSection, ReadsWhatItCanAndRefusesWhatItCannot) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool ok;
        std::array<std::int32_t, 8> values;
        std::size_t left;  // bytes unread after the section
    };
    std::vector<std::uint8_t> cut_mark = virtue_section(1, {1}, {"Honesty/a"});
    // The 4 bytes of the closing tag go, and with them the last 2 characters of the mark, so its
    // stated length runs past the end.
    cut_mark.erase(cut_mark.end() - 6, cut_mark.end());
    std::vector<std::uint8_t> wrong_tag = virtue_section(1, {1}, {});
    wrong_tag[0] = 'X';
    // Surplus values are read and dropped so that the reader still lands on the next tag, absent
    // ones become 0, and 70 and -3 are clamped to 50 and 0.
    const std::vector<Case> cases = {
        {"ten values", virtue_section(1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}), true, {1, 2, 3, 4, 5, 6, 7, 8}, 4},
        {"five values", virtue_section(1, {1, 2, 3, 4, 5}, {}), true, {1, 2, 3, 4, 5, 0, 0, 0}, 4},
        {"out of range", virtue_section(1, {70, -3}, {}), true, {50, 0, 0, 0, 0, 0, 0, 0}, 4},
        {"version 2", virtue_section(2, {1}, {}), false, {}, 0},
        {"cut in a mark", cut_mark, false, {1, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"wrong tag", wrong_tag, false, {}, 0},
    };
    for (const Case& c : cases) {
        kit::TestWorld t;
        Virtues& v = *virtues_of(*t.world);
        SaveReader in(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(v.load_state(in), c.ok) << c.what;
        // For a refused section only the result is checked; its values and left columns are not
        // compared.
        if (!c.ok) continue;
        EXPECT_EQ(v.values, c.values) << c.what;
        EXPECT_EQ(in.remaining(), c.left) << c.what;
    }
}

TEST(VirtueSection, ReadsAtMostAHundredThousandMarks) {
    std::vector<std::string> marks(100001);
    // The marks must differ from one another, because the set would merge equal ones and its size
    // would no longer show how many were read.
    for (std::size_t i = 0; i < marks.size(); ++i) marks[i] = std::to_string(i);
    const std::vector<std::uint8_t> bytes = virtue_section(1, {}, marks);
    kit::TestWorld t;
    Virtues& v = *virtues_of(*t.world);
    SaveReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(v.load_state(in));
    EXPECT_EQ(v.marks.size(), 100000u);
    // The unread rest is a 4-byte length, the 6 characters of "100000" and the 4-byte tag.
    // Reaching the limit still counts as a successful load.
    EXPECT_EQ(in.remaining(), 4u + 6u + 4u);  // the last mark ("100000") and the next tag stay
}

}  // namespace
}  // namespace vr

namespace vr {
namespace {

TEST(VirtueSection, TheWorldsImageCarriesItOnlyWithStateAndALoadResetsFirst) {
    kit::TestWorld t;
    Virtues& v = *virtues_of(*t.world);
    v.enabled = true;
    auto image_of = [&] {
        SaveWriter out;
        EXPECT_TRUE(t.world->save_game(out, "test"));
        return out.take();
    };
    const std::vector<std::uint8_t> empty = image_of();
    const std::string tag = "VIRT";
    EXPECT_EQ(std::search(empty.begin(), empty.end(), tag.begin(), tag.end()), empty.end());

    kit::TestWorld other;
    Virtues& back = *virtues_of(*other.world);
    // Old state is planted in the target. The first image has no section to overwrite it, so only
    // a reset during the load can remove it.
    back.values[3] = 9;
    back.set_story_mark("old");
    // Error output of both loads is captured and then discarded; nothing is checked in it.
    testing::internal::CaptureStderr();
    SaveReader in(empty.data(), empty.size());
    ASSERT_TRUE(other.world->load_game(in));
    EXPECT_EQ(back.total(), 0);
    EXPECT_TRUE(back.marks.empty());

    v.set_story_mark("met");
    v.add_points(2, 3, "deed/d1");
    const std::vector<std::uint8_t> kept = image_of();
    SaveReader again(kept.data(), kept.size());
    ASSERT_TRUE(other.world->load_game(again));
    testing::internal::GetCapturedStderr();
    // The test never switches the feature on for this world, and the values and marks arrive all
    // the same.
    EXPECT_EQ(back.values[2], 3);
    EXPECT_EQ(back.marks, v.marks);
}

}  // namespace
}  // namespace vr
