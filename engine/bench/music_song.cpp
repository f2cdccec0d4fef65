/*
 * Makes or reads a song as one flat list of channel events, then writes that list in two formats
 * for rendering. make_song composes a band from a fixed random sequence, while read_midi_file
 * merges a file's tracks and converts their times through the tempo map. Both return events in
 * tick order with the length stored in the note-on, so there are no note-offs in the list.
 * song_xmidi and song_midi_file rely on that order, since they store the difference between
 * neighbouring ticks in unsigned arithmetic.
 */
#include "music_song.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>

#include "kit/xmidi_writer.h"

namespace vr::bench {

namespace {

// At 120 ticks a second a beat is 60 ticks and a bar 240.
constexpr std::uint32_t kBeat = kSongTicksPerSecond / 2;  // 120 beats a minute
constexpr std::uint32_t kBar = 4 * kBeat;

// A small fixed generator, so that the song is the same on every machine and library.
struct Lcg {
    std::uint32_t state = 12345;
    std::uint32_t next(std::uint32_t n) {
        state = state * 1664525u + 1013904223u;
        // The result comes from the upper half of the state because the low bits of a generator
        // modulo 2^32 repeat after short periods. n must not be zero.
        return (state >> 16) % n;
    }
};

// The steps are semitones above the root, and the root is a MIDI key that each part moves by whole
// octaves into its own range.
struct Chord {
    int root;
    std::array<int, 3> steps;
};
// C, A minor, F, G: one chord a bar.
constexpr std::array<Chord, 4> kChords{{{48, {0, 4, 7}}, {45, {0, 3, 7}}, {41, {0, 4, 7}}, {43, {0, 4, 7}}}};
constexpr std::array<int, 7> kScale{0, 2, 4, 5, 7, 9, 11};

// A player's position in kBand is also its MIDI channel, so reordering the table moves parts to
// other instruments.
struct Channel {
    std::uint8_t program, volume, pan;
};
// Piano, strings, bass, flute, brass, guitar; drums on 9.
constexpr std::array<Channel, 6> kBand{
    {{0, 100, 64}, {48, 80, 40}, {33, 110, 64}, {73, 90, 90}, {61, 85, 80}, {25, 90, 30}}};
constexpr int kDrums = 9;

class Writer {
public:
    std::vector<SongEvent> events;
    Lcg rng;

