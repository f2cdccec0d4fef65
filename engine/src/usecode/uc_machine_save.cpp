/*
 * Writes a machine's script memory as one tagged section and reads it back: the globals, then the
 * live strings and lists under their ids, then the two id allocators. Both directions must go
 * through the parts in the same order, since nothing but the leading tag marks where a part
 * begins.
 */
#include <algorithm>
#include <vector>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "usecode/uc_machine.h"

namespace vr {

namespace {

constexpr std::string_view section_tag = "UCVM";
// Smallest records in the section, for checking a count against the bytes left: a string is its
// id and a u32 length, a list its id, element size and a u32 byte count.
constexpr std::uint64_t min_string_record = 6;
constexpr std::uint64_t min_list_record = 7;

}  // namespace

void UCMachine::save(SaveWriter& out) const {
    out.put_tag(section_tag);
    // No length goes in front, so load takes exactly globals.size() bytes here; another size would
    // shift everything that follows.
    out.append_bytes(globals);

    const auto string_order = strings.ids();
    out.put_u32(static_cast<std::uint32_t>(string_order.size()));
    for (std::uint16_t id : string_order) {
        out.put_u16(id);
        out.put_string(strings.at(id));
    }

    const auto list_order = lists.ids();
    out.put_u32(static_cast<std::uint32_t>(list_order.size()));
    for (std::uint16_t id : list_order) {
        const UCList& list = lists.at(id);
        out.put_u16(id);
        out.put_u8(static_cast<std::uint8_t>(list.element_size));
        out.put_block(list.bytes);
    }

    string_ids.save(out);
    list_ids.save(out);
}

bool UCMachine::load(SaveReader& in) {
    // Clearing first means that a missing tag also leaves an empty machine, not the previous
    // game's state.
    reset();
    if (!in.expect_tag(section_tag)) return false;

    std::vector<std::uint8_t> bits = in.read_raw(globals.size());
    if (bits.size() == globals.size()) std::copy(bits.begin(), bits.end(), globals.begin());

    const std::uint32_t string_count = in.read_u32();
    if (in.check_count(string_count, min_string_record)) {
        for (std::uint32_t i = 0; i < string_count && !in.bad(); ++i) {
            const std::uint16_t id = in.read_u16();
            std::string text = in.read_string();
            // Tested again after the reads, so a record cut off halfway is not stored.
            if (!in.bad()) strings.hold(id) = std::move(text);
        }
    }

    const std::uint32_t list_count = in.read_u32();
    if (in.check_count(list_count, min_list_record)) {
        for (std::uint32_t i = 0; i < list_count && !in.bad(); ++i) {
            const std::uint16_t id = in.read_u16();
            const std::uint8_t element_size = in.read_u8();
            std::vector<std::uint8_t> bytes = in.read_bytes();
            if (!in.bad()) lists.hold(id) = UCList{element_size, std::move(bytes)};
        }
    }

    string_ids.load(in);
    list_ids.load(in);
    // Parts read before the failure are already in place; the second reset drops them, so a load
    // succeeds whole or leaves nothing.
    if (in.bad()) {
        reset();
        return false;
    }
    return true;
}

}  // namespace vr
