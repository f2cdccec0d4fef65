/*
 * Packs shape properties into fixed 8-byte records and joins them into a table, optionally written
 * to a file. A record's position is its shape number, so gaps have to be filled rather than
 * skipped.
 */
#include "samples/typeflag_writer.h"

#include <stdexcept>

namespace vr::kit {
namespace {

std::uint8_t bit(bool on, int n) {
    return on ? static_cast<std::uint8_t>(1u << n) : 0;
}

std::uint8_t nibbles(std::uint8_t low, std::uint8_t high) {
    // Without this check a low value above 15 would spill into the high field: nibbles(2, 3) is
    // 0x32, but a low of 18 would alter the 3.
    if (low > 15 || high > 15) throw std::invalid_argument("type-flag nibble field above 15");
    return static_cast<std::uint8_t>(low | (high << 4));
}

}  // namespace

TypeFlagsDesc& TypeFlagsDesc::set(std::size_t n, TypeFlagDesc record) {
    // The table only grows here. The record is taken by value, so passing in an element of this
    // same table survives the resize.
    if (records.size() <= n) records.resize(n + 1);
    records[n] = record;
    return *this;
}

std::array<std::uint8_t, 8> typeflag_record(const TypeFlagDesc& r) {
    std::array<std::uint8_t, 8> b{};
    b[0] = bit(r.fixed, 0) | bit(r.solid, 1) | bit(r.land, 3) | bit(r.occludes, 4) | bit(r.noisy, 7);
    // The family takes bits 4 to 7, clear of the flags below it, so ORing the parts loses nothing.
    b[1] = bit(r.draw, 0) | bit(r.roof, 2) | bit(r.translucent, 3) | nibbles(0, r.family);
    b[2] = nibbles(r.equip_slot, r.footprint_x);
    b[3] = nibbles(r.footprint_y, r.footprint_z);
    b[4] = nibbles(r.anim_type, r.anim_param);
    b[5] = nibbles(r.anim_speed, 0) | bit(r.editor, 4) | bit(r.explosive, 5);
    b[6] = r.weight;
    b[7] = r.volume;
    // ORing can set bits on top of the fields but cannot clear one a field has set.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] |= r.extra_bits[i];
    return b;
}

Bytes typeflag_bytes(const TypeFlagsDesc& desc) {
    Bytes out;
    out.reserve(8 * desc.records.size());
    for (const auto& r : desc.records) {
        auto rec = typeflag_record(r);
        out.insert(out.end(), rec.begin(), rec.end());
    }
    return out;
}

std::filesystem::path write_typeflags(const TempDir& dir, const TypeFlagsDesc& desc,
                                      const std::string& relative) {
    return dir.write(relative, typeflag_bytes(desc));
}

}  // namespace vr::kit
