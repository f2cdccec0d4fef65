/*
 * Checks the message log and the sentences written into it. The storage cases push lines into a
 * bare MessageFeed; the others call its static functions on a FeedWorld and read the result from
 * world->messages, where barks and answers go to channel 0 and fights and healing to channel 1.
 * Several calls depend on what an earlier one left in the feed, such as looked_at, last_answer,
 * attack_label, foe or a death already told, so the order of calls within a case matters.
 */
#include "world/message_feed.h"

#include <gtest/gtest.h>

#include "alloc_count.h"
#include "kit/world_fixture.h"
#include "samples/usecode_writer.h"
#include "usecode/process.h"

namespace vr {
namespace {

// Created with shape 90, whose class is TROLL; the actor has no name of its own, so sentences fall
// back on the class.
constexpr std::uint16_t troll = 20;
constexpr std::uint16_t ring = 600;  // an item of shape 77, whose class is GOLD_RING

struct FeedWorld : kit::TestWorld {
    FeedWorld() {
        kit::UsecodeFileDesc desc;
        // A class is found by the shape's number, so index 77 names the ring's shape and 90 the
        // troll's.
        desc.classes[77].name = "GOLD_RING";
        desc.classes[90].name = "TROLL";
        EXPECT_TRUE(data.usecode.open(kit::usecode_bytes(desc)));
        add_actor(1, 1, 100, 100, 0);
        add_actor(troll, 90, 200, 200, 0);
        auto item = std::make_unique<Item>();
        item->shape = 77;
        // Assigned by hand so that the ring gets exactly the id the tests use.
        world->objects.assign_id(ring, std::move(item));
    }
    MessageFeed& feed() { return world->messages; }
    // The channel must hold at least one line, as back() is taken unchecked.
    const FeedEntry& last(std::uint32_t channel) { return feed().channels[channel].back(); }
    void at_time(std::int32_t t) {
        // With the frame at 0, the offset alone decides what time the feed sees.
        world->kernel.frame = 0;
        world->clock_offset = t;
    }
};

TEST(MessageFeed, ChannelsKeepTheNewestLinesWithRunningSerials) {
    MessageFeed feed;
    // An empty text is not stored and uses up no serial.
    feed.push(0, feed_kind::notice, "");
    EXPECT_EQ(feed.serials[0], 0);
    for (int i = 1; i <= 402; ++i) feed.push(0, feed_kind::notice, "line " + std::to_string(i), 5);
    feed.push(1, feed_kind::hit, "blow");
    // This line shows up in neither channel checked below: channel 1 still has a single serial and
    // ends with the blow.
    feed.push(2, feed_kind::hit, "nowhere");
    ASSERT_EQ(feed.channels[0].size(), 400u);
    EXPECT_EQ(feed.channels[0].front().text, "line 3");
    EXPECT_EQ(feed.channels[0].back().serial, 402);
    EXPECT_EQ(feed.channels[0].back().item, 5);
    EXPECT_EQ(feed.serials[0], 402);
    EXPECT_EQ(feed.serials[1], 1);
    EXPECT_EQ(feed.channels[1].back().kind, feed_kind::hit);
}

// The channels keep their lines in slots made with them: a first long fight's log fills up and goes
// on taking lines in place of its oldest without asking the heap, the lines in order throughout.
TEST(MessageFeed, AChannelFillsAndGoesOnWithoutAllocating) {
    MessageFeed feed;
    std::string text;
    // The sentence is 32 characters long. Reserving room before the count is read keeps the test's
    // own string from adding to it, and the feed above is also made beforehand.
    text.reserve(64);
    const std::size_t before = heap_allocations();
    for (int i = 1; i <= 1000; ++i) {
        text = "The ghoul hits the Avatar for ";
        text += static_cast<char>('0' + i % 10);
        text += '.';
        feed.push(feed_channel::combat, feed_kind::hit, text, 7);
        feed.push(feed_channel::messages, feed_kind::notice, text);
    }
    EXPECT_EQ(heap_allocations() - before, 0u);
    const FeedLines& lines = feed.channels[feed_channel::combat];
    ASSERT_EQ(lines.size(), MessageFeed::max_lines);
    std::int32_t serial = 601;
    for (const FeedEntry& e : lines) EXPECT_EQ(e.serial, serial++);
    EXPECT_EQ(lines.front().text, "The ghoul hits the Avatar for 1.");
    EXPECT_EQ(lines.rbegin()->serial, 1000);
    EXPECT_EQ(lines[399].text, lines.back().text);

    // A line longer than any its slot held grows that slot's text; the ring stays as it was.
    feed.push(feed_channel::combat, feed_kind::hit, std::string(300, 'x'));
    // The long line has serial 1001 and takes the place of 601, which makes 602 the oldest.
    EXPECT_EQ(lines.back().text.size(), 300u);
    EXPECT_EQ(lines.front().serial, 602);
    // Clearing empties the channel but not its serial count: the next line gets 1002. The
    // reference lines still names the same channel.
    feed.channels[feed_channel::combat].clear();
    EXPECT_TRUE(lines.empty());
    feed.push(feed_channel::combat, feed_kind::miss, "again");
    EXPECT_EQ(lines.front().text, "again");
    EXPECT_EQ(lines.front().serial, 1002);
}

TEST(MessageFeed, CleanTextJoinsSeparators) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"a\n\n  b*c  ", "a b c"}, {" \r\n*\t* ", ""}, {"**x", "x"}, {"one", "one"}};
    // A run of spaces, line breaks, tabs and asterisks becomes one space, and runs at either end
    // vanish, so a text made only of them comes out empty.
    for (const auto& c : cases) EXPECT_EQ(MessageFeed::clean_text(c.in), c.out) << c.in;
}

