/*
 * Serves class bodies, event offsets and names out of a script archive, choosing for a class
 * between the file's own bytes and a corrected body kept in memory. Both ways of opening end in
 * the same check of entry count and name table size. The body, size and event lookups go through
 * one private choice of body, so under unchanged switches they agree on which version is current.
 * Opening, even when it fails, and installing a body both raise the revision.
 */
#include "gamedata/usecode_file.h"

#include <algorithm>

#include "gamedata/bytes.h"
#include "gamedata/fix_switches.h"

namespace vr {
namespace {

constexpr std::uint32_t name_table_entry = 1;
constexpr std::uint32_t first_class_entry = 2;
constexpr std::uint32_t name_offset = 4;  // after a word the engine does not read
constexpr std::uint32_t name_length = 9;

// Returned by reference for a class without a corrected body, so it has to outlive the call.
const std::vector<std::uint8_t> no_patched_body;

}  // namespace

bool UsecodeFile::open(std::vector<std::uint8_t>&& bytes) {
    ++m_revision;
    return check_opened(m_flex.parse(std::move(bytes)));
}

bool UsecodeFile::open_file(const std::string& path, FileRead& read) {
    ++m_revision;
    const bool parsed = m_flex.open_file(path, read);
    if (read != FileRead::ok) return false;
    return check_opened(parsed);
}

bool UsecodeFile::check_opened(bool parsed) {
    m_error.clear();
    if (!parsed) {
        m_error = m_flex.error();
        return false;
    }
    // Classes start at entry 2, so 1431 of them need at least 1433 entries.
    if (m_flex.count() < first_class_entry + class_count) {
        m_error = "too few entries";
        return false;
    }
    // 1431 records of 13 bytes make 18603 bytes; a longer table passes.
    if (m_flex.entry(name_table_entry).size() < std::size_t{name_record_size} * class_count) {
        m_error = "short name table";
        return false;
    }
    return true;
}

std::span<const std::uint8_t> UsecodeFile::current_body(std::uint32_t c) const {
    if (c >= class_count) return {};
    if (c < m_patched_bodies.size() && !m_patched_bodies[c].empty()) {
        const auto& switches = fix_switches();
        const bool on = m_patch_switch[c] == switch_v212 ? switches.v212 : switches.bug_fixes;
        if (on) return m_patched_bodies[c];
    }
    auto entry = m_flex.entry(first_class_entry + c);
    if (entry.size() <= class_header_size) return {};
    return entry.subspan(class_header_size);
}

const std::uint8_t* UsecodeFile::class_body(std::uint32_t c) const {
    auto body = current_body(c);
    return body.empty() ? nullptr : body.data();
}

std::uint32_t UsecodeFile::class_body_size(std::uint32_t c) const {
    return static_cast<std::uint32_t>(current_body(c).size());
}

std::uint32_t UsecodeFile::event_offset(std::uint32_t c, std::uint32_t slot) const {
    if (slot >= event_slots) return 0;
    auto body = current_body(c);
    if (body.size() < event_table_size) return 0;
    // Offsets are 4 bytes each: slot 31 is read from bytes 124 to 127, the last of the 128 checked
    // for above.
    return le32(body.data() + 4 * slot);
}

std::string UsecodeFile::class_name(std::uint32_t c) const {
    if (c >= class_count) return {};
    auto table = m_flex.entry(name_table_entry);
    // Only a file that failed to open can lack the record; its classes have no names.
    if (!fits(std::uint64_t{name_record_size} * c, name_record_size, table.size())) return {};
    const auto* name = table.data() + std::size_t{name_record_size} * c + name_offset;
    // A name that fills all 9 bytes has no 0 byte, and the search then stops at the record's end
    // (4 + 9 = 13). Class 2's record starts at byte 26, its name at byte 30.
    const auto* end = std::find(name, name + name_length, std::uint8_t{0});
    return std::string(name, end);
}

bool UsecodeFile::find_text(std::string_view text) const {
    // Without this test an empty text would match at the start of the first entry that holds
    // bytes.
    if (text.empty()) return false;
    // Every entry is searched: a file opened for reading class by class is read whole at once.
    m_flex.bytes();
    for (std::uint32_t n = 0; n < m_flex.count(); ++n) {
        auto entry = m_flex.entry(n);
        if (std::search(entry.begin(), entry.end(), text.begin(), text.end(), [](std::uint8_t a, char b) {
                return a == static_cast<std::uint8_t>(b);
            }) != entry.end()) {
            return true;
        }
    }
    return false;
}

void UsecodeFile::set_patched_body(std::uint32_t c, std::vector<std::uint8_t>&& body, int switch_value) {
    if (c >= class_count) return;
    ++m_revision;
    if (m_patched_bodies.size() <= c) {
        // Both vectors grow together, so an index valid in one is valid in the other. Growing
        // moves the inner vectors but not their buffers: pointers from class_body stay good, while
        // a reference from patched_slot does not.
        m_patched_bodies.resize(c + std::size_t{1});
        m_patch_switch.resize(c + std::size_t{1}, 0);
    }
    m_patched_bodies[c] = std::move(body);
    m_patch_switch[c] = static_cast<std::uint8_t>(switch_value);
}

const std::vector<std::uint8_t>& UsecodeFile::patched_slot(std::uint32_t c) const {
    return c < m_patched_bodies.size() ? m_patched_bodies[c] : no_patched_body;
}

std::uint8_t UsecodeFile::patch_switch(std::uint32_t c) const {
    return c < m_patch_switch.size() ? m_patch_switch[c] : 0;
}

}  // namespace vr
