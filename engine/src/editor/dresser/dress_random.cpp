/*
 * Supplies the dresser's repeatable random numbers and measures placed pieces. stream_seed mixes
 * its inputs into a start value for a SplitMix64 stream, and weighted_pick takes its draw from
 * such a stream. piece_box uses no randomness, only the kit and the item.
 */
#include "editor/dresser/dress_random.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace vr {

namespace {

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15;
// Changing this constant or the prime below changes the streams, and with them what a given seed
// produces.
constexpr std::uint64_t kSeedMix = 0x14650FB0739D0383;
constexpr std::uint64_t kPrime = 0x100000001B3;
// 2^-32: turns a 32-bit draw into [0, 1).
constexpr double kUnit = 1.0 / 4294967296.0;
// A repeat of the previous piece weighs this much of its weight.
constexpr double kRepeatFactor = 0.1;
// The footprint of a shape the kit does not list.
constexpr std::int32_t kDefaultFootprint = 32;
constexpr std::uint16_t kFlipped = 0x20;

// `previous` may be null only while repeat_rule is false, as weighted_pick ensures.
double pick_weight(const KitPiece& piece, const KitPiece* previous, bool repeat_rule) {
    // Written as a test for above 0 because a comparison with NaN is false and so gives 0.
    double w = piece.weight > 0 ? piece.weight : 0.0;
    if (repeat_rule && piece.shape == previous->shape && piece.frame == previous->frame) w *= kRepeatFactor;
    return w;
}

std::int32_t held(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::uint32_t SplitMix64::next_u32() {
    m_state += kGolden;
    std::uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    z ^= z >> 31;
    return static_cast<std::uint32_t>(z >> 32);
}

double SplitMix64::next_unit() {
    // A double holds every 32-bit draw exactly, so even the largest, 4294967295, stays below 1.
    return next_u32() * kUnit;
}

std::uint64_t stream_seed(std::uint32_t seed, std::uint64_t salt, std::uint64_t a, std::uint64_t b) {
    std::uint64_t h = (std::uint64_t{seed} ^ kSeedMix) * kPrime;
    // Each value is mixed into the hash of those before it, so exchanging `a` and `b` generally
    // gives another stream.
    for (const std::uint64_t v : {salt, a, b}) h = (h ^ (h >> 29) ^ v) * kPrime;
    return h ^ (h >> 29);
}

std::optional<KitPiece> weighted_pick(const KitPiece* first, const KitPiece* end, SplitMix64& rng,
                                      const KitPiece* previous) {
    if (first == end) return std::nullopt;
    const auto n = static_cast<std::size_t>(end - first);
    const bool repeat_rule = previous != nullptr && n >= 2;
    double sum = 0;
    for (const KitPiece* p = first; p != end; ++p) sum += pick_weight(*p, previous, repeat_rule);
    if (!(sum > 0)) return first[rng.next_u32() % n];
    double r = sum * rng.next_unit();
    for (const KitPiece* p = first; p != end; ++p) {
        // With weights 3 and 1 and a draw of 0.8, r starts at 3.2, drops to 0.2 and then to -0.8,
        // which picks the second piece. A piece of weight 0 cannot take r below 0 and is passed
        // over.
        r -= pick_weight(*p, previous, repeat_rule);
        if (r < 0) return *p;
    }
    // Rounding in the subtractions can leave r at or just above 0 after the last piece.
    return end[-1];
}

PieceBox piece_box(const TileKit& kit, const DressItem& item) {
    std::int64_t fx = kDefaultFootprint, fy = kDefaultFootprint, fz = 0;
    if (const auto shape = kit.shapes.find(item.shape); shape != kit.shapes.end()) {
        fx = shape->second.fp.x;
        fy = shape->second.fp.y;
        fz = shape->second.fp.z;
    }
    if (item.flags & kFlipped) std::swap(fx, fy);
    PieceBox box;
    // The 1 makes both ends inclusive: x 100 with a footprint of 32 covers 69 to 100. The sum is
    // done in 64 bits and held afterwards.
    box.x0 = held(item.x - fx + 1);
    box.y0 = held(item.y - fy + 1);
    box.z0 = item.z;
    box.x1 = item.x;
    box.y1 = item.y;
    box.z1 = held(item.z + fz);
    return box;
}

}  // namespace vr
