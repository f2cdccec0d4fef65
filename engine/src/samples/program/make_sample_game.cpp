// Writes the sample game folder: `make_sample_game DIR`. The run script uses it when no game folder
// is named, so that the engine can be tried without the game's own files.
#include <cstdio>
#include <exception>
#include <string>

#include "samples/sample_game.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_game DIR\n");
        return 2;
    }
    try {
        std::string error;
        // The folder to try the engine on has the intro movie too; the tests' folders go without.
        vr::kit::SampleGameDesc desc = vr::kit::sample_game();
        desc.intro_movie = true;
        if (!vr::kit::write_game_files(argv[1], vr::kit::game_files(desc), error)) {
            std::fprintf(stderr, "make_sample_game: %s\n", error.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_sample_game: %s\n", e.what());
        return 1;
    }
    std::printf("%s\n", argv[1]);
    return 0;
}
