// A shape archive (a Flex of shapes) with every frame of every shape decoded, as the world view's
// first pictures do.
#include "gamedata/shape_archive.h"
#include "fuzz_input.h"

VR_FUZZ_TARGET {
    vr::ShapeArchive archive;
    std::string error;
    if (!archive.load(vr::fuzz::bytes(data, size), error)) return 0;
    for (std::uint32_t n = 0; n < archive.count(); ++n)
        if (const vr::Shape* shape = archive.shape(n))
            for (std::uint32_t i = 0; i < shape->frame_count(); ++i) shape->frame(i);
    return 0;
}
