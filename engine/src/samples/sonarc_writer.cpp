/*
 * Turns unsigned 8-bit samples into the bytes of Sonarc sounds. A sound is first cut into blocks;
 * each block's values are predicted from earlier values of the same block, and what the prediction
 * misses goes through put_residual into a BitWriter. Because no prediction crosses a block
 * boundary, blocks are encoded independently and simply joined behind the sound's header.
 * sample_sounds runs the whole chain over generated waves.
 */
#include "samples/sonarc_writer.h"

#include "samples/byte_writer.h"

namespace vr::kit {

namespace {

constexpr std::uint16_t kCheck = 0xACED;

// Bits appended least significant first, numbers with their bit 0 first.
class BitWriter {
public:
    void put(std::uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i) {
            // m_used is the number of bits taken in the last byte. A byte is added only when a bit
            // needs it, so a stream of exactly 8 bits stays one byte long.
            if (m_used == 0) m_bytes.push_back(0);
            if ((value >> i) & 1u) m_bytes.back() |= static_cast<std::uint8_t>(1u << m_used);
            m_used = (m_used + 1) & 7;
        }
    }
    void ones(int n) {
        for (int i = 0; i < n; ++i) put(1, 1);
    }
    // Ends the writer's use: m_used is not reset, so further bits need a fresh BitWriter.
    Bytes take() { return std::move(m_bytes); }

private:
    Bytes m_bytes;
    int m_used = 0;
};

// r is -128..127; k the base width 0..6.
void put_residual(BitWriter& out, int r, int k, bool zero_flag) {
    if (zero_flag) {
        if (r == 0) {
            out.put(0, 1);
            return;
        }
        out.put(1, 1);
    }
    // Short code: a 0, then r in k + 1 bits of two's complement. With k = 1 this covers -2..1, and
    // -2 is sent as the number 2.
    if (r >= -(1 << k) && r < (1 << k)) {
        out.put(0, 1);
        out.put(static_cast<std::uint32_t>(r) & ((1u << (k + 1)) - 1), k + 1);
        return;
    }
    // Each further leading 1 doubles the magnitudes covered. With k = 1, r = -3 has magnitude 2
    // and fits e = 1, w = 2: one 1, a 0, then -3 + 4 = 1 in 2 bits. Negatives land in the lower
    // half of the w-bit range and positives in the upper, so no sign bit is needed.
    for (int e = 1; e < 7 - k; ++e) {
        const int w = e + k;
        const int magnitude = r < 0 ? -r - 1 : r;  // -2^(w-1)-1 .. -2^w pairs with 2^(w-1) .. 2^w - 1
        if (magnitude >= (1 << (w - 1)) && magnitude < (1 << w)) {
            out.ones(e);
            out.put(0, 1);
            out.put(static_cast<std::uint32_t>(r < 0 ? r + (1 << w) : r), w);
            return;
        }
    }
    // Only magnitudes 64..127 get here. This is the longest prefix, so no 0 has to end it;
    // -128..-65 become 0..63 and 64..127 stay as they are.
    out.ones(7 - k);
    out.put(static_cast<std::uint32_t>(r < 0 ? r + 128 : r), 7);
}

}  // namespace

