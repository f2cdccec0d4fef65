/*
 * Looks up where a class handles an event slot and spawns a process there for the item, its first
 * turn outside this call.
 */
#include "gamedata/usecode_file.h"
#include "usecode/uc_machine.h"

namespace vr {

std::uint16_t UCMachine::call_event(std::uint16_t code_class, std::uint32_t slot, std::uint16_t item,
                                    std::span<const std::uint8_t> args) {
    if (!file) return 0;
    const std::uint32_t offset = file->event_offset(code_class, slot);
    if (offset == 0) return 0;
    return spawn(code_class, static_cast<std::uint16_t>(offset), item, args, RunNow::no);
}

}  // namespace vr
