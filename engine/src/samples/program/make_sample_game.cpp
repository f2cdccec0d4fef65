// Writes the sample game folder: `make_sample_game [--layout | --stitched] DIR`. The run script uses
// it when no game folder is named, so that the engine can be tried without the game's own files;
// --layout adds the maps joined by teleporters that the layout tools derive their layouts from, and
// --stitched adds to those maps numbered as the stitched world's plan knows them.
#include <cstdio>
#include <exception>
#include <string>

#include "samples/layout_sample.h"
#include "samples/sample_game.h"

int main(int argc, char** argv) {
    const bool stitched = argc == 3 && std::string(argv[1]) == "--stitched";
    const bool layout = stitched || (argc == 3 && std::string(argv[1]) == "--layout");
    if (argc != 2 && !layout) {
        std::fprintf(stderr, "usage: make_sample_game [--layout | --stitched] DIR\n");
        return 2;
    }
    const char* dir = argv[argc - 1];
    try {
        vr::kit::SampleGameDesc game = vr::kit::sample_game();
        if (layout) {
            vr::kit::LayoutSampleDesc desc;
            desc.plan_maps = stitched;
            vr::kit::add_layout_sample(game, desc);
        }
        std::string error;
        if (!vr::kit::write_game_files(dir, vr::kit::game_files(game), error)) {
            std::fprintf(stderr, "make_sample_game: %s\n", error.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_sample_game: %s\n", e.what());
        return 1;
    }
    std::printf("%s\n", dir);
    return 0;
}
