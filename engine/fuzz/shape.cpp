// A single shape: its header, frame table and every frame decoded and cached.
#include "gamedata/shape.h"
#include "fuzz_input.h"

VR_FUZZ_TARGET {
    vr::Shape shape;
    if (!shape.parse(std::span<const std::uint8_t>(data, size))) return 0;
    for (std::uint32_t i = 0; i < shape.frame_count(); ++i) shape.frame(i);
    return 0;
}
