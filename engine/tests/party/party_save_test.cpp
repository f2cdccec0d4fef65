// The party's save sections: the empty party's 41 bytes, round trips that keep every value but the
// hazard tick, records matched by name, the older form without "PRT2", the Companions option
// between saving and loading, and damaged sections.
#include <gtest/gtest.h>

#include <algorithm>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "gamedata/world_ids.h"
#include "party/companion_world.h"
#include "party/party_fixture.h"
#include "samples/sample_art.h"

namespace vr {
namespace {

// Writes the party's section alone, with no world around it, so tests can compare, cut or patch
// its bytes directly.
std::vector<std::uint8_t> saved(const Party& party) {
    SaveWriter out;
    party.save(out);
    return out.take();
}

// A load counts as good here when the section is accepted and its last byte has been read, so
// leftover bytes fail too.
bool load(Party& party, const std::vector<std::uint8_t>& bytes) {
    SaveReader in(bytes);
    return party.load(in) && in.remaining() == 0;
}

std::vector<std::uint8_t> image_of(World& w) {
    SaveWriter out;
    w.save_game(out, "party");
    return out.take();
}

struct Loaded {
    bool ok = false;
    std::string log;
};
// Stderr is captured just around load_game, so the log holds what that one load printed and a
// failing test can show it.
Loaded load_image(World& w, const std::vector<std::uint8_t>& image) {
    SaveReader in(image.data(), image.size());
    testing::internal::CaptureStderr();
    Loaded r;
    r.ok = w.load_game(in);
    r.log = testing::internal::GetCapturedStderr();
    return r;
}

TEST(PartySave, AnEmptyPartyIsFortyOneBytesAndOldBareTagsReadAsEmpty) {
    kit::PartyWorld p;
    const std::vector<std::uint8_t> image = saved(p.party);
    EXPECT_EQ(image.size(), 41u);
    EXPECT_TRUE(load(p.party, image));
    // Two bare tags with no fields between them: eight bytes that load must accept as a party
    // nobody has spawned.
    const std::vector<std::uint8_t> bare = {'P', 'R', 'T', 'Y', 'P', 'R', 'T', '2'};
    EXPECT_TRUE(load(p.party, bare));
    EXPECT_FALSE(p.party.spawned);
}

TEST(PartySave, JoinedWaitingAndDeadCompanionsComeBackByteForByte) {
    kit::PartyWorld p;
    p.party.enabled = true;  // loaded while off, the companions would be hidden
    p.member(0, 248, member_state::following);
    p.member(1, 249, member_state::dead);
    p.join(0);
    p.party.spawned = true;
    PartyMember& mira = p.party.records[0];
    // Listed out of alphabetical order; the byte comparison below holds only if loading and saving
    // again writes the names in the same order.
    mira.flags = {"b", "a"};
    mira.asked = {"hello"};
    mira.home_x = 1234;
    mira.bark_due = 77;
    mira.hazard_tick = 9;
    mira.strike_target = 249;
    mira.strike_due = 500;
    p.party.last_map = 3;
    const std::vector<std::uint8_t> image = saved(p.party);
    ASSERT_TRUE(load(p.party, image));
    EXPECT_EQ(p.party.joined, std::vector<std::uint32_t>{0});
    EXPECT_EQ(p.party.records[0].asked.count("hello"), 1u);
    EXPECT_EQ(p.party.records[0].hazard_tick, 0);
    EXPECT_EQ(p.party.records[0].strike_due, 500u);
    EXPECT_EQ(p.party.records[1].state, member_state::dead);
    // The first image was written with hazard_tick 9 and this one with 0, so equal bytes also show
    // that the tick is not stored.
    EXPECT_EQ(saved(p.party), image);

    // Every cut fails but those that end where "PRT2" begins, which read as the older form.
    const std::size_t strikes = image.size() - 4 - 2 * 6;
    // The tail is the four-byte tag plus six bytes for each of the two records. A cut that keeps
    // none to three bytes of the tag loads; once the whole tag is there the strike data is due,
    // and all twelve bytes must follow. party.load is called directly because the helper would
    // also refuse leftover tag bytes.
    for (std::size_t n = 4; n < image.size(); ++n) {
        const std::vector<std::uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n));
        SaveReader in(cut);
        const bool read = p.party.load(in);
        EXPECT_EQ(read, n >= strikes && n < strikes + 4) << n;
    }
    // With its low byte at 0xFF the count claims at least 255 records where the bytes hold two, so
    // load has to refuse.
    std::vector<std::uint8_t> huge = image;
    huge[5] = 0xFF;  // the member count's low byte
    SaveReader in(huge);
    EXPECT_FALSE(p.party.load(in));
}

