// An XMIDI file: every sequence read, then each played for a few seconds as the music does.
#include "audio/xmidi.h"
#include "audio/music_player.h"
#include "fuzz_input.h"

namespace {

struct NoSink : vr::MidiSink {
    void midi_message(std::uint8_t, std::uint8_t, std::uint8_t) override {}
};

}  // namespace

VR_FUZZ_TARGET {
    std::vector<vr::XmidiSequence> sequences;
    vr::parse_xmidi(std::span<const std::uint8_t>(data, size), sequences);
    NoSink sink;
    for (const vr::XmidiSequence& sequence : sequences) {
        vr::MusicPlayer player;
        player.start(&sequence);
        for (int frame = 0; frame < 120; ++frame) player.advance(4.0, sink);
        player.clear(sink);
    }
    return 0;
}