TEST(MessageFeed, DisplayNames) {
    FeedWorld t;
    World& w = *t.world;
    EXPECT_EQ(display_name(w, w, w, 666, false), "The Guardian");
    // No object has id 4000, which gives "someone". An id that exists but has no name falls back
    // further down to "monster" for an actor and "something" for an item.
    EXPECT_EQ(display_name(w, w, w, 4000, true), "someone");
    EXPECT_EQ(display_name(w, w, w, 1, true), "Avatar");
    // The name is read at each call, so the change shows at once; before it, the empty name gave
    // "Avatar".
    w.avatar_name = "Iolo";
    EXPECT_EQ(display_name(w, w, w, 1, true), "Iolo");
    EXPECT_EQ(display_name(w, w, w, ring, true), "the gold ring");
    EXPECT_EQ(display_name(w, w, w, ring, false), "gold ring");
    EXPECT_EQ(display_name(w, w, w, troll, true), "the troll");
    // Shape 91 has no class in the file, so not even a class name is found.
    auto& guard = t.add_actor(21, 91, 0, 0, 0);
    EXPECT_EQ(display_name(w, w, w, 21, true), "the monster");
    EXPECT_EQ(display_name(w, w, w, 21, false), "monster");
    const struct {
        const char* own;
        const char* shown;
    } names[] = {{"GUARD", "Guard"}, {"LORD BRITISH", "Lord British"}, {"deVries", "deVries"}, {"X", "X"}};
    // A name of the actor's own wins over the class and takes no article, even with true passed.
    // Names all in capitals are recased word by word; "deVries" has small letters and is left
    // alone.
    for (const auto& n : names) {
        guard.name = n.own;
        EXPECT_EQ(display_name(w, w, w, 21, true), n.shown);
    }
    auto plain = std::make_unique<Item>();
    plain->shape = 1500;
    w.objects.assign_id(601, std::move(plain));
    EXPECT_EQ(display_name(w, w, w, 601, true), "something");
}

