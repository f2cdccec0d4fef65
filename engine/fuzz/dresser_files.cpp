// The dresser's files: the first byte chooses the tile kit (read, then written again) or a dressed
// area's file; the rest is the text.
#include "editor/dresser/dressed_file.h"
#include "editor/dresser/tilekit_file.h"
#include "fuzz_input.h"

VR_FUZZ_TARGET {
    if (size == 0) return 0;
    const std::string text = vr::fuzz::text(data + 1, size - 1);
    std::string error;
    if (data[0] % 2 == 0) {
        vr::TileKit kit;
        if (vr::read_tilekit(text, kit, error)) vr::write_tilekit(kit);
    } else {
        std::vector<vr::MapRecord> items;
        std::array<std::int32_t, 3> origin{};
        vr::read_dressed(text, items, origin, error);
    }
    return 0;
}