TEST(PartySave, ACompanionNoLongerDefinedIsDroppedWithALine) {
    kit::PartyWorld p;
    p.member(0, 248, member_state::in_world);
    p.member(1, 249, member_state::in_world);
    const std::vector<std::uint8_t> image = saved(p.party);
    p.party.definitions[0].name = "Myra";
    testing::internal::CaptureStderr();
    // An unknown name is not an error: the load succeeds, prints its line, and still reads the
    // record that follows.
    EXPECT_TRUE(load(p.party, image));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("party: the save has companion 'Mira', who is not in companions.json"), std::string::npos);
    EXPECT_EQ(p.party.records[0].state, member_state::absent);
    EXPECT_EQ(p.party.records[1].actor, 249);
}

TEST(PartySave, AWorldWithJoinedWaitingAndDeadCompanionsSavesLoadsAndSavesTheSame) {
    kit::CompanionWorld c;
    c.spawn();
    testing::internal::CaptureStderr();
    c.party.spawn_all_here();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(c.party.join(0));
    ASSERT_TRUE(c.party.join(1));
    c.party.wait(1);
    c.party.records[0].flags.insert("met");
    c.party.records[0].asked.insert("past");
    c.party.records[0].strike_target = 2;
    c.party.records[0].strike_due = 700;
    c.steps(5);
    const std::vector<std::uint8_t> image = image_of(c.w);

    // spawn() is not called on this world, so the companions checked below come from the image.
    kit::CompanionWorld other;
    const Loaded r = load_image(other.w, image);
    ASSERT_TRUE(r.ok) << r.log;
    EXPECT_EQ(other.party.joined, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(other.party.records[1].state, member_state::waiting);
    EXPECT_TRUE(other.party.records[0].asked.contains("past"));
    EXPECT_EQ(other.party.records[0].strike_due, 700u);
    EXPECT_EQ(other.w.party->members, c.w.party->members);
    EXPECT_EQ(image_of(other.w), image);

    // A dead companion too.
    c.actor(1).actor_flags |= actor_flag::dead;
    // Flag and state are both set by hand because no step runs before the save. The image then
    // goes into a world that already holds a waiting companion, whose state has to be replaced.
    c.party.records[1].state = member_state::dead;
    const std::vector<std::uint8_t> with_dead = image_of(c.w);
    ASSERT_TRUE(load_image(other.w, with_dead).ok);
    EXPECT_EQ(other.party.records[1].state, member_state::dead);
    EXPECT_EQ(image_of(other.w), with_dead);

    // Cut inside the party's section.
    const std::uint8_t tag[] = {'P', 'R', 'T', 'Y'};
    const auto at = std::search(image.begin(), image.end(), std::begin(tag), std::end(tag));
    ASSERT_NE(at, image.end());
    // Even an empty party takes 41 bytes from its tag on, so 40 ends inside the section.
    const std::vector<std::uint8_t> cut(image.begin(), at + 40);
    const Loaded bad = load_image(other.w, cut);
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.log.find("load: bad data in section party\n"), std::string::npos) << bad.log;
}