TEST(MessageFeed, BarksAfterALookAndAnswerEchoes) {
    FeedWorld t;
    World& w = *t.world;
    t.at_time(1000);
    MessageFeed::note_looked_at(w, w, troll);
    // The look is 30 old here and still counts. The next one is 60 old when the bark comes, and
    // that bark is logged as speech.
    t.at_time(1030);
    MessageFeed::log_bark(w, w, w, w, troll, "Hello!!");
    // As a look, the bark loses its closing marks and gets one full stop; as speech it keeps them.
    EXPECT_EQ(t.last(0).text, "You see Hello.");
    EXPECT_EQ(t.last(0).kind, feed_kind::look);
    // One bark uses up the look, so it must be noted again before each of the next tries.
    EXPECT_EQ(t.feed().looked_at, 0);

    MessageFeed::note_looked_at(w, w, troll);
    t.at_time(1090);
    MessageFeed::log_bark(w, w, w, w, troll, "Hello!!");
    EXPECT_EQ(t.last(0).text, "troll: Hello!!");
    EXPECT_EQ(t.last(0).kind, feed_kind::speech);

    MessageFeed::note_looked_at(w, w, troll);
    MessageFeed::log_bark(w, w, w, w, troll, "...");
    // The closing marks are the whole text here, so nothing is left between "You see" and the full
    // stop.
    EXPECT_EQ(t.last(0).text, "You see .");
    const std::int32_t before = t.feed().serials[0];
    // Cleaned to nothing, the bark adds no line and no serial.
    MessageFeed::log_bark(w, w, w, w, troll, " * \n");
    EXPECT_EQ(t.feed().serials[0], before);

    MessageFeed::log_answer(w, w, "Name*");
    EXPECT_EQ(t.last(0).text, "> Name");
    EXPECT_EQ(t.last(0).kind, feed_kind::answer);
    EXPECT_EQ(t.last(0).item, 1);
    t.at_time(1150);
    // Other words from the avatar are logged as speech and leave the remembered answer waiting.
    MessageFeed::log_bark(w, w, w, w, 1, "Something else");
    EXPECT_EQ(t.last(0).text, "Avatar: Something else");
    EXPECT_EQ(t.feed().last_answer, "Name");
    // The same words as the answer are its echo: the line is left out and the answer forgotten, so
    // only one echo is swallowed.
    MessageFeed::log_bark(w, w, w, w, 1, "Name");
    EXPECT_EQ(t.last(0).text, "Avatar: Something else");
    EXPECT_TRUE(t.feed().last_answer.empty());
}

// A script that stands for the one a look or a use starts.
struct ScriptStandIn : Process {
    // Nothing runs; only the pid matters, for the feed to tell which script is barking.
    void run() override {}
};

TEST(MessageFeed, OnlyTheLooksOwnBarkIsWhatTheAvatarSees) {
    FeedWorld t;
    World& w = *t.world;
    t.at_time(1000);
    ScriptStandIn look, use;
    look.pid = 77;
    use.pid = 78;
    // The look's script says what the troll is; the use that follows (a double click) greets.
    MessageFeed::note_looked_at(w, w, troll);
    // Ties the look to script 77. The bark below comes while that script is current, so it
    // describes what was seen.
    MessageFeed::end_look(w, look.pid);
    w.kernel.current = &look;
    MessageFeed::log_bark(w, w, w, w, troll, "a troll");
    EXPECT_EQ(t.last(0).text, "You see a troll.");
    MessageFeed::note_looked_at(w, w, troll);
    MessageFeed::end_look(w, look.pid);
    // The clock has not moved, so it is the pid alone, 78 instead of 77, that turns this bark into
    // speech.
    w.kernel.current = &use;
    MessageFeed::log_bark(w, w, w, w, troll, "Hello, stranger.");
    EXPECT_EQ(t.last(0).text, "troll: Hello, stranger.");
    EXPECT_EQ(t.last(0).kind, feed_kind::speech);
    // A look that started no script: a bark outside its delivery is speech too.
    MessageFeed::note_looked_at(w, w, troll);
    MessageFeed::end_look(w, 0);
    w.kernel.current = nullptr;
    MessageFeed::log_bark(w, w, w, w, troll, "Hello, stranger.");
    EXPECT_EQ(t.last(0).kind, feed_kind::speech);
    w.kernel.current = nullptr;
}

