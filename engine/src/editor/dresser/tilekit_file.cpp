/*
 * Reads the tile kit from its JSON text and writes it back in a fixed layout. Reading parses the
 * text, checks the format mark, clears the kit and fills it section by section; each record type
 * has a reader and a matching writer, and both share the piece, mask and length helpers. Absent
 * fields take defaults, while a badly typed one throws an error that names its place, which
 * read_tilekit turns into a message. Footprints beyond the possible range are held back with a
 * warning in the kit instead. Writing rounds weights and shares, so a kit can differ slightly
 * after a round trip.
 */
#include "editor/dresser/tilekit_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "editor/dresser/json_fields.h"
#include "gamedata/json_text.h"

namespace vr {

namespace {

using namespace dresser_json;

constexpr std::int32_t kWidth = 110;
// Written by write_tilekit and demanded by read_tilekit: changing it makes existing kit files
// unreadable.
constexpr const char* kFormat = "voren-tilekit";

// Help text written into the file under "doc". The reader ignores that key, so changes made to it
// in a kit file vanish at the next write. Nothing ties these lines to the code: when a record's
// layout changes, they must be changed by hand.
constexpr const char* kDocLines[] = {
    "Tile kit for the map dresser (engine/src/editor/dresser, docs/area_format).",
    "Mined from the original maps by voren_tilekit; safe to edit by hand (the dresser only reads it).",
    "A piece is [shape, frame, weight]; weight = how often the original maps use it (relative).",
    "shapes: per shape role, footprint fp [x, y, z] in world units, typeflags tflags (SOLID 2, LAND 8, ROOF "
    "0x400),",
    "  uses, most common z, frames used and the themes that use it.",
    "floors: floor materials. tiles = fill candidates (accents = tiles whose colour stands out, not used for "
    "fills);",
    "  pairs [a, b, h, v] = tile b east (+x) of a h times,",
    "  south (+y) of a v times; edge[mask] = tiles seen with that same-material neighbour mask (bit N1 E2 S4 "
    "W8).",
    "walls: wall styles. ew/ns pieces by length in 32-unit steps; post = corner/T/end pieces; jamb = posts",
    "  next to doors; door_ew/door_ns = the door used in that style's walls (the original door classes).",
    "themes: what each kind of place is made of; floor/interior_floor/water/lava/roof are floor ids,",
    "  shore[mask] = tiles laid in water cells next to land (mask bit N1 E2 S4 W8 = that neighbour is "
    "water),",
    "  wall/ledge are wall ids; scatter = share of open floor cells given a decoration.",
    "prefabs: point-of-interest object groups lifted from the original maps; items [shape, frame, dx, dy, "
    "dz,",
    "  flags, quality, npcnum, mapnum] relative to the group's box (min x, min y, floor z); size [x, y, z].",
    "adjacency: the most common piece-to-piece offsets (kind, a, b, dx, dy, dz, count).",
};

// The largest footprint a shape of the game can have: its type flags give x and y in 4 bits of
// 32-unit steps and z in 4 bits of 8-unit steps. A larger one is a typing slip, and one that spans
// millions of units makes the placement grid walk millions of cells for every piece.
constexpr KitTriple kLargestFootprint{15 * 32, 15 * 32, 15 * 8};

// In the order of KitTheme::trim_void, whose index is the side; reader and writer both walk the
// two side by side.
constexpr const char* kTrimSides[] = {"n", "e", "s", "w"};
// The index is the length in 32-unit steps, so "3" keys pieces 96 units long. Entry 0 only fills
// the place, as the loops over lengths start at 1.
constexpr const char* kLengthKeys[] = {"", "1", "2", "3", "4"};

// Halves away from zero, as the mining tool rounds.
double rounded(double value, double scale) {
    // With a scale of 1000, 0.0456 becomes 45.6, then 46, and comes out as 0.046.
    return std::round(value * scale) / scale;
}

// A decimal key ("12", " -3", "7x" reads as 7); one that starts with no number, or one beyond 32
// bits, fails naming the table it keys.
std::int32_t key_number(const std::string& key, std::string_view table) {
    // std::stoi throws invalid_argument for text without a number and out_of_range for one that is
    // too large; both derive from logic_error, so one handler covers them.
    try {
        return std::stoi(key);
    } catch (const std::logic_error&) {
        throw JsonFieldError(std::string(table) + " \"" + key + "\": expected a number as the key");
    }
}

// ---- reading ----

// An entry of one of the kit's tables, which must be an object; `read` reads it.
template <typename Read>
auto entry(const std::string& where, const OrderedJson& value, Read&& read) -> decltype(read()) {
    // The type is checked before the reader runs, so the field readers can count on an object.
    json_require_object(value, where);
    return json_within(where, read);
}

// Reads lists keyed by neighbour mask: key "5" is north (1) plus south (4). A number outside 0 to
// 15 is skipped, but a key that is no number fails the whole read. Masks the file leaves out keep
// empty lists, and so do all of them for null.
MaskLists masks_from_json(const OrderedJson& value, const char* key) {
    json_require_object_or_null(value, key);
    MaskLists masks;
    for (const auto& [key_text, list] : value.items()) {
        const std::int32_t mask = key_number(key_text, key);
        if (mask < 0 || mask >= static_cast<std::int32_t>(mask_count)) continue;
        // The capture gives the structured binding a name of its own, because not every compiler
        // lets a lambda capture the binding directly.
        masks[static_cast<std::size_t>(mask)] = json_within(
            std::string(key) + " " + key_text, [&pieces = list] { return pieces_from_json(pieces); });
    }
    return masks;
}

// Looks up the four known lengths instead of walking the members, so other keys are ignored
// without an error. Null passes the type check and is then skipped by the object test, leaving all
// lists empty.
LengthLists lengths_from_json(const OrderedJson& value, const char* key) {
    json_require_object_or_null(value, key);
    LengthLists lists;
    for (std::size_t length = 1; length < wall_lengths; ++length)
        if (value.is_object())
            if (const OrderedJson* list = json_find(value, kLengthKeys[length]))
                lists[length] = json_within(std::string(key) + " " + kLengthKeys[length],
                                            [&] { return pieces_from_json(*list); });
    return lists;
}

// A list of three or more gives x, y and z, and values after the third are ignored. A shorter
// list, a small object or a plain value gives zeros without an error.
KitTriple triple_from_json(const OrderedJson& value, const char* key) {
    KitTriple t;
    if (value.is_array() && value.size() >= 3) {
        t.x = to_int32(value[0], json_place(key, 0));
        t.y = to_int32(value[1], json_place(key, 1));
        t.z = to_int32(value[2], json_place(key, 2));
    } else if (value.is_object() && value.size() >= 3) {
        // An object of three members or more was long refused as a position, and still is.
        throw_wrong_json_type(key, "a list", value);
    }
    return t;
}

// A missing key and a list that is too short both come out as 0, 0, 0; the caller cannot tell them
// apart.
KitTriple triple_or_zero(const OrderedJson& object, const char* key) {
    const OrderedJson* v = json_find(object, key);
    return v ? triple_from_json(*v, key) : KitTriple{};
}

// The number of texts read so far is also the position of the next one, which puts the right place
// in an error message.
std::vector<std::string> texts_from_json(const OrderedJson& value, const char* key) {
    json_require_array(value, key);
    std::vector<std::string> texts;
    for (const OrderedJson& text : value) texts.push_back(json_text_of(text, json_place(key, texts.size())));
    return texts;
}

// The key is passed to json_within so that an error inside the list also names the list it was
// found in.
PieceList pieces_or_empty(const OrderedJson& object, const char* key) {
    const OrderedJson* v = json_find(object, key);
    return v ? json_within(key, [&] { return pieces_from_json(*v); }) : PieceList{};
}

// The name comes from the key in the "themes" table, as the record itself does not hold it. Floor
// and wall ids are taken as plain text without checking that they exist; TileKit's lookups return
// null for those that do not.
KitTheme theme_from_json(const std::string& name, const OrderedJson& t) {
    KitTheme theme;
    theme.name = name;
    theme.label = text_or(t, "label");
    if (const OrderedJson* maps = json_find(t, "maps")) {
        json_require_array(*maps, "maps");
        for (const OrderedJson& map : *maps)
            theme.maps.push_back(to_int32(map, json_place("maps", theme.maps.size())));
    }
    if (const OrderedJson* area_maps = json_find(t, "area_maps")) {
        json_require_object_or_null(*area_maps, "area_maps");
        // Kept as a vector in file order, so keys that read as the same number, such as "7" and
        // "07", both stay as separate entries.
        for (const auto& [key, count] : area_maps->items())
            theme.area_maps.emplace_back(key_number(key, "area_maps"), to_int32(count, "area_maps " + key));
    }
    theme.areas = int_or(t, "areas", 0);
    theme.floor = text_or(t, "floor");
    theme.interior_floor = text_or(t, "interior_floor");
    if (const OrderedJson* alt = json_find(t, "floors_alt"))
        theme.floors_alt = texts_from_json(*alt, "floors_alt");
    theme.water = text_or(t, "water");
    theme.lava = text_or(t, "lava");
    theme.roof = text_or(t, "roof");
    theme.wall = text_or(t, "wall");
    theme.ledge = text_or(t, "ledge");
    // The same default as in KitTheme; change both together, or a theme read without the field
    // differs from one made in code.
    theme.scatter = number_or(t, "scatter", 0.05);
    theme.lights = pieces_or_empty(t, "lights");
    theme.plants = pieces_or_empty(t, "plants");
    theme.trees = pieces_or_empty(t, "trees");
    theme.decor = pieces_or_empty(t, "decor");
    theme.clutter = pieces_or_empty(t, "clutter");
    theme.furniture = pieces_or_empty(t, "furniture");
    // Read by side name, so the order in the file does not matter. A side that is missing keeps an
    // empty list, and null leaves all four empty.
    if (const OrderedJson* trim = json_find(t, "trim_void")) {
        json_require_object_or_null(*trim, "trim_void");
        for (std::size_t side = 0; side < 4; ++side)
            if (trim->is_object())
                theme.trim_void[side] =
                    json_within("trim_void", [&] { return pieces_or_empty(*trim, kTrimSides[side]); });
    }
    if (const OrderedJson* shore = json_find(t, "shore")) theme.shore = masks_from_json(*shore, "shore");
    if (const OrderedJson* fallback = json_find(t, "fallback"))
        theme.fallback = texts_from_json(*fallback, "fallback");
    return theme;
}

// Fields are looked up by key, so their order in the file is free. A footprint other than 128 is
// kept as it is, and the roof phase then leaves the material unused because its tiles would not
// match a cell.
KitFloor floor_from_json(const OrderedJson& f) {
    KitFloor floor;
    floor.id = text_or(f, "id");
    floor.kind = text_or(f, "kind", "floor");
    floor.label = text_or(f, "label");
    floor.count = int_or(f, "count", 0);
    floor.z = int_or(f, "z", 0);
    floor.footprint = int_or(f, "footprint", 128);
    floor.roof_fraction = number_or(f, "roof_fraction", 0);
    floor.tiles = pieces_or_empty(f, "tiles");
    floor.accents = pieces_or_empty(f, "accents");
    if (const OrderedJson* pairs = json_find(f, "pairs")) {
        // Counts the skipped entries too, so an error names the entry's place in the file and not
        // its place among the pairs kept.
        std::size_t index = 0;
        for (const OrderedJson& pair : *pairs) {
            const std::string where = json_place("pairs", index++);
            // Stricter than the prefab items and adjacency entries: something that is not a list
            // fails the read here, where those are passed over.
            json_require_array(pair, where);
            // The writer always writes four values; a shorter entry says nothing usable.
            if (pair.size() < 4) continue;
            json_within(where, [&] {
                floor.pairs.push_back({to_int32(pair[0], "1"), to_int32(pair[1], "2"), to_int32(pair[2], "3"),
                                       to_int32(pair[3], "4")});
            });
        }
    }
    if (const OrderedJson* edge = json_find(f, "edge")) floor.edge = masks_from_json(*edge, "edge");
    return floor;
}

// The height is taken without a limit, which is why the roof and scatter phases do their sums with
// it in 64 bits.
KitWall wall_from_json(const OrderedJson& w) {
    KitWall wall;
    wall.id = text_or(w, "id");
    wall.label = text_or(w, "label");
    wall.height = int_or(w, "height", 40);
    wall.count = int_or(w, "count", 0);
    if (const OrderedJson* land_top = json_find(w, "land_top"))
        wall.land_top = json_flag_of(*land_top, "land_top");
    if (const OrderedJson* ew = json_find(w, "ew")) wall.ew = lengths_from_json(*ew, "ew");
    if (const OrderedJson* ns = json_find(w, "ns")) wall.ns = lengths_from_json(*ns, "ns");
    wall.post = pieces_or_empty(w, "post");
    wall.jamb = pieces_or_empty(w, "jamb");
    // A style without this field keeps a default piece: shape 0, frame 0, weight 1. The writer
    // does not mark it as absent, so after a write the file holds it as an ordinary door entry.
    if (const OrderedJson* door = json_find(w, "door_ew"))
        wall.door_ew = json_within("door_ew", [&] { return piece_from_json(*door); });
    if (const OrderedJson* door = json_find(w, "door_ns"))
        wall.door_ns = json_within("door_ns", [&] { return piece_from_json(*door); });
    if (const OrderedJson* quality = json_find(w, "door_quality"))
        wall.door_quality = low_bits<std::uint16_t>(*quality, "door_quality");
    if (const OrderedJson* themes = json_find(w, "themes"))
        wall.themes = json_within("themes", [&] { return theme_shares_from_json(*themes); });
    return wall;
}

// The theme is a name that is not checked here, and the position and size become zeros when they
// are missing.
KitPrefab prefab_from_json(const OrderedJson& p) {
    KitPrefab prefab;
    prefab.id = text_or(p, "id");
    prefab.label = text_or(p, "label");
    if (const OrderedJson* keywords = json_find(p, "keywords"))
        prefab.keywords = texts_from_json(*keywords, "keywords");
    prefab.theme = text_or(p, "theme");
    prefab.map = int_or(p, "map", 0);
    prefab.at = triple_or_zero(p, "at");
    prefab.size = triple_or_zero(p, "size");
    if (const OrderedJson* items = json_find(p, "items")) {
        std::size_t index = 0;
        for (const OrderedJson& e : *items) {
            const std::string where = json_place("items", index++);
            // Shape, frame and the three offsets are the least an item needs. Shorter entries and
            // those that are not lists are skipped, though the index has already counted them.
            if (!e.is_array() || e.size() < 5) continue;
            KitPrefabItem item;
            json_within(where, [&] {
                item.shape = low_bits<std::uint16_t>(e[0], "shape");
                item.frame = low_bits<std::uint16_t>(e[1], "frame");
                item.dx = to_int32(e[2], "dx");
                item.dy = to_int32(e[3], "dy");
                item.dz = to_int32(e[4], "dz");
                // The last four values are optional from the right: a list of seven sets flags and
                // quality and leaves npcnum and mapnum at 0. A value cannot be left out in the
                // middle, since the position alone tells which field it is.
                if (e.size() >= 6) item.flags = low_bits<std::uint16_t>(e[5], "flags");
                if (e.size() >= 7) item.quality = low_bits<std::uint16_t>(e[6], "quality");
                if (e.size() >= 8) item.npcnum = low_bits<std::uint8_t>(e[7], "npcnum");
                if (e.size() >= 9) item.mapnum = low_bits<std::uint8_t>(e[8], "mapnum");
            });
            prefab.items.push_back(item);
        }
    }
    return prefab;
}

// Only for warnings, in the same form a person would type into the file.
std::string triple_text(const KitTriple& t) {
    return "[" + std::to_string(t.x) + ", " + std::to_string(t.y) + ", " + std::to_string(t.z) + "]";
}

// The footprint held to 0 up to the largest a shape can have, with a warning when that changed it.
KitTriple held_footprint(std::int32_t shape, const KitTriple& fp, std::vector<std::string>& warnings) {
    // For example [3200, 64, -8] is held to [480, 64, 0]. Each axis is held on its own, so one
    // slip does not spoil the other two.
    const KitTriple held{std::clamp(fp.x, 0, kLargestFootprint.x), std::clamp(fp.y, 0, kLargestFootprint.y),
                         std::clamp(fp.z, 0, kLargestFootprint.z)};
    // Compares all three axes at once, so a shape gets one warning however many of them changed.
    if (held != fp)
        warnings.push_back("tilekit: shape " + std::to_string(shape) + ": \"fp\" " + triple_text(fp) +
                           " held to " + triple_text(held) + " (a footprint reaches 0 to " +
                           triple_text(kLargestFootprint) + ")");
    return held;
}

// The number comes from the key in the "shapes" table. The warnings list belongs to the kit being
// read and is only added to, so the warnings stand in the order of the shapes in the file.
KitShape shape_from_json(std::int32_t number, const OrderedJson& s, std::vector<std::string>& warnings) {
    KitShape shape;
    shape.shape = number;
    // A missing role and an unknown one both become none; a misspelt role raises no error.
    shape.role = role_from_name(text_or(s, "role", "none"));
    shape.name = text_or(s, "name");
    shape.fp = held_footprint(number, triple_or_zero(s, "fp"), warnings);
    if (const OrderedJson* tflags = json_find(s, "tflags"))
        shape.tflags = low_bits<std::uint16_t>(*tflags, "tflags");
    if (const OrderedJson* family = json_find(s, "family"))
        shape.family = low_bits<std::uint32_t>(*family, "family");
    shape.uses = int_or(s, "uses", 0);
    shape.nonfixed = int_or(s, "nonfixed", 0);
    shape.z = int_or(s, "z", 0);
    shape.frames = pieces_or_empty(s, "frames");
    if (const OrderedJson* themes = json_find(s, "themes"))
        shape.themes = json_within("themes", [&] { return theme_shares_from_json(*themes); });
    return shape;
}

// Each section may be missing and then stays empty. No section looks into another while reading,
// since records refer to each other by name, so the order of the blocks here is free. Expects an
// empty kit: the vectors are appended to, and an error throws with the earlier sections already
// filled in.
void read_sections(const OrderedJson& doc, TileKit& kit) {
    kit.version = int_or(doc, "version", 1);
    kit.cell = int_or(doc, "cell", 128);
    kit.source = text_or(doc, "source");
    if (const OrderedJson* counts = json_find(doc, "counts")) {
        json_require_object_or_null(*counts, "counts");
        for (const auto& [name, count] : counts->items())
            kit.counts[name] = to_int32(count, "counts " + name);
    }
    if (const OrderedJson* themes = json_find(doc, "themes")) {
        json_require_object_or_null(*themes, "themes");
        for (const auto& [name, theme] : themes->items())
            kit.themes[name] = entry("themes " + name, theme, [&theme_name = name, &theme_value = theme] {
                return theme_from_json(theme_name, theme_value);
            });
    }
    // Each entry adds exactly one floor or throws, so the size of the vector is the entry's
    // position in the file. That holds only because the kit starts out empty; walls and prefabs
    // rely on it as well.
    if (const OrderedJson* floors = json_find(doc, "floors"))
        for (const OrderedJson& floor : *floors)
            kit.floors.push_back(entry(json_place("floors", kit.floors.size()), floor,
                                       [&] { return floor_from_json(floor); }));
    if (const OrderedJson* walls = json_find(doc, "walls"))
        for (const OrderedJson& wall : *walls)
            kit.walls.push_back(
                entry(json_place("walls", kit.walls.size()), wall, [&] { return wall_from_json(wall); }));
    if (const OrderedJson* prefabs = json_find(doc, "prefabs"))
        for (const OrderedJson& prefab : *prefabs)
            kit.prefabs.push_back(entry(json_place("prefabs", kit.prefabs.size()), prefab,
                                        [&] { return prefab_from_json(prefab); }));
    if (const OrderedJson* shapes = json_find(doc, "shapes")) {
        json_require_object_or_null(*shapes, "shapes");
        for (const auto& [key, shape] : shapes->items()) {
            // Two keys can read as the same number, such as "12" and "012". The later one then
            // replaces the earlier shape, but a warning about the earlier one stays in the list.
            const std::int32_t number = key_number(key, "shapes");
            kit.shapes[number] = entry("shapes " + key, shape, [&, &shape_value = shape] {
                return shape_from_json(number, shape_value, kit.warnings);
            });
        }
    }
    if (const OrderedJson* adjacency = json_find(doc, "adjacency")) {
        std::size_t index = 0;
        for (const OrderedJson& e : *adjacency) {
            // Advanced before the length test, so entries that are skipped still count towards the
            // place an error names.
            const std::string where = json_place("adjacency", index++);
            if (!e.is_array() || e.size() < 7) continue;
            json_within(where, [&] {
                kit.adjacency.push_back({json_text_of(e[0], "kind"), low_bits<std::uint32_t>(e[1], "a"),
                                         low_bits<std::uint32_t>(e[2], "b"), to_int32(e[3], "dx"),
                                         to_int32(e[4], "dy"), to_int32(e[5], "dz"),
                                         to_int32(e[6], "count")});
            });
        }
    }
}

// ---- writing ----

// Appends a member whose key the object cannot hold yet (the keys of a sorted map), without the
// object's search for an equal key, which makes writing thousands of shapes quadratic.
void append_new_member(OrderedJson& object, std::string key, OrderedJson value) {
    // The ordered JSON keeps its object as a vector of key and value pairs, so appending to that
    // vector keeps the order. A key given twice would end up in the text twice. The target must
    // already be an object, or get_ref throws, which is why callers start from
    // OrderedJson::object().
    object.get_ref<OrderedJson::object_t&>().emplace_back(std::move(key), std::move(value));
}

// Empty lists are left out. The reader fills absent masks with empty lists, so nothing is lost on
// the way back. Mask 0, a cell with no matching neighbour, is written like the others.
OrderedJson masks_to_json(const MaskLists& masks) {
    OrderedJson out = OrderedJson::object();
    for (std::size_t mask = 0; mask < mask_count; ++mask)
        if (!masks[mask].empty()) out[std::to_string(mask)] = pieces_to_json(masks[mask]);
    return out;
}

// Starts at 1, as the reader does: anything put into entry 0 would be dropped here.
OrderedJson lengths_to_json(const LengthLists& lists) {
    OrderedJson out = OrderedJson::object();
    for (std::size_t length = 1; length < wall_lengths; ++length)
        if (!lists[length].empty()) out[kLengthKeys[length]] = pieces_to_json(lists[length]);
    return out;
}

OrderedJson triple_to_json(const KitTriple& t) {
    return OrderedJson::array({t.x, t.y, t.z});
}

// The name is left out because it becomes the key in the "themes" table. The members appear in the
// file in the order they are assigned here, so moving a line changes the layout of every kit
// written afterwards.
OrderedJson theme_to_json(const KitTheme& t) {
    OrderedJson out = OrderedJson::object();
    out["label"] = t.label;
    out["maps"] = t.maps;
    OrderedJson area_maps = OrderedJson::object();
    // Map numbers become keys, so if a number occurs twice in the vector, the last count is the
    // one written.
    for (const auto& [map, count] : t.area_maps) area_maps[std::to_string(map)] = count;
    out["area_maps"] = std::move(area_maps);
    out["areas"] = t.areas;
    out["floor"] = t.floor;
    out["interior_floor"] = t.interior_floor;
    out["floors_alt"] = t.floors_alt;
    out["water"] = t.water;
    out["lava"] = t.lava;
    out["roof"] = t.roof;
    out["wall"] = t.wall;
    out["ledge"] = t.ledge;
    out["scatter"] = rounded(t.scatter, 1000);
    out["lights"] = pieces_to_json(t.lights);
    out["plants"] = pieces_to_json(t.plants);
    out["trees"] = pieces_to_json(t.trees);
    out["decor"] = pieces_to_json(t.decor);
    out["clutter"] = pieces_to_json(t.clutter);
    out["furniture"] = pieces_to_json(t.furniture);
    OrderedJson trim = OrderedJson::object();
    // All four sides are written even when empty, unlike the masks of shore, so the file shows
    // which keys can be filled in by hand.
    for (std::size_t side = 0; side < 4; ++side) trim[kTrimSides[side]] = pieces_to_json(t.trim_void[side]);
    out["trim_void"] = std::move(trim);
    out["shore"] = masks_to_json(t.shore);
    out["fallback"] = t.fallback;
    return out;
}

// Floors are a list and not a table, so the id has to be stored in the record. Two floors with the
// same id are both written, and their order matters because find_floor returns the first.
OrderedJson floor_to_json(const KitFloor& f) {
    OrderedJson out = OrderedJson::object();
    out["id"] = f.id;
    out["kind"] = f.kind;
    out["label"] = f.label;
    out["count"] = f.count;
    out["z"] = f.z;
    out["footprint"] = f.footprint;
    out["roof_fraction"] = rounded(f.roof_fraction, 1000);
    out["tiles"] = pieces_to_json(f.tiles);
    out["accents"] = pieces_to_json(f.accents);
    OrderedJson pairs = OrderedJson::array();
    // Four values each, in the order floor_from_json reads them; it would skip a shorter entry.
    for (const KitPair& p : f.pairs) pairs.push_back(OrderedJson::array({p.a, p.b, p.h, p.v}));
    out["pairs"] = std::move(pairs);
    out["edge"] = masks_to_json(f.edge);
    return out;
}

// Written in full, defaults included, apart from lengths that have no pieces.
OrderedJson wall_to_json(const KitWall& w) {
    OrderedJson out = OrderedJson::object();
    out["id"] = w.id;
    out["label"] = w.label;
    out["height"] = w.height;
    out["count"] = w.count;
    out["land_top"] = w.land_top;
    out["ew"] = lengths_to_json(w.ew);
    out["ns"] = lengths_to_json(w.ns);
    out["post"] = pieces_to_json(w.post);
    out["jamb"] = pieces_to_json(w.jamb);
    out["door_ew"] = piece_to_json(w.door_ew);
    out["door_ns"] = piece_to_json(w.door_ns);
    out["door_quality"] = w.door_quality;
    out["themes"] = theme_shares_to_json(w.themes);
    return out;
}

OrderedJson prefab_to_json(const KitPrefab& p) {
    OrderedJson out = OrderedJson::object();
    out["id"] = p.id;
    out["label"] = p.label;
    out["keywords"] = p.keywords;
    out["theme"] = p.theme;
    out["map"] = p.map;
    out["at"] = triple_to_json(p.at);
    out["size"] = triple_to_json(p.size);
    OrderedJson items = OrderedJson::array();
    // All nine values are written even when the last ones are 0. Their order must match the
    // positions prefab_from_json reads, because the items carry no field names.
    for (const KitPrefabItem& i : p.items)
        items.push_back(
            OrderedJson::array({i.shape, i.frame, i.dx, i.dy, i.dz, i.flags, i.quality, i.npcnum, i.mapnum}));
    out["items"] = std::move(items);
    return out;
}

// The shape's number is left out, as it becomes the key in the "shapes" table. A role value beyond
// the known ones is written as "none", because role_name gives that for it.
OrderedJson shape_to_json(const KitShape& s) {
    OrderedJson out = OrderedJson::object();
    out["role"] = std::string(role_name(s.role));
    // The name is the one optional member; the reader takes an absent name as an empty text.
    if (!s.name.empty()) out["name"] = s.name;
    out["fp"] = triple_to_json(s.fp);
    out["tflags"] = s.tflags;
    out["family"] = s.family;
    out["uses"] = s.uses;
    out["nonfixed"] = s.nonfixed;
    out["z"] = s.z;
    out["frames"] = pieces_to_json(s.frames);
    out["themes"] = theme_shares_to_json(s.themes);
    return out;
}

}  // namespace

// Accepts the list form [shape, frame, weight], which is what the writer produces, and an object
// with those names. [300, 2] has no weight and gets 1. A list with fewer than two values, or any
// other kind of value, gives the default piece instead of an error.
KitPiece piece_from_json(const OrderedJson& value) {
    KitPiece piece;
    if (value.is_array() && value.size() >= 2) {
        piece.shape = low_bits<std::uint16_t>(value[0], "shape");
        piece.frame = low_bits<std::uint16_t>(value[1], "frame");
        if (value.size() >= 3) piece.weight = json_number_of(value[2], "weight");
    } else if (value.is_object()) {
        if (const OrderedJson* shape = json_find(value, "shape"))
            piece.shape = low_bits<std::uint16_t>(*shape, "shape");
        if (const OrderedJson* frame = json_find(value, "frame"))
            piece.frame = low_bits<std::uint16_t>(*frame, "frame");
        piece.weight = number_or(value, "weight", 1.0);
    }
    return piece;
}

// Anything but a list gives no pieces and no error. Each entry yields exactly one piece, so
// positions in the result match those in the file, which KitPair depends on when it refers to
// tiles by position. Errors number the pieces from 1.
PieceList pieces_from_json(const OrderedJson& value) {
    PieceList pieces;
    if (!value.is_array()) return pieces;
    pieces.reserve(value.size());
    for (const OrderedJson& piece : value)
        pieces.push_back(
            json_within(std::to_string(pieces.size() + 1), [&] { return piece_from_json(piece); }));
    return pieces;
}

// Keeps the order of the file, and gives an empty list for anything that is not an object.
std::vector<ThemeShare> theme_shares_from_json(const OrderedJson& value) {
    std::vector<ThemeShare> shares;
    if (!value.is_object()) return shares;
    for (const auto& [theme, share] : value.items()) shares.push_back({theme, json_number_of(share, theme)});
    return shares;
}

OrderedJson piece_to_json(const KitPiece& piece) {
    // Weights keep two decimals: 0.126 is written as 0.13, and one below 0.005 becomes 0.
    return OrderedJson::array({piece.shape, piece.frame, rounded(piece.weight, 100)});
}

OrderedJson pieces_to_json(const PieceList& pieces) {
    OrderedJson out = OrderedJson::array();
    for (const KitPiece& piece : pieces) out.push_back(piece_to_json(piece));
    return out;
}

// The theme becomes the key, so of two entries for the same theme only the last share is written.
OrderedJson theme_shares_to_json(const std::vector<ThemeShare>& shares) {
    OrderedJson out = OrderedJson::object();
    for (const ThemeShare& s : shares) out[s.theme] = rounded(s.share, 1000);
    return out;
}

// Returns false with a message in error. Bad JSON or a wrong format leaves the caller's kit as it
// was, but a bad field is found only after the kit has been cleared, and then it holds whatever
// was read up to that point. After a false result the kit must not be used as if it were complete.
bool read_tilekit(const std::string& text, TileKit& kit, std::string& error) {
    OrderedJson doc;
    if (!parse_json_text(text, "tilekit", doc, error)) return false;
    try {
        json_require_object(doc, "the file");
        if (text_or(doc, "format") != kFormat) {
            error = "tilekit: not a voren-tilekit file";
            return false;
        }
        // Clears records and warnings from an earlier read; read_sections appends, so without this
        // a second read would double the floors, walls and prefabs.
        kit = TileKit{};
        read_sections(doc, kit);
    } catch (const std::exception& e) {
        // A wrongly shaped value, a number out of its field's range and a key that is no number.
        error = std::string("tilekit: bad field: ") + e.what();
        return false;
    }
    return true;
}

// A kit that loads can still carry warnings about values that were held back, so a caller that
// wants to show them has to look at kit.warnings after a true result too.
bool load_tilekit(const std::string& path, TileKit& kit, std::string& error) {
    // Binary mode hands the parser the bytes of the file unchanged, without translating line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "tilekit: cannot open " + path;
        return false;
    }
    // The extra parentheses around the first iterator keep the line from being parsed as the
    // declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return read_tilekit(text, kit, error);
}

