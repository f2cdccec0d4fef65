#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/flex.h"

namespace vr {

// The game's compiled scripts (EUSECODE.FLX and its language variants) held in memory, with the corrected
// class bodies installed at start-up. Every lookup reads the `bug_fixes` and `v212` switches afresh, so
// a change of either takes effect at the next call.
class UsecodeFile {
public:
    // Classes 0 to 1430; class c is entry c + 2 of the archive and record c of the name table (entry 1).
    static constexpr std::uint32_t class_count = 1431;
    static constexpr std::uint32_t name_record_size = 13;
    static constexpr std::uint32_t class_header_size = 12;  // in front of every body; not interpreted
    static constexpr std::uint32_t event_slots = 32;
    // A body shorter than its table of 32 event offsets has no event table.
    static constexpr std::uint32_t event_table_size = 4 * event_slots;
    // Which switch governs a corrected body: this value for `v212`, any other for `bug_fixes`.
    static constexpr std::uint8_t switch_v212 = 1;

    // Takes the whole file (the caller's vector is left empty) and checks that it is a Flex archive that
    // holds every class and a whole name table. On failure `error()` gives the archive's own reason,
    // "too few entries" or "short name table". Corrected bodies already installed are kept.
    bool open(std::vector<std::uint8_t>&& bytes);
    // The same for the file at `path`, whose classes are read when first asked for (Flex::open_file);
    // `read` says how a file that does not read failed.
    bool open_file(const std::string& path, FileRead& read);

    // Empty after a successful open, else the reason of the failure.
    const std::string& error() const { return m_error; }

    // The first byte of class c's current body: its corrected body while that is active, else the bytes
    // after the 12-byte header of its entry. Null for c past 1430 or a class without a body (an entry of
    // 12 bytes or less). Valid until a corrected body of that class is installed again.
    const std::uint8_t* class_body(std::uint32_t c) const;

    // The size of class c's current body; 0 when class_body(c) is null.
    std::uint32_t class_body_size(std::uint32_t c) const;

    // The code offset of class c's handler for an event slot, from its current body; 0 for no handler,
    // a slot past 31, a class past 1430 or a body too short to hold the event table.
    std::uint32_t event_offset(std::uint32_t c, std::uint32_t slot) const;

    // Class c's name: bytes 4 to 12 of its name record up to the first 0 byte; empty past class 1430.
    std::string class_name(std::uint32_t c) const;

    // Whether `text` occurs inside one entry of the file (not across two, not in corrected bodies);
    // false for an empty text.
    bool find_text(std::string_view text) const;

    // Installs `body` (complete with its event table) as class c's corrected body, governed by the
    // `v212` switch when `switch_value` is `switch_v212` and by `bug_fixes` otherwise. An empty body
    // leaves the class on the file's code. Ignored for c past 1430.
    void set_patched_body(std::uint32_t c, std::vector<std::uint8_t>&& body, int switch_value);

    // Class c's corrected body whether or not it is active; an empty body when it has none.
    const std::vector<std::uint8_t>& patched_slot(std::uint32_t c) const;

    // The switch value stored with class c's corrected body; 0 when it has none.
    std::uint8_t patch_switch(std::uint32_t c) const;

    // The archive as read, for the few readers that search it whole.
    const Flex& flex() const { return m_flex; }

    // Changes at every open and every corrected body installed, so that a reader that keeps
    // something worked out from the bodies knows when to work it out again. A switch changing
    // which body is current does not change it.
    std::uint64_t revision() const { return m_revision; }

private:
    // The checks after the archive parsed (or failed to); the error text on failure.
    bool check_opened(bool parsed);
    std::span<const std::uint8_t> current_body(std::uint32_t c) const;

    Flex m_flex;
    std::vector<std::vector<std::uint8_t>> m_patched_bodies;  // by class; shorter when the rest have none
    std::vector<std::uint8_t> m_patch_switch;                 // parallel to m_patched_bodies
    std::string m_error;
    std::uint64_t m_revision = 0;
};

}  // namespace vr
