// Writes the sample game folder: `make_sample_game DIR`, or with `--fight` the sample game made
// ready for a fight (a ghoul in the start room). The run script uses it when no game folder is
// named, so that the engine can be tried without the game's own files.
#include <cstdio>
#include <exception>
#include <string>

#include "samples/sample_fight.h"
#include "samples/sample_game.h"

int main(int argc, char** argv) {
    const bool fight = argc == 3 && std::string(argv[2]) == "--fight";
    if (argc != 2 && !fight) {
        std::fprintf(stderr, "usage: make_sample_game DIR [--fight]\n");
        return 2;
    }
    try {
        std::string error;
        if (!vr::kit::write_game_files(
                argv[1], vr::kit::game_files(fight ? vr::kit::sample_fight() : vr::kit::sample_game()),
                error)) {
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
