// The save image's section table over the sample world: every section of a played world comes back
// whole from its image, and an image without an optional section leaves that feature reset.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "combat/creatures.h"
#include "combat/spells.h"
#include "game/game_world.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "growth/leveling.h"
#include "growth/virtues.h"
#include "kit/loaded_sample.h"
#include "party/party.h"
#include "processes/rock_flesh.h"
#include "world/spell_table.h"
#include "world/world.h"
#include "world/world_save_table.h"

namespace vr {
namespace {

// A world built from the sample data in which no game has been started; it serves as a load target
// and as a scratch reader.
std::unique_ptr<World> fresh_world() {
    return build_world(kit::loaded_sample_world());
}

std::vector<std::uint8_t> image_of(World& w) {
    SaveWriter out;
    // EXPECT is used because ASSERT can only appear in functions that return void. The fixed title
    // keeps two images of equal worlds comparable byte for byte.
    EXPECT_TRUE(w.save_game(out, "sections"));
    return out.take();
}

bool load(World& w, const std::vector<std::uint8_t>& image) {
    SaveReader in(image);
    // Holds back the loader's messages so they appear only when the load fails. The capture has to
    // be ended before another begins, since gtest allows one at a time.
    testing::internal::CaptureStderr();
    const bool ok = w.load_game(in);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ok) << log;
    return ok;
}

// The image's sections, each as the bytes its row reads, cut by reading the image over a fresh world.
std::vector<std::vector<std::uint8_t>> sections_of(const std::vector<std::uint8_t>& image) {
    const auto reader = fresh_world();
    SaveReader in(image);
    std::uint32_t version = 0;
    std::vector<std::vector<std::uint8_t>> sections;
    testing::internal::CaptureStderr();
    // The header comes first: reading it moves the reader to the first section and yields the
    // version that load_section needs.
    if (read_save_header(in, version)) {
        reader->reset_for_load();
        // The table's order is the order of sections in the image, so the rows must be read in
        // turn.
        for (const SaveSectionRow& row : save_section_table()) {
            const std::size_t start = in.pos();
            // Stopping early leaves too few entries, which the count below reports. An absent
            // optional section is no failure: it reads no bytes and yields an empty entry.
            if (!reader->load_section(row.section, in, version)) break;
            // Cut by the reader's position before and after the row, so the header is in none of
            // the sections.
            sections.emplace_back(image.begin() + static_cast<std::ptrdiff_t>(start),
                                  image.begin() + static_cast<std::ptrdiff_t>(in.pos()));
        }
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(sections.size(), save_section_count);
    return sections;
}

// A world a few steps into a new game with something of its own in every section.
std::unique_ptr<World> played_world() {
    auto w = fresh_world();
    testing::internal::CaptureStderr();
    w->new_game();
    // Lets processes start, since the kernel check below needs at least one running.
    for (int i = 0; i < 20; ++i) w->tick();
    testing::internal::GetCapturedStderr();
    w->usecode.set_globals(3, 1, 1);
    w->avatar_name = "Bryn";
    w->practice = {3, 4, 5, 6};
    // Gives the object section an item that is in the ether, so the restored list has something to
    // match.
    w->ether.push_back(w->create_item(1, 0));
    // The gump check reads the last bark, so there has to be one.
    w->talk.item_bark(1, "Hello there");
    party_of(*w)->idle_due = 4321;
    // From here on mostly features with optional sections are filled; one left empty would write
    // no section and fail the tag check.
    w->item_power_cooldowns["wand"] = 40;
    leveling_of(*w)->paid_steps.insert("the first step");
    party_of(*w)->banter.done.insert("greeting");
    creatures_of(*w)->spawned.insert("pond");
    virtues_of(*w)->marks.insert("a mark");
    // Makes sure key 2 names a spell in the table before it goes into the book.
    EXPECT_NE(spell_by_key(2), nullptr);
    spells_of(*w)->book.insert(2);
    rock_flesh::statues_of(*w)->statues[700] = {9, 12, -1, false};
    return w;
}

TEST(SaveSections, EverySectionOfAPlayedWorldRoundTrips) {
    const auto first = played_world();
    const std::vector<std::uint8_t> image = image_of(*first);

    // Each row starts its section with the tag it names (an optional one is read by that tag).
    const std::vector<std::vector<std::uint8_t>> sections = sections_of(image);
    // Stops here on a short list, because the loop below indexes it by section number.
    ASSERT_EQ(sections.size(), save_section_count);
    for (const SaveSectionRow& row : save_section_table()) {
        const std::vector<std::uint8_t>& bytes = sections[static_cast<std::size_t>(row.section)];
        // Guards the four-byte tag read below, and fails for a section that was not written at
        // all.
        ASSERT_GE(bytes.size(), 4u) << row.word;
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), row.tag) << row.word;
    }

