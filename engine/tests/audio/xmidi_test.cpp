/*
 * Builds XMIDI files from event lists or raw bytes, parses them and checks the events, the
 * sequences and the branch targets that come out. parse_ok() serves the inputs that must be
 * accepted, including those with cut data; the inputs that must be refused call the parser
 * directly and compare its error text. A parsed sequence ends in a 0xFF event even where the data
 * stops short, and the checks lean on that. The last test covers the text index that names songs
 * and lists their transitions.
 */
#include "audio/xmidi.h"

#include <gtest/gtest.h>

#include "audio/song_index.h"
#include "kit/xmidi_writer.h"

namespace vr {
namespace {

using kit::XmiEvent;

std::vector<XmidiSequence> parse_ok(const std::vector<std::uint8_t>& file) {
    std::vector<XmidiSequence> out;
    std::string error;
    EXPECT_TRUE(parse_xmidi(file, out, &error)) << error;
    return out;
}

TEST(Xmidi, ReadsEventsNoteLengthsAndSequencesOfACatalogue) {
    auto a = kit::xmidi_form(
        kit::xmidi_events({{0, 0xC0, 5}, {10, 0x90, 60, 100, 200}, {130, 0x90, 62, 0, 7}, {5, 0xB0, 7, 90}}));
    auto b = kit::xmidi_form(kit::xmidi_events({{3, 0x91, 40, 1, 0}}));
    auto seqs = parse_ok(kit::xmidi_file({a, b}));
    ASSERT_EQ(seqs.size(), 2u);
    const auto& e = seqs[0].events;
    // Four events were written; the fifth is the end event.
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].status, 0xC0);
    EXPECT_EQ(e[0].data1, 5);
    EXPECT_EQ(e[1].delay, 10u);
    EXPECT_EQ(e[1].duration, 200u);
    // A delay above 127 is spread over several bytes that add up.
    EXPECT_EQ(e[2].delay, 130u);
    // Velocity 0 turns a note-on into a note-off.
    EXPECT_EQ(e[2].status, 0x80);
    // The written length of 7 is dropped, and the release velocity becomes 64, MIDI's neutral
    // value.
    EXPECT_EQ(e[2].data2, 64);
    EXPECT_EQ(e[2].duration, 0u);
    EXPECT_EQ(e[4].status, 0xFF);
    // A note length of 0 counts as 1.
    EXPECT_EQ(seqs[1].events[0].duration, 1u);
}

TEST(Xmidi, CutEventDataKeepsCompleteEventsAndEndsTheSequence) {
    // With false no end event is written, so the last byte is the controller's value.
    auto evnt = kit::xmidi_events({{0, 0x90, 60, 100, 300}, {4, 0xB0, 7}}, false);
    evnt.pop_back();  // the controller loses its value byte
    auto seqs = parse_ok(kit::xmidi_form(evnt));
    ASSERT_EQ(seqs[0].events.size(), 2u);
    EXPECT_EQ(seqs[0].events[1].status, 0xFF);
    // The half-read controller is dropped, and the end event takes the offset where the data
    // stops, not the one where the controller began.
    EXPECT_EQ(seqs[0].events[1].offset, evnt.size());
}

