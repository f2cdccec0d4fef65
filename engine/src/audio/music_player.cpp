/*
 * Walks a sequence's events along a clock counted in ticks and sends the resulting MIDI messages
 * to a sink. start sets the position, and advance then moves the clock, handling events and
 * note-offs in time order. Notes carry their length, so a note-on leaves an entry in pending that
 * later becomes its note-off; stop and clear flush those entries so that no note hangs. The
 * sequence is borrowed and must outlive its use here. replay_controllers depends on the position
 * that start has set, so it comes after start.
 */
#include "audio/music_player.h"

#include <algorithm>
#include <limits>

namespace vr {

namespace {

// Controllers 110..120 carry XMIDI's own meanings and never reach the synthesizer.
bool is_xmidi_controller(std::uint8_t c) {
    return c >= 110 && c <= 120;
}

}  // namespace

// tempo and loop are not reset here; they keep whatever the caller has set.
void MusicPlayer::start(const XmidiSequence* seq, std::uint64_t start_index) {
    pending.clear();
    loops.clear();
    marker = 0;
    ended = false;
    now = 0;
    if (!seq || seq->events.empty()) {
        sequence = nullptr;
        return;
    }
    sequence = seq;
    event_index = std::min<std::uint64_t>(start_index, seq->events.size() - 1);
    // Starting in the middle plays the chosen event at once, since its delay counts from an event
    // that was not played.
    next_time = start_index != 0 ? 0 : seq->events[event_index].delay;
}

void MusicPlayer::note_off(const PendingNote& note, MidiSink& sink) {
    sink.midi_message(static_cast<std::uint8_t>(0x80 | note.channel), note.key, 64);
}

void MusicPlayer::advance(double ticks, MidiSink& sink) {
    if (!sequence) return;
    const auto& events = sequence->events;
    double target = now + ticks * tempo;
    // A song plays each of its events once an instant, and again for each open loop's repeat. One
    // that comes round far more often without time passing loops in no time at all and would only
    // ever repeat itself: it ends there.
    const std::uint64_t instant_limit = 2 * events.size() + 2 * kMaxLoops;
    std::uint64_t at_instant = 0;
    double instant = now;
    for (int handled = 0; handled < kMaxEventsPerAdvance; ++handled) {
        // Once the sequence has ended no event is due, and the clock just runs on to the target.
        double due = ended ? std::numeric_limits<double>::infinity() : next_time;
        double limit = std::min(target, due);
        // Note-offs up to and including the next event's time go out before that event. With a
        // note-off and a new note both at tick 10, the old note ends first. The list is unsorted,
        // so the earliest entry is searched for each time.
        while (!pending.empty()) {
            auto first = std::min_element(
                pending.begin(), pending.end(),
                [](const PendingNote& a, const PendingNote& b) { return a.off_time < b.off_time; });
            if (first->off_time > limit) break;
            PendingNote note = *first;
            pending.erase(first);
            note_off(note, sink);
        }
        // The comparison is strict, so an event due exactly at the target is still played in this
        // call.
        if (target < due) {
            now = target;
            return;
        }
        now = due;
        if (now > instant) {
            instant = now;
            at_instant = 0;
        }
        if (++at_instant > instant_limit) {
            stop(sink);
            ended = true;
            now = target;
            return;
        }
        const XmidiEvent& ev = events[event_index];
        std::uint64_t next = event_index + 1;
        std::uint8_t kind = ev.status >> 4;
        std::uint8_t channel = ev.status & 0x0F;
        if (ev.status == 0) {
        } else if (ev.status == 0xFF) {
            for (const PendingNote& note : pending) note_off(note, sink);
            pending.clear();
            // When looping, the clock is not set back: the first event's delay is counted from the
            // current time.
            if (!loop) {
                ended = true;
                now = target;
                return;
            }
            loops.clear();
            next = 0;
        } else if (kind == 0x9) {
            double off = now + ev.duration;
            auto held = std::find_if(pending.begin(), pending.end(), [&](const PendingNote& p) {
                return p.channel == channel && p.key == ev.data1;
            });
            if (held == pending.end()) {
                sink.midi_message(ev.status, ev.data1, ev.data2);
                pending.push_back({off, channel, ev.data1});
            } else {
                // The synthesizer's note-off ends the oldest voice of a key, so a second voice of it
                // would outlive every note-off to come: the held note ends before the new one
                // starts, and the earlier of the two note-offs ends the new one.
                note_off(*held, sink);
                sink.midi_message(ev.status, ev.data1, ev.data2);
                // At tick 50, with the held note due off at 100, a new note of 20 ticks replaces
                // the entry with 70. One of 80 ticks would end at 130, so the entry for 100 stays
                // and ends the new note.
                if (held->off_time >= off) {
                    pending.erase(held);
                    pending.push_back({off, channel, ev.data1});
                }
            }
        } else if (kind == 0xB && is_xmidi_controller(ev.data1)) {
            if (ev.data1 == 119) {
                marker = ev.data2;
            } else if (ev.data1 == 116) {
                // The jump target is the event after the loop start, so the start itself is not
                // handled again and the count is kept.
                OpenLoop open{next, ev.data2};
                if (loops.size() < kMaxLoops)
                    loops.push_back(open);
                else
                    loops.back() = open;
            } else if (ev.data1 == 117 && !loops.empty()) {
                OpenLoop& open = loops.back();
                if (ev.data2 < 64 || open.count == 1) {
                    loops.pop_back();
                } else {
                    // A count of 3 goes to 2, then 1, and the third loop end pops it, so the body
                    // plays three times. A count of 0 is not decremented and repeats until
                    // something else ends it.
                    if (open.count > 1) --open.count;
                    next = open.event_index;
                }
            }
        } else {
            sink.midi_message(ev.status, ev.data1, ev.data2);
        }
        event_index = std::min<std::uint64_t>(next, events.size() - 1);
        next_time = now + events[event_index].delay;
    }
    now = target;
}

void MusicPlayer::stop(MidiSink& sink) {
    for (const PendingNote& note : pending) note_off(note, sink);
    pending.clear();
}

void MusicPlayer::clear(MidiSink& sink) {
    stop(sink);
    sequence = nullptr;
}

void MusicPlayer::replay_controllers(MidiSink& sink) const {
    if (!sequence) return;
    for (std::uint64_t i = 0; i < event_index && i < sequence->events.size(); ++i) {
        const XmidiEvent& ev = sequence->events[i];
        std::uint8_t kind = ev.status >> 4;
        // Notes are left out, as is controller 123 (all notes off), which leaves no setting to
        // restore.
        if (kind == 0xC || kind == 0xE || (kind == 0xB && ev.data1 != 123 && !is_xmidi_controller(ev.data1)))
            sink.midi_message(ev.status, ev.data1, ev.data2);
    }
}

}  // namespace vr
