/*
 * Ends a run by releasing the modes, then the platform.
 */
#include "shell/app.h"

namespace vr {

App::~App() {
    viewer.reset();
    game_mode.reset();
    edit_mode.reset();
    platform.shutdown();
}

}  // namespace vr
