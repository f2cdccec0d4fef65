#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vr {

// Envelope times of a region: seconds, except hold and decay while their key scaling is not 0
// (then timecents, converted per note).
struct EnvelopeParams {
    float delay = 0, attack = 0, hold = 0, decay = 0;
    float sustain = 0;  // a gain 0..1 (volume envelope) or a level 0..1 (modulation envelope)
    float release = 0;
    float key_to_hold = 0, key_to_decay = 0;  // timecents per key
};

// One sample of a preset with its playing parameters, flattened from the SoundFont's zones.
struct SynthRegion {
    int loop_mode = 0;  // 0 none, 1 continuous, 2 until release
    std::uint32_t sample_rate = 44100;
    std::uint8_t low_key = 0, high_key = 127, low_velocity = 0, high_velocity = 127;
    std::uint32_t exclusive_group = 0;
    std::uint32_t offset = 0, end = 0, loop_start = 0, loop_end = 0;
    int transpose = 0;  // semitones
    int tune = 0;       // cents
    int key_centre = 60;
    int key_tracking = 100;  // cents per key
    float attenuation = 0;   // decibels
    float pan = 0;           // −0.5 .. 0.5
    EnvelopeParams volume_env, mod_env;
    int filter_q = 0;           // centibels
    int filter_cutoff = 13500;  // absolute cents; above 13500 no filter
    int mod_env_to_pitch = 0, mod_env_to_cutoff = 0, mod_lfo_to_cutoff = 0;
    int mod_lfo_to_volume = 0;  // centibels
    float mod_lfo_delay = 0;
    int mod_lfo_frequency = 0;
    int mod_lfo_to_pitch = 0;
    float vib_lfo_delay = 0;
    int vib_lfo_frequency = 0;
    int vib_lfo_to_pitch = 0;
};

// A playable instrument: its bank and program and its regions.
struct SynthPreset {
    std::string name;
    std::uint16_t program = 0;
    std::uint16_t bank = 0;
    std::vector<SynthRegion> regions;
};

// One MIDI channel's controllers.
struct SynthChannel {
    std::uint16_t preset_index = 0;
    std::uint16_t bank = 0;  // bit 15 marks a received bank-select MSB
    std::uint16_t pitch_wheel = 8192;
    std::uint16_t pan = 8192, volume = 16383, expression = 16383;
    std::uint16_t rpn = 0xFFFF;
    std::uint16_t data_entry = 0;
    bool sustain = false;
    float pan_offset = 0;
    float gain = 0;  // decibels
    float pitch_range = 2;
    float tuning = 0;
};

// A segment-wise envelope of one voice.
struct VoiceEnvelope {
    enum Segment : std::uint8_t { kNone, kDelay, kAttack, kHold, kDecay, kSustain, kRelease, kDone };
    std::uint8_t segment = kNone;
    bool exponential = false;
    bool is_volume = false;
    std::uint16_t velocity = 0;
    float level = 0;
    float slope = 0;
    int samples = 0;
    EnvelopeParams params;
    // slope^frames of an exponential segment, kept while slope and block length stay.
    float block_slope = std::numeric_limits<float>::quiet_NaN();
    int block_frames = 0;
    float block_factor = 1;
};

// A two-pole low-pass filter of one voice.
struct VoiceLowpass {
    double inverse_q = 1, a0 = 0, a1 = 0, b1 = 0, b2 = 0, z1 = 0, z2 = 0;
    bool active = false;
};

// A triangle oscillator of one voice.
struct VoiceLfo {
    int samples_until_start = 0;
    float level = 0;
    float delta = 0;
};

