// The "BNTR" section: written only when an exchange was finished or a point fired, the ids in byte
// order, save, load and save again alike; and damaged sections, a count above the cap among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "party/companion_world.h"
#include "party/party_fixture.h"

namespace vr {
namespace {

// Saves the whole world into a fresh writer and hands back its bytes. A failed save is reported,
// but the bytes are still returned, so the caller goes on with whatever was written.
std::vector<std::uint8_t> image_of(World& w) {
    SaveWriter out;
    EXPECT_TRUE(w.save_game(out, "banter"));
    return out.take();
}

// Looks for the text anywhere in the image, byte for byte and without a terminating zero.
bool holds(const std::vector<std::uint8_t>& bytes, std::string_view text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// A section's bytes: tag, version, the done ids and the cooldowns as given (counts as given too).
std::vector<std::uint8_t> section(std::uint8_t version, std::uint32_t done_count, const std::vector<std::string>& done,
                                  std::uint32_t cooldown_count,
                                  const std::vector<std::pair<std::string, std::uint32_t>>& cooldowns) {
    SaveWriter out;
    out.put_tag("BNTR");
    out.put_u8(version);
    // The count is not taken from the list, so a case can claim 200000 ids while only two strings
    // follow.
    out.put_u32(done_count);
    for (const std::string& id : done) out.put_string(id);
    out.put_u32(cooldown_count);
    for (const auto& [id, until] : cooldowns) {
        out.put_string(id);
        out.put_u32(until);
    }
    return out.take();
}

TEST(BanterSave, AGameSavedLoadedAndSavedAgainGivesTheSameImage) {
    kit::CompanionWorld c;
    c.spawn();
    EXPECT_FALSE(holds(image_of(c.w), "BNTR")) << "nothing finished, no point fired: no section";

    Banter& b = c.party.banter;
    b.done.insert("zeta");  // finished after "alpha" was, but written before it
    b.done.insert("alpha");
    b.cooldowns["gate"] = 12345;
    const std::vector<std::uint8_t> first = image_of(c.w);
    // The ids go in here in the order the save must produce: "alpha" first, although "zeta" was
    // inserted first, because done is a sorted set.
    const std::vector<std::uint8_t> body = section(1, 2, {"alpha", "zeta"}, 1, {{"gate", 12345}});
    // The section is sought as one unbroken run, so a changed order, count or field width anywhere
    // in it makes the search fail.
    EXPECT_TRUE(std::search(first.begin(), first.end(), body.begin(), body.end()) != first.end())
        << "the section with its ids in byte order";

    testing::internal::CaptureStderr();
    SaveReader in(first.data(), first.size());
    // The captured log is shown only if the load fails, and the ASSERT on it comes after the
    // capture has ended.
    const bool loaded = c.w.load_game(in);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << log;
    EXPECT_EQ(b.done, (std::set<std::string>{"alpha", "zeta"}));
    EXPECT_EQ(b.cooldowns, (std::map<std::string, std::uint32_t>{{"gate", 12345}}));
    EXPECT_FALSE(b.running());
    // The whole images are compared, not only the banter part, so nothing may step the world
    // between the two saves.
    EXPECT_EQ(image_of(c.w), first);

    // A new game forgets it all, and its image has no section again.
    c.party.reset();
    EXPECT_FALSE(b.has_state());
    EXPECT_FALSE(holds(image_of(c.w), "BNTR"));
}

TEST(BanterSave, SectionsReadBackOrFail) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool ok;
        std::size_t done, cooldowns;  // what the state holds afterwards
    };
    // Ids out of order and the point "p" twice, first until 5 and then until 9. Both are accepted
    // on reading.
    const std::vector<std::uint8_t> whole = section(1, 2, {"b", "a"}, 2, {{"p", 5}, {"p", 9}});
    // A refused count stops the load before any id is stored, so 200000 with two real ids leaves
    // none. The cut case drops three of the last four bytes: both ids and the first "p" are
    // already in the state and stay there although the load fails.
    const Case cases[] = {
        {"empty counts", section(1, 0, {}, 0, {}), true, 0, 0},
        {"ids merge and a later cooldown replaces", whole, true, 2, 1},
        {"another version number reads as 1", section(7, 1, {"a"}, 0, {}), true, 1, 0},
        {"version 0", section(0, 0, {}, 0, {}), false, 0, 0},
        {"the tag of another section", [] { auto b = section(1, 0, {}, 0, {}); b[0] = 'X'; return b; }(), false, 0, 0},
        {"cut in the cooldowns", std::vector<std::uint8_t>(whole.begin(), whole.end() - 3), false, 2, 1},
        {"200000 ids with two behind them", section(1, 200000, {"a", "b"}, 0, {}), false, 0, 0},
        {"a count one above the cap", section(1, Banter::max_saved_entries + 1, {"a"}, 0, {}), false, 0, 0},
        {"cooldowns above the cap", section(1, 0, {}, Banter::max_saved_entries + 1, {{"p", 1}}), false, 0, 0},
        {"nothing at all", {}, false, 0, 0},
    };
    for (const Case& c : cases) {
        kit::PartyWorld p;
        // An id from before the load, which has to be gone in every case, even when the tag is
        // wrong or there are no bytes at all.
        p.party.banter.done.insert("old");
        SaveReader in(c.bytes);
        EXPECT_EQ(p.party.banter.load_state(in), c.ok) << c.what;
        if (c.ok) {
            EXPECT_FALSE(in.bad()) << c.what;
        }
        EXPECT_EQ(p.party.banter.done.size(), c.done) << c.what << ": the old state is gone first";
        EXPECT_EQ(p.party.banter.cooldowns.size(), c.cooldowns) << c.what;
    }
    kit::PartyWorld p;
    SaveReader in(whole);
    ASSERT_TRUE(p.party.banter.load_state(in));
    // The table checks sizes only, and one entry could hold either 5 or 9. This shows that the
    // later one won.
    EXPECT_EQ(p.party.banter.cooldowns.at("p"), 9u);
}

TEST(BanterSave, ADamagedSectionFailsTheLoadAsBanter) {
    kit::CompanionWorld c;
    c.spawn();
    // Without a cooldown or a finished exchange no section would be written, and there would be
    // nothing to damage.
    c.party.banter.cooldowns["gate"] = 1;
    std::vector<std::uint8_t> image = image_of(c.w);
    const std::string_view tag = "BNTR";
    const auto at = std::search(image.begin(), image.end(), tag.begin(), tag.end());
    // Must stop the test here, since the next step writes through this iterator.
    ASSERT_NE(at, image.end());
    // The tag takes four bytes, so index 4 is the version byte right behind it.
    at[4] = 0;  // version 0
    testing::internal::CaptureStderr();
    SaveReader in(image.data(), image.size());
    EXPECT_FALSE(c.w.load_game(in));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("load: bad data in section banter"), std::string::npos);
}

}  // namespace
}  // namespace vr
