/*
 * Reports a failure that ends start-up, logging the text before trying SDL so that it is kept even
 * when the library cannot be loaded.
 */
#include "shell/message_box.h"

#include <cstdlib>

#include "gamedata/log_line.h"
#include "shell/platform_config.h"
#include "shell/sdl_library.h"
#include "shell/usage.h"

namespace vr {

bool message_box_allowed(bool headless) {
    return !headless && std::getenv("VOREN_NO_MESSAGE_BOX") == nullptr;
}

bool report_startup_failure(const std::string& text, bool headless) {
    log_line("%s", text.c_str());
    if (!message_box_allowed(headless)) return false;
    std::string load_error;
    if (!load_sdl(kSdlLibrary, load_error)) return false;
    // SDL returns 0 on success, so a box it could not show gives false.
    return sdl().ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kDisplayName, text.c_str(), nullptr) == 0;
}

}  // namespace vr
