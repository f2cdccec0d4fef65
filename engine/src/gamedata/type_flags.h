#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gamedata/fix_switches.h"
#include "gamedata/shape_numbers.h"

namespace vr {

// Whether an item is drawn and collides mirrored (its item flag 0x20); exchanges x and y of a footprint.
enum class Flipped : bool { no, yes };

// The size of an item's box in world units, extending from its reference corner towards smaller x and y
// and larger z.
struct Footprint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
};

// One shape's 8-byte property record from TYPEFLAG.DAT, read in place through named fields.
struct TypeFlagRecord {
    std::array<std::uint8_t, 8> bytes{};

    bool fixed() const { return bytes[0] & 0x01; }     // not pulled to the hand, not pushed by hits
    bool solid() const { return bytes[0] & 0x02; }     // blocks movers, can be stood on
    bool land() const { return bytes[0] & 0x08; }      // a floor
    bool occludes() const { return bytes[0] & 0x10; }  // hides what lies wholly behind it
    bool noisy() const { return bytes[0] & 0x80; }
    bool draw() const { return bytes[1] & 0x01; }  // drawn even above the roof cut-off
    bool roof() const { return bytes[1] & 0x04; }
    bool translucent() const { return bytes[1] & 0x08; }  // drawn through the transform tables
    std::uint8_t family() const { return bytes[1] >> 4; }
    std::uint8_t equip_slot() const { return bytes[2] & 0x0F; }
    std::uint8_t footprint_x() const { return bytes[2] >> 4; }    // steps of 32 world units
    std::uint8_t footprint_y() const { return bytes[3] & 0x0F; }  // steps of 32 world units
    std::uint8_t footprint_z() const { return bytes[3] >> 4; }    // steps of 8 world units
    std::uint8_t anim_type() const { return bytes[4] & 0x0F; }
    std::uint8_t anim_param() const { return bytes[4] >> 4; }
    std::uint8_t anim_speed() const { return bytes[5] & 0x0F; }
    bool editor() const { return bytes[5] & 0x10; }  // shown only when editor items are shown
    bool explosive() const { return bytes[5] & 0x20; }
    std::uint8_t weight() const { return bytes[6]; }
    std::uint8_t volume() const { return bytes[7]; }

    // The item's box in world units: x and y in steps of 32, z in steps of 8; x and y exchanged when flipped.
    Footprint footprint(Flipped flipped) const {
        const std::int32_t fx = footprint_x() * 32;
        const std::int32_t fy = footprint_y() * 32;
        const std::int32_t fz = footprint_z() * 8;
        if (flipped == Flipped::yes) return {fy, fx, fz};
        return {fx, fy, fz};
    }

    // The 16-bit word the collision tests compare: byte 0 as bits 0-7, the low nibble of byte 1 as bits
    // 8-11, the high nibble of byte 5 as bits 12-15.
    std::uint16_t shape_flags() const {
        return static_cast<std::uint16_t>(bytes[0] | ((bytes[1] & 0x0F) << 8) | ((bytes[5] & 0xF0) << 8));
    }

    // Any of the 64 bits as the scripts number them: bit n is bit n mod 8 of byte n / 8; past 63 false.
    bool bit(std::uint32_t n) const { return n < 64 && ((bytes[n / 8] >> (n % 8)) & 1); }
};

// The type-flag table, held as read and as a copy with known data faults corrected. Every reader of a
// shape's properties goes through `lookup`, which follows the process-wide `bug_fixes` switch on each call.
class TypeFlags {
public:
    // Replaces the table with the whole 8-byte records of `bytes` (a trailing partial record is ignored)
    // and rebuilds the corrected copy. False, leaving the table unchanged, when fewer than 8 bytes are given.
    bool load(std::span<const std::uint8_t> bytes);

    // Rebuilds the corrected copy from the records as read. Unless the fixes are switched off, shapes 459
    // to 464 (those the table holds) lose `solid`: the game's data marks them solid by mistake.
    void apply_fixes();

    // Switches the corrections off (the data differs from the copy they were written for) or on again,
    // and rebuilds the corrected copy.
    void set_fixes_off(bool off);
    bool fixes_off() const { return m_fixes_off; }

    // The record of `shape`: the zero record past the table; otherwise the corrected record while the
    // `bug_fixes` switch is on and the record as read while it is off. The reference lives until the
    // table is next changed. Inline: the world view asks it of every item it draws.
    const TypeFlagRecord& lookup(std::uint32_t shape) const {
        // Both tables hold the same number of records.
        const std::vector<TypeFlagRecord>& records = fix_switches().bug_fixes ? m_patched : m_raw;
        return shape < records.size() ? records[shape] : zero_record;
    }

    // Writes `record` as the as-read record of `shape`, growing the table with zero records up to it, and
    // rebuilds the corrected copy. False, changing nothing, for a shape number from `shape_number_limit` on.
    bool set_record(std::uint32_t shape, const TypeFlagRecord& record);

    // The number of records as read; shapes from here on read as the zero record.
    std::size_t size() const { return m_raw.size(); }

private:
    static constexpr TypeFlagRecord zero_record{};

    std::vector<TypeFlagRecord> m_raw;
    std::vector<TypeFlagRecord> m_patched;
    bool m_fixes_off = false;
};

}  // namespace vr
