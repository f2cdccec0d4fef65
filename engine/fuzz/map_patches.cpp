// The map patches file.
#include "world/map_patches.h"
#include "fuzz_input.h"

VR_FUZZ_TARGET {
    std::string error;
    vr::read_map_patches(vr::fuzz::text(data, size), error);
    return 0;
}