TEST(PartySave, TheCompanionsOptionBetweenSavingAndLoading) {
    struct Case {
        bool saved_on, loaded_on;
        bool hidden;
    };
    // On then off hides the companion while loading; off then on brings back one who was hidden
    // when saved; on both times leaves her as she was.
    const Case cases[] = {{true, false, true}, {false, true, false}, {true, true, false}};
    for (const Case& k : cases) {
        kit::CompanionWorld c;
        c.spawn();
        c.party.join(0);
        if (!k.saved_on) c.party.set_enabled(false);
        const std::vector<std::uint8_t> image = image_of(c.w);
        kit::CompanionWorld other;
        other.party.enabled = k.loaded_on;
        ASSERT_TRUE(load_image(other.w, image).ok);
        const Actor& mira = other.actor(0);
        EXPECT_EQ(other.party.records[0].hidden, k.hidden) << k.saved_on << k.loaded_on;
        EXPECT_EQ((mira.flags & item_flag::ethereal) != 0, k.hidden) << k.saved_on << k.loaded_on;
        if (!k.hidden) {
            other.steps(3);
            EXPECT_GE(mira.grid_cell, 0) << k.saved_on << k.loaded_on << ": back beside the Avatar";
        }
    }
}

TEST(PartySave, ReorderedDefinitionsOldSavesAndChangedShapes) {
    kit::PartyWorld p;
    p.member(0, 248);
    p.member(1, 249);
    p.join(0);
    p.party.records[1].strike_due = 55;
    std::vector<std::uint8_t> image = saved(p.party);
    // Saved at index 0, Mira now belongs at 1. Her record, the joined list and the strike times
    // all have to move with the names: joined {0} becomes {1}, and the 55 saved at index 1 turns
    // up at 0.
    std::swap(p.party.definitions[0], p.party.definitions[1]);
    p.party.reset();
    ASSERT_TRUE(load(p.party, image));
    EXPECT_EQ(p.party.records[1].actor, 248) << "Mira is found by her name";
    EXPECT_EQ(p.party.joined, std::vector<std::uint32_t>{1});
    EXPECT_EQ(p.party.records[0].strike_due, 55u);
    std::swap(p.party.definitions[0], p.party.definitions[1]);

    // The older form: no "PRT2", and state 4 read as 1 with the actor's place as home.
    p.party.reset();
    p.party.records[0].actor = 248;
    p.party.records[0].state = member_state::old_home;
    p.w.move_item(248, 1500, 1600, 0, false);
    p.party.records[0].strike_due = 9;
    image = saved(p.party);
    // After the reset one companion is present, so a single six-byte entry goes along with the
    // tag. The strike time 9 was in it, which is why it reads back as 0.
    image.resize(image.size() - 4 - 6);
    ASSERT_TRUE(load(p.party, image));
    EXPECT_EQ(p.party.records[0].state, member_state::in_world);
    EXPECT_EQ(p.party.records[0].home_x, 1500);
    EXPECT_EQ(p.party.records[0].home_y, 1600);
    EXPECT_EQ(p.party.records[0].strike_due, 0u);

    // A definition that now names another shape (one with animations) gives it to the actor.
    p.party.definitions[0].shape = kit::sample::avatar_shape;
    kit::CompanionWorld c;
    c.spawn();
    // Direction 3 is saved with the old shape. The load changes the shape and sets the frame to
    // match, here the first of direction 3's block of kCharacterFramesPerDir frames.
    c.actor(0).direction = 3;
    image = saved(c.party);
    c.party.definitions[0].shape = kit::sample::avatar_shape;
    ASSERT_TRUE(load(c.party, image));
    EXPECT_EQ(c.actor(0).shape, kit::sample::avatar_shape);
    EXPECT_EQ(c.actor(0).frame, 3 * kit::kCharacterFramesPerDir) << "standing, facing its old way";
}

}  // namespace
}  // namespace vr