    const auto second = fresh_world();
    ASSERT_TRUE(load(*second, image));
    // Saving the loaded world must give the same bytes again. This alone would miss state that is
    // never written, so the checks below also compare the two live worlds.
    EXPECT_EQ(image_of(*second), image);

    struct Check {
        SaveSection section;
        void (*same)(World& a, World& b);
    };
    // One entry for each section in enum order; the lambdas capture nothing, so they convert to
    // plain function pointers.
    const std::vector<Check> checks = {
        {SaveSection::usecode,
         [](World& a, World& b) { EXPECT_EQ(b.usecode.get_globals(3, 1), a.usecode.get_globals(3, 1)); }},
        {SaveSection::kernel,
         [](World& a, World& b) {
             // Without this, two kernels with no processes would pass as equal.
             EXPECT_GT(a.kernel.process_count(), 0u);
             EXPECT_EQ(b.kernel.process_count(), a.kernel.process_count());
         }},
        {SaveSection::world,
         [](World& a, World& b) {
             EXPECT_EQ(b.avatar_name, a.avatar_name);
             EXPECT_EQ(b.practice, a.practice);
         }},
        {SaveSection::objects,
         [](World& a, World& b) {
             EXPECT_EQ(b.objects.object_count(), a.objects.object_count());
             EXPECT_EQ(b.ether, a.ether);
         }},
        {SaveSection::maps,
         [](World& a, World& b) {
             EXPECT_EQ(b.map.map_number, a.map.map_number);
             EXPECT_EQ(b.map.fast, a.map.fast);
         }},
        {SaveSection::gumps,
         [](World& a, World& b) {
             // Comparing sizes first keeps back() from being read on a list that came back
             // shorter. A failed ASSERT leaves only this lambda, so the other sections are still
             // checked.
             ASSERT_EQ(b.talk.barks.size(), a.talk.barks.size());
             EXPECT_EQ(b.talk.barks.back().objid, a.talk.barks.back().objid);
         }},
        {SaveSection::party,
         [](World& a, World& b) { EXPECT_EQ(party_of(b)->idle_due, party_of(a)->idle_due); }},
        {SaveSection::layout,
         [](World& a, World& b) { EXPECT_EQ(b.stitch.stitched == nullptr, a.stitch.stitched == nullptr); }},
        {SaveSection::item_powers,
         [](World& a, World& b) { EXPECT_EQ(b.item_power_cooldowns, a.item_power_cooldowns); }},
        {SaveSection::levels,
         [](World& a, World& b) { EXPECT_EQ(leveling_of(b)->paid_steps, leveling_of(a)->paid_steps); }},
        {SaveSection::banter,
         [](World& a, World& b) { EXPECT_EQ(party_of(b)->banter.done, party_of(a)->banter.done); }},
        {SaveSection::creatures,
         [](World& a, World& b) { EXPECT_EQ(creatures_of(b)->spawned, creatures_of(a)->spawned); }},
        {SaveSection::virtues,
         [](World& a, World& b) { EXPECT_EQ(virtues_of(b)->marks, virtues_of(a)->marks); }},
        {SaveSection::spellbook,
         [](World& a, World& b) { EXPECT_EQ(spells_of(b)->book, spells_of(a)->book); }},
        {SaveSection::statues,
         [](World& a, World& b) {
             // Compares only the ids that have statues, in the order each container yields them;
             // the values stored under them are not looked at here.
             std::vector<std::uint16_t> ids[2];
             for (int i = 0; i < 2; ++i)
                 for (const auto& entry : rock_flesh::statues_of(i == 0 ? a : b)->statues)
                     ids[i].push_back(entry.first);
             EXPECT_EQ(ids[1], ids[0]);
         }},
    };
    // A new section makes this fail until it gets a check of its own.
    ASSERT_EQ(checks.size(), save_section_count);
    for (std::size_t n = 0; n < checks.size(); ++n) {
        SCOPED_TRACE(save_section_word(checks[n].section));
        // Ties each entry's position to its enum value, so a duplicate or misplaced entry is
        // caught.
        EXPECT_EQ(static_cast<std::size_t>(checks[n].section), n);
        checks[n].same(*first, *second);
    }
}

