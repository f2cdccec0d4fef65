/*
 * Turns the raw item list of a map into records, works out which record lies inside which, and
 * moves the nested result to and from a saved game. Data runs from an archive entry through
 * parse_item_list to nest_item_list, and save_nested_list and load_nested_list carry the nested
 * form. That saved form has its own field layout, so the writer, the reader and the byte count per
 * record have to change together.
 */
#include "world/item_list.h"

#include <algorithm>

#include "gamedata/bytes.h"
#include "gamedata/flex.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "gamedata/type_flags.h"
#include "gamedata/world_ids.h"

namespace vr {

namespace {

// The shape family whose items hold other items.
// One saved record: x, y, z, shape, frame, flags, quality, npcnum, mapnum, container.
constexpr std::uint64_t saved_record_bytes = 2 + 2 + 1 + 2 + 1 + 2 + 2 + 1 + 1 + 4;

}  // namespace

std::vector<MapRecord> parse_item_list(std::span<const std::uint8_t> bytes) {
    std::vector<MapRecord> records;
    records.reserve(bytes.size() / map_record_size);
    // Testing for a whole record before reading drops a partial tail: 40 bytes give two records
    // and the last 8 are left alone.
    for (std::size_t at = 0; at + map_record_size <= bytes.size(); at += map_record_size) {
        const std::uint8_t* p = bytes.data() + at;
        MapRecord r;
        r.x = le16(p);
        r.y = le16(p + 2);
        r.z = p[4];
        r.shape = le16(p + 5);
        r.frame = p[7];
        r.flags = le16(p + 8);
        r.quality = le16(p + 10);
        r.npcnum = p[12];
        r.mapnum = p[13];
        r.next = le16(p + 14);
        records.push_back(r);
    }
    return records;
}

std::vector<MapRecord> read_item_list(const Flex& archive, std::uint32_t map) {
    return parse_item_list(archive.entry(map));
}

std::vector<NestedRecord> nest_item_list(const std::vector<MapRecord>& records, const TypeFlags& types) {
    std::vector<NestedRecord> list;
    list.reserve(records.size());
    std::vector<std::int32_t> open;  // indices of the open containers, innermost last
    // With containers 0 and 1 open, x = 2 keeps both and gives parent 1, while x = 1 closes the
    // inner one and gives parent 0. An x that matches no open depth, such as the map coordinate
    // 9151, empties the stack and gives parent -1.
    for (const MapRecord& r : records) {
        while (!open.empty() && open.size() != r.x) open.pop_back();
        const std::int32_t index = static_cast<std::int32_t>(list.size());
        list.push_back({r, open.empty() ? -1 : open.back()});
        // Opened only after its own record is stored, so a container never becomes its own parent
        // and links point backwards, as load_nested_list demands.
        if (types.lookup(r.shape).family() == item_family::container) open.push_back(index);
    }
    return list;
}

void save_nested_list(SaveWriter& out, const std::vector<NestedRecord>& list) {
    out.put_u32(static_cast<std::uint32_t>(list.size()));
    for (const NestedRecord& n : list) {
        const MapRecord& r = n.record;
        out.put_u16(r.x);
        out.put_u16(r.y);
        out.put_u8(r.z);
        out.put_u16(r.shape);
        out.put_u8(r.frame);
        out.put_u16(r.flags);
        out.put_u16(r.quality);
        out.put_u8(r.npcnum);
        out.put_u8(r.mapnum);
        // A parent of -1 goes out as 0xFFFFFFFF and turns back into -1 through the cast in
        // load_nested_list.
        out.put_u32(static_cast<std::uint32_t>(n.container));
    }
}

std::vector<NestedRecord> load_nested_list(SaveReader& in) {
    const std::uint32_t count = std::min(in.read_u32(), max_saved_list_records);
    // A saved count of zero also gives an empty list, so only the reader's flag tells the two
    // apart.
    if (in.bad() || !in.check_count(count, saved_record_bytes)) return {};
    std::vector<NestedRecord> list(count);
    for (std::int32_t index = 0; index < static_cast<std::int32_t>(count); ++index) {
        NestedRecord& n = list[index];
        MapRecord& r = n.record;
        r.x = in.read_u16();
        r.y = in.read_u16();
        r.z = in.read_u8();
        r.shape = in.read_u16();
        r.frame = in.read_u8();
        r.flags = in.read_u16();
        r.quality = in.read_u16();
        r.npcnum = in.read_u8();
        r.mapnum = in.read_u8();
        n.container = static_cast<std::int32_t>(in.read_u32());
        // The world follows these links; one that does not point back into the list is damage.
        if (n.container < -1 || n.container >= index) in.set_bad();
    }
    return list;
}

}  // namespace vr
