// The story checkpoints pack: its entries, and each entry's image rebuilt from its deltas.
#include "saves/story_pack.h"
#include "fuzz_input.h"

VR_FUZZ_TARGET {
    vr::StoryPack pack;
    std::string error;
    pack.parse(vr::fuzz::bytes(data, size), error);
    std::vector<std::uint8_t> image;
    for (std::size_t i = 0; i < pack.entries().size(); ++i)
        pack.build(static_cast<std::int32_t>(i), image, error);
    return 0;
}