Bytes sonarc_block_bytes(const SonarcBlockDesc& block) {
    // Must be 8 to 21, so that k comes out as 0 to 6, the range put_residual works with.
    const int mode = block.mode;
    const int k = mode >= 15 ? mode - 15 : mode - 8;
    const bool zero_flag = mode >= 15;
    BitWriter stream;
    std::vector<int> s;  // signed values of the block so far
    for (std::uint8_t v : block.values) {
        const int want = static_cast<int>(v) - 128;
        // Half of 4096, so the shift by 12 below rounds to the nearest whole value.
        int acc = 2048;
        for (std::size_t l = 0; l < block.coefficients.size(); ++l) {
            // Coefficient 0 weighs the latest value, coefficient 1 the one before it, and so on.
            const int x = s.size() >= l + 1 ? s[s.size() - 1 - l] : -128;
            acc += block.coefficients[l] * x;
        }
        // p is the negated prediction. With the single coefficient -4096 and a previous value of
        // 20, acc is -79872, the shift gives -20 and p is 236; another 20 then yields (20 + 236) &
        // 0xFF = 0.
        const int p = (acc >> 12) & 0xFF;
        // The decoder forms value = residual - p (mod 256).
        int r = (want + p) & 0xFF;
        if (r >= 128) r -= 256;
        put_residual(stream, r, k, zero_flag);
        s.push_back(want);
    }
    const Bytes bits = stream.take();

    ByteWriter w;
    // Counts the whole block: the 8 fixed bytes, including this length field, the coefficients and
    // the packed bits.
    const std::size_t length = 8 + 2 * block.coefficients.size() + bits.size();
    w.u16(static_cast<std::uint32_t>(length));
    w.u16(block.count_override ? block.count_override : static_cast<std::uint32_t>(block.values.size()));
    // Holds the place of the check word in bytes 4 and 5. It must be zero while the words are
    // XORed below, so that it adds nothing to x.
    w.u16(0);
    w.u8(static_cast<std::uint32_t>(mode));
    w.u8(static_cast<std::uint32_t>(block.coefficients.size()));
    for (std::int16_t c : block.coefficients) w.u16(static_cast<std::uint16_t>(c));
    w.bytes(bits);
    Bytes out = w.take();
    std::uint16_t x = 0;
    // An odd last byte has no partner and stays out of the XOR.
    for (std::size_t at = 0; at + 1 < out.size(); at += 2)
        x ^= static_cast<std::uint16_t>(out[at] | (out[at + 1] << 8));
    // Storing x ^ kCheck makes the XOR over all words x ^ x ^ kCheck, which is kCheck.
    std::uint16_t check = static_cast<std::uint16_t>(x ^ kCheck);
    if (block.spoil_check) check ^= 0x0101;
    out[4] = static_cast<std::uint8_t>(check);
    out[5] = static_cast<std::uint8_t>(check >> 8);
    return out;
}

Bytes sonarc_bytes(const SonarcSoundDesc& sound) {
    std::uint32_t count = sound.count;
    // With the flag off, sound.count is written as given, so a header can disagree with its
    // blocks.
    if (sound.count_from_blocks) {
        count = 0;
        for (const SonarcBlockDesc& b : sound.blocks) count += static_cast<std::uint32_t>(b.values.size());
    }
    ByteWriter w;
    w.u32(count).u16(sound.rate).u16(0).u32(sound.word1).u32(sound.word2).fill(16);
    if (sound.large_table) w.u16(32).fill(254);
    for (const SonarcBlockDesc& b : sound.blocks) w.bytes(sonarc_block_bytes(b));
    return w.take();
}

SonarcSoundDesc sonarc_sound(const std::vector<std::uint8_t>& values, std::uint16_t rate, std::uint8_t mode,
                             std::vector<std::int16_t> coefficients, std::size_t block_size) {
    SonarcSoundDesc sound;
    sound.rate = rate;
    // block_size must not be 0, or the loop would never advance. The last block takes the rest:
    // 2756 values in blocks of 1024 give 1024, 1024 and 708. No values give no blocks.
    for (std::size_t at = 0; at < values.size(); at += block_size) {
        SonarcBlockDesc block;
        block.mode = mode;
        block.coefficients = coefficients;
        const std::size_t end = at + block_size < values.size() ? at + block_size : values.size();
        block.values.assign(values.begin() + static_cast<std::ptrdiff_t>(at),
                            values.begin() + static_cast<std::ptrdiff_t>(end));
        sound.blocks.push_back(std::move(block));
    }
    return sound;
}

std::vector<std::uint8_t> sample_sound_values(std::uint32_t entry) {
    std::vector<std::uint8_t> values(kSampleSoundLength, 128);
    // Runs from 4 to 43 and wraps, so entries 40 apart get the same wave: 1 and 41 both switch
    // sides every 5 values.
    const std::size_t half_period = 4 + entry % 40;
    const std::size_t tone = kSampleSoundLength / 2;
    for (std::size_t i = 0; i < tone; ++i) {
        // Multiplying before dividing keeps the fade in whole steps from 48 down to 0; halfway
        // through the tone it is 24. The second half of the sound keeps the 128 it was filled
        // with.
        const int amplitude = static_cast<int>(48 * (tone - i) / tone);
        values[i] = static_cast<std::uint8_t>(128 + ((i / half_period) % 2 ? -amplitude : amplitude));
    }
    return values;
}

FlexDesc sample_sounds() {
    FlexDesc flex;
    flex.title = "sample sounds";
    // Entry 0 stays empty, as the loop below starts at 1.
    flex.entries.resize(kSampleSoundCount);
    // Each value repeats its predecessor (coefficient -1.0), so only the wave's edges and the
    // fade cost more than the one bit of a zero residual.
    for (std::uint32_t n = 1; n < kSampleSoundCount; ++n)
        flex.entries[n] = sonarc_bytes(sonarc_sound(sample_sound_values(n), kSampleSoundRate, 16, {-4096}));
    return flex;
}

}  // namespace vr::kit
