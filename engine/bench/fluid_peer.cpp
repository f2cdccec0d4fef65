#include "fluid_peer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>

#include "thread_clock.h"

namespace vr::bench {

namespace {
constexpr int kPolyphony = 96;
// Room for every voice and the null that ends the list.
constexpr int kVoiceList = kPolyphony + 1;
}  // namespace

struct FluidPeer::Impl {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    // While logging: the frame the current write call starts at, and the log.
    std::int64_t block_start = 0;
    std::vector<NoteStart>* starts = nullptr;

    ~Impl() {
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }

    // The id of the newest voice seen: a note-on's voices carry an id above every earlier note's.
    std::int64_t newest_id = -1;
    fluid_voice_t* playing[kVoiceList] = {};

    // A note-on is logged only when it starts a voice, as the engine's log counts the notes that
    // sound: a key that no zone of the channel's preset covers, or a channel without a preset,
    // starts none on either side.
    static int on_event(void* data, fluid_midi_event_t* event) {
        auto* self = static_cast<Impl*>(data);
        int result = fluid_synth_handle_midi_event(self->synth, event);
        if (fluid_midi_event_get_type(event) == 0x90 && fluid_midi_event_get_velocity(event) > 0) {
            int channel = fluid_midi_event_get_channel(event), key = fluid_midi_event_get_key(event);
            if (self->started_voice(channel, key)) self->starts->push_back({self->block_start, channel, key});
        }
        return result;
    }

    bool started_voice(int channel, int key) {
        fluid_synth_get_voicelist(synth, playing, kVoiceList, -1);
        bool started = false;
        std::int64_t newest = newest_id;
        for (fluid_voice_t* v : playing) {
            if (!v) break;
            std::int64_t id = fluid_voice_get_id(v);
            if (id > newest_id && fluid_voice_get_channel(v) == channel && fluid_voice_get_key(v) == key)
                started = true, newest = std::max(newest, id);
        }
        newest_id = newest;
        return started;
    }
};

std::unique_ptr<FluidPeer> FluidPeer::create(const std::string& soundfont_path, int rate,
                                             std::string* error) {
    // The library's warnings (a preset the font lacks) would interleave with the report.
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    std::unique_ptr<FluidPeer> peer(new FluidPeer);
    peer->m_impl = std::make_unique<Impl>();
    Impl& m = *peer->m_impl;
    m.settings = new_fluid_settings();
    if (!m.settings) return *error = "cannot make settings", nullptr;
    fluid_settings_setnum(m.settings, "synth.sample-rate", rate);
    fluid_settings_setint(m.settings, "synth.reverb.active", 0);
    fluid_settings_setint(m.settings, "synth.chorus.active", 0);
    fluid_settings_setint(m.settings, "synth.polyphony", kPolyphony);
    // The player follows the rendered samples, not the wall clock.
    fluid_settings_setstr(m.settings, "player.timing-source", "sample");
    m.synth = new_fluid_synth(m.settings);
    if (!m.synth) return *error = "cannot make the synthesizer", nullptr;
    if (fluid_synth_sfload(m.synth, soundfont_path.c_str(), 1) == FLUID_FAILED)
        return *error = "cannot load " + soundfont_path, nullptr;
    return peer;
}

FluidPeer::~FluidPeer() = default;

double FluidPeer::render(std::span<const std::uint8_t> midi, std::int64_t frames, int chunk,
                         std::vector<NoteStart>* starts, double* rms, std::vector<double>* envelope,
                         std::int64_t envelope_frames) {
    Impl& m = *m_impl;
    fluid_synth_system_reset(m.synth);
    // The engine's synthesiser interpolates linearly; the reset puts the peer back to its default
    // fourth-order interpolation, so it is set to linear after it, to do the same work.
    fluid_synth_set_interp_method(m.synth, -1, FLUID_INTERP_LINEAR);
    fluid_player_t* player = new_fluid_player(m.synth);
    m.starts = starts;
    m.newest_id = -1;
    if (starts) fluid_player_set_playback_callback(player, &Impl::on_event, &m);
    fluid_player_add_mem(player, midi.data(), midi.size());
    std::vector<float> left(static_cast<std::size_t>(chunk)), right(static_cast<std::size_t>(chunk));
    double sum = 0;
    if (envelope)
        envelope->assign(static_cast<std::size_t>((frames + envelope_frames - 1) / envelope_frames), 0.0);
    const double begin = thread_seconds();
    fluid_player_play(player);
    for (std::int64_t done = 0; done < frames; done += chunk) {
        int n = static_cast<int>(std::min<std::int64_t>(chunk, frames - done));
        m.block_start = done;
        fluid_synth_write_float(m.synth, n, left.data(), 0, 1, right.data(), 0, 1);
        if (rms || envelope)
            for (int i = 0; i < n; ++i) {
                double x = left[i] * left[i] + right[i] * right[i];
                sum += x;
                if (envelope) (*envelope)[static_cast<std::size_t>((done + i) / envelope_frames)] += x;
            }
    }
    const double took = thread_seconds() - begin;
    fluid_player_stop(player);
    delete_fluid_player(player);
    if (rms) *rms = std::sqrt(sum / (2.0 * static_cast<double>(frames)));
    return took;
}

}  // namespace vr::bench
