/*
 * Turns the bytes of a SoundFont 2 file into a Synth with float samples and a sorted list of
 * presets. read_hydra walks the nested chunks and notes where each record list and the sample data
 * lie; nothing is copied at that stage. Builder then follows each preset through its zones to
 * instruments, and through their zones to samples, and writes one region for each pair of zones
 * whose key and velocity ranges overlap. Refusals and lack of memory come back as a null result
 * with an optional message.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

#include "audio/synth.h"
#include "gamedata/bytes.h"

namespace vr {

namespace {

// Generator numbers of the SoundFont 2 standard that the loader treats specially.
constexpr int kGenInstrument = 41;
constexpr int kGenKeyRange = 43;
constexpr int kGenVelRange = 44;
constexpr int kGenSampleId = 53;
constexpr int kGenCount = 59;  // 0..58 are defined

// One SoundFont chunk being walked: where its body starts and how much of it is left.
struct Chunk {
    // Four characters and a closing zero, so that strcmp works. For RIFF and LIST chunks it holds
    // the type that follows the size, not the chunk's own name.
    char id[5] = {};
    // For a chunk that holds others, this shrinks as each child is read.
    std::uint32_t size = 0;
};

// The file's bytes and a read position.
struct Stream {
    // The position never passes the end, because read shortens its request and skip refuses one
    // that is too long; left() relies on that.
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
    std::size_t left() const { return bytes.size() - pos; }
    // Returns fewer bytes than asked for at the end of the data, so callers compare the result.
    std::size_t read(void* to, std::size_t n) {
        n = std::min(n, left());
        if (n) std::memcpy(to, bytes.data() + pos, n);
        pos += n;
        return n;
    }
    bool skip(std::size_t n) {
        if (n > left()) return false;
        pos += n;
        return true;
    }
};

// Only the first character is tested; that is enough for zero padding to end a walk.
bool valid_id(const char* id) {
    return id[0] >= '!' && id[0] <= 'y';
}

// False means either that the parent is used up or that the header is malformed; the walking loops
// treat both as the end of the list.
bool read_chunk_header(Chunk* parent, Chunk& chunk, Stream& s) {
    if (parent && parent->size < 8) return false;
    std::uint8_t head[8];
    if (s.read(head, 8) != 8) return false;
    std::memcpy(chunk.id, head, 4);
    if (!valid_id(chunk.id)) return false;
    chunk.size = le32(head + 4);
    if (parent) {
        // Added in 64 bits: a size of 0xFFFFFFFC plus 8 would wrap to 4 in 32 bits and pass the
        // test.
        if (std::uint64_t{chunk.size} + 8 > parent->size) return false;
        // The parent pays for the whole child at once, so its size is then what follows the child.
        parent->size -= chunk.size + 8;
    }
    bool riff = std::strcmp(chunk.id, "RIFF") == 0;
    if (riff && parent) return false;
    if (riff || std::strcmp(chunk.id, "LIST") == 0) {
        // The type's four bytes belong to the body: a LIST of size 100 with type pdta becomes id
        // "pdta" with 96 bytes left.
        if (chunk.size < 4 || s.read(chunk.id, 4) != 4 || !valid_id(chunk.id)) return false;
        chunk.size -= 4;
    }
    return true;
}

// A record chunk of the hydra, kept as raw bytes and decoded field by field on use.
struct Records {
    // Points into the file's bytes, so it is valid only as long as they are.
    const std::uint8_t* data = nullptr;
    std::size_t count = 0;  // including the terminating record
    std::size_t size = 0;   // of one record
    const std::uint8_t* at(std::size_t i) const { return data + i * size; }
};

// The settings gathered for one zone, with inclusive key and velocity ranges that start out
// covering everything. The values are int because coarse sample offsets are multiplied by 32768
// and outgrow 16 bits.
struct Zone {
    std::array<int, kGenCount> gen{};
    std::uint8_t lo_key = 0, hi_key = 127, lo_vel = 0, hi_vel = 127;
};

struct Hydra {
    Records phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
    std::span<const std::uint8_t> smpl;
};

// Chunk names with their record sizes in bytes. The order must be the same as in hydra_slot, which
// is indexed with the same number.
constexpr std::array<std::pair<const char*, std::size_t>, 9> kHydraChunks{{{"phdr", 38},
                                                                           {"pbag", 4},
                                                                           {"pmod", 10},
                                                                           {"pgen", 4},
                                                                           {"inst", 22},
                                                                           {"ibag", 4},
                                                                           {"imod", 10},
                                                                           {"igen", 4},
                                                                           {"shdr", 46}}};

Records* hydra_slot(Hydra& h, std::size_t i) {
    Records* slots[] = {&h.phdr, &h.pbag, &h.pmod, &h.pgen, &h.inst, &h.ibag, &h.imod, &h.igen, &h.shdr};
    return slots[i];
}

// 1200 timecents double the time: 0 is 1 s and 1200 is 2 s. Values below −11950 count as no time
// at all, so the usual minimum of −12000 gives exactly 0.
float timecents_to_secs(int tc) {
    return tc < -11950 ? 0.0f : static_cast<float>(std::pow(2.0, tc / 1200.0));
}

// Applies one generator of a zone. Ranges set the zone's key or velocity range.
void apply_generator(Zone& z, int number, std::uint16_t raw) {
    // Amounts are signed, so 0xFFFF is −1; the two range generators use the raw bytes instead.
    int amount = static_cast<std::int16_t>(raw);
    switch (number) {
        case 0:
        case 1:
        case 2:
        case 3:
            // Sample offsets add up rather than replace, since the fine and coarse generators
            // share one entry. A fine 100 and a coarse 2 give 100 + 65536 = 65636 in either order.
            z.gen[number] += amount;
            break;
        case 4:
            z.gen[0] += amount * 32768;
            break;
        case 12:
            z.gen[1] += amount * 32768;
            break;
        case 45:
            z.gen[2] += amount * 32768;
            break;
        case 50:
            z.gen[3] += amount * 32768;
            break;
        case kGenKeyRange:
            // The low byte is the lowest key and the high byte the highest: 0x7F3C covers keys 60
            // to 127.
            z.lo_key = raw & 0xFF, z.hi_key = raw >> 8;
            break;
        case kGenVelRange:
            z.lo_vel = raw & 0xFF, z.hi_vel = raw >> 8;
            break;
        default:
            // A repeated generator overwrites the earlier value, and unknown numbers are ignored.
            if (number >= 0 && number < kGenCount) z.gen[number] = amount;
            break;
    }
}

int limit(int v, int lo, int hi) {
    return std::clamp(v, lo, hi);
}

// The instrument zone's initial values.
Zone instrument_defaults() {
    // Only instrument zones start from these values. Preset zones start from zeros, because their
    // values are added on top and must change nothing unless set.
    Zone z;
    z.gen[58] = -1;   // key centre: from the sample header
    z.gen[56] = 100;  // key tracking
    z.gen[8] = 13500;
    // The delays and envelope times start at −12000 timecents, which timecents_to_secs turns into
    // 0 s.
    for (int g : {21, 23, 25, 26, 27, 28, 30, 33, 34, 35, 36, 38}) z.gen[g] = -12000;
    return z;
}

// Visits the zones [begin, end) of a preset or an instrument. Each starts from the global zone
// and applies its generators in order; generator `special` (instrument or sample) goes to
// `on_special(zone, amount)`, which says whether it produced something. A first zone that
// produced nothing holds the global values for the zones after it.
template <class F>
void walk_zones(const Records& bags, const Records& gens, std::size_t begin, std::size_t end, Zone global,
                int special, F&& on_special) {
    // The generators of a zone end where those of the next bag begin, so the last bag only closes
    // the list and is never a zone itself.
    for (std::size_t zi = begin; zi < end && zi + 1 < bags.count; ++zi) {
        Zone zone = global;
        bool produced = false;
        std::size_t g0 = le16(bags.at(zi)), g1 = le16(bags.at(zi + 1));
        for (std::size_t g = g0; g < g1 && g + 1 < gens.count; ++g) {
            int number = le16(gens.at(g));
            std::uint16_t amount = le16(gens.at(g) + 2);
            // The callback sees the zone as it stands at this point; generators that come later in
            // the same zone do not affect what it produced.
            if (number == special)
                produced = on_special(zone, amount) || produced;
            else if (number < kGenCount)
                apply_generator(zone, number, amount);
        }
        // A later zone that produced nothing is simply dropped.
        if (zi == begin && !produced) global = zone;
    }
}

// Resolves presets into regions with two nested walks: each preset zone that names an instrument
// walks that instrument's zones, and each of those that names a sample may give a region. It
// refers to the Hydra without owning it, so that must outlive the builder.
class Builder {
public:
    Builder(const Hydra& h, std::size_t sample_count) : m_h(h), m_samples(sample_count) {}

    // The preset's zones run from its own bag index to that of the next record, so p must lie
    // below the terminating record.
    void build_preset(std::size_t p, SynthPreset& out) {
        walk_zones(m_h.pbag, m_h.pgen, le16(m_h.phdr.at(p) + 24), le16(m_h.phdr.at(p + 1) + 24), Zone{},
                   kGenInstrument, [&](const Zone& zone, std::uint16_t amount) {
                       // The last record only ends the list: with three records, just instruments
                       // 0 and 1 exist.
                       if (amount + std::size_t{1} >= m_h.inst.count) return false;  // no such instrument
                       build_instrument(amount, zone, out.regions);
                       return true;
                   });
    }

private:
    void build_instrument(std::size_t i, const Zone& pz, std::vector<SynthRegion>& regions) {
        walk_zones(m_h.ibag, m_h.igen, le16(m_h.inst.at(i) + 20), le16(m_h.inst.at(i + 1) + 20),
                   instrument_defaults(), kGenSampleId, [&](const Zone& zone, std::uint16_t amount) {
                       if (amount + std::size_t{1} >= m_h.shdr.count) return false;  // no such sample
                       // Zones that share no key or no velocity give no region, for example a
                       // preset zone for keys 0 to 59 and an instrument zone for 60 to 127.
                       if (zone.lo_key > pz.hi_key || zone.hi_key < pz.lo_key || zone.lo_vel > pz.hi_vel ||
                           zone.hi_vel < pz.lo_vel)
                           return false;
                       regions.push_back(make_region(zone, pz, amount));
                       return true;
                   });
    }

    // Combines an instrument zone with the preset zone above it. Most preset values are offsets
    // added to the instrument's, and the limits apply to the sum, not to each part.
    SynthRegion make_region(const Zone& iz, const Zone& pz, std::size_t sample) const {
        auto sum = [&](int g) { return iz.gen[g] + pz.gen[g]; };
        SynthRegion r;
        // The region covers only what both zones cover; the caller has checked that the ranges
        // meet.
        r.low_key = std::max(iz.lo_key, pz.lo_key), r.high_key = std::min(iz.hi_key, pz.hi_key);
        r.low_velocity = std::max(iz.lo_vel, pz.lo_vel), r.high_velocity = std::min(iz.hi_vel, pz.hi_vel);
        // The loop mode, the exclusive group and the key centre come from the instrument alone. Of
        // the mode's two low bits, 1 maps to 1, 3 maps to 2, and 0 and 2 mean no loop.
        int mode = iz.gen[54] & 3;
        r.loop_mode = mode == 1 ? 1 : mode == 3 ? 2 : 0;
        r.exclusive_group = static_cast<std::uint32_t>(iz.gen[57]);
        r.key_centre = iz.gen[58];
        r.mod_lfo_to_pitch = limit(sum(5), -12000, 12000);
        r.vib_lfo_to_pitch = limit(sum(6), -12000, 12000);
        r.mod_env_to_pitch = limit(sum(7), -12000, 12000);
        r.mod_lfo_to_cutoff = limit(sum(10), -12000, 12000);
        r.mod_env_to_cutoff = limit(sum(11), -12000, 12000);
        r.filter_cutoff = limit(sum(8), 1500, 13500);
        r.filter_q = limit(sum(9), 0, 960);
        r.mod_lfo_to_volume = limit(sum(13), -960, 960);
        r.mod_lfo_frequency = limit(sum(22), -16000, 4500);
        r.vib_lfo_frequency = limit(sum(24), -16000, 4500);
        r.transpose = sum(51), r.tune = sum(52), r.key_tracking = sum(56);
        // Pan is stored in tenths of a percent: 250 becomes 0.25, and ±500 is the limit on either
        // side.
        r.pan = std::clamp(sum(17) * 0.001f, -0.5f, 0.5f);
        r.attenuation = std::clamp(sum(48) * 0.01f, 0.0f, 14.4f);
        auto delay_hold = [&](int g) { return limit(sum(g), -12000, 5000); };
        auto timing = [&](int g) { return limit(sum(g), -12000, 8000); };
        auto key_scale = [&](int g) { return static_cast<float>(limit(sum(g), -1200, 1200)); };
        auto envelope = [&](EnvelopeParams& e, int delay, int attack, int hold, int decay, int release,
                            int k_hold, int k_decay) {
            e.key_to_hold = key_scale(k_hold), e.key_to_decay = key_scale(k_decay);
            e.delay = timecents_to_secs(delay_hold(delay));
            e.attack = timecents_to_secs(timing(attack));
            int h = delay_hold(hold), d = timing(decay);
            // With key scaling the length depends on the note, so the value stays in timecents; it
            // is in seconds only when key_to_hold is 0. Whoever reads the region must check that
            // first, and the same goes for decay.
            e.hold = e.key_to_hold == 0 ? timecents_to_secs(h) : static_cast<float>(h);
            e.decay = e.key_to_decay == 0 ? timecents_to_secs(d) : static_cast<float>(d);
            e.release = timecents_to_secs(timing(release));
        };
        envelope(r.mod_env, 25, 26, 27, 28, 30, 31, 32);
        envelope(r.volume_env, 33, 34, 35, 36, 38, 39, 40);
        int mod_sustain = limit(sum(29), 0, 1000), vol_sustain = limit(sum(37), 0, 1440);
        // The modulation sustain is a drop in tenths of a percent: 250 leaves 0.75.
        r.mod_env.sustain = 1 - mod_sustain / 1000.0f;
        // The volume sustain is a drop in centibels: 200 leaves a tenth of the level, and from
        // 1000 on it counts as silence.
        r.volume_env.sustain =
            vol_sustain < 1000 ? static_cast<float>(std::pow(10.0, -vol_sustain / 200.0)) : 0.0f;
        r.mod_lfo_delay = timecents_to_secs(delay_hold(21));
        r.vib_lfo_delay = timecents_to_secs(delay_hold(23));

        // The sample header; offsets read from the file are kept inside the sample data.
        const std::uint8_t* sh = m_h.shdr.at(sample);
        // The arithmetic is done in 64 signed bits because offsets may be negative and the
        // header's fields use the full unsigned 32 bits.
        std::int64_t n = static_cast<std::int64_t>(m_samples);
        std::int64_t start = le32(sh + 20), end = le32(sh + 24), loop_start = le32(sh + 28),
                     loop_end = le32(sh + 32);
        std::int64_t offset = std::clamp<std::int64_t>(iz.gen[0] + pz.gen[0] + start, 0, n);
        std::int64_t e = iz.gen[1] + pz.gen[1] + end + 1;
        std::int64_t ls = std::clamp<std::int64_t>(iz.gen[2] + pz.gen[2] + loop_start, 0, n);
        // The loop end is stored as the last sample inside the loop, so 500 in the header becomes
        // 499; 0 stays 0 instead of turning negative.
        std::int64_t le =
            std::clamp<std::int64_t>((loop_end ? loop_end - 1 : 0) + iz.gen[3] + pz.gen[3], 0, n);
        r.offset = static_cast<std::uint32_t>(offset);
        // An end that is zero, negative or past the data falls back to the end of all the sample
        // data.
        r.end = static_cast<std::uint32_t>(e != 0 && e > 0 && e < n ? e : n);
        r.loop_start = static_cast<std::uint32_t>(ls);
        r.loop_end = static_cast<std::uint32_t>(le);
        // No root key was set in the zones, so the one in the sample header applies.
        if (r.key_centre == -1) r.key_centre = sh[40];
        // The header's pitch correction is a signed byte, so 0xFB lowers the tuning by 5.
        r.tune += static_cast<std::int8_t>(sh[41]);
        r.sample_rate = le32(sh + 36);
        return r;
    }

    const Hydra& m_h;
    std::size_t m_samples;
};

// Returns false so that a caller can report and leave in one statement; the message is skipped
// when nobody asked for it.
bool fail(std::string* error, const char* text) {
    if (error) *error = text;
    return false;
}

// Walks the file into the hydra record chunks and the sample data.
bool read_hydra(std::span<const std::uint8_t> bytes, Hydra& h, std::string* error) {
    Stream s{bytes};
    Chunk riff;
    if (!read_chunk_header(nullptr, riff, s) || std::strcmp(riff.id, "sfbk") != 0)
        return fail(error, "not a SoundFont 2 file (no RIFF sfbk header)");
    if (riff.size > s.left()) return fail(error, "SoundFont file is cut short");
    bool have[9] = {};
    Chunk list;
    while (read_chunk_header(&riff, list, s)) {
        bool pdta = std::strcmp(list.id, "pdta") == 0, sdta = std::strcmp(list.id, "sdta") == 0;
        if (!pdta && !sdta) {
            if (!s.skip(list.size)) break;
            continue;
        }
        Chunk sub;
        while (read_chunk_header(&list, sub, s)) {
            if (pdta) {
                for (std::size_t i = 0; i < kHydraChunks.size(); ++i) {
                    // A chunk whose size is not a whole number of records is passed over and later
                    // reported as lacking: 76 bytes of phdr are two records, 80 are refused. If a
                    // chunk appears twice, the later one counts.
                    if (std::strcmp(sub.id, kHydraChunks[i].first) || sub.size % kHydraChunks[i].second)
                        continue;
                    *hydra_slot(h, i) = {bytes.data() + s.pos, sub.size / kHydraChunks[i].second,
                                         kHydraChunks[i].second};
                    have[i] = true;
                }
            } else if (h.smpl.empty() && !std::strcmp(sub.id, "smpl") && sub.size >= 2) {
                // Unlike the record lists, the first sample chunk found is the one that stays.
                h.smpl = bytes.subspan(s.pos, sub.size);
            }
            if (!s.skip(sub.size)) break;
        }
        if (!s.skip(list.size)) break;  // whatever of the list the walk left unread
    }
    for (std::size_t i = 0; i < kHydraChunks.size(); ++i)
        if (!have[i])
            return fail(error,
                        (std::string("SoundFont lacks its ") + kHydraChunks[i].first + " chunk").c_str());
    if (h.smpl.empty()) return fail(error, "SoundFont lacks its smpl chunk");
    // Every list needs its terminating record; the bags and generators are indexed from it.
    if (h.phdr.count < 1 || h.pbag.count < 1 || h.inst.count < 1 || h.ibag.count < 1 || h.shdr.count < 1 ||
        h.pgen.count < 1 || h.igen.count < 1)
        return fail(error, "SoundFont has an empty record list");
    return true;
}

}  // namespace

// The result holds copies only, so the caller may release `bytes` afterwards.
std::unique_ptr<Synth> load_soundfont(std::span<const std::uint8_t> bytes, std::string* error) {
    try {
        Hydra h;
        if (!read_hydra(bytes, h, error)) return nullptr;
        auto synth = std::make_unique<Synth>();
        // Each sample takes two bytes; an odd last byte is ignored.
        std::size_t count = h.smpl.size() / 2;
        synth->samples.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            synth->samples[i] = static_cast<std::int16_t>(le16(h.smpl.data() + 2 * i)) / 32767.0f;
        Builder builder(h, count);
        // The terminating record is not a preset, though its bag index closes the last one. A file
        // with that record alone loads with no presets.
        std::size_t preset_count = h.phdr.count - 1;
        synth->presets.resize(preset_count);
        for (std::size_t p = 0; p < preset_count; ++p) {
            SynthPreset& preset = synth->presets[p];
            const std::uint8_t* rec = h.phdr.at(p);
            // At most 19 characters are taken, fewer if a zero comes first, so a name that fills
            // its field is still bounded.
            preset.name.assign(reinterpret_cast<const char*>(rec),
                               strnlen(reinterpret_cast<const char*>(rec), 19));
            preset.program = le16(rec + 20);
            preset.bank = le16(rec + 22);
            // Must be done before the sort, because p also selects the record in the file's order.
            builder.build_preset(p, preset);
        }
        // Orders by bank, then by program; presets with the same numbers keep their order from the
        // file.
        std::stable_sort(synth->presets.begin(), synth->presets.end(),
                         [](const SynthPreset& a, const SynthPreset& b) {
                             return a.bank != b.bank ? a.bank < b.bank : a.program < b.program;
                         });
        return synth;
    } catch (const std::bad_alloc&) {
        // The half-built synth has already been freed by its unique_ptr at this point.
        if (error) *error = "SoundFont too large for memory";
        return nullptr;
    }
}

}  // namespace vr