    void note(std::uint32_t tick, int channel, int key, int velocity, std::uint32_t duration) {
        events.push_back({tick, status(0x90, channel), static_cast<std::uint8_t>(key),
                          static_cast<std::uint8_t>(velocity), duration});
    }
    void control(std::uint32_t tick, int channel, int controller, int value) {
        events.push_back({tick, status(0xB0, channel), static_cast<std::uint8_t>(controller),
                          static_cast<std::uint8_t>(value), 0});
    }
    void bend(std::uint32_t tick, int channel, int wheel) {
        events.push_back({tick, status(0xE0, channel), static_cast<std::uint8_t>(wheel & 0x7F),
                          static_cast<std::uint8_t>(wheel >> 7), 0});
    }
    // Both bounds are included: 70 to 100 asks the generator for one of 31 values. Each call
    // advances the shared generator, so adding, dropping or reordering calls changes the rest of
    // the song.
    int velocity(int low, int high) {
        return low + static_cast<int>(rng.next(static_cast<std::uint32_t>(high - low + 1)));
    }

private:
    static std::uint8_t status(int kind, int channel) { return static_cast<std::uint8_t>(kind | channel); }
};

// Appends one bar part by part, so its events are not in tick order until make_song sorts them.
// melody_degree carries the flute's place on the scale from one bar to the next. Most lengths stop
// 4 ticks short of the next beat, which releases a key before it is struck again.
void write_bar(Writer& w, std::uint32_t bar, int& melody_degree) {
    const std::uint32_t t0 = bar * kBar;
    const Chord& chord = kChords[bar % kChords.size()];
    // A game's score holds a few long notes at a time: half-note chords, a bass in quarters.
    for (std::uint32_t half = 0; half < 2; ++half)
        for (int step : chord.steps)
            w.note(t0 + half * 2 * kBeat, 0, chord.root + 12 + step, w.velocity(70, 100), 2 * kBeat - 4);
    for (int step : chord.steps) w.note(t0, 1, chord.root + 24 + step, 80, kBar - 4);
    const int swell[4] = {70, 90, 110, 90};
    for (std::uint32_t beat = 0; beat < 4; ++beat) w.control(t0 + beat * kBeat, 1, 11, swell[beat]);
    for (std::uint32_t beat = 0; beat < 4; ++beat)
        w.note(t0 + beat * kBeat, 2, chord.root - 12, w.velocity(90, 110), kBeat - 4);

    // The flute walks the scale in quarters and halves, bending up on every fourth bar.
    for (std::uint32_t t = 0; t < kBar;) {
        std::uint32_t length = w.rng.next(3) == 0 ? 2 * kBeat : kBeat;
        // The walk moves by -2 to 2 degrees and is held to two octaves. Degree 9, for example, is
        // 72 + 12 + kScale[2] = 88. The upper limit of 13 keeps the highest key at 95.
        melody_degree = std::clamp(melody_degree + static_cast<int>(w.rng.next(5)) - 2, 0, 13);
        int key = 72 + 12 * (melody_degree / 7) + kScale[static_cast<std::size_t>(melody_degree % 7)];
        // A half note drawn on the last beat is not cut at the bar line: it starts at tick 180 and
        // sounds for 116 ticks, 56 of them in the next bar.
        w.note(t0 + t, 3, key, w.velocity(80, 110), length - 4);
        t += length;
    }
    if (bar % 4 == 3) {
        // The wheel is a 14-bit value with its centre at 8192. The raised value 10240 is sent as
        // data bytes 0 and 80, and the return to centre one beat later as 0 and 64.
        w.bend(t0 + kBeat, 3, 8192 + 2048);
        w.bend(t0 + 2 * kBeat, 3, 8192);
    }
    if (bar % 2 == 0)
        for (std::uint32_t at : {0u, kBeat * 5 / 2})
            for (int step : chord.steps) w.note(t0 + at, 4, chord.root + 24 + step, w.velocity(90, 120), 20);
    // In the C bar this gives keys 72, 76, 79 and 84.
    const int arpeggio[4] = {0, chord.steps[1], chord.steps[2], 12};
    for (std::uint32_t beat = 0; beat < 4; ++beat)
        w.note(t0 + beat * kBeat, 5, chord.root + 24 + arpeggio[beat], w.velocity(60, 90), kBeat - 4);

    for (std::uint32_t beat = 0; beat < 4; ++beat)
        w.note(t0 + beat * kBeat, kDrums, beat % 2 == 0 ? 36 : 38, w.velocity(100, 120), 10);
    for (std::uint32_t beat = 0; beat < 4; ++beat)
        w.note(t0 + beat * kBeat + kBeat / 2, kDrums, beat == 3 ? 46 : 42, w.velocity(60, 90), 10);
    if (bar % 8 == 0) w.note(t0, kDrums, 49, 110, 100);
    // Every sixteen bars the mix changes a little.
    if (bar % 16 == 8)
        for (std::size_t c = 0; c < kBand.size(); ++c)
            w.control(t0, static_cast<int>(c), 7, kBand[c].volume - 15);
    // Bar 8 lowers the band by 15, bar 16 restores it, bar 24 lowers it again. Bar 0 is left out
    // because make_song has already set these volumes. The drums are not in kBand and keep theirs.
    if (bar % 16 == 0 && bar > 0)
        for (std::size_t c = 0; c < kBand.size(); ++c) w.control(t0, static_cast<int>(c), 7, kBand[c].volume);
}

// The last event need not end last, since a long note can outlast events that start after it, so
// the whole list is searched. An empty song ends at 0.
std::uint32_t song_end(const std::vector<SongEvent>& song) {
    std::uint32_t end = 0;
    for (const SongEvent& e : song) end = std::max(end, e.tick + e.duration);
    return end;
}

// Writes a MIDI variable-length number: seven bits a byte, highest group first, with the top bit
// set on every byte but the last. The groups come out lowest first and are then emitted backwards,
// so 200 becomes 0x81 0x48. The loop runs at least once, so zero still writes one byte, and five
// groups hold any 32-bit value.
void varlen(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t groups[5];
    int n = 0;
    do groups[n++] = v & 0x7F, v >>= 7;
    while (v);
    while (n-- > 0) out.push_back(static_cast<std::uint8_t>(groups[n] | (n ? 0x80 : 0)));
}

}  // namespace

std::vector<SongEvent> make_song(int seconds) {
    Writer w;
    for (std::size_t c = 0; c < kBand.size(); ++c) {
        int channel = static_cast<int>(c);
        w.events.push_back({0, static_cast<std::uint8_t>(0xC0 | channel), kBand[c].program, 0, 0});
        w.control(0, channel, 7, kBand[c].volume);
        w.control(0, channel, 10, kBand[c].pan);
    }
    w.control(0, kDrums, 7, 110);
    int melody_degree = 7;
    // Only whole bars are written: 90 seconds give 45 bars, 5 seconds give 2, and fewer than 2
    // seconds leave only the setup events. seconds must not be negative, as it is converted to
    // unsigned.
    std::uint32_t bars = static_cast<std::uint32_t>(seconds) * kSongTicksPerSecond / kBar;
    for (std::uint32_t bar = 0; bar < bars; ++bar) write_bar(w, bar, melody_degree);
    // Stability matters here: the programs, volumes and pans pushed first at tick 0 must stay
    // ahead of the notes of that tick.
    std::stable_sort(w.events.begin(), w.events.end(),
                     [](const SongEvent& a, const SongEvent& b) { return a.tick < b.tick; });
    return w.events;
}

std::vector<std::uint8_t> song_xmidi(const std::vector<SongEvent>& song) {
    std::vector<kit::XmiEvent> events;
    std::uint32_t last = 0;
    for (const SongEvent& e : song) {
        events.push_back({e.tick - last, e.status, e.data1, e.data2, e.duration});
        last = e.tick;
    }
    // The end of the sequence silences whatever still sounds, so it waits for the last note-off.
    auto evnt = kit::xmidi_events(events, false);
    // An XMIDI delay is a run of bytes below 0x80 that add up, so 300 ticks are written as 127,
    // 127 and 46.
    for (std::uint32_t d = song_end(song) - last; d > 0; d -= std::min<std::uint32_t>(d, 127))
        evnt.push_back(static_cast<std::uint8_t>(std::min<std::uint32_t>(d, 127)));
    evnt.insert(evnt.end(), {0xFF, 0x2F, 0x00});
    return kit::xmidi_file({kit::xmidi_form(evnt)});
}

std::vector<std::uint8_t> song_midi_file(const std::vector<SongEvent>& song) {
    // Note-offs become events of their own; at one tick they go before the note-ons.
    struct Timed {
        std::uint32_t tick;
        bool off;
        std::uint8_t status, data1, data2;
    };
    std::vector<Timed> timed;
    for (const SongEvent& e : song) {
        timed.push_back({e.tick, false, e.status, e.data1, e.data2});
        // A note needs a duration of at least one tick, because with zero its note-off would sort
        // ahead of its own note-on.
        if ((e.status >> 4) == 0x9)
            timed.push_back({e.tick + e.duration, true, static_cast<std::uint8_t>(0x80 | (e.status & 0x0F)),
                             e.data1, 64});
    }
    std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) {
        // If a key ends and is struck again at the same tick, the opposite order would let the old
        // note's release stop the new note.
        return a.tick != b.tick ? a.tick < b.tick : a.off > b.off;
    });
    // Division 60 ticks a quarter note at 500000 µs a quarter: 120 ticks a second.
    std::vector<std::uint8_t> track{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
    std::uint32_t last = 0;
    for (const Timed& t : timed) {
        varlen(track, t.tick - last);
        last = t.tick;
        track.push_back(t.status);
        track.push_back(t.data1);
        std::uint8_t kind = t.status >> 4;
        // Program changes and channel pressure carry a single data byte; a second one would be
        // read as the next delta time.
        if (kind != 0xC && kind != 0xD) track.push_back(t.data2);
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    // The header declares format 0, one track and a division of 60. The track's length follows as
    // four bytes, highest first, so it can be written only once the track is complete.
    std::vector<std::uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 60, 'M', 'T', 'r', 'k'};
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(track.size() >> s));
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

