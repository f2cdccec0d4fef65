// Writes the sample game folder: `make_sample_game [--layout] DIR`. The run script uses it when no
// game folder is named, so that the engine can be tried without the game's own files; --layout adds
// the maps joined by teleporters that the layout tools derive their layouts from.
#include <cstdio>
#include <exception>
#include <string>

#include "samples/layout_sample.h"
#include "samples/sample_game.h"

int main(int argc, char** argv) {
    const bool layout = argc == 3 && std::string(argv[1]) == "--layout";
    if (argc != 2 && !layout) {
        std::fprintf(stderr, "usage: make_sample_game [--layout] DIR\n");
        return 2;
    }
    const char* dir = argv[argc - 1];
    try {
        vr::kit::SampleGameDesc game = vr::kit::sample_game();
        if (layout) vr::kit::add_layout_sample(game);
        std::string error;
        // The folder to try the engine on has the intro movie too; the tests' folders go without.
        game.intro_movie = true;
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
