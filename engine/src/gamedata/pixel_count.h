#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vr {

// The largest picture the engine allocates in one piece: 2^28 pixels (a 16384 × 16384 square). The
// biggest pictures it ever makes are map previews of at most 4096 × 4096, so anything larger comes
// from a bad size, not from a real need, and is refused before any memory is asked for.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

// The pixel count width × height (× scale × scale), computed in 64 bits. None, with a reason in
// `error` when one is given, for a negative size or one above `cap` (`kMaxPixels` unless a caller that
// knows its pictures are larger gives its own).
std::optional<std::size_t> checked_pixel_count(std::int64_t width, std::int64_t height,
                                               std::int64_t scale = 1, std::string* error = nullptr,
                                               std::int64_t cap = kMaxPixels);

}  // namespace vr
