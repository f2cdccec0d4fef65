// A `--play` script.
#include "fuzz_input.h"
#include "gamemode/input_script.h"

// Events go into a fresh list, dropped when the input ends.
VR_FUZZ_TARGET {
    std::vector<vr::ScriptedEvent> events;
    vr::parse_input_script(vr::fuzz::text(data, size), 320, 200, events);
    return 0;
}
