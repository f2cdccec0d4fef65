// The party's two save sections: "PRTY" with the live records, the join order, the spells in
// flight, the summoned allies and the party-wide values, then "PRT2" with each record's queued blow.
#include <algorithm>

#include "gamedata/log_line.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "party/party.h"
#include "world/actor.h"

namespace vr {

namespace {

constexpr char party_tag[] = "PRTY";
constexpr char strikes_tag[] = "PRT2";
// The reader's caps. The records are as many as companions.json may define (see
// max_companions); the other counts are far above anything a game builds.
constexpr std::uint32_t max_saved_members = Party::max_companions;
constexpr std::uint32_t max_set_strings = 1000;
constexpr std::uint32_t max_joined_names = 64;
constexpr std::uint32_t max_missiles = 256;
constexpr std::uint32_t max_summoned = 64;
// The smallest bytes an entry can take, so that a count never sizes anything past the image.
constexpr std::uint64_t min_member_bytes = 4 + 2 + 4 + 4 + 4 + 12 + 1 + 2 + 1 + 36;
constexpr std::uint64_t missile_bytes = 30;
constexpr std::uint64_t ally_bytes = 6;

void put_set(SaveWriter& out, const std::set<std::string>& texts) {
    out.put_u32(static_cast<std::uint32_t>(texts.size()));
    for (const std::string& text : texts) out.put_string(text);  // a set iterates in byte order
}

// A count from the image: held to the cap, and failing the reader when even the capped entries
// cannot lie in the bytes left. A count above its cap is damage too: the entries past the cap would
// be read as whatever follows.
std::uint32_t read_count(SaveReader& in, std::uint32_t cap, std::uint64_t min_entry_bytes) {
    const std::uint32_t count = in.read_u32();
    if (in.bad()) return 0;
    if (count > cap) {
        in.set_bad();
        return 0;
    }
    return in.check_count(count, min_entry_bytes) ? count : 0;
}

std::set<std::string> read_set(SaveReader& in) {
    std::set<std::string> texts;
    const std::uint32_t count = read_count(in, max_set_strings, 4);
    for (std::uint32_t i = 0; i < count && !in.bad(); ++i) texts.insert(in.read_string());
    return texts;
}

void put_member(SaveWriter& out, const std::string& name, const PartyMember& m) {
    out.put_string(name);
    out.put_u16(m.actor);
    out.put_u8(m.state);
    out.put_u8(m.state_before_death);
    out.put_flag(m.joined_before);
    out.put_flag(m.hidden);
    put_set(out, m.flags);
    put_set(out, m.asked);
    out.put_i32(m.home_x);
    out.put_i32(m.home_y);
    out.put_i32(m.home_z);
    out.put_u8(m.home_map);
    out.put_u16(m.target);
    out.put_flag(m.away);
    for (const std::int32_t v : {m.bark_due, m.act_due, m.cast_due, m.regen_due, m.spare_timer, m.stuck_count,
                                 m.last_x, m.last_y, m.far_steps})
        out.put_i32(v);
}

PartyMember read_member(SaveReader& in, std::string& name) {
    PartyMember m;
    name = in.read_string();
    m.actor = in.read_u16();
    m.state = in.read_u8();
    m.state_before_death = in.read_u8();
    m.joined_before = in.read_flag();
    m.hidden = in.read_flag();
    m.flags = read_set(in);
    m.asked = read_set(in);
    m.home_x = in.read_i32();
    m.home_y = in.read_i32();
    m.home_z = in.read_i32();
    m.home_map = in.read_u8();
    m.target = in.read_u16();
    m.away = in.read_flag();
    for (std::int32_t* v : {&m.bark_due, &m.act_due, &m.cast_due, &m.regen_due, &m.spare_timer, &m.stuck_count,
                            &m.last_x, &m.last_y, &m.far_steps})
        *v = in.read_i32();
    return m;
}

}  // namespace

void Party::save(SaveWriter& out) const {
    out.put_tag(party_tag);
    out.put_flag(spawned);
    const auto saved = [](const PartyMember& m) { return m.state != member_state::absent; };
    out.put_u32(static_cast<std::uint32_t>(std::count_if(records.begin(), records.end(), saved)));
    for (std::size_t i = 0; i < records.size(); ++i)
        if (saved(records[i])) put_member(out, i < definitions.size() ? definitions[i].name : "", records[i]);
    out.put_u32(static_cast<std::uint32_t>(joined.size()));
    for (const std::uint32_t index : joined) out.put_string(index < definitions.size() ? definitions[index].name : "");
    out.put_u32(static_cast<std::uint32_t>(missiles.size()));
    for (const SpellMissile& s : missiles) {
        out.put_u16(s.missile);
        out.put_u16(s.caster);
        out.put_u16(s.target);
        for (const std::int32_t v : {s.spell, s.from_x, s.from_y, s.from_z, s.elapsed, s.duration}) out.put_i32(v);
    }
    out.put_u32(static_cast<std::uint32_t>(summoned.size()));
    for (const SummonedAlly& ally : summoned) {
        out.put_u16(ally.actor);
        out.put_u32(ally.expires_at);
    }
    out.put_u16(party_foe);
    out.put_u32(idle_due);
    out.put_u32(start_tick);
    out.put_u32(last_map);
    out.put_u16(innocent_victim);

    out.put_tag(strikes_tag);
    for (const PartyMember& m : records)
        if (saved(m)) {
            out.put_u16(m.strike_target);
            out.put_u32(m.strike_due);
        }
}

std::int32_t Party::definition_named(const std::string& name) const {
    for (std::size_t i = 0; i < definitions.size(); ++i)
        if (definitions[i].name == name) return static_cast<std::int32_t>(i);
    return -1;
}

bool Party::load(SaveReader& in) {
    reset();
    if (!in.expect_tag(party_tag)) return false;
    // An image of the first engines holds the bare tags with no body: an empty party.
    if (in.peek_tag(strikes_tag)) {
        in.expect_tag(strikes_tag);
        return true;
    }
    const bool saved_spawned = in.read_flag();
    // The member each saved record went to, -1 for a record dropped.
    std::vector<std::int32_t> taken_by;
    const std::uint32_t count = read_count(in, max_saved_members, min_member_bytes);
    for (std::uint32_t i = 0; i < count && !in.bad(); ++i) {
        std::string name;
        PartyMember m = read_member(in, name);
        if (in.bad()) break;
        const std::int32_t index = definition_named(name);
        taken_by.push_back(index);
        if (index >= 0) {
            records[static_cast<std::size_t>(index)] = std::move(m);
        } else if (m.actor != 0 && m.state != member_state::absent) {
            log_line("party: the save has companion '%s', who is not in companions.json", name.c_str());
        }
    }
    const std::uint32_t joined_count = read_count(in, max_joined_names, 4);
    for (std::uint32_t i = 0; i < joined_count && !in.bad(); ++i) {
        const std::int32_t index = definition_named(in.read_string());
        if (index >= 0 && !find_joined(index)) joined.push_back(static_cast<std::uint32_t>(index));
    }
    const std::uint32_t missile_count = read_count(in, max_missiles, missile_bytes);
    for (std::uint32_t i = 0; i < missile_count && !in.bad(); ++i) {
        SpellMissile s;
        s.missile = in.read_u16();
        s.caster = in.read_u16();
        s.target = in.read_u16();
        for (std::int32_t* v : {&s.spell, &s.from_x, &s.from_y, &s.from_z, &s.elapsed, &s.duration}) *v = in.read_i32();
        missiles.push_back(s);
    }
    const std::uint32_t ally_count = read_count(in, max_summoned, ally_bytes);
    for (std::uint32_t i = 0; i < ally_count && !in.bad(); ++i) {
        SummonedAlly ally;
        ally.actor = in.read_u16();
        ally.expires_at = in.read_u32();
        summoned.push_back(ally);
    }
    party_foe = in.read_u16();
    idle_due = in.read_u32();
    start_tick = in.read_u32();
    last_map = in.read_u32();
    innocent_victim = in.read_u16();

    if (!in.bad() && in.peek_tag(strikes_tag)) {
        in.expect_tag(strikes_tag);
        for (const std::int32_t index : taken_by) {
            const std::uint16_t target = in.read_u16();
            const std::uint32_t due = in.read_u32();
            if (index < 0 || in.bad()) continue;
            records[static_cast<std::size_t>(index)].strike_target = target;
            records[static_cast<std::size_t>(index)].strike_due = due;
        }
    }
    if (in.bad()) return false;
    spawned = saved_spawned;
    if (spawned) build_recolours();
    for (PartyMember& m : records) {
        if (m.state != member_state::old_home) continue;
        m.state = member_state::in_world;
        if (const Actor* a = find_actor(m.actor)) {
            m.home_x = a->x;
            m.home_y = a->y;
            m.home_z = a->z;
            m.home_map = a->mapnum;
        }
    }
    recheck_homes = spawned;
    for (std::size_t i = 0; i < records.size(); ++i) refresh_shape(static_cast<std::int32_t>(i));
    sync_members();
    if (spawned) {
        if (!enabled)
            hide_companions();
        else
            restore_companions();  // a save made with the feature off holds them hidden
    }
    return true;
}

}  // namespace vr
