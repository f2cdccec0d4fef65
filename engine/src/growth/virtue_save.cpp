// The virtues' section of the save image: the eight values and every mark, so that points, paid
// deeds and story marks outlive a save.
#include <algorithm>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "growth/virtues.h"

namespace vr {
namespace {

constexpr std::uint8_t section_version = 1;
// A count from a damaged image must not have us read marks for ever; no game comes near it.
constexpr std::uint32_t max_marks = 100000;

}  // namespace

bool Virtues::has_state() const {
    return total() > 0 || !marks.empty();
}

void Virtues::save(SaveWriter& out) const {
    out.put_tag("VIRT");
    out.put_u8(section_version);
    out.put_u8(static_cast<std::uint8_t>(virtue_count));
    for (std::int32_t value : values) out.put_i32(value);
    out.put_u32(static_cast<std::uint32_t>(marks.size()));
    for (const std::string& mark : marks) out.put_string(mark);
}

bool Virtues::load_state(SaveReader& in) {
    reset();
    if (!in.expect_tag("VIRT")) return false;
    if (in.read_u8() != section_version) return false;
    const std::uint8_t count = in.read_u8();
    for (std::uint8_t i = 0; i < count && !in.bad(); ++i) {
        const std::int32_t value = in.read_i32();
        if (i < virtue_count) values[i] = std::clamp(value, 0, std::max(0, maximum));
    }
    const std::uint32_t mark_count = std::min(in.read_u32(), max_marks);
    for (std::uint32_t i = 0; i < mark_count && !in.bad(); ++i) {
        std::string mark = in.read_string();
        if (!in.bad()) marks.insert(std::move(mark));
    }
    return !in.bad();
}

}  // namespace vr
