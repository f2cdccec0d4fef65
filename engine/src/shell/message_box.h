#pragma once
#include <string>

namespace vr {

// Whether a start-up failure may be shown in an error box: not in a headless run and not while the
// environment variable VOREN_NO_MESSAGE_BOX is set (to anything).
bool message_box_allowed(bool headless);

// Reports a failure that ends start-up: the text and a newline on the standard error stream, then,
// when `message_box_allowed`, the text in an SDL error box titled with the display name (SDL is
// loaded for it, and need not be running). Returns whether a box was shown.
bool report_startup_failure(const std::string& text, bool headless);

}  // namespace vr