// One sounding region of one note.
struct SynthVoice {
    int preset_index = -1;  // −1 = free
    int key = 0;
    int channel = 0;
    bool held_by_sustain = false;
    const SynthRegion* region = nullptr;
    double pitch = 0;         // timecents
    double pitch_factor = 1;  // region rate / (output rate × 2^(key centre / 12))
    double position = 0;
    float note_gain = 0;  // decibels
    float left = 0, right = 0;
    std::uint32_t play_number = 0;
    std::uint32_t loop_start = 0, loop_end = 0;
    VoiceEnvelope volume_env, mod_env;
    VoiceLowpass filter;
    VoiceLfo mod_lfo, vib_lfo;
    // What the renderer derived from the pitch, gain and cutoff of the last block, kept while
    // those stay the same (NaN: nothing yet).
    double ratio_cents = std::numeric_limits<double>::quiet_NaN(), ratio_factor = 0, ratio = 0;
    double gain_db = std::numeric_limits<double>::quiet_NaN();
    float gain = 0;
    double cutoff = std::numeric_limits<double>::quiet_NaN();
};

// A SoundFont synthesizer: turns MIDI channel messages into 16-bit stereo. It has no lock of its
// own; its owner serialises every call. Rendering allocates nothing.
class Synth {
public:
    // Frames rendered per effect update: envelopes, LFOs, filter and pitch change per block.
    static constexpr int kBlockFrames = 64;
    static constexpr int kVoiceCount = 96;
    static constexpr int kChannelCount = 16;
    static constexpr float kGlobalGain = -9.0f;

    std::vector<SynthPreset> presets;  // by bank, then program, ties in file order
    std::vector<float> samples;        // −1..1
    std::vector<SynthVoice> voices;
    std::vector<SynthChannel> channels;
    std::uint32_t play_counter = 0;
    float output_rate = 44100;
    float global_gain = kGlobalGain;

    // Sets the output rate and global gain, makes the voice pool and resets the channels; called
    // once the presets and samples are in place.
    void set_up(float rate);

    // Handles one channel message (0x80..0xEF); anything else is ignored.
    void midi_message(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    void note_on(int channel, int key, float velocity);
    void note_off(int channel, int key);
    void control_change(int channel, int controller, int value);
    void program_change(int channel, int program);
    void pitch_bend(int channel, int wheel);
    // Releases every note and gives channels 0..15 their default controllers and presets.
    void all_notes_off();

    // Renders `frames` frames of interleaved 16-bit stereo into `out` (2 × frames values).
    void render(std::int16_t* out, int frames);

    // Makes channels up to `channel`; null when it cannot be made.
    SynthChannel* channels_grow(int channel);
    int active_voices() const;

private:
    void voice_pitch(SynthVoice& v, int channel);
    void channel_pitch_wheel(int channel);
    void envelope_next(VoiceEnvelope& e, int current) const;
    void envelope_set_segment(SynthVoice& v);
    void envelope_release(SynthVoice& v);
    void set_pan(SynthVoice& v, float pan) const;
    // Gives the filter its coefficients for `cutoff` (absolute cents) at its Q, the tangent read
    // from the table where it covers the cutoff.
    void sweep_filter(VoiceLowpass& filter, double cutoff);
    void make_tangents();
    void update_gain(int channel);
    void rpn_action(int channel, bool msb_only, int value);
    SynthVoice* choose_voice(const SynthRegion& region, int preset_index);
    void render_block(std::int16_t* out, int frames);
    void render_group(SynthVoice* const* group, int count, int frames);
    int first_preset(int program, int bank) const;
    // Voices rendered side by side: their filters are serial chains, which run best interleaved.
    static constexpr int kGroupVoices = 16;  // two vectors of eight floats: the filter's widest run
    float m_left[kBlockFrames] = {}, m_right[kBlockFrames] = {};
    // The filter's tangent of pi × cutoff frequency / rate at every kTangentStepCents cents from 0
    // up to the cutoffs where it stays smooth, made again when the output rate changes. An envelope or LFO that moves a
    // voice's cutoff asks for a new tangent every block; between two entries a straight line is
    // within a millionth of it, far below what the 16-bit output can tell.
    static constexpr double kTangentStepCents = 4;
    std::vector<double> m_tangents;
    float m_tangents_rate = 0;
    float m_rows[kGroupVoices][kBlockFrames] = {};
    float m_spare_row[kBlockFrames] = {};
};

// Builds a Synth from a SoundFont 2 file in memory. Null, with `error` saying why, for a file that
// is not one or is damaged; every size and count of the file is checked before use.
std::unique_ptr<Synth> load_soundfont(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

}  // namespace vr
