/*
 * Checks that a typed lookup hands back an object only as the exact class it names itself, and
 * null otherwise. The small classes name themselves through a virtual function that returns their
 * own static array, and the tests look them up through base pointers, const pointers and null. The
 * last test reads a feature from its slot in the world, filled and then emptied.
 */
#include <gtest/gtest.h>

#include "audio/sound_player.h"
#include "kit/world_fixture.h"
#include "party/party.h"
#include "usecode/process.h"
#include "world/feature_of.h"
#include "world/gump.h"

namespace vr {
namespace {

struct Walker : Process {
    static constexpr char tag[] = "walker";
    void run() override {}
    const char* save_tag() const override { return tag; }
};

// Derives from a looked-up class but saves under a tag of its own.
struct Runner : Walker {
    static constexpr char tag[] = "runner";
    const char* save_tag() const override { return tag; }
};

// Saves under the same text as Walker, from an array of its own.
struct Mimic : Process {
    // Walker::tag and this array hold equal text at different addresses, so a lookup that compared
    // only the characters would take a Mimic for a Walker.
    static constexpr char tag[] = "walker";
    void run() override {}
    const char* save_tag() const override { return tag; }
};

// Has no save_tag of its own and so reports whatever Process gives by default, which must not
// match Walker.
struct Unsaved : Process {
    void run() override {}
};

TEST(TypedLookup, AProcessIsFoundAsItsOwnClassOnly) {
    Walker walker;
    Runner runner;
    Mimic mimic;
    Unsaved unsaved;
    EXPECT_EQ(process_as<Walker>(&walker), &walker);
    EXPECT_EQ(process_as<Runner>(&runner), &runner);
    EXPECT_EQ(process_as<Walker>(static_cast<Process*>(&runner)), nullptr) << "a class of its own is not its base";
    EXPECT_EQ(process_as<Walker>(&mimic), nullptr) << "the same text from another class";
    EXPECT_EQ(process_as<Walker>(&unsaved), nullptr);
    EXPECT_EQ(process_as<Walker>(static_cast<Process*>(nullptr)), nullptr);
    const Process& fixed = walker;
    EXPECT_EQ(process_as<Walker>(&fixed), &walker);
}

struct Plain : Gump {
    static constexpr char kind_name[] = "plain";
    using Gump::Gump;
    const char* kind() const override { return kind_name; }
};

// Overrides kind as well as deriving from Plain, so a lookup for Plain must refuse it although a
// plain downcast would succeed.
struct Framed : Plain {
    static constexpr char kind_name[] = "framed";
    using Plain::Plain;
    const char* kind() const override { return kind_name; }
};

TEST(TypedLookup, AWindowIsFoundByItsKind) {
    kit::TestWorld t;
    Plain plain(*t.world);
    Framed framed(*t.world);
    EXPECT_EQ(gump_as<Plain>(&plain), &plain);
    EXPECT_EQ(gump_as<Framed>(&framed), &framed);
    EXPECT_EQ(gump_as<Plain>(static_cast<Gump*>(&framed)), nullptr);
    EXPECT_EQ(gump_as<Framed>(static_cast<Gump*>(&plain)), nullptr);
    EXPECT_EQ(gump_as<Plain>(static_cast<const Gump*>(nullptr)), nullptr);
}

TEST(TypedLookup, AFeatureSlotGivesTheEnginesOwnClassOrNothing) {
    kit::TestWorld t;
    World& w = *t.world;
    ASSERT_NE(w.party, nullptr);
    EXPECT_EQ(static_cast<PartyHooks*>(feature_of(w.party)), w.party.get());
    EXPECT_EQ(party_of(w), feature_of(w.party));
    const World& fixed = w;
    EXPECT_EQ(sound_player_of(fixed), feature_of(w.sound));
    EXPECT_NE(sound_player_of(fixed), nullptr);
    // Emptying the slot must show at once: the lookup reads the slot on each call and gives null,
    // not the earlier pointer.
    w.party.reset();
    EXPECT_EQ(party_of(w), nullptr);
}

}  // namespace
}  // namespace vr
