// The banter kept with a saved game ("BNTR"): the exchanges heard to the end and the points still
// quiet. The exchange being spoken is not kept; a loaded game starts with none.
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "party/banter.h"

namespace vr {

namespace {
constexpr std::uint8_t section_version = 1;
}  // namespace

void Banter::save(SaveWriter& out) const {
    out.put_tag("BNTR");
    out.put_u8(section_version);
    out.put_u32(static_cast<std::uint32_t>(done.size()));
    for (const std::string& id : done) out.put_string(id);  // the set keeps byte order
    out.put_u32(static_cast<std::uint32_t>(cooldowns.size()));
    for (const auto& [point, until] : cooldowns) {
        out.put_string(point);
        out.put_u32(until);
    }
}

bool Banter::load_state(SaveReader& in) {
    reset();
    if (!in.expect_tag("BNTR")) {
        in.set_bad();
        return false;
    }
    const std::uint8_t version = in.read_u8();
    if (in.bad() || version == 0) return false;
    // No image this engine writes holds more; a larger count means the section is damaged.
    const std::uint32_t done_count = in.read_u32();
    if (done_count > max_saved_entries) in.set_bad();
    for (std::uint32_t i = 0; i < done_count && !in.bad(); ++i) {
        std::string id = in.read_string();
        if (!in.bad()) done.insert(std::move(id));
    }
    const std::uint32_t cooldown_count = in.bad() ? 0 : in.read_u32();
    if (cooldown_count > max_saved_entries) in.set_bad();
    for (std::uint32_t i = 0; i < cooldown_count && !in.bad(); ++i) {
        std::string point = in.read_string();
        const std::uint32_t until = in.read_u32();
        if (!in.bad()) cooldowns[std::move(point)] = until;
    }
    return !in.bad();
}

}  // namespace vr
