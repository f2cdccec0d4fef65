#pragma once
// The dresser's randomness and the two small facilities every phase shares: the random stream, its
// per-phase seeding, the weighted choice of a kit piece and the world box of a placed item. One area,
// kit and seed always draw the same numbers.
#include <cstdint>
#include <optional>

#include "editor/dresser/dress_result.h"
#include "editor/dresser/tile_kit.h"

namespace vr {

// The published SplitMix64 generator, of which only the upper half of each output is used.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : m_state(seed) {}
    std::uint32_t next_u32();
    // next_u32 scaled into [0, 1).
    double next_unit();
    std::uint64_t state() const { return m_state; }

private:
    std::uint64_t m_state;
};

// The seed of one phase's stream: from the dress seed, the phase's salt and two values of its own (a
// cell, a piece or 0), so that no phase shifts another's draws.
std::uint64_t stream_seed(std::uint32_t seed, std::uint64_t salt, std::uint64_t a, std::uint64_t b);

// A piece of [first, end) chosen by weight with exactly one draw; weights below 0 (or not numbers)
// count 0, and with at least two pieces one equal to `previous` (shape and frame) weighs a tenth. All
// weights 0 picks uniformly. An empty list gives none and leaves the stream alone.
std::optional<KitPiece> weighted_pick(const KitPiece* first, const KitPiece* end, SplitMix64& rng,
                                      const KitPiece* previous);

// The world box an item occupies: x0..x1 and y0..y1 inclusive, z0 to z1.
struct PieceBox {
    std::int32_t x0 = 0, y0 = 0, z0 = 0;
    std::int32_t x1 = 0, y1 = 0, z1 = 0;

    bool operator==(const PieceBox&) const = default;
};

// The kit's footprint of the item's shape (32 x 32 x 0 for a shape the kit lacks, x and y exchanged
// for a flipped item) ending at the item's x and y and rising from its z. Sums beyond 32 bits are held
// at the range's ends.
PieceBox piece_box(const TileKit& kit, const DressItem& item);

}  // namespace vr
