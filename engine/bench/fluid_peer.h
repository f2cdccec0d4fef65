#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "note_starts.h"

namespace vr::bench {

// libfluidsynth playing a standard MIDI file offline, reverb and chorus off, with the engine's
// pool of 96 voices. Only built where the library is found.
class FluidPeer {
public:
    // Null, with `error` saying why, when the synthesizer or the SoundFont cannot be set up.
    static std::unique_ptr<FluidPeer> create(const std::string& soundfont_path, int rate, std::string* error);
    ~FluidPeer();
    FluidPeer(const FluidPeer&) = delete;
    FluidPeer& operator=(const FluidPeer&) = delete;

    // Plays `midi` from its start for `frames` frames of float stereo, `chunk` frames a call, in
    // the calling thread, and gives the processor seconds that thread took. With `starts` every
    // note-on that starts a voice is logged with the frame of the block that sounded it; `chunk`
    // must then be the library's block (64) for exact frames. With `envelope` the mean square of
    // each window of `envelope_frames` frames is given.
    double render(std::span<const std::uint8_t> midi, std::int64_t frames, int chunk,
                  std::vector<NoteStart>* starts, double* rms = nullptr,
                  std::vector<double>* envelope = nullptr, std::int64_t envelope_frames = 1);

    static constexpr int kBlockFrames = 64;

private:
    FluidPeer() = default;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace vr::bench