TEST(MessageFeed, HitSentences) {
    FeedWorld t;
    World& w = *t.world;
    const struct {
        const char* label;
        std::uint16_t attacker;
        int raw, damage;
        bool blocking, killed, dodged;
        const char* sentence;
        std::int32_t kind;
    } cases[] = {
        {"", troll, 5, 5, false, false, false, "The troll hits Avatar for 5.", feed_kind::hit},
        {"fireball", troll, 5, 5, false, false, false, "The troll's fireball hits Avatar for 5.",
         feed_kind::special},
        {"fireball", troll, 5, 0, false, false, false, "Avatar shrugs off the troll's fireball.",
         feed_kind::special},
        {"fireball", 0, 5, 0, false, false, false, "Avatar shrugs off fireball.", feed_kind::special},
        {"fireball", 0, 5, 3, false, false, false, "Avatar takes 3 damage.", feed_kind::special},
        {"", 0, 5, 3, false, false, false, "Avatar takes 3 damage.", feed_kind::hit},
        {"", troll, 3, 0, true, false, false, "Avatar blocks the troll.", feed_kind::block},
        {"", troll, 3, 0, false, false, false, "The troll misses Avatar.", feed_kind::miss},
        {"", troll, 0, 0, true, false, false, "The troll misses Avatar.", feed_kind::miss},
        {"", troll, 3, 0, false, false, true, "Avatar dodges the troll.", feed_kind::miss},
        {"", troll, 9, 9, false, true, false, "The troll kills Avatar.", feed_kind::death},
        {"", 0, 9, 9, false, true, false, "Avatar is killed.", feed_kind::death},
    };
    for (const auto& c : cases) {
        // The label is feed state, not an argument, so it is set anew for each case and emptied
        // after the loop.
        t.feed().attack_label = c.label;
        // The target comes first, then the attacker, 0 for none. With no damage, a raw hit of 3
        // against a block is blocked, but a raw hit of 0 is a miss even while blocking.
        MessageFeed::narrate_hit(w, w, w, 1, c.attacker, c.raw, c.damage, c.blocking, c.killed, c.dodged);
        EXPECT_EQ(t.last(1).text, c.sentence);
        EXPECT_EQ(t.last(1).kind, c.kind) << c.sentence;
        // A line belongs to the attacker, or to the target when there is none.
        EXPECT_EQ(t.last(1).item, c.attacker ? c.attacker : 1);
    }
    // The last two cases include one without an attacker, which does not clear the foe.
    EXPECT_EQ(t.feed().foe, troll);
    t.feed().attack_label.clear();

    const std::int32_t before = t.feed().serials[1];
    MessageFeed::narrate_hit(w, w, w, 1, 0, 3, 0, false, false, false);         // a miss without an author
    MessageFeed::narrate_hit(w, w, w, ring, troll, 3, 3, false, false, false);  // not an actor
    EXPECT_EQ(t.feed().serials[1], before);

    t.feed().foe = 0;
    MessageFeed::narrate_hit(w, w, w, troll, 1, 3, 3, false, false, false);
    // The foe is the avatar's opponent whichever of them strikes: here the avatar attacks and the
    // target is recorded.
    EXPECT_EQ(t.feed().foe, troll);
    EXPECT_EQ(t.last(1).text, "Avatar hits the troll for 3.");
}

TEST(MessageFeed, KillSilencesTheNextDeathOnce) {
    FeedWorld t;
    World& w = *t.world;
    MessageFeed::narrate_hit(w, w, w, troll, 1, 9, 9, false, true, false);
    EXPECT_EQ(t.last(1).text, "Avatar kills the troll.");
    const std::int32_t before = t.feed().serials[1];
    // The kill line has already told of this death, so the first call writes nothing. That uses up
    // the silence, and the second call writes its line.
    MessageFeed::narrate_death(w, w, w, troll);
    EXPECT_EQ(t.feed().serials[1], before);
    MessageFeed::narrate_death(w, w, w, troll);
    EXPECT_EQ(t.last(1).text, "The troll dies.");
    EXPECT_EQ(t.last(1).kind, feed_kind::death);
}

TEST(MessageFeed, HealSentences) {
    FeedWorld t;
    World& w = *t.world;
    MessageFeed::narrate_heal(w, w, w, 1, 1, 12, "");
    EXPECT_EQ(t.last(1).text, "Avatar restores 12 HP.");
    // The first id is the healer, to whom the line belongs, and the second the one healed.
    MessageFeed::narrate_heal(w, w, w, troll, 1, 12, "potion");
    EXPECT_EQ(t.last(1).text, "The troll's potion restores 12 HP to Avatar.");
    EXPECT_EQ(t.last(1).kind, feed_kind::heal);
    EXPECT_EQ(t.last(1).item, troll);
    MessageFeed::narrate_heal(w, w, w, 1, troll, 0, "");
    // Two lines were written above; healing by 0 adds none.
    EXPECT_EQ(t.feed().serials[1], 2);
}

}  // namespace
}  // namespace vr
