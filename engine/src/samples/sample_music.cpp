#include "samples/sample_music.h"

#include <string>
#include <vector>

#include "samples/sample_game.h"

namespace vr::kit {

namespace {

// IFF chunks carry big-endian sizes and are padded to an even length.
void put_be32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
Bytes chunk(const std::string& id, const Bytes& body) {
    Bytes out(id.begin(), id.end());
    put_be32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) out.push_back(0);
    return out;
}
Bytes typed(const std::string& type, const Bytes& body) {
    Bytes out(type.begin(), type.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Ticks are 1/120 s; a note-on carries its own length.
void delay(Bytes& out, std::uint32_t ticks) {
    for (; ticks > 127; ticks -= 127) out.push_back(127);
    if (ticks > 0) out.push_back(static_cast<std::uint8_t>(ticks));
}
void note(Bytes& out, std::uint8_t key, std::uint8_t length) {
    out.insert(out.end(), {0x90, key, 100, length});
}

// A plain egg's usecode class follows its quality (eggs are of the family whose class is chosen so).
constexpr std::uint32_t kQualityClassBase = 1151;
constexpr std::uint32_t kHatchEvent = 7;
constexpr std::uint16_t kMusicPlay = 0xBB;

}  // namespace

Bytes sample_song() {
    Bytes evnt = {0xC0, 0, 0xB0, 7, 110};  // program 0, channel volume
    const std::uint8_t tune[] = {60, 64, 67, 72, 67, 64, 60, 55};
    for (std::uint8_t key : tune) {
        note(evnt, key, 50);
        delay(evnt, 60);
    }
    evnt.insert(evnt.end(), {0xFF, 0x2F, 0x00});
    const Bytes form = chunk("FORM", typed("XMID", chunk("EVNT", evnt)));
    Bytes count;
    count.insert(count.end(), {1, 0});
    const Bytes dir = chunk("FORM", typed("XDIR", chunk("INFO", count)));
    Bytes out = dir;
    const Bytes cat = chunk("CAT ", typed("XMID", form));
    out.insert(out.end(), cat.begin(), cat.end());
    return out;
}

FlexDesc sample_music() {
    FlexDesc flex;
    flex.title = "sample music";
    const std::string index = std::string("theme ") + static_cast<char>(kSampleSongTrack) + " 0 0\n";
    flex.set(0, Bytes(index.begin(), index.end()));
    flex.set(kSampleSongTrack, sample_song());
    return flex;
}

void add_sample_music(SampleGameDesc& game) {
    game.extra_files["SOUND/MUSIC.FLX"] = flex_bytes(sample_music());
    for (MapItemDesc& item : game.fixed[sample::start_map]) {
        if (item.shape != sample::egg) continue;
        item.npcnum = 0x88;  // within 256 units in x and y
        UsecodeClassDesc& egg_class = game.usecode.classes[kQualityClassBase + item.quality];
        egg_class.name = "MUSICEGG";
        egg_class.events[kHatchEvent] = kUsecodeEventTableSize;
        // push byte track; call intrinsic music_play with 2 argument bytes; return.
        egg_class.code = {0x0A, kSampleSongTrack, 0x0F, 2, kMusicPlay & 0xFF, kMusicPlay >> 8, 0x50};
    }
}

}  // namespace vr::kit