TEST(SaveSections, AnImageWithoutAnOptionalSectionResetsItsFeature) {
    // hold puts something into the feature, and holds tells whether anything is there.
    struct Case {
        SaveSection section;
        void (*hold)(World& w);
        bool (*holds)(World& w);
    };
    const std::vector<Case> cases = {
        {SaveSection::item_powers, [](World& w) { w.item_power_cooldowns["wand"] = 40; },
         [](World& w) { return !w.item_power_cooldowns.empty(); }},
        {SaveSection::banter, [](World& w) { party_of(w)->banter.done.insert("greeting"); },
         [](World& w) { return !party_of(w)->banter.done.empty(); }},
        {SaveSection::creatures, [](World& w) { creatures_of(w)->spawned.insert("pond"); },
         [](World& w) { return !creatures_of(w)->spawned.empty(); }},
        {SaveSection::virtues, [](World& w) { virtues_of(w)->marks.insert("a mark"); },
         [](World& w) { return virtues_of(w)->has_state(); }},
        {SaveSection::spellbook, [](World& w) { spells_of(w)->book.insert(2); },
         [](World& w) { return !spells_of(w)->book.empty(); }},
        {SaveSection::statues,
         [](World& w) {
             rock_flesh::statues_of(w)->statues[700] = {9, 12, -1, false};
         },
         [](World& w) { return !rock_flesh::statues_of(w)->statues.empty(); }},
    };
    // A fresh world's image holds none of the optional sections.
    const auto plain = fresh_world();
    // Taken before any feature is filled, so loading it later stands for a save that knows nothing
    // of them.
    const std::vector<std::uint8_t> image = image_of(*plain);
    const std::vector<std::vector<std::uint8_t>> sections = sections_of(image);
    ASSERT_EQ(sections.size(), save_section_count);

    for (const SaveSectionRow& row : save_section_table()) {
        // Required sections are in every image, so they have no absent case to test.
        if (!row.optional) continue;
        SCOPED_TRACE(row.word);
        const Case* found = nullptr;
        for (const Case& c : cases)
            if (c.section == row.section) found = &c;
        // Makes sure that a newly added optional section also gets a case here.
        ASSERT_NE(found, nullptr) << "an optional section without a case";
        // An absent section takes no bytes, not even its tag.
        EXPECT_TRUE(sections[static_cast<std::size_t>(row.section)].empty());

        // A new world for each row, so that what one case holds cannot affect another.
        const auto target = fresh_world();
        found->hold(*target);
        ASSERT_TRUE(found->holds(*target));
        // The feature's own section, written and read again, keeps what it holds.
        ASSERT_TRUE(load(*target, image_of(*target)));
        // Rules out a loader that clears the feature on every load, which would let the last check
        // pass for the wrong reason.
        EXPECT_TRUE(found->holds(*target));
        ASSERT_TRUE(load(*target, image));
        // The world still held the feature when the plain image was loaded. If an absent section
        // were merely skipped, state from the game played before would leak into the loaded one.
        EXPECT_FALSE(found->holds(*target));
    }
}

}  // namespace
}  // namespace vr
