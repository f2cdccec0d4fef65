/*
 * Tests movie playback at two levels, with movies built in memory as Flex archives whose entry 0
 * is the event list and whose further entries are frames or sounds. The MoviePlayer cases call
 * advance by hand and look at frames, events, fades and damaged data. The MovieWindow cases put a
 * MovieGump into a world's window list and drive it with ticks and keys, which adds the lead-in,
 * the skip question and the link to the sound player.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/sample.h"
#include "audio/sound_player.h"
#include "gamedata/flex.h"
#include "gumps/gump_fixture.h"
#include "gumps/key_codes.h"
#include "gumps/movie_gump.h"
#include "gumps/movie_player.h"
#include "kit/log_capture.h"
#include "samples/flex_writer.h"
#include "world/world.h"

namespace vr {
namespace {

using kit::Bytes;

// Low byte first; higher bits are dropped, so a 32-bit value is written as two calls, the second
// with v >> 16.
void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

Bytes events(const std::vector<MovieEvent>& list) {
    Bytes b;
    for (const MovieEvent& e : list) {
        put16(b, e.frame);
        put16(b, e.code);
        put16(b, e.parameter);
    }
    // A frame number of 0xFFFF ends the list, so even an empty list is one record of six bytes.
    put16(b, 0xFFFF);
    put16(b, 0);
    put16(b, 0);
    return b;
}

// A 1 × 1 uncompressed frame of colour c at (x, y).
Bytes dot(std::uint8_t c, std::int16_t x = 0, std::int16_t y = 0) {
    Bytes b;
    for (std::uint32_t v : {2u, 0u, 1u, 1u}) put16(b, v);
    // The place is stored as a negated hot spot: for x = 1 the word is 0xFFFF, and drawing at
    // minus the hot spot puts the dot at column 1.
    put16(b, static_cast<std::uint16_t>(-x));
    put16(b, static_cast<std::uint16_t>(-y));
    put16(b, 2);  // the line starts right after its offset word
    b.push_back(0);
    b.push_back(1);
    b.push_back(c);
    return b;
}

struct Movie {
    Flex flex;
    explicit Movie(std::vector<Bytes> entries) {
        kit::FlexDesc d;
        d.entries = std::move(entries);
        // A failed parse is recorded but does not stop the test, as a constructor cannot use the
        // fatal form.
        EXPECT_TRUE(flex.parse(kit::flex_bytes(d)));
    }
};

// A mono sound object of n samples.
Bytes sound_object(std::uint32_t n) {
    Bytes b;
    put16(b, 13);
    put16(b, n);
    put16(b, n >> 16);
    put16(b, 0);
    // The channel word: 1 here, 2 in the stereo case. The header is then filled up to 34 bytes,
    // where the samples begin.
    put16(b, 1);
    b.resize(34, 0);
    // Read as signed bytes, 196 is -60, so the sound swings between -60 and 60.
    for (std::uint32_t i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(i % 2 ? 60 : 196));
    return b;
}

TEST(MoviePlayer, FramesComeEveryFourthTickAndEventsRunInOrder) {
    // The third event names frame 0 but follows one for frame 1. Events run in list order, so by
    // the time it is reached its frame has passed.
    Movie m({events({{0, 3, 7}, {1, 12, 3}, {0, 3, 9}}), dot(5), dot(6, 1), dot(7, 2)});
    MoviePlayer p(m.flex);
    std::vector<std::int32_t> music;
    p.play_music = [&](std::int32_t t) { music.push_back(t); };
    ASSERT_TRUE(p.advance());
    EXPECT_EQ(p.frames_shown, 1);
    EXPECT_EQ(music, (std::vector<std::int32_t>{7})) << "frame 0 runs before the first frame";
    EXPECT_EQ(p.picture.at(0, 0), 5);
    // Next: the wait of one advance, then event 12 (3) holds three more advances.
    int t = 0;
    while (p.frames_shown < 2 && p.advance()) ++t;
    EXPECT_EQ(t, 12) << "two advances a step: the wait of 1, then the event's 3 more";
    EXPECT_EQ(music, (std::vector<std::int32_t>{7})) << "an event behind one already run is skipped";
    EXPECT_EQ(p.picture.at(1, 0), 6);
}

TEST(MoviePlayer, FadesAndTheMusicHold) {
    Movie m({events({{0, 15, 0}, {0, 4, 0}}), dot(5), dot(6)});
    MoviePlayer p(m.flex);
    // The palette has three bytes per colour, so this is the red of colour 5.
    p.palette[5 * 3] = 100;
    p.advance();  // runs both events and shows the first frame, then holds
    EXPECT_EQ(p.hold, 45);
    // Each advance raises the fade by 2: seven give 14 and the eighth gives 16, where red has gone
    // from 100 to the full 255. The hold of 45 outlasts them all, so no second frame appears.
    for (int i = 0; i < 7; ++i) p.advance();
    EXPECT_EQ(p.fade_level, 14);
    p.advance();
    EXPECT_EQ(p.fade_level, 16) << "the fade goes on during the hold";
    EXPECT_EQ(p.faded(5)[0], 255);
    EXPECT_EQ(p.frames_shown, 1);
}

TEST(MoviePlayer, StereoSoundsAreAveragedAndShortEntriesDecodeNothing) {
    Bytes s;
    put16(s, 13);
    put16(s, 2);
    put16(s, 0);
    put16(s, 0);
    put16(s, 2);
    s.resize(34, 0);
    s.push_back(0x80);  // -128
    s.push_back(0x7F);  // 127
    const auto sample = decode_movie_sound(s);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->rate, 11111);
    // The count of 2 covers both channels, which leaves one sample. The mean of -128 and 127 is
    // -0.5, which becomes 0 and is stored as 128 in unsigned form.
    EXPECT_EQ(sample->samples, (std::vector<std::uint8_t>{128}));
    // Cut inside the 34-byte header, so there is nothing to decode.
    s.resize(20);
    EXPECT_EQ(decode_movie_sound(s), nullptr);
}

TEST(MoviePlayer, ADamagedFrameEndsTheMovieWithOneLine) {
    Bytes bad = dot(5);
    bad[12] = 0xF0;  // the line's offset points far past the entry
    Bytes wide = dot(5);
    wide[4] = 0x10;
    // Bytes 4 and 5 now read 0x2010, a width of 8208.
    wide[5] = 0x20;  // a width beyond 4096
    for (const Bytes& damaged : {bad, wide, Bytes{2, 0, 1}}) {
        Movie m({events({}), damaged, dot(6)});
        MoviePlayer p(m.flex);
        kit::LogCapture log;
        // The cap of 100 makes a movie that never ends fail the check on ended instead of hanging
        // the test.
        int advances = 0;
        while (p.advance() && advances < 100) ++advances;
        // The three-byte entry is too short even for a header; for it only the end of the movie is
        // checked, not the log.
        if (damaged.size() > 3) {
            EXPECT_EQ(log.lines(), std::vector<std::string>{"movie: bad frame object 1"});
        }
        EXPECT_TRUE(p.ended);
    }
}

TEST(MovieWindow, AKeyAsksAndYesSkipsWhileTheLeadInIgnoresInput) {
    test::GumpWorld t;
    Movie m({events({}), dot(5), dot(6), dot(7)});
    // The last argument is the lead-in: two ticks have to pass before a key is taken.
    auto& movie = static_cast<MovieGump&>(t.w.gumps.add(std::make_unique<MovieGump>(t.w, m.flex, false, 2)));
    movie.key_down(keys::escape, 0);
    EXPECT_FALSE(movie.prompt.showing) << "nothing is taken during the lead-in";
    movie.tick();
    movie.tick();
    kit::LogCapture log;
    movie.key_down(keys::escape, 0);
    ASSERT_TRUE(movie.prompt.showing);
    // Eight ticks would be enough to show a frame, so a count still at 0 means the question holds
    // the movie.
    for (int i = 0; i < 8; ++i) movie.tick();
    EXPECT_EQ(movie.player.frames_shown, 0) << "paused under the question";
    movie.key_down('y', 0);
    const std::vector<std::string> said = {"movie: skip asked (key 27)",
                                           "movie: prompt answered yes (key 121)"};
    EXPECT_EQ(log.lines(), said);
    EXPECT_TRUE(movie.skipped);
    EXPECT_TRUE(movie.closed);
}

TEST(MovieWindow, PlaysToItsEndAndDrawsItsPicture) {
    test::GumpWorld t;
    Movie m({events({}), dot(5)});
    auto& movie = static_cast<MovieGump&>(t.w.gumps.add(std::make_unique<MovieGump>(t.w, m.flex, true, 0)));
    movie.player.palette[15] = 252;  // index 5, red
    movie.tick();
    std::vector<std::uint32_t> frame(320 * 200, 0);
    movie.render_rgb(frame);
    // Red 252 is 0xFC, below a full alpha byte. The pixel next to it was never drawn and comes out
    // as opaque black.
    EXPECT_EQ(frame[0], 0xFFFC0000u);
    EXPECT_EQ(frame[1], 0xFF000000u);
    for (int i = 0; i < 8 && !movie.closed; ++i) movie.tick();
    EXPECT_TRUE(movie.closed);
    EXPECT_FALSE(movie.skipped);
}

// The movie's own sounds play under the window's tag though it blocks the world; its question
// pauses them, "no" lets them go on, and closing stops them and ends the movie's hold on the player.
TEST(MovieWindow, ItsSoundsPlayUnderItsTagPauseUnderTheQuestionAndStopWithIt) {
    test::GumpWorld t;
    auto* sound = sound_player_of(t.w);
    ASSERT_NE(sound, nullptr);
    // The spoken line of entry 2 (no subtitle in entry 1) before the first frame.
    Movie m({events({{0, 14, 2}}), dot(5), sound_object(20000), dot(6), dot(7)});
    // The 20000 samples are meant to outlast the ticks below, so the sound is still playing when
    // the question has been answered.
    auto& movie = static_cast<MovieGump&>(t.w.gumps.add(std::make_unique<MovieGump>(t.w, m.flex, false, 0)));
    ASSERT_GT(t.w.kernel.pause_count, 0) << "the window blocks the world";
    EXPECT_TRUE(sound->movie_mode);
    movie.tick();
    sound->tick();
    const auto tagged = [&] {
        int n = 0;
        for (const SoundSlot& s : sound->slots) n += s.busy() && s.owner_tag == movie.sound_tag;
        return n;
    };
    EXPECT_EQ(tagged(), 1);
    // The world is paused, yet effects are not: movie mode keeps the movie's own sounds going.
    EXPECT_FALSE(sound->effects_paused);

    // Captured only to keep the prompt's log lines out of the test output; the text is thrown away
    // below.
    testing::internal::CaptureStderr();
    movie.key_down(keys::escape, 0);
    // The pause reaches the effects through the player's own tick, so one follows each change
    // before the checks.
    sound->tick();
    EXPECT_TRUE(sound->movie_paused);
    EXPECT_TRUE(sound->effects_paused);
    for (int i = 0; i < 8; ++i) movie.tick();
    movie.key_down('n', 0);
    sound->tick();
    EXPECT_FALSE(sound->effects_paused);
    EXPECT_EQ(tagged(), 1);

    movie.key_down(keys::escape, 0);
    for (int i = 0; i < 8; ++i) movie.tick();
    movie.key_down('y', 0);
    testing::internal::GetCapturedStderr();
    t.w.gumps.purge();
    EXPECT_EQ(tagged(), 0);
    EXPECT_FALSE(sound->movie_mode);
    EXPECT_FALSE(sound->movie_paused);
}

}  // namespace
}  // namespace vr
