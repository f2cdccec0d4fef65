// Stat growth's progress in the save image: the block "LVL4", carried inside the levelling section.
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "growth/stat_growth.h"

namespace vr {

namespace {

// Writes and reads the progress block, and both sides must agree field by field: tag, version,
// four sets of names in fixed order, the primed flag and the session counts by id. Loading clears
// the old state first and returns false on a wrong tag, another version, a count over its limit or
// a reader gone bad. A game that starts fresh calls start instead.
constexpr std::uint8_t block_version = 1;

void put_set(SaveWriter& out, const std::set<std::string>& set) {
    out.put_u32(static_cast<std::uint32_t>(set.size()));
    for (const std::string& text : set) out.put_string(text);
}

// False when the count is beyond what the writer ever makes: the block is damaged.
bool read_set(SaveReader& in, std::set<std::string>& set) {
    const std::uint32_t count = in.read_u32();
    if (count > StatGrowth::max_saved_texts) return false;
    // Testing the reader on each round ends the loop early when the data runs out before the count
    // does.
    for (std::uint32_t i = 0; i < count && !in.bad(); ++i) set.insert(in.read_string());
    return true;
}

}  // namespace

void StatGrowth::save(SaveWriter& out) const {
    out.put_tag("LVL4");
    out.put_u8(block_version);
    put_set(out, placed);
    put_set(out, used);
    put_set(out, ordeals_done);
    put_set(out, quest_paid);
    out.put_flag(quest_primed);
    out.put_u32(static_cast<std::uint32_t>(sessions.size()));
    for (const auto& [id, counts] : sessions) {
        out.put_u16(id);
        for (const std::int32_t c : counts) out.put_i32(c);
    }
}

bool StatGrowth::load_state(SaveReader& in) {
    clear();
    if (in.remaining() < 4 || !in.expect_tag("LVL4")) {
        in.set_bad();
        return false;
    }
    if (in.bad()) return false;
    if (in.remaining() < 1) {
        in.set_bad();
        return false;
    }
    // Another version returns false without marking the reader bad, unlike a missing tag.
    if (in.read_u8() != block_version) return false;
    for (std::set<std::string>* set : {&placed, &used, &ordeals_done, &quest_paid})
        if (!read_set(in, *set)) return false;
    quest_primed = in.read_u8() != 0;
    const std::uint32_t count = in.read_u32();
    if (count > max_saved_sessions) return false;
    for (std::uint32_t i = 0; i < count && !in.bad(); ++i) {
        const std::uint16_t id = in.read_u16();
        std::array<std::int32_t, 3> counts{};
        for (std::int32_t& c : counts) c = in.read_i32();
        // An entry cut off midway is dropped instead of being stored with partial counts.
        if (!in.bad()) sessions[id] = counts;
    }
    return !in.bad();
}

void StatGrowth::clear() {
    placed.clear();
    used.clear();
    ordeals_done.clear();
    quest_paid.clear();
    sessions.clear();
    quest_primed = false;
    // Stands for no map seen yet, so the next tick notices a change and places items.
    last_map = 0xffff;
    next_quest_check = 0;
}

void StatGrowth::start() {
    clear();
    // A new game has no earlier steps to write off. With the flag clear, the first quest check
    // would mark the steps settled by then as paid without paying them.
    quest_primed = true;
}

}  // namespace vr
