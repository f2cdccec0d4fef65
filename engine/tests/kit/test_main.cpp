// Every test program starts here: tests run with a temporary HOME and working folder, so that
// nothing they do can touch the user's settings, saves or the source tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "samples/temp_dir.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    vr::kit::TempDir home;
    vr::kit::TempDir work;
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("VOREN_GAME");
    setenv("VOREN_NO_MESSAGE_BOX", "1", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::filesystem::current_path(work.path());
    int rc = RUN_ALL_TESTS();
    std::filesystem::current_path(home.path().parent_path());
    return rc;
}
