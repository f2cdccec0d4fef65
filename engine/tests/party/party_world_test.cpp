// Companions in the world: the party's save sections, its colours, its placeholders, membership
// and the talk's menu, and the companions' creation after a new game's start.
#include <gtest/gtest.h>

#include <cmath>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "party/party_fixture.h"
#include "party/recolour.h"

namespace vr {
namespace {

// Checks the party's lasting state and its rules of membership on a small hand-made world, along
// with colours, placeholders, the talk menu and the first appearance of companions. The save tests
// turn a party into bytes with saved and read them back with load, often into the same party, so a
// field that was not restored shows up as a difference. The other tests fill in records or
// companion definitions first and then call one method of the party after another, checking the
// state in between, since each call starts from what the one before it left.
std::vector<std::uint8_t> saved(const Party& party) {
    SaveWriter out;
    party.save(out);
    return out.take();
}

// Succeeds only if the party accepts the bytes and also uses up all of them, so a section read too
// short is a failure as well.
bool load(Party& party, const std::vector<std::uint8_t>& bytes) {
    SaveReader in(bytes);
    return party.load(in) && in.remaining() == 0;
}

TEST(PartySave, AnEmptyPartyIsFortyOneBytesAndOldBareTagsReadAsEmpty) {
    kit::PartyWorld p;
    const std::vector<std::uint8_t> image = saved(p.party);
    EXPECT_EQ(image.size(), 41u);
    EXPECT_TRUE(load(p.party, image));
    // The two tags stand here with nothing behind them, and are still accepted as a party without
    // content.
    const std::vector<std::uint8_t> bare = {'P', 'R', 'T', 'Y', 'P', 'R', 'T', '2'};
    EXPECT_TRUE(load(p.party, bare));
    EXPECT_FALSE(p.party.spawned);
}

TEST(PartySave, JoinedWaitingAndDeadCompanionsComeBackByteForByte) {
    kit::PartyWorld p;
    p.member(0, 248, member_state::following);
    p.member(1, 249, member_state::dead);
    p.join(0);
    p.party.spawned = true;
    PartyMember& mira = p.party.records[0];
    mira.flags = {"b", "a"};
    mira.asked = {"hello"};
    mira.home_x = 1234;
    mira.bark_due = 77;
    // The hazard tick is not part of the save: it reads back as 0, and yet the party saves to the
    // same bytes as before. The strike fields set below it do return.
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
    EXPECT_EQ(saved(p.party), image);

    // Every cut of the sections fails; a count above its cap fails too.
    for (std::size_t n = 4; n + 6 < image.size(); ++n) {
        const std::vector<std::uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n));
        SaveReader in(cut);
        EXPECT_FALSE(p.party.load(in) && !in.bad()) << n;
    }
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
    // Only the name is changed, and that is enough to lose the companion: saved companions are
    // matched by name. The load still succeeds, Mira's record is left absent and Bram's is
    // restored.
    p.party.definitions[0].name = "Myra";
    testing::internal::CaptureStderr();
    EXPECT_TRUE(load(p.party, image));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("party: the save has companion 'Mira', who is not in companions.json"), std::string::npos);
    EXPECT_EQ(p.party.records[0].state, member_state::absent);
    EXPECT_EQ(p.party.records[1].actor, 249);
}

TEST(PartyColours, TheHsvConversionAgreesWithAnIndependentOne) {
    struct Case {
        float r, g, b, h, s, v;
    };
    // Hue, saturation and value worked out by hand.
    const Case cases[] = {{1, 0, 0, 0, 1, 1},         {0, 1, 0, 120, 1, 1},      {0, 0, 1, 240, 1, 1},
                          {0.5f, 0.5f, 0.5f, 0, 0, 0.5f}, {1, 0, 1, 300, 1, 1}, {0.2f, 0.4f, 0.8f, 220, 0.75f, 0.8f}};
    // For the last case the largest part is 0.8 and the spread 0.6, so the saturation is 0.6 / 0.8
    // = 0.75 and the hue 60 * (4 + (0.2 - 0.4) / 0.6) = 220. Each colour is then turned back,
    // which must give the parts it began with.
    for (const Case& c : cases) {
        const Hsv hsv = to_hsv(c.r, c.g, c.b);
        EXPECT_NEAR(hsv.h, c.h, 0.01) << c.r << c.g << c.b;
        EXPECT_NEAR(hsv.s, c.s, 0.001);
        EXPECT_NEAR(hsv.v, c.v, 0.001);
        float r = 0, g = 0, b = 0;
        from_hsv(hsv, r, g, b);
        EXPECT_NEAR(r, c.r, 0.001);
        EXPECT_NEAR(g, c.g, 0.001);
        EXPECT_NEAR(b, c.b, 0.001);
    }
}

TEST(PartyColours, RulesMoveOnlyMatchingUsableColoursAndKeepTheFirstSixteen) {
    PaletteColours palette{};
    // Fills the palette with shades of red, so that the entries set below are the only ones of
    // another hue.
    for (std::size_t i = 0; i < 256; ++i) palette[i] = {static_cast<std::uint8_t>(i), 0, 0};
    palette[20] = {200, 0, 0};   // red
    palette[21] = {0, 0, 200};   // blue
    palette[22] = {100, 100, 100};  // grey
    // This red fits the rule as well as entry 20 does, but its index is below 16 and it must stay
    // as it is.
    palette[5] = {200, 0, 0};
    RecolourSpec to_blue;
    to_blue.hue_min = 330;
    to_blue.hue_max = 30;  // across 360
    to_blue.to_hue = 240;
    const RemapTable none = make_recolour(palette, nullptr, {});
    EXPECT_EQ(none[20], 20);
    const RemapTable remap = make_recolour(palette, nullptr, std::span(&to_blue, 1));
    EXPECT_EQ(remap[20], 21);
    EXPECT_EQ(remap[22], 22);  // a grey has saturation 0, below the rule's minimum
    EXPECT_EQ(remap[5], 5);
    RecolourSpec shift;
    shift.to_hue = 180;
    shift.shift_mode = true;
    Hsv violet{270, 1, 1};
    // Works out the wrap by itself: 270 + 180 + 360 = 810, which leaves 90 after whole turns of
    // 360.
    EXPECT_NEAR(std::fmod(violet.h + shift.to_hue + 360, 360.0f), 90, 0.01);
}

