// A whole save image loaded into a world, and the world saved again when it loads.
#include "fuzz_input.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "sample_world.h"

VR_FUZZ_TARGET {
    vr::World& world = vr::fuzz::tour_world();
    vr::SaveReader in(data, size);
    if (world.load_game(in)) {
        vr::SaveWriter out;
        world.save_game(out, "again");
    } else {
        // A failed load leaves an emptied world; the reset takes it back to a built one at a small
        // part of a new game's cost, so that the reader, not the set-up, takes the run's time.
        world.reset();
    }
    return 0;
}
