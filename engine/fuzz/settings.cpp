// The settings file's text, read and written again.
#include "gamedata/settings.h"
#include "fuzz_input.h"

VR_FUZZ_TARGET {
    vr::Settings settings;
    settings.parse(vr::fuzz::text(data, size));
    return settings.serialize().empty() ? 1 : 0;
}
