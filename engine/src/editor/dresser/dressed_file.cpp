/*
 * Turns a dressing into the text of a dressed file, and either of the two into map records.
 * write_dressed puts the whole result into ordered JSON, of which read_dressed takes back only the
 * origin and the items' game fields. dressed_items makes the records straight from a result,
 * without the text. The two ways to records differ for positions outside the map: read_dressed
 * leaves such an item out, while dressed_items moves it to the nearest allowed value.
 */
#include "editor/dresser/dressed_file.h"

#include <algorithm>
#include <cmath>

#include "editor/dresser/json_fields.h"
#include "editor/dresser/json_width_layout.h"
#include "gamedata/json_number.h"

namespace vr {

namespace {

using namespace dresser_json;

constexpr std::int32_t kWidth = 110;
// The largest x and y that fit the 16-bit fields of a map record; the limit for z below fits its 8
// bits.
constexpr std::int64_t kMaxXY = 65535;
constexpr std::int64_t kMaxZ = 255;

OrderedJson cell_json(const CellPos& cell) {
    return OrderedJson::array({cell.column, cell.row});
}

// Members are written in the order they are set here. read_item uses these names for the game
// fields, so a renamed key must change in both places; role, cell and poi are not read back.
OrderedJson item_json(const DressItem& item) {
    OrderedJson out = OrderedJson::object();
    out["shape"] = item.shape;
    out["frame"] = item.frame;
    out["x"] = item.x;
    out["y"] = item.y;
    out["z"] = item.z;
    out["flags"] = item.flags;
    out["quality"] = item.quality;
    out["npcnum"] = item.npcnum;
    out["mapnum"] = item.mapnum;
    out["role"] = item.role;
    out["cell"] = cell_json(item.cell);
    out["poi"] = item.poi;
    return out;
}

OrderedJson poi_json(const PlacedPoi& poi) {
    OrderedJson out = OrderedJson::object();
    out["id"] = poi.id;
    out["note"] = poi.note;
    out["prefab"] = poi.prefab;
    out["label"] = poi.label;
    // Rounded to two decimals: 0.876 is written as 0.88.
    out["score"] = std::round(poi.score * 100) / 100;
    out["placed"] = poi.placed;
    out["cell"] = cell_json(poi.cell);
    out["box"] = OrderedJson::array({poi.box[0], poi.box[1], poi.box[2], poi.box[3]});
    return out;
}

OrderedJson validation_json(const DressValidation& v) {
    OrderedJson out = OrderedJson::object();
    out["ok"] = v.ok;
    out["floor_covered"] = v.floor_covered;
    out["walls_closed"] = v.walls_closed;
    out["overlaps"] = v.overlaps;
    out["unsupported"] = v.unsupported;
    out["walkable"] = v.walkable;
    out["unreachable_pois"] = v.unreachable_pois;
    out["floor_cells"] = v.floor_cells;
    out["uncovered_cells"] = v.uncovered_cells;
    out["wall_links"] = v.wall_links;
    out["wall_gaps"] = v.wall_gaps;
    out["positions"] = v.positions;
    out["reachable"] = v.reachable;
    out["problems"] = v.problems;
    return out;
}

// A whole number of a member, 0 when it is missing; empty when it lies beyond 64 bits.
std::optional<std::int64_t> wide_or_zero(const OrderedJson& object, const char* key) {
    // Missing and too large stay distinct: a missing member is 0 and passes in_range, while an
    // empty value fails it and drops the item.
    const OrderedJson* v = json_find(object, key);
    return v ? json_whole_number(*v, key) : std::optional<std::int64_t>(0);
}

// A member cut to the low bits of a narrower field; a number beyond 64 bits has no low bits to keep.
template <typename T>
T cut(const OrderedJson& object, const char* key) {
    // Narrowing keeps the low bits, so 300 read into 8 bits gives 44 and -1 into 16 bits gives
    // 65535. A missing member gives 0.
    const OrderedJson* v = json_find(object, key);
    if (!v) return 0;
    const std::optional<std::int64_t> n = json_whole_number(*v, key);
    // Stops with an error, whereas a position too large for 64 bits merely drops its item.
    if (!n) throw OutOfRange("number " + v->dump() + " out of range");
    return static_cast<T>(*n);
}

// An empty value, meaning a number beyond 64 bits, counts as out of range.
bool in_range(const std::optional<std::int64_t>& v, std::int64_t high) {
    return v && *v >= 0 && *v <= high;
}

// One placed item; one that lies beyond the map is left out.
void read_item(const OrderedJson& element, std::vector<MapRecord>& items) {
    const std::optional<std::int64_t> x = wide_or_zero(element, "x");
    const std::optional<std::int64_t> y = wide_or_zero(element, "y");
    const std::optional<std::int64_t> z = wide_or_zero(element, "z");
    // Tested before the other fields are read, so an item beyond the map is dropped even if one of
    // those would raise an error. After this test the three casts below lose nothing.
    if (!in_range(x, kMaxXY) || !in_range(y, kMaxXY) || !in_range(z, kMaxZ)) return;
    MapRecord record;
    record.x = static_cast<std::uint16_t>(*x);
    record.y = static_cast<std::uint16_t>(*y);
    record.z = static_cast<std::uint8_t>(*z);
    record.shape = cut<std::uint16_t>(element, "shape");
    record.frame = cut<std::uint8_t>(element, "frame");
    record.flags = cut<std::uint16_t>(element, "flags");
    record.quality = cut<std::uint16_t>(element, "quality");
    record.npcnum = cut<std::uint8_t>(element, "npcnum");
    record.mapnum = cut<std::uint8_t>(element, "mapnum");
    items.push_back(record);
}

}  // namespace

// The order of the assignments is the order of the members in the file. Positions are written as
// the dressing holds them, with no limit applied.
std::string write_dressed(const DresserArea& area, const DressResult& result) {
    OrderedJson doc = OrderedJson::object();
    doc["format"] = "voren-dressed";
    doc["version"] = 1;
    doc["name"] = area.name;
    doc["theme"] = area.theme;
    doc["seed"] = result.seed;
    doc["cell"] = area.cell_size;
    doc["origin"] = OrderedJson::array({area.origin[0], area.origin[1], area.origin[2]});
    doc["size"] = OrderedJson::array({result.width, result.height});
    OrderedJson items = OrderedJson::array();
    for (const DressItem& item : result.items) items.push_back(item_json(item));
    doc["items"] = std::move(items);
    OrderedJson pois = OrderedJson::array();
    for (const PlacedPoi& poi : result.pois) pois.push_back(poi_json(poi));
    doc["pois"] = std::move(pois);
    OrderedJson entrances = OrderedJson::array();
    for (const CellPos& cell : result.entrances) entrances.push_back(cell_json(cell));
    doc["entrances"] = std::move(entrances);
    doc["warnings"] = result.warnings;
    doc["validation"] = validation_json(result.validation);
    return json_width_layout(doc, kWidth) + "\n";
}

// Returns false with `error` set when the text cannot be used. A failure in a later item leaves
// the earlier ones in `items`, so the outputs count only when the result is true.
bool read_dressed(const std::string& text, std::vector<MapRecord>& items, std::array<std::int32_t, 3>& origin,
                  std::string& error) {
    try {
        // The arguments ask for exceptions on malformed text, which end in the handler below, and
        // for comments in the text to be refused.
        const OrderedJson doc = OrderedJson::parse(text, nullptr, true, false);
        json_require_object(doc, "the file");
        // Checked before the outputs are reset, so a file of another format leaves the caller's
        // items and origin as they were.
        if (text_or(doc, "format") != "voren-dressed") {
            error = "dressed: format is not \"voren-dressed\"";
            return false;
        }
        origin = {0, 0, 0};
        items.clear();
        // An origin that is missing, not an array or shorter than three numbers leaves 0, 0, 0;
        // elements after the third are ignored.
        if (const OrderedJson* o = json_find(doc, "origin"); o && o->is_array() && o->size() >= 3)
            origin = {to_int32((*o)[0], "origin 1"), to_int32((*o)[1], "origin 2"),
                      to_int32((*o)[2], "origin 3")};
        const OrderedJson* list = json_find(doc, "items");
        // A file without items is valid and gives an empty list.
        if (!list) return true;
        std::size_t number = 0;
        for (const OrderedJson& element : *list) {
            // Counted from 1, so the first element is labelled "items 1".
            const std::string where = "items " + std::to_string(++number);
            json_require_object(element, where);
            json_within(where, [&] { read_item(element, items); });
        }
    } catch (const std::exception& e) {
        // Parser errors and those raised for single fields both arrive here and become one line of
        // text, so no standard exception reaches the caller.
        error = std::string("dressed: ") + e.what();
        return false;
    }
    return true;
}
// One record for each item in the order of placing, with those of role "roof" left out unless
// keep_roofs is set.
std::vector<MapRecord> dressed_items(const DressResult& result, bool keep_roofs) {
    std::vector<MapRecord> records;
    records.reserve(result.items.size());
    for (const DressItem& item : result.items) {
        if (!keep_roofs && item.role == "roof") continue;
        MapRecord r;
        // Clamped before narrowing, as a plain cast would wrap: x 70000 becomes 65535 and not
        // 4464, and -5 becomes 0.
        r.x = static_cast<std::uint16_t>(std::clamp<std::int64_t>(item.x, 0, kMaxXY));
        r.y = static_cast<std::uint16_t>(std::clamp<std::int64_t>(item.y, 0, kMaxXY));
        r.z = static_cast<std::uint8_t>(std::clamp<std::int64_t>(item.z, 0, kMaxZ));
        r.shape = item.shape;
        // Only the low 8 bits of the frame fit the record, so frame 291 becomes 35, the same cut
        // read_item makes.
        r.frame = static_cast<std::uint8_t>(item.frame & 0xFF);
        r.flags = item.flags;
        r.quality = item.quality;
        r.npcnum = item.npcnum;
        r.mapnum = item.mapnum;
        records.push_back(r);
    }
    return records;
}

}  // namespace vr
