// The readers of GameData's own small formats: palettes, globs and the start-of-game characters.
#include "gamedata/bytes.h"
#include "gamedata/game_data.h"

namespace vr {

bool GameData::parse_palette(std::span<const std::uint8_t> bytes) {
    // Parsed into a local first, so that a refused file leaves both colour tables as they were.
    Palette palette;
    if (!palette.parse(bytes)) return false;
    palette6 = palette.colours6;
    palette8 = palette.colours8;
    return true;
}

bool GameData::parse_xformpal(std::vector<std::uint8_t>&& bytes) {
    if (!xform_tables.parse(std::move(bytes))) return false;
    // Set only after the tables have parsed, so the flag vouches for their content.
    xform_loaded = true;
    return true;
}

// Collects the lists locally and hands them to `globs` only when every entry has passed; one bad
// entry refuses the whole file.
bool GameData::parse_globs(std::vector<std::uint8_t>&& bytes) {
    constexpr std::size_t record_size = 6;  // x, y, z, u16 shape, frame
    Flex flex;
    if (!flex.parse(std::move(bytes))) return false;
    std::vector<std::vector<GlobItem>> parsed(flex.count());
    for (std::uint32_t n = 0; n < flex.count(); ++n) {
        const auto entry = flex.entry(n);
        // Too short to hold an item count. Its list stays empty but keeps its place, so glob
        // numbers still equal entry numbers.
        if (entry.size() < 2) continue;
        const std::uint32_t count = le16(entry.data());
        // Three items need 2 + 3 * 6 = 20 bytes. An entry may be longer than its count requires,
        // but not shorter.
        if (!fits(2, std::uint64_t{count} * record_size, entry.size())) return false;
        auto& items = parsed[n];
        items.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* r = entry.data() + 2 + i * record_size;
            items.push_back({r[0], r[1], r[2], le16(r + 3), r[5]});
        }
    }
    globs = std::move(parsed);
    return true;
}

bool GameData::build_npc_list(std::vector<std::uint8_t>&& item_cache, std::vector<std::uint8_t>&& npc_data) {
    using L = NpcFileLayout;
    // Each file is checked on its own, so that the error names the one that is damaged.
    auto parse_entry_0 = [this](const char* path, std::vector<std::uint8_t>&& bytes, std::uint32_t min_size,
                                Flex& flex) {
        if (!flex.parse(std::move(bytes))) return report_damaged(path, flex.error());
        // This size check is what keeps the unchecked reads below in range: the last NPC byte read
        // is 49 * 255 + 48 = 12543, within the 12544 required.
        const std::size_t size = flex.entry(0).size();
        if (size >= min_size) return true;
        return report_damaged(path, "entry 0 holds " + std::to_string(size) + " bytes, " +
                                        std::to_string(min_size) + " needed");
    };
    Flex cache_flex;
    Flex npc_flex;
    if (!parse_entry_0("GAMEDAT/ITEMCACH.DAT", std::move(item_cache), L::min_cache_size, cache_flex) ||
        !parse_entry_0("GAMEDAT/NPCDATA.DAT", std::move(npc_data), L::min_npc_data_size, npc_flex))
        return false;
    const auto cache = cache_flex.entry(0);
    const auto data = npc_flex.entry(0);

    const std::uint8_t* c = cache.data();
    std::vector<NpcRecord> list;
    for (std::uint32_t n = 1; n < L::npc_records; ++n) {
        // Two-byte columns advance by 2 per object and one-byte columns by 1: for NPC 5 the shape
        // is at 0xB40A and z at 0x9005. A zero shape marks a number without a character.
        const std::uint16_t shape = le16(c + L::shape_column + 2 * n);
        if (shape == 0) continue;
        const std::uint8_t* d = data.data() + L::npc_record_size * n;
        NpcRecord r;
        r.number = static_cast<std::int32_t>(n);
        r.x = le16(c + L::x_column + 2 * n);
        r.y = le16(c + L::y_column + 2 * n);
        r.z = c[L::z_column + n];
        r.shape = shape;
        // The frame is split between the files: 0x12 in the cache and 0x01 in byte 7 of the NPC
        // record make 0x0112.
        r.frame = static_cast<std::uint16_t>(c[L::frame_column + n] | (d[7] << 8));
        r.flags = le16(c + L::flags_column + 2 * n);
        r.quality = le16(c + L::quality_column + 2 * n);
        r.npc_num = c[L::npc_num_column + n];
        r.map_num = c[L::map_num_column + n];
        r.strength = d[0];
        r.dexterity = d[1];
        r.intelligence = d[2];
        r.hit_points = d[3];
        r.direction = d[4];
        r.last_anim = le16(d + 5);
        r.alignment = d[11];
        r.byte12 = d[12];
        r.mana = le16(d + 45);
        // Three separate bytes, lowest first: 0x01, 0x02 and 0x03 give 0x030201, and the top byte
        // stays zero.
        r.actor_flags = static_cast<std::uint32_t>(d[27]) | (static_cast<std::uint32_t>(d[47]) << 8) |
                        (static_cast<std::uint32_t>(d[48]) << 16);
        list.push_back(r);
    }
    // Replaces the old list only now, so a damaged file leaves it untouched.
    npcs = std::move(list);
    return true;
}

}  // namespace vr