TEST(Xmidi, BadFilesGiveTheirErrors) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* error;
    };
    std::vector<std::uint8_t> bad_status = kit::xmidi_form({0x00, 0xF3, 0x01});
    // The form's 12 bytes are the XMID type and an empty TIMB chunk of 8 bytes.
    std::vector<std::uint8_t> no_evnt{'F', 'O', 'R', 'M', 0,   0,   0, 12, 'X', 'M',
                                      'I', 'D', 'T', 'I', 'M', 'B', 0, 0,  0,   0};
    // Both sizes are so near the 32-bit limit that adding a position to them in 32 bits would wrap
    // round.
    std::vector<std::uint8_t> huge_size{'F', 'O', 'R', 'M', 0xFF, 0xFF, 0xFF, 0xFF, 'X',  'M',  'I',
                                        'D', 'E', 'V', 'N', 'T',  0xFF, 0xFF, 0xFF, 0xF0, 0x90, 60};
    // The variable-length number 8F FF FF FF 7F comes to 0xFFFFFFFF, while only two bytes follow
    // it.
    std::vector<std::uint8_t> sysex_overrun = kit::xmidi_form({0xF0, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2});
    Case cases[] = {
        {{}, "no XMID sequence"},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'}, "no XMID sequence"},
        {bad_status, "bad status byte"},
        {no_evnt, "no EVNT chunk"},
    };
    for (const Case& c : cases) {
        std::vector<XmidiSequence> out;
        std::string error;
        EXPECT_FALSE(parse_xmidi(c.bytes, out, &error));
        EXPECT_EQ(error, c.error);
    }
    // Sizes past the end are cut to the data: what is there is read, nothing more.
    for (const auto& bytes : {huge_size, sysex_overrun}) {
        auto seqs = parse_ok(bytes);
        ASSERT_EQ(seqs.size(), 1u);
        EXPECT_EQ(seqs[0].events.back().status, 0xFF);
    }
}

TEST(Xmidi, BranchesPointAtTheEventOfTheirOffset) {
    auto evnt = kit::xmidi_events({{0, 0xC0, 1}, {5, 0xC0, 2}, {5, 0xC0, 3}});
    // Events start at offsets 0, 2 and 5.
    auto seqs = parse_ok(kit::xmidi_form(evnt, {{0, 2}, {1, 4}, {2, 1000}}));
    ASSERT_EQ(seqs[0].branches.size(), 3u);
    EXPECT_EQ(seqs[0].branches[0].event_index, 1u);
    // Offset 4 lies inside the second event, which covers offsets 2 to 4, so the branch goes to
    // that event and not to the next.
    EXPECT_EQ(seqs[0].branches[1].event_index, 1u);
    // An offset past the data leads to the end event.
    EXPECT_EQ(seqs[0].branches[2].event_index, seqs[0].events.size() - 1);
}

// The span only borrows the string's bytes, so the string has to outlive its use.
std::span<const std::uint8_t> text_bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(SongIndex, ReadsSongsAndTransitionLists) {
    std::string text =
        "intro A 12 3\r\n"
        "Battle B 1\n"
        "noblank\n"
        "#\n#\n"
        "ignored line\n"
        "#\n"
        "a.xmi b 1 2\n"
        "#\n"
        "intro battle 0 2 !2\n"
        "intro nobody 1\n";
    SongIndex index;
    ASSERT_TRUE(parse_song_index(text_bytes(text), index));
    ASSERT_EQ(index.songs.size(), 2u);
    // The letter after the name is kept as its character code: A is 65.
    EXPECT_EQ(index.songs[0].number, 65);
    EXPECT_EQ(index.songs[0].value1, 12);
    EXPECT_EQ(index.songs[0].value2, 3);
    // Names are stored in lower case, which lets the transition line's "battle" find "Battle".
    EXPECT_EQ(index.songs[1].name, "battle");
    EXPECT_EQ(index.find_transition(65, 66, 1), 0);
    // The list "0 2 !2" is counted from 1: the second entry gives 2, and the third, marked with !,
    // gives -2. Positions 0 and 4 lie outside the list and give 0.
    EXPECT_EQ(index.find_transition(65, 66, 2), 2);
    EXPECT_EQ(index.find_transition(65, 66, 3), -2);
    EXPECT_EQ(index.find_transition(65, 66, 4), 0);
    EXPECT_EQ(index.find_transition(65, 66, 0), 0);
    // The line that names an unknown song adds no transition.
    EXPECT_EQ(index.transitions.size(), 1u);
    EXPECT_FALSE(parse_song_index(text_bytes("#\n"), index));
}

}  // namespace
}  // namespace vr
