// The process factory of a load: one fresh object per save tag, which the kernel then fills from the
// image.
#include <memory>
#include <string_view>

#include "usecode/uc_process.h"
#include "world/world.h"

namespace vr {

std::unique_ptr<Process> World::make_saved_process(std::string_view tag) {
    // Tags are 4 to 10 characters; anything else is unknown without comparing.
    if (tag.size() < 4 || tag.size() > 10) return nullptr;
    if (tag == "usecode")
        return std::make_unique<UCProcess>(usecode, 0, 0, false, std::vector<std::uint8_t>{},
                                           std::vector<std::uint8_t>{});
    if (processes)
        if (std::unique_ptr<Process> process = processes->saved_process(tag)) return process;
    if (hits)
        if (std::unique_ptr<Process> process = hits->saved_process(tag)) return process;
    return nullptr;
}

}  // namespace vr