// Sections are written in a fixed order, and those that come from maps in key order, so equal kits
// give equal text. The warnings are left out, since they describe one reading and not the kit.
std::string write_tilekit(const TileKit& kit) {
    OrderedJson doc = OrderedJson::object();
    doc["format"] = kFormat;
    doc["version"] = kit.version;
    OrderedJson lines = OrderedJson::array();
    for (const char* line : kDocLines) lines.push_back(line);
    doc["doc"] = std::move(lines);
    doc["cell"] = kit.cell;
    doc["source"] = kit.source;
    OrderedJson counts = OrderedJson::object();
    // The keys of a map are distinct, which is what append_new_member requires; themes and shapes
    // meet the same condition.
    for (const auto& [name, count] : kit.counts) append_new_member(counts, name, count);
    doc["counts"] = std::move(counts);
    OrderedJson themes = OrderedJson::object();
    for (const auto& [name, theme] : kit.themes) append_new_member(themes, name, theme_to_json(theme));
    // Each finished section is moved into the document, which avoids copying its whole tree.
    doc["themes"] = std::move(themes);
    OrderedJson floors = OrderedJson::array();
    for (const KitFloor& floor : kit.floors) floors.push_back(floor_to_json(floor));
    doc["floors"] = std::move(floors);
    OrderedJson walls = OrderedJson::array();
    for (const KitWall& wall : kit.walls) walls.push_back(wall_to_json(wall));
    doc["walls"] = std::move(walls);
    OrderedJson prefabs = OrderedJson::array();
    for (const KitPrefab& prefab : kit.prefabs) prefabs.push_back(prefab_to_json(prefab));
    doc["prefabs"] = std::move(prefabs);
    OrderedJson shapes = OrderedJson::object();
    // The map is keyed by number, so shape 9 comes before shape 10; sorted as text, "10" would
    // come first.
    for (const auto& [number, shape] : kit.shapes)
        append_new_member(shapes, std::to_string(number), shape_to_json(shape));
    doc["shapes"] = std::move(shapes);
    OrderedJson adjacency = OrderedJson::array();
    // Seven values in the order read_sections expects; it skips an entry with fewer.
    for (const KitAdjacency& a : kit.adjacency)
        adjacency.push_back(OrderedJson::array({a.kind, a.a, a.b, a.dx, a.dy, a.dz, a.count}));
    doc["adjacency"] = std::move(adjacency);
    return json_width_layout(doc, kWidth) + "\n";
}

}  // namespace vr
