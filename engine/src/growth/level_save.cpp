// Levelling's save section "LVL1": the running flag, the pending points, the level records and the
// paid story steps; in a running game stat growth's block "LVL4" and companion magic's block "LVL5"
// follow.
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "growth/leveling.h"

namespace vr {

void Leveling::save(SaveWriter& out) const {
    out.put_tag("LVL1");
    out.put_flag(started);
    out.put_i32(pending_points);
    out.put_u32(static_cast<std::uint32_t>(records.size()));
    for (const auto& [id, r] : records) {
        out.put_u16(id);
        out.put_i32(r.level);
        out.put_i32(r.xp);
        out.put_flag(r.stats_kept);
    }
    out.put_u32(static_cast<std::uint32_t>(paid_steps.size()));
    for (const std::string& step : paid_steps) out.put_string(step);
    if (!started) return;
    growth.save(out);
    magic->save(out);
}

bool Leveling::load_state(SaveReader& in) {
    clear();
    if (in.remaining() < 4 || !in.expect_tag("LVL1")) {
        in.set_bad();
        return false;
    }
    if (in.bad()) return false;
    // Images written before levelling kept anything hold the bare block tags: a game without levels.
    if (in.peek_tag("LVL4")) {
        in.expect_tag("LVL4");
        if (in.peek_tag("LVL5")) in.expect_tag("LVL5");
        return !in.bad();
    }
    started = in.read_u8() != 0;
    pending_points = in.read_i32();
    // The writer never goes past these counts; a larger one is a damaged section, whose rest would
    // otherwise be read as the fields that follow.
    const std::uint32_t record_count = in.read_u32();
    if (record_count > static_cast<std::uint32_t>(max_saved_records)) return false;
    for (std::uint32_t i = 0; i < record_count && !in.bad(); ++i) {
        const std::uint16_t id = in.read_u16();
        LevelRecord r;
        r.level = clamp_level(in.read_i32());
        r.xp = in.read_i32();
        r.stats_kept = in.read_u8() != 0;
        if (!in.bad()) records[id] = r;
    }
    const std::uint32_t step_count = in.read_u32();
    if (step_count > static_cast<std::uint32_t>(max_saved_steps)) return false;
    for (std::uint32_t i = 0; i < step_count && !in.bad(); ++i) {
        std::string step = in.read_string();
        if (!in.bad()) paid_steps.insert(std::move(step));
    }
    if (!in.bad() && in.peek_tag("LVL4") && !growth.load_state(in)) return false;
    if (in.bad()) return false;
    if (in.peek_tag("LVL5")) return magic->load_state(in) && !in.bad();
    return true;
}

}  // namespace vr
