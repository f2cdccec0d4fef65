// The debug tools' chapters file, story_jump.json, read by a game's debug tools over the tour.
#include "fuzz_input.h"
#include "gamemode/game_mode.h"
#include "sample_world.h"
#include "temp_files.h"

namespace {

vr::GameMode& game() {
    static vr::GameMode mode(vr::fuzz::tour_game_data());
    return mode;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    game();
    return 0;
}

VR_FUZZ_TARGET {
    static const vr::fuzz::TempFiles files;
    const std::string path = files.write("story_jump.json", vr::fuzz::text(data, size));
    game().debug_tools.load_story_jump(path);
    return 0;
}
