// The settings file, read from the disk as a run reads it, and written again.
#include <string>

#include "fuzz_input.h"
#include "gamedata/settings.h"
#include "input_file.h"

VR_FUZZ_TARGET {
    const std::string& path = vr::fuzz::input_file("voren.cfg", data, size);
    vr::Settings settings;
    settings.load(path);
    settings.set_string("fuzzed", "1");
    settings.save();
    return settings.serialize().empty() ? 1 : 0;
}
