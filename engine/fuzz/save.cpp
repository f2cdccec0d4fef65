// A whole save image loaded into a world, and the world saved again when it loads.
#include "fuzz_input.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "sample_world.h"

// The world is built before the first input, so that no input carries the set-up's cost.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vr::fuzz::tour_world();
    return 0;
}

VR_FUZZ_TARGET {
    vr::World& world = vr::fuzz::tour_world();
    vr::SaveReader in(data, size);
    if (world.load_game(in)) {
        vr::SaveWriter out;
        world.save_game(out, "again");
    }
    // Every input ends with the world as the game's set-up built it (a failed load leaves it emptied,
    // a good one holds the image), at a small part of a new game's cost. So each input starts from the
    // same world and leaves the heap holding what it held before: libFuzzer runs an input again, and
    // then searches the whole heap for leaks, whenever an input ends holding more blocks than it began
    // with, which a world kept loaded between inputs would do at most inputs.
    world.reset();
    return 0;
}
