// A PNG picture as the party's portraits and paperdoll sheets are read: decoded and matched to the
// tour's palette and translucency tables.
#include "fuzz_input.h"
#include "gamedata/png_file.h"
#include "sample_world.h"
#include "temp_files.h"

// Built before the first input, so that no input carries the set-up's cost.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vr::fuzz::tour_game_data();
    return 0;
}

VR_FUZZ_TARGET {
    static const vr::fuzz::TempFiles files;
    const vr::GameData& game = vr::fuzz::tour_game_data();
    const std::string path = files.write("picture.png", vr::fuzz::text(data, size));
    vr::IndexedPicture picture;
    std::string error;
    vr::load_png_indexed(path, game.palette8, game.xform_loaded ? &game.xform_tables : nullptr, picture, &error);
    return 0;
}
