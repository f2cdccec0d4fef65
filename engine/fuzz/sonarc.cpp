// One Sonarc-coded sound.
#include "audio/sonarc.h"
#include "fuzz_input.h"

// The raw bytes are decoded uncopied into a fresh sample.
VR_FUZZ_TARGET {
    vr::Sample sample;
    vr::decode_sonarc(data, size, sample);
    return 0;
}
