// The file of kept digests, read from the disk as a run reads it, asked for a file and written again.
#include <string>

#include "fuzz_input.h"
#include "gamedata/digest_cache.h"
#include "input_file.h"

VR_FUZZ_TARGET {
    const std::string& path = vr::fuzz::input_file("digests", data, size);
    vr::DigestCache cache(path);
    cache.digest(path);
    std::string error;
    cache.save(error);
    return 0;
}
