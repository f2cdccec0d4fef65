#include "party/party.h"

#include <algorithm>

namespace vr {

namespace {
constexpr std::uint16_t avatar_id = 1;
}

bool Party::in_party(std::uint16_t id) const {
    return id == avatar_id || std::find(members.begin(), members.end(), id) != members.end();
}

bool Party::are_allies(std::uint16_t a, std::uint16_t b) const {
    return a != b && in_party(a) && in_party(b);
}

bool Party::pass_through(std::uint16_t mover, std::uint16_t other) const {
    return are_allies(mover, other);
}

void Party::end_talk() {
    talk_index = -1;
}

std::string Party::equip_refusal(std::uint16_t, std::uint16_t) const {
    return {};
}

bool Party::on_actor_event(std::uint16_t, std::uint32_t) {
    return false;
}

void Party::on_map_change(std::uint32_t) {}

void Party::on_theft_seen(std::uint16_t) {}

void Party::pre_tick() {}

void Party::tick() {}

void Party::reset() {
    talk_index = -1;
    members.clear();
}

void Party::register_options() {}

}  // namespace vr