namespace {

struct RawEvent {
    std::uint64_t tick;  // in the file's ticks
    std::uint32_t tempo;  // µs a quarter note; 0 unless a tempo change
    std::uint8_t status, data1, data2;
};

// Reads one track's channel messages and tempo changes; false for a track that runs past its end.
bool read_track(std::span<const std::uint8_t> t, std::vector<RawEvent>& out) {
    std::size_t at = 0;
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    // Reads a variable-length number of at most four bytes, the limit in a MIDI file. It fails
    // when the data ends first or the fourth byte still asks for another.
    auto varlen_at = [&](std::uint32_t& v) {
        v = 0;
        for (int n = 0; n < 4; ++n) {
            if (at >= t.size()) return false;
            std::uint8_t b = t[at++];
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    };
    while (at < t.size()) {
        std::uint32_t delta = 0;
        if (!varlen_at(delta) || at >= t.size()) return false;
        tick += delta;
        std::uint8_t status = t[at];
        // A byte without the top bit is already the first data byte of a message that reuses the
        // previous status, so it is not consumed here. With no earlier channel message there is
        // nothing to reuse and the track is rejected.
        if (status & 0x80)
            ++at;
        else if (running)
            status = running;
        else
            return false;
        if (status == 0xFF || status == 0xF0 || status == 0xF7) {
            std::uint8_t type = 0;
            if (status == 0xFF) {
                if (at >= t.size()) return false;
                type = t[at++];
            }
            std::uint32_t length = 0;
            // at never exceeds the track's size, so comparing against the remainder cannot wrap,
            // whereas at + length could.
            if (!varlen_at(length) || length > t.size() - at) return false;
            // Bytes after the end-of-track event are ignored. A track that simply stops between
            // events is accepted too.
            if (status == 0xFF && type == 0x2F) return true;
            if (status == 0xFF && type == 0x51 && length == 3) {
                auto tempo = static_cast<std::uint32_t>(t[at] << 16 | t[at + 1] << 8 | t[at + 2]);
                // A zero tempo is dropped, since zero marks a RawEvent as a channel message.
                if (tempo > 0) out.push_back({tick, tempo, 0, 0, 0});
            }
            at += length;
            continue;
        }
        if (status >= 0xF0) return false;  // a system message other than sysex has no place in a file
        running = status;
        std::uint8_t kind = status >> 4;
        std::size_t size = kind == 0xC || kind == 0xD ? 1 : 2;
        if (size > t.size() - at) return false;
        std::uint8_t d1 = t[at] & 0x7F, d2 = size == 2 ? t[at + 1] & 0x7F : 0;
        at += size;
        out.push_back({tick, 0, status, d1, d2});
    }
    return true;
}

}  // namespace

// Returns nothing on failure and sets the reason if error is not null; on success error is left
// untouched. A file holding only tempo changes gives an empty song, not a failure.
std::optional<std::vector<SongEvent>> read_midi_file(std::span<const std::uint8_t> bytes, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return std::nullopt;
    };
    // Reads a big-endian number without a bounds check, so callers must first make sure the bytes
    // exist.
    auto be = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | bytes[at + static_cast<std::size_t>(i)];
        return v;
    };
    if (bytes.size() < 14 || std::string(bytes.begin(), bytes.begin() + 4) != "MThd" || be(4, 4) < 6)
        return fail("not a standard MIDI file");
    std::uint32_t format = be(8, 2), division = be(12, 2);
    if (format > 1) return fail("only formats 0 and 1 are read");
    if (division == 0 || (division & 0x8000)) return fail("only metrical time is read");
    std::vector<RawEvent> raw;
    // The header's own length is used so that a longer header is skipped whole. Chunks other than
    // MTrk are likewise stepped over by their length.
    std::size_t at = 8 + be(4, 4);
    while (at + 8 <= bytes.size()) {
        std::uint32_t length = be(at + 4, 4);
        if (length > bytes.size() - at - 8) return fail("a chunk runs past the end of the file");
        if (std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at) + 4) == "MTrk" &&
            !read_track(bytes.subspan(at + 8, length), raw))
            return fail("a track is damaged");
        at += 8 + length;
    }
    if (raw.empty()) return fail("no events");
    // Tracks are merged by time so that a tempo change in one governs the notes of the others.
    // Events at the same tick keep their order in the file.
    std::stable_sort(raw.begin(), raw.end(), [](const RawEvent& a, const RawEvent& b) { return a.tick < b.tick; });

    // File ticks to seconds through the tempo map, then to the song's ticks.
    std::vector<SongEvent> song;
    std::map<int, std::deque<std::size_t>> sounding;  // channel × 128 + key → note-ons in order
    double seconds = 0;
    std::uint64_t last_tick = 0;
    double tick_seconds = 500000e-6 / division;
    // Notes are named by index because song may reallocate as it grows. A length that rounds to
    // zero is raised to one tick.
    auto close = [&](std::size_t on, std::uint32_t now) {
        song[on].duration = std::max<std::uint32_t>(1, now - song[on].tick);
    };
    for (const RawEvent& e : raw) {
        // The time since the last event is counted at the old tempo before a change takes effect.
        // With division 480, 480 ticks at 500000 µs and 480 at 250000 µs make 0.75 s, or song tick
        // 90. Rounding is applied to the running total, so errors do not add up.
        seconds += static_cast<double>(e.tick - last_tick) * tick_seconds;
        last_tick = e.tick;
        if (e.tempo) {
            tick_seconds = e.tempo * 1e-6 / division;
            continue;
        }
        auto now = static_cast<std::uint32_t>(std::lround(seconds * kSongTicksPerSecond));
        std::uint8_t kind = e.status >> 4;
        int note = (e.status & 0x0F) * 128 + e.data1;
        // A note-on with velocity 0 counts as a note-off. It closes the oldest note still sounding
        // on that key, and one that matches no note is ignored.
        if (kind == 0x8 || (kind == 0x9 && e.data2 == 0)) {
            auto found = sounding.find(note);
            if (found != sounding.end() && !found->second.empty()) {
                close(found->second.front(), now);
                found->second.pop_front();
            }
            continue;
        }
        song.push_back({now, e.status, e.data1, e.data2, 0});
        if (kind == 0x9) sounding[note].push_back(song.size() - 1);
    }
    // Notes that were never released end at the time of the file's last event.
    auto end = static_cast<std::uint32_t>(std::lround(seconds * kSongTicksPerSecond));
    for (auto& [note, ons] : sounding)
        for (std::size_t on : ons) close(on, end);
    return song;
}

}  // namespace vr::bench
