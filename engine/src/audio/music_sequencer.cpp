/*
 * Runs the music as a small state machine over two players that feed one synthesizer.
 * request_music either starts a song on player_a or plays a transition fragment on player_b, and
 * render_music carries things forward: it advances the players, starts the next song when a
 * fragment or song ends, applies the fade and mixes the result. Songs are parsed when first needed
 * and stay in track_cache, where the players point into them. stop_all is the common way back to
 * idle, and start_track goes through it before every start.
 */
#include "audio/music_sequencer.h"

#include "gamedata/flex.h"
#include "gamedata/log_line.h"

namespace vr {

MusicSequencer::MusicSequencer() = default;

void MusicSequencer::midi_message(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    if (m_synth) m_synth->midi_message(status, data1, data2);
}

void MusicSequencer::install_synth(std::unique_ptr<Synth> synth, std::int32_t output_rate) {
    m_output_rate = output_rate > 0 ? output_rate : 44100;
    m_synth = std::move(synth);
    if (m_synth) m_synth->set_up(static_cast<float>(m_output_rate));
}

void MusicSequencer::set_output_rate(std::int32_t output_rate) {
    m_output_rate = output_rate > 0 ? output_rate : 44100;
    // Only the rate changes: notes that sound go on at the new one.
    if (m_synth) m_synth->output_rate = static_cast<float>(m_output_rate);
}

void MusicSequencer::set_music_flex(const Flex* music) {
    archive = music;
    track_cache.clear();
    transitions.clear();
    if (!music) return;
    if (!parse_song_index(music->entry(kIndexEntry), song_index))
        log_line("music: no song index in MUSIC.FLX");
    auto trans = music->entry(kTransitionEntry);
    std::string error;
    if (!trans.empty() && !parse_xmidi(trans, transitions, &error))
        log_line("music: trans.xmi: %s", error.c_str());
}

void MusicSequencer::queue_music(std::int32_t track) {
    queued_track = track;
    // A looping song would not reach its end, so a queued track turns looping off. In other states
    // start_track sets the flag from queued_track when the song begins.
    if (state == kPlaying) player_a.loop = track == 0;
}

void MusicSequencer::clear_music_queue() {
    queued_track = 0;
    if (state == kPlaying) player_a.loop = true;
}

void MusicSequencer::fade_out_music(std::int32_t output_rate) {
    if (state == kIdle) return;
    // The fade lasts one and a half seconds, counted in output frames: 66150 at 44100 Hz.
    fade_length = fade_remaining = std::int64_t{output_rate} * 3 / 2;
}

void MusicSequencer::stop_all() {
    player_a.clear(*this);
    player_b.clear(*this);
    if (m_synth) m_synth->all_notes_off();
    state = kIdle;
    current_track = 0;
}

void MusicSequencer::suspend_music() {
    // -1 marks music that is not suspended, so silence (track 0) can be suspended too. A second
    // call is ignored, or it would overwrite the saved queue with the 0 set below.
    if (suspended_track >= 0) return;
    suspended_track = requested_track;
    suspended_queued_track = queued_track;
    queued_track = 0;
    stop_all();
}

void MusicSequencer::resume_music() {
    if (suspended_track < 0) return;
    // The queue is restored before start_track, which reads it to decide whether the song loops.
    queued_track = suspended_queued_track;
    requested_track = suspended_track;
    suspended_track = -1;
    start_track(requested_track);
}

const XmidiSequence* MusicSequencer::track_sequence(std::int32_t track) {
    auto found = track_cache.find(track);
    if (found == track_cache.end()) {
        // The entry is made even when the track turns out missing or damaged, so a failed parse is
        // not repeated on each request. Map entries keep their address, so pointers handed out
        // earlier survive later insertions.
        auto& list = track_cache[track];
        if (archive && track >= 1 && track <= kLastTrack) {
            auto bytes = archive->entry(static_cast<std::uint32_t>(track));
            std::string error;
            if (!bytes.empty() && !parse_xmidi(bytes, list, &error)) {
                log_line("music: track %d: %s", track, error.c_str());
                list.clear();
            }
        }
        found = track_cache.find(track);
    }
    return found->second.empty() ? nullptr : &found->second.front();
}

void MusicSequencer::start_track(std::int32_t track) {
    stop_all();
    const XmidiSequence* seq = track >= 1 ? track_sequence(track) : nullptr;
    if (!seq) return;
    std::uint64_t start = 0;
    // Repeated starts of a song rotate through its branch points. With branches 0, 1 and 2 the
    // first start plays from the top, the next three from branches 0, 1 and 2, and the fifth finds
    // no branch 3 and goes back to branch 0.
    auto counter = branch_counters.find(track);
    if (counter == branch_counters.end()) {
        branch_counters[track] = 0;
    } else if (!seq->branches.empty()) {
        const XmidiBranch* taken = nullptr;
        for (const XmidiBranch& b : seq->branches)
            if (b.id == counter->second) taken = &b;
        if (taken) {
            ++counter->second;
        } else {
            for (const XmidiBranch& b : seq->branches)
                if (b.id == 0) taken = &b;
            counter->second = 1;
        }
        if (taken) start = taken->event_index;
    }
    player_a.tempo = 1.0;
    player_a.loop = queued_track == 0;
    player_a.start(seq, start);
    if (start != 0) player_a.replay_controllers(*this);
    current_track = track;
    state = kPlaying;
}

void MusicSequencer::request_music(std::int32_t track) {
    requested_track = track;
    fade_length = fade_remaining = 0;
    // Asking for the song that already plays changes nothing but has cancelled a fade above.
    // During a transition current_track is still the old song, so the request must go on and start
    // it again.
    if (state != kTransition && state != kOverlaid && track == current_track) return;
    if (state == kPlaying) {
        std::int32_t t = song_index.find_transition(current_track, track, player_a.marker);
        // The sign picks the manner and the size the fragment: 3 plays transitions[2] alone after
        // stopping the song, -3 plays the same one at double tempo over the running song. 0 gives
        // index -1, meaning no transition.
        std::int64_t index = t > 0 ? std::int64_t{t} - 1 : -std::int64_t{t} - 1;
        if (index >= 0 && index < static_cast<std::int64_t>(transitions.size())) {
            after_transition_track = track;
            player_b.loop = false;
            if (t <= 0) {
                player_b.tempo = 2.0;
                state = kOverlaid;
            } else {
                player_a.clear(*this);
                player_b.tempo = 1.0;
                state = kTransition;
            }
            player_b.start(&transitions[static_cast<std::size_t>(index)], 0);
            return;
        }
    }
    start_track(track);
}

void MusicSequencer::render_music(std::int32_t* accumulator, std::int32_t frames, std::int32_t volume) {
    if (!m_synth) return;
    while (frames > 0) {
        int block = std::min<std::int32_t>(frames, Synth::kBlockFrames);
        if (state != kIdle) {
            // A block of 441 frames at 44100 Hz is 1.2 ticks. Events take effect at block starts,
            // because the players advance before the block is rendered.
            double ticks = block * kTicksPerSecond / m_output_rate;
            if (state == kPlaying || state == kOverlaid) player_a.advance(ticks, *this);
            if (state == kTransition || state == kOverlaid) player_b.advance(ticks, *this);
        }
        if ((state == kTransition || state == kOverlaid) && (!player_b.sequence || player_b.ended)) {
            start_track(after_transition_track);
        } else if (state == kPlaying && player_a.ended) {
            std::int32_t q = queued_track;
            // Emptied before start_track so that the queued song loops. With nothing queued, track
            // 0 leaves the music idle.
            queued_track = 0;
            start_track(q);
            requested_track = q;
        }
        m_synth->render(m_block, block);
        std::int64_t v = volume;
        if (fade_length > 0) {
            // The gain is fixed for the block: at volume 255 with half the fade left it is 127.
            // The queue is emptied when the fade runs out, so no song follows.
            v = volume * fade_remaining / fade_length;
            fade_remaining -= block;
            if (fade_remaining <= 0) {
                fade_length = fade_remaining = 0;
                requested_track = queued_track = 0;
                stop_all();
            }
        }
        if (v == 255)  // full volume, the common case, needs no scaling
            for (int i = 0; i < 2 * block; ++i) accumulator[i] += m_block[i];
        else
            for (int i = 0; i < 2 * block; ++i) accumulator[i] += static_cast<std::int32_t>(v * m_block[i] / 255);
        accumulator += 2 * block;
        frames -= block;
    }
}

}  // namespace vr
