// Companion magic's game state in the save image: the block "LVL5" inside the levelling section.
// Layout: docs/companion_magic_save.md.
#include <array>
#include <string_view>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "growth/companion_magic.h"

namespace vr {

namespace {

constexpr std::string_view block_tag = "LVL5";
constexpr std::uint8_t block_version = 1;

// The sections an image may hold right after the levelling section. Images written before
// companion magic kept state hold the block's bare tag followed straight by one of these.
constexpr std::array<std::string_view, 6> following_sections = {"BNTR", "CRTR", "VIRT", "SPBK", "RKFL", "END."};

void put_set(SaveWriter& out, const std::set<std::string>& set) {
    out.put_u32(static_cast<std::uint32_t>(set.size()));
    for (const std::string& text : set) out.put_string(text);
}

// False when the count is beyond what the writer ever makes: the block is damaged, and the bytes
// after the cap would be read as the fields that follow.
bool read_set(SaveReader& in, std::set<std::string>& set) {
    const std::uint32_t count = in.read_u32();
    if (count > CompanionMagic::max_saved_names) return false;
    for (std::uint32_t i = 0; i < count && !in.bad(); ++i) {
        std::string name = in.read_string();
        if (!in.bad()) set.insert(std::move(name));
    }
    return !in.bad();
}

bool bare_tag_follows(const SaveReader& in) {
    for (const std::string_view tag : following_sections)
        if (in.peek_tag(tag)) return true;
    return false;
}

}  // namespace

void CompanionMagic::save(SaveWriter& out) const {
    out.put_tag(block_tag);
    out.put_u8(block_version);
    out.put_u32(static_cast<std::uint32_t>(doses_left.size()));
    for (const auto& [companion, spells] : doses_left) {
        out.put_string(companion);
        out.put_u32(static_cast<std::uint32_t>(spells.size()));
        for (const auto& [spell, left] : spells) {
            out.put_string(spell);
            out.put_i32(left);
        }
    }
    put_set(out, learned);
    put_set(out, warned_low);
    put_set(out, warned_out);
}

bool CompanionMagic::load_state(SaveReader& in) {
    clear();
    if (in.remaining() < 4 || !in.expect_tag(block_tag)) {
        in.set_bad();
        return false;
    }
    if (in.bad()) return false;
    if (bare_tag_follows(in)) return true;
    if (in.remaining() < 1) {
        in.set_bad();
        return false;
    }
    if (in.read_u8() == 0) return false;
    const std::uint32_t count = in.read_u32();
    if (count > max_saved_companions) return false;
    for (std::uint32_t i = 0; i < count && !in.bad(); ++i) {
        std::string companion = in.read_string();
        const std::uint32_t spells = in.read_u32();
        if (spells > max_saved_spells) return false;
        for (std::uint32_t k = 0; k < spells && !in.bad(); ++k) {
            std::string spell = in.read_string();
            const std::int32_t left = in.read_i32();
            if (!in.bad()) doses_left[companion][std::move(spell)] = left;
        }
    }
    for (std::set<std::string>* set : {&learned, &warned_low, &warned_out})
        if (in.bad() || !read_set(in, *set)) return false;
    return !in.bad();
}

}  // namespace vr
