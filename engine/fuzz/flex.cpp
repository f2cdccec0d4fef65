// A Flex archive: the header, the entry table and every entry's bounds.
#include "gamedata/flex.h"
#include "fuzz_input.h"

VR_FUZZ_TARGET {
    vr::Flex flex;
    if (!flex.parse(vr::fuzz::bytes(data, size))) return 0;
    std::size_t sum = 0;
    for (std::uint32_t n = 0; n < flex.count(); ++n) {
        const auto entry = flex.entry(n);
        if (!entry.empty()) sum += entry.front() + entry.back();
    }
    return sum == 1 ? 0 : 0;
}
