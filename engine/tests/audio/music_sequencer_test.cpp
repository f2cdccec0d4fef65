#include "audio/music_sequencer.h"

#include <gtest/gtest.h>

#include <array>

#include "kit/soundfont_writer.h"
#include "kit/xmidi_writer.h"

namespace vr {
namespace {

// Records what a player sends.
struct Recorder : MidiSink {
    std::vector<std::array<int, 3>> sent;
    void midi_message(std::uint8_t s, std::uint8_t a, std::uint8_t b) override { sent.push_back({s, a, b}); }
};

XmidiSequence sequence(const std::vector<kit::XmiEvent>& events) {
    std::vector<XmidiSequence> out;
    EXPECT_TRUE(parse_xmidi(kit::xmidi_form(kit::xmidi_events(events)), out));
    return out.at(0);
}

TEST(MusicPlayer, NoteLengthsBecomeNoteOffs) {
    // The second note-on of key 60 ends before the held one: the held one is cut at once.
    auto seq = sequence({{0, 0x90, 60, 100, 100}, {10, 0x90, 60, 90, 20}, {100, 0xC0, 1}});
    MusicPlayer p;
    p.loop = false;
    p.start(&seq);
    Recorder r;
    p.advance(200, r);
    std::vector<std::array<int, 3>> want = {
        {0x90, 60, 100}, {0x80, 60, 64}, {0x90, 60, 90}, {0x80, 60, 64}, {0xC0, 1, 0}};
    EXPECT_EQ(r.sent, want);
    EXPECT_TRUE(p.ended);
}

TEST(MusicPlayer, ARestruckKeyEndsTheHeldNoteBeforeItsNoteOn) {
    // The second note-on of key 60 would end after the held one: the held one is cut at once and
    // its own note-off, still pending, ends the new note.
    auto seq = sequence({{0, 0x90, 60, 100, 100}, {10, 0x90, 60, 90, 200}, {300, 0xC0, 1}});
    MusicPlayer p;
    p.loop = false;
    p.start(&seq);
    Recorder r;
    p.advance(150, r);
    std::vector<std::array<int, 3>> want = {{0x90, 60, 100}, {0x80, 60, 64}, {0x90, 60, 90}, {0x80, 60, 64}};
    EXPECT_EQ(r.sent, want);
    p.advance(200, r);
    want.push_back({0xC0, 1, 0});
    EXPECT_EQ(r.sent, want);
}

TEST(MusicPlayer, LoopControllersRepeatTheirBody) {
    auto seq = sequence({{0, 0xB0, 116, 2}, {1, 0xC0, 7}, {1, 0xB0, 117, 127}, {1, 0xB0, 119, 3}});
    MusicPlayer p;
    p.loop = false;
    p.start(&seq);
    Recorder r;
    p.advance(100, r);
    EXPECT_EQ(r.sent.size(), 2u);  // the body twice; the XMIDI controllers are never sent
    EXPECT_EQ(p.marker, 3);
}

// A song that comes round without time passing would repeat itself for ever in one instant: it
// ends after a few times its events. One whose loops take time, or repeat a few times, plays on.
TEST(MusicPlayer, ASongThatCyclesInNoTimeEnds) {
    struct Case {
        const char* name;
        std::vector<kit::XmiEvent> events;
        bool ends;
        std::size_t most_sent;  // messages one advance of a second may send at most
    };
    const std::vector<Case> cases = {
        {"endless loop of nothing", {{0, 0xB0, 116, 0}, {0, 0xB0, 117, 127}}, true, 0},
        {"endless loop of a program", {{0, 0xB0, 116, 0}, {0, 0xC0, 5}, {0, 0xB0, 117, 127}}, true, 20},
        {"a song of no length, looped", {{0, 0xC0, 1}, {0, 0xC0, 2}}, true, 20},
        {"a loop of two in no time",
         {{0, 0xB0, 116, 2}, {0, 0xC0, 5}, {0, 0xB0, 117, 127}, {10, 0xC0, 6}},
         false,
         200},
        {"an endless loop that takes time",
         {{0, 0xB0, 116, 0}, {1, 0xC0, 5}, {0, 0xB0, 117, 127}},
         false,
         200},
    };
    for (const Case& c : cases) {
        auto seq = sequence(c.events);
        MusicPlayer p;
        p.start(&seq);
        Recorder r;
        p.advance(120, r);
        EXPECT_EQ(p.ended, c.ends) << c.name;
        EXPECT_LE(r.sent.size(), c.most_sent) << c.name;
        EXPECT_GT(p.now, 119.0) << c.name;
    }
}

TEST(MusicSequencer, StartsSongsFromLaterBranchesOnLaterPlays) {
    MusicSequencer m;
    auto evnt = kit::xmidi_events({{0, 0xC0, 1}, {5, 0xC0, 2}, {5, 0xC0, 3}});
    std::vector<XmidiSequence> seqs;
    ASSERT_TRUE(parse_xmidi(kit::xmidi_form(evnt, {{0, 2}, {1, 5}}), seqs));
    m.track_cache[5] = seqs;
    m.play_music(5);
    EXPECT_EQ(m.player_a.event_index, 0u);
    m.start_track(5);
    EXPECT_EQ(m.player_a.event_index, 1u);  // branch 0
    m.start_track(5);
    EXPECT_EQ(m.player_a.event_index, 2u);  // branch 1
    m.start_track(5);
    EXPECT_EQ(m.player_a.event_index, 1u);  // no branch 2: branch 0 again
    EXPECT_EQ(m.state, MusicSequencer::kPlaying);
}

TEST(MusicSequencer, QueueSuspendAndFadeFollowTheRequests) {
    MusicSequencer m;
    m.install_synth(load_soundfont(kit::write_soundfont()), 44100);
    std::vector<XmidiSequence> seqs;
    ASSERT_TRUE(
        parse_xmidi(kit::xmidi_form(kit::xmidi_events({{0, 0x90, 60, 100, 30}, {30, 0xC0, 0}})), seqs));
    m.track_cache[1] = seqs;
    m.track_cache[2] = seqs;
    m.play_music(1);
    m.queue_music(2);
    EXPECT_FALSE(m.player_a.loop);
    std::vector<std::int32_t> acc(2 * 44100);
    m.render_music(acc.data(), 44100, 255);
    EXPECT_EQ(m.current_track, 2);
    EXPECT_EQ(m.queued_music(), 0);
    EXPECT_TRUE(std::any_of(acc.begin(), acc.end(), [](std::int32_t v) { return v != 0; }));
    m.suspend_music();
    m.suspend_music();
    EXPECT_EQ(m.current_music(), 2);
    EXPECT_EQ(m.state, MusicSequencer::kIdle);
    m.resume_music();
    EXPECT_EQ(m.state, MusicSequencer::kPlaying);
    m.fade_out_music(44100);  // 1.5 s
    m.render_music(acc.data(), 44100, 255);
    EXPECT_EQ(m.state, MusicSequencer::kPlaying);
    m.render_music(acc.data(), 44100, 255);
    EXPECT_EQ(m.state, MusicSequencer::kIdle);
    EXPECT_EQ(m.current_music(), 0);
}

TEST(MusicSequencer, ARestruckKeyLeavesNoVoiceOfItHeldAfterItsNoteOff) {
    kit::SoundFontDesc font;
    font.instrument_zones = {{{54, 1}, {38, 0}}};  // looped, 1 s release: a held voice never ends
    MusicSequencer m;
    m.install_synth(load_soundfont(kit::write_soundfont(font)), 44100);
    ASSERT_TRUE(m.synth());
    // Note-on 60, note-on 60 again while it sounds, note-off 60; the song ends 100 ticks later.
    auto evnt =
        kit::xmidi_events({{0, 0x90, 60, 100, 1000}, {10, 0x90, 60, 100, 2000}, {10, 0x80, 60, 64}}, false);
    evnt.insert(evnt.end(), {100, 0xFF, 0x2F, 0x00});
    std::vector<XmidiSequence> seqs;
    ASSERT_TRUE(parse_xmidi(kit::xmidi_form(evnt), seqs));
    m.track_cache[1] = seqs;
    m.play_music(1);
    std::vector<std::int32_t> acc(2 * 22050);
    m.render_music(acc.data(), 22050, 255);  // 60 ticks: past the note-off, before the end
    ASSERT_EQ(m.state, MusicSequencer::kPlaying);
    int voices = 0;
    for (const SynthVoice& v : m.synth()->voices)
        if (v.preset_index >= 0 && v.key == 60) {
            ++voices;
            EXPECT_EQ(v.volume_env.segment, VoiceEnvelope::kRelease);
        }
    EXPECT_EQ(voices, 2);
}

TEST(MusicSequencer, TransitionsPlayTheirFragment) {
    MusicSequencer m;
    std::vector<XmidiSequence> seqs;
    ASSERT_TRUE(parse_xmidi(kit::xmidi_form(kit::xmidi_events({{0, 0xB0, 119, 1}, {200, 0xC0, 0}})), seqs));
    m.track_cache[65] = seqs;
    m.track_cache[66] = seqs;
    m.transitions = seqs;
    m.song_index.transitions[{65, 66}] = {-1};
    m.play_music(65);
    Recorder r;
    m.player_a.advance(1, r);
    m.play_music(66);
    EXPECT_EQ(m.state, MusicSequencer::kOverlaid);
    EXPECT_EQ(m.player_b.tempo, 2.0);
    m.song_index.transitions[{66, 65}] = {1};
    m.start_track(66);
    m.player_a.advance(1, r);
    m.play_music(65);
    EXPECT_EQ(m.state, MusicSequencer::kTransition);
    EXPECT_EQ(m.after_transition_track, 65);
}

}  // namespace
}  // namespace vr
