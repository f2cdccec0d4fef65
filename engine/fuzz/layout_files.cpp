// The layout files: the atlas's layout and the world layout, both from the same text.
#include "fuzz_input.h"
#include "layout/atlas_layout_file.h"
#include "layout/world_layout_file.h"

VR_FUZZ_TARGET {
    const std::string text = vr::fuzz::text(data, size);
    std::string error;
    vr::AtlasLayout atlas;
    vr::read_atlas_layout(atlas, text, error);
    vr::WorldLayoutFile world;
    vr::read_world_layout(world, text, error);
    return 0;
}
