#include "shell/app.h"

namespace vr {

App::~App() {
    game_mode.reset();
    edit_mode.reset();
    platform.shutdown();
}

}  // namespace vr
