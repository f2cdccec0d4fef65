// The usecode file: the archive, the class bodies, their event tables and names.
#include "gamedata/usecode_file.h"
#include "fuzz_input.h"

VR_FUZZ_TARGET {
    vr::UsecodeFile file;
    if (!file.open(vr::fuzz::bytes(data, size))) return 0;
    for (std::uint32_t c = 0; c < vr::UsecodeFile::class_count; ++c) {
        file.class_body(c);
        file.class_name(c);
        for (std::uint32_t slot = 0; slot < 32; ++slot) file.event_offset(c, slot);
    }
    return 0;
}
