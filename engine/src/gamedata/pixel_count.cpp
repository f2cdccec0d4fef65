/*
 * Counts the pixels of an enlarged picture one factor at a time, and turns a bad size into none
 * plus a worded reason.
 */
#include "gamedata/pixel_count.h"

namespace vr {

std::optional<std::size_t> checked_pixel_count(std::int64_t width, std::int64_t height, std::int64_t scale,
                                               std::string* error, std::int64_t cap) {
    auto fail = [&](const char* why) -> std::optional<std::size_t> {
        if (error) {
            *error = std::string(why) + ": " + std::to_string(width) + " x " + std::to_string(height);
            if (scale != 1) *error += " x " + std::to_string(scale);
        }
        return std::nullopt;
    };
    if (width < 0 || height < 0 || scale < 0) return fail("negative picture size");
    // Each factor is checked against the cap before multiplying, so no product can wrap.
    std::int64_t count = 1;
    for (std::int64_t f : {width, height, scale, scale}) {
        // A zero factor ends the count before later ones are looked at: with the default cap, 0 x
        // 2^40 gives 0, while 2^40 x 0 is refused.
        if (f == 0) return 0;
        if (f > cap || count > cap / f) return fail("picture too large");
        count *= f;
    }
    return static_cast<std::size_t>(count);
}

}  // namespace vr
