#include "samples/game_files_writer.h"

#include "samples/byte_writer.h"

namespace vr::kit {

Bytes map_items_bytes(const std::vector<MapItemDesc>& items) {
    ByteWriter w;
    for (const MapItemDesc& i : items)
        w.u16(i.x)
            .u16(i.y)
            .u8(i.z)
            .u16(i.shape)
            .u8(i.frame)
            .u16(i.flags)
            .u16(i.quality)
            .u8(i.npcnum)
            .u8(i.mapnum)
            .u16(i.next);
    return w.take();
}

Bytes glob_bytes(const std::vector<GlobItemDesc>& items) {
    ByteWriter w;
    w.u16(static_cast<std::uint32_t>(items.size()));
    for (const GlobItemDesc& i : items) w.u8(i.x).u8(i.y).u8(i.z).u16(i.shape).u8(i.frame);
    return w.take();
}

Bytes gump_pages_bytes(const std::vector<GumpPageDesc>& pages) {
    ByteWriter w;
    for (const GumpPageDesc& p : pages)
        w.u16(static_cast<std::uint16_t>(p.left))
            .u16(static_cast<std::uint16_t>(p.top))
            .u16(static_cast<std::uint16_t>(p.right))
            .u16(static_cast<std::uint16_t>(p.bottom));
    return w.take();
}

namespace {

void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

Bytes single_entry_flex(Bytes entry) {
    FlexDesc desc;
    desc.entries.push_back(std::move(entry));
    return flex_bytes(desc);
}

}  // namespace

Bytes item_cache_bytes(const std::vector<NpcDesc>& npcs) {
    Bytes c(kItemCacheSize, 0);
    for (const NpcDesc& n : npcs) {
        const std::size_t i = n.number;
        put16(c, 0x0000 + 2 * i, n.x);
        put16(c, 0x4800 + 2 * i, n.y);
        c[0x9000 + i] = n.z;
        put16(c, 0xB400 + 2 * i, n.shape);
        c[0xFC00 + i] = static_cast<std::uint8_t>(n.frame);
        put16(c, 0x12000 + 2 * i, n.flags);
        put16(c, 0x16800 + 2 * i, n.quality);
        c[0x1B000 + i] = n.number;
        c[0x1D400 + i] = n.map_num;
    }
    return single_entry_flex(std::move(c));
}

Bytes npc_data_bytes(const std::vector<NpcDesc>& npcs) {
    Bytes d(kNpcDataSize, 0);
    for (const NpcDesc& n : npcs) {
        std::uint8_t* r = d.data() + kNpcRecordSize * n.number;
        r[0] = n.strength;
        r[1] = n.dexterity;
        r[2] = n.intelligence;
        r[3] = n.hit_points;
        r[4] = n.direction;
        r[5] = static_cast<std::uint8_t>(n.last_anim);
        r[6] = static_cast<std::uint8_t>(n.last_anim >> 8);
        r[7] = static_cast<std::uint8_t>(n.frame >> 8);
        r[11] = n.alignment;
        r[12] = n.byte12;
        r[27] = static_cast<std::uint8_t>(n.actor_flags);
        r[45] = static_cast<std::uint8_t>(n.mana);
        r[46] = static_cast<std::uint8_t>(n.mana >> 8);
        r[47] = static_cast<std::uint8_t>(n.actor_flags >> 8);
        r[48] = static_cast<std::uint8_t>(n.actor_flags >> 16);
    }
    return single_entry_flex(std::move(d));
}

Bytes start_save_bytes(const std::vector<std::pair<std::string, Bytes>>& entries) {
    ByteWriter w;
    w.text("Ultima 8 SaveGame File.").u8(0).u16(static_cast<std::uint32_t>(entries.size()));
    for (const auto& [name, data] : entries) {
        w.u32(static_cast<std::uint32_t>(name.size())).text(name);
        w.u32(static_cast<std::uint32_t>(data.size())).bytes(data);
    }
    return w.take();
}

}  // namespace vr::kit