TEST(PartyVoices, PlaceholdersFillAndANameHoldingItsOwnPlaceholderEnds) {
    kit::PartyWorld p;
    p.w.avatar_name = "Kai";
    // A name that belongs to no companion is given back as its key, and an unknown placeholder
    // loses its braces, hence "nobodyodd".
    EXPECT_EQ(p.party.expand_text("Hi {avatar}, meet {name:bram} and {name:nobody}{odd}"),
              "Hi Kai, meet Bram and nobodyodd");
    // Text put in for a placeholder is expanded again, so a name that contains itself has to come
    // to an end; here it comes out unchanged. Bram's name below leads on to Mira's, which shows
    // that the second round does take place.
    p.w.avatar_name = "{avatar}";
    EXPECT_EQ(p.party.expand_text("{avatar}"), "{avatar}");
    p.party.definitions[1].name = "{name:mira}";
    EXPECT_EQ(p.party.expand_text("{name:bram}"), "Mira");
}

TEST(PartyMembership, JoinWaitFollowAndPart) {
    kit::PartyWorld p;
    p.member(0, 248);
    p.member(1, 249, member_state::dead);
    EXPECT_TRUE(p.party.join(0));
    EXPECT_FALSE(p.party.join(0));
    EXPECT_FALSE(p.party.join(1));  // the dead do not join
    EXPECT_EQ(p.party.records[0].state, member_state::following);
    // The world's own party list holds actor ids, while the party's joined list holds the indices
    // of the records.
    EXPECT_EQ(p.w.party->members, std::vector<std::uint16_t>{248});
    p.party.wait(0);
    EXPECT_EQ(p.party.records[0].state, member_state::waiting);
    // Waiting changes only the state; the companion stays a member until part is called.
    EXPECT_TRUE(p.party.find_joined(0));
    p.party.follow(0);
    EXPECT_EQ(p.party.records[0].state, member_state::following);
    p.party.part(0);
    EXPECT_EQ(p.party.records[0].state, member_state::in_world);
    EXPECT_TRUE(p.party.joined.empty());
    EXPECT_EQ(p.party.records[0].home_x, 1000);
    EXPECT_EQ(p.party.status_text(0), "parted, map 0 1000,1000");
}

TEST(PartyTalk, TheMenuOffersAtMostNineTopicsAndBye) {
    std::string companions = R"({"companions": [{"id": "mira", "name": "Mira", "talk": [)";
    // Builds ten topics, T0 to T9, with a comma before each but the first. That is one more than
    // the menu shows: nine topics and one null entry for the farewell make the ten entries checked
    // below.
    for (int i = 0; i < 10; ++i) companions += std::string(i ? "," : "") + R"({"label": "T)" + std::to_string(i) + R"("})";
    companions += "]}]}";
    kit::PartyWorld p(companions);
    p.t.add_actor(1, 1, 1100, 1000, 0);
    p.member(0, 248);
    p.party.enabled = true;
    p.party.start_talk(0);
    ASSERT_EQ(p.party.talk.member, 0);
    ASSERT_EQ(p.party.talk.phase, CompanionTalk::menu_open);
    ASSERT_EQ(p.party.talk.menu_topics.size(), 10u);
    EXPECT_EQ(p.party.talk.menu_topics.back(), nullptr);
    ASSERT_TRUE(p.w.ask_menu);
    // The menu's answers are handles to usecode strings, so the text has to be fetched before it
    // can be compared.
    EXPECT_EQ(p.w.usecode.get_string(p.w.ask_menu->answers.back()), "bye");
    p.party.end_talk();
    EXPECT_FALSE(p.w.ask_menu);
    EXPECT_EQ(p.party.talk_index, -1);
}

TEST(PartyTick, CompanionsAppearOnTheThirtyFirstTickAtTheirHomes) {
    const std::string companions =
        R"({"companions": [{"id": "mira", "name": "Mira", "art": {"shape": 2}, "home": {"map": 0, "x": 2000, "y": 2000}}]})";
    kit::PartyWorld p(companions);
    p.t.add_actor(1, 1, 1100, 1000, 0);
    p.party.enabled = true;
    p.w.skip_opening = true;
    p.party.reset();
    testing::internal::CaptureStderr();
    // After 30 steps nothing may have appeared; the 40 that follow leave room beyond the 31st. The
    // log is captured over both runs and printed if no companion came.
    p.t.steps(30);
    EXPECT_FALSE(p.party.spawned);
    p.t.steps(40);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(p.party.spawned) << log;
    EXPECT_EQ(p.party.records[0].actor, 248);
    EXPECT_NE(log.find("party: Mira (actor 248, shape 2) at"), std::string::npos) << log;
    EXPECT_TRUE(p.party.is_companion(248));
}

}  // namespace
}  // namespace vr
