// The command line: the input's zero bytes part its arguments.
#include "fuzz_input.h"
#include "shell/run_options.h"

VR_FUZZ_TARGET {
    std::vector<std::string> args = vr::fuzz::parts(data, size);
    if (args.size() > 64) args.resize(64);
    vr::ParseResult result = vr::parse_run_options(args);
    return result.outcome == vr::ParseOutcome::run ? 0 : 0;
}
