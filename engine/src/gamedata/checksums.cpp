/*
 * Computes a CRC-32 and a SHA-1 over bytes held in memory. The CRC goes byte by byte through a
 * table of 256 remainders. The SHA-1 takes whole 64-byte blocks straight from the input, then one
 * or two padded blocks from a local buffer. Each block runs four stages whose order is fixed,
 * since they hand on the same five working words and the same ring of schedule words.
 */
#include "gamedata/checksums.h"

#include <array>

namespace vr {

namespace {

// Entry n is what eight one-bit steps, low bit first, leave of n: 128 shifts down to 1 in seven
// steps and the eighth gives 0xEDB88320.
std::array<std::uint32_t, 256> make_crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

// n must lie in 1 to 31: at 0 the right shift would be by 32, which is undefined.
std::uint32_t rotl(std::uint32_t v, int n) {
    return (v << n) | (v >> (32 - n));
}

// The round functions of the four stages of twenty rounds, with their constants.
struct Choose {
    static constexpr std::uint32_t k = 0x5A827999u;
    // Picks the bit of c where b has a 1 and the bit of d where it has a 0, without a branch.
    static std::uint32_t f(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return d ^ (b & (c ^ d)); }
};
struct Parity {
    static constexpr std::uint32_t k = 0x6ED9EBA1u;
    static std::uint32_t f(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return b ^ c ^ d; }
};
struct Majority {
    static constexpr std::uint32_t k = 0x8F1BBCDCu;
    static std::uint32_t f(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return (b & c) | (d & (b | c)); }
};
struct LastParity {
    static constexpr std::uint32_t k = 0xCA62C1D6u;
    static std::uint32_t f(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return b ^ c ^ d; }
};

// One round: the new word goes into e and b turns; the caller renames the five words instead of
// moving them, five rounds at a time.
template <typename Stage>
inline void sha1_round(std::uint32_t a, std::uint32_t& b, std::uint32_t c, std::uint32_t d, std::uint32_t& e,
                       std::uint32_t w) {
    // The stage function needs b as it was, so b turns only afterwards.
    e += rotl(a, 5) + Stage::f(b, c, d) + Stage::k + w;
    b = rotl(b, 30);
}

// Twenty rounds from `first`, over the schedule kept as a ring of sixteen words.
template <typename Stage>
inline void sha1_stage(std::uint32_t (&v)[5], std::uint32_t (&w)[16], int first) {
    std::uint32_t a = v[0], b = v[1], c = v[2], d = v[3], e = v[4];
    // From round 16 on, word t replaces word t - 16, which no later round reads; round 16 mixes
    // slots 13, 8, 2 and 0. The words must therefore be asked for once each, in rising order.
    const auto word = [&w](int t) {
        if (t < 16) return w[t];
        const std::uint32_t next = rotl(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
        w[t & 15] = next;
        return next;
    };
    // After five rounds every name stands for its own word again, so the loop moves nothing.
    for (int t = first; t < first + 20; t += 5) {
        sha1_round<Stage>(a, b, c, d, e, word(t));
        sha1_round<Stage>(e, a, b, c, d, word(t + 1));
        sha1_round<Stage>(d, e, a, b, c, word(t + 2));
        sha1_round<Stage>(c, d, e, a, b, word(t + 3));
        sha1_round<Stage>(b, c, d, e, a, word(t + 4));
    }
    v[0] = a;
    v[1] = b;
    v[2] = c;
    v[3] = d;
    v[4] = e;
}

// One 64-byte block into the five-word state.
void sha1_block(std::array<std::uint32_t, 5>& h, const std::uint8_t* block) {
    std::uint32_t w[16];
    for (int t = 0; t < 16; ++t) {
        // SHA-1 reads big-endian: bytes 01 02 03 04 make 0x01020304.
        w[t] = (std::uint32_t{block[4 * t]} << 24) | (std::uint32_t{block[4 * t + 1]} << 16) |
               (std::uint32_t{block[4 * t + 2]} << 8) | std::uint32_t{block[4 * t + 3]};
    }
    std::uint32_t v[5] = {h[0], h[1], h[2], h[3], h[4]};
    sha1_stage<Choose>(v, w, 0);
    sha1_stage<Parity>(v, w, 20);
    sha1_stage<Majority>(v, w, 40);
    sha1_stage<LastParity>(v, w, 60);
    for (int i = 0; i < 5; ++i) h[static_cast<std::size_t>(i)] += v[i];
}

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    static const auto table = make_crc_table();
    if (bytes.empty()) return 0;
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string sha1_hex(std::span<const std::uint8_t> bytes) {
    std::array<std::uint32_t, 5> h = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    std::size_t whole = bytes.size() / 64 * 64;
    for (std::size_t at = 0; at < whole; at += 64) sha1_block(h, bytes.data() + at);

    // The tail, the 0x80 marker and the 64-bit bit length fill one or two final blocks.
    std::array<std::uint8_t, 128> tail{};
    std::size_t rest = bytes.size() - whole;
    for (std::size_t i = 0; i < rest; ++i) tail[i] = bytes[whole + i];
    tail[rest] = 0x80;
    // The marker and the length need nine bytes: a rest of 55 just fills one block, 56 takes a
    // second.
    std::size_t tail_size = rest < 56 ? 64 : 128;
    std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
    // The length is stored big-endian, its lowest byte last.
    for (int i = 0; i < 8; ++i) tail[tail_size - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    for (std::size_t at = 0; at < tail_size; at += 64) sha1_block(h, tail.data() + at);

    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(40);
    for (std::uint32_t word : h) {
        for (int shift = 28; shift >= 0; shift -= 4) out.push_back(kDigits[(word >> shift) & 0xF]);
    }
    return out;
}

}  // namespace vr
