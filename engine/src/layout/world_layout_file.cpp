// Reading and writing the stitched keys of world_layout.json. Files are edited by hand and by the
// editor: unusable arrays take their defaults, while a value of the wrong type fails the read in one
// line rather than being guessed at.
#include "layout/world_layout_file.h"

#include <cctype>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "gamedata/json_field.h"
#include "gamedata/json_number.h"
#include "gamedata/json_text.h"
#include "layout/json_text.h"

namespace vr {

namespace {

using json = OrderedJson;

constexpr std::int32_t min_i32 = std::numeric_limits<std::int32_t>::min();

// Checks and reads values within one object; the first failure keeps its message in `error`.
class Fields {
public:
    Fields(const json& object, std::string where, std::string& error)
        : m_object(object), m_where(std::move(where)), m_error(error) {}

    bool text(const char* key, std::string& out) {
        return json_read_text(m_object, key, out) || fail(key, "a string");
    }
    bool i32(const char* key, std::int32_t& out) {
        return json_read_i32(m_object, key, out) || fail(key, "a 32-bit integer");
    }
    bool u32(const char* key, std::uint32_t& out) {
        return json_read_u32(m_object, key, out) || fail(key, "an unsigned 32-bit integer");
    }
    // An array of exactly `n` numbers fills `out`; any other length leaves it alone. A wrong element
    // type fails. `taken` tells whether the array was used.
    template <typename T, std::size_t N>
    bool numbers(const char* key, std::array<T, N>& out, bool* taken = nullptr) {
        const json* v = json_find(m_object, key);
        // A missing key, a non-array and a wrong length all pass without touching `out` or
        // `taken`, so the caller's default stands. That is how a link with "from": [1, 2] ends up
        // with has_from false instead of failing the read.
        if (!v || !v->is_array() || v->size() != N) return true;
        // All elements are checked before the first is stored, so a bad one never leaves `out`
        // half filled. The signedness of T picks both the range check and the wording of the
        // message.
        for (const json& e : *v)
            if (!(std::is_signed_v<T> ? json_is_i32(e) : json_is_u32(e)))
                return fail(key, std::is_signed_v<T> ? "32-bit integers" : "unsigned 32-bit integers", "hold");
        for (std::size_t i = 0; i < N; ++i)
            out[i] = static_cast<T>(std::is_signed_v<T> ? json_as_i32((*v)[i]) : json_as_u32((*v)[i]));
        if (taken) *taken = true;
        return true;
    }
    // Builds messages such as: link 2: "id" must be a 32-bit integer, or with the other verb: seam
    // 4-9: "offset" must hold 32-bit integers. It returns false so that it can end a || chain or a
    // return statement; callers stop at the first false, which keeps the first message.
    bool fail(const char* key, const char* what, const char* verb = "be") {
        m_error = m_where + "\"" + key + "\" must " + verb + " " + what;
        return false;
    }

private:
    // The object and the error text are held by reference, so both must outlive this reader. The
    // prefix is held by value because callers build it from temporaries.
    const json& m_object;
    std::string m_where;
    std::string& m_error;
};

bool read_portal(const json& p, const std::string& where, SeamPortal& portal, std::string& error) {
    if (!p.is_object()) return error = where + "a portal is not an object", false;
    Fields f(p, where + "portal: ", error);
    // Stays 0, 0, 0 when "at" is missing or does not have three elements.
    std::array<std::int32_t, 3> at{};
    if (!f.u32("map", portal.map) || !f.u32("to_map", portal.to_map) || !f.u32("id", portal.id) ||
        !f.numbers("at", at))
        return false;
    portal.x = at[0];
    portal.y = at[1];
    portal.z = at[2];
    return true;
}

// One seam element; `keep` is false for a seam kept as a teleport.
bool read_seam(const json& s, LayoutSeam& seam, bool& keep, std::string& error) {
    // A non-object element takes the same path as one without "maps" and fails the read, whereas
    // read_list skips non-objects among links and variants.
    const json* maps = s.is_object() ? json_find(s, "maps") : nullptr;
    if (!maps || !maps->is_array() || maps->size() != 2 || !json_is_u32((*maps)[0]) ||
        !json_is_u32((*maps)[1]))
        return error = "a seam needs \"maps\": [a, b]", false;
    seam.a = json_as_u32((*maps)[0]);
    seam.b = json_as_u32((*maps)[1]);
    // Built before the swap below, so messages name the pair in the order the file gives it.
    const std::string where = "seam " + std::to_string(seam.a) + "-" + std::to_string(seam.b) + ": ";
    Fields f(s, where, error);
    std::string mode = "walk";
    if (!f.text("mode", mode)) return false;
    // Any mode other than "teleport" counts as walkable, including a missing one. For a teleport
    // seam the remaining keys are not looked at, so a wrong type there does not fail the read.
    keep = mode != "teleport";
    if (!keep) return true;

    // Two or three elements are used and later ones ignored: [5, -3] gives dx 5, dy -3 and dz 0. A
    // shorter array leaves the whole offset at zero.
    if (const json* offset = json_find(s, "offset"); offset && offset->is_array() && offset->size() >= 2) {
        std::int32_t* parts[] = {&seam.dx, &seam.dy, &seam.dz};
        for (std::size_t i = 0; i < 3 && i < offset->size(); ++i) {
            // The swap below negates; the one value without a negation is refused with the others.
            if (!json_is_i32((*offset)[i]) || json_as_i32((*offset)[i]) == min_i32)
                return f.fail("offset", "32-bit integers", "hold");
            *parts[i] = json_as_i32((*offset)[i]);
        }
    }
    // Keeps `a` the smaller number, which find_seam relies on. The offset runs from a's group to
    // b's, so it changes sign with the order: maps [9, 4] with offset [100, -20] become a 4, b 9
    // and offset [-100, 20].
    if (seam.b < seam.a) {
        std::swap(seam.a, seam.b);
        seam.dx = -seam.dx;
        seam.dy = -seam.dy;
        seam.dz = -seam.dz;
    }
    if (!f.i32("votes", seam.votes) || !f.text("basis", seam.basis) || !f.numbers("strip", seam.strip) ||
        !f.text("derived", seam.derived))
        return false;
    // One bad portal fails the whole file; a "portals" value that is not an array is passed over.
    if (const json* portals = json_find(s, "portals"); portals && portals->is_array())
        for (const json& p : *portals) {
            SeamPortal portal;
            if (!read_portal(p, where, portal, error)) return false;
            seam.portals.push_back(portal);
        }
    return true;
}

// `index` is the element's zero-based place in the file's array and serves only the messages.
// `has_from` is set only when "from" holds exactly three integers.
bool read_link(const json& l, std::size_t index, LayoutLink& link, std::string& error) {
    Fields f(l, "link " + std::to_string(index) + ": ", error);
    if (!f.u32("from_map", link.from_map) || !f.u32("to_map", link.to_map) || !f.text("kind", link.kind) ||
        !f.i32("id", link.id) || !f.numbers("from", link.from, &link.has_from) || !f.numbers("to", link.to) ||
        !f.text("mode", link.mode) || !f.text("derived", link.derived))
        return false;
    // A condition may be any JSON value, so its type is not checked; it is kept as text and
    // link_text puts it back.
    if (const json* condition = json_find(l, "condition")) link.condition = json_one_line(*condition);
    return true;
}

bool read_variant(const json& v, std::size_t index, LayoutVariant& variant, std::string& error) {
    Fields f(v, "variant " + std::to_string(index) + ": ", error);
    // A "global" array without exactly two elements leaves the default pair in place. The group
    // name is stored as given, without a lookup among the groups.
    return f.text("group", variant.group) && f.numbers("global", variant.global) &&
           f.u32("when_zero", variant.when_zero) && f.u32("when_nonzero", variant.when_nonzero) &&
           f.text("derived", variant.derived);
}

// A layer key as a decimal number: leading white space skipped, a sign allowed, digits up to the first
// other character; no digits reads as 0. False for a number beyond 32 bits.
bool layer_number(const std::string& key, std::int32_t& out) {
    std::size_t i = 0;
    while (i < key.size() && std::isspace(static_cast<unsigned char>(key[i]))) ++i;
    const bool negative = i < key.size() && key[i] == '-';
    if (i < key.size() && (key[i] == '-' || key[i] == '+')) ++i;
    std::int64_t n = 0;
    for (; i < key.size() && key[i] >= '0' && key[i] <= '9'; ++i) {
        n = n * 10 + (key[i] - '0');
        // Stopping here bounds n at 2147483648 before the next multiplication, so 64 bits cannot
        // overflow however many digits the key has. The limit is one above the largest positive
        // value so that "-2147483648" still passes; "2147483648" is refused after the sign is
        // applied.
        if (n > std::int64_t{1} << 31) return false;
    }
    if (negative) n = -n;
    if (n > std::numeric_limits<std::int32_t>::max()) return false;
    out = static_cast<std::int32_t>(n);
    return true;
}

// Reads an array of objects through `read`, which gets the element, its index and a fresh item. A
// missing or non-array key gives an empty list and non-object elements are skipped, yet skipped
// ones still count in the index, so a message number matches the place in the file.
template <typename T, typename Read>
bool read_list(const json& root, const char* key, std::vector<T>& out, Read read) {
    const json* list = json_find(root, key);
    if (!list || !list->is_array()) return true;
    for (std::size_t i = 0; i < list->size(); ++i) {
        if (!(*list)[i].is_object()) continue;
        T item;
        if (!read((*list)[i], i, item)) return false;
        out.push_back(std::move(item));
    }
    return true;
}

// Appends to the lists and adds to the layers, so `layout` must come in with those empty. On
// failure it may be partly filled; read_world_layout therefore passes a local record and drops it.
bool read_stitched_keys(const json& root, WorldLayoutFile& layout, std::string& error) {
    if (const json* seams = json_find(root, "seams"); seams && seams->is_array())
        for (const json& s : *seams) {
            LayoutSeam seam;
            bool keep = true;
            if (!read_seam(s, seam, keep, error)) return false;
            if (keep) layout.seams.push_back(std::move(seam));
        }
    if (!read_list(root, "links", layout.links,
                   [&](const json& l, std::size_t i, LayoutLink& link) { return read_link(l, i, link, error); }) ||
        !read_list(root, "variants", layout.variants, [&](const json& v, std::size_t i, LayoutVariant& variant) {
            return read_variant(v, i, variant, error);
        }))
        return false;
    // The starting value for a file that states no revision: 1 when a "seams" key is present,
    // whatever its type, else 0. It must be set before the read below, which replaces it with the
    // file's own number.
    layout.layout_revision = json_find(root, "seams") ? 1 : 0;
    if (!Fields(root, "", error).i32("layout_revision", layout.layout_revision)) return false;
    if (const json* layers = json_find(root, "layers"); layers && layers->is_object())
        for (const auto& [key, value] : layers->items()) {
            if (!value.is_string()) continue;
            std::int32_t number = 0;
            if (!layer_number(key, number)) return error = "layer \"" + key + "\" is not a 32-bit number", false;
            // Keys that read as the same number share one entry and the later one wins: with "1"
            // followed by "01", the text of "01" stays.
            layout.layers[number] = value.get<std::string>();
        }
    return true;
}

// Appended piece by piece: GCC 12 at -O2 takes a chain of + on temporaries for an overlapping copy.
std::string three(const std::array<std::int32_t, 3>& v) {
    std::string out = "[";
    out += std::to_string(v[0]);
    out += ", ";
    out += std::to_string(v[1]);
    out += ", ";
    out += std::to_string(v[2]);
    out += "]";
    return out;
}

std::string seam_text(const LayoutSeam& s) {
    std::string out = "{\"maps\": [" + std::to_string(s.a) + ", " + std::to_string(s.b) + "], \"offset\": [" +
                      std::to_string(s.dx) + ", " + std::to_string(s.dy);
    // A zero dz is left out; read_seam then leaves dz at its default of 0, so the seam reads back
    // unchanged.
    if (s.dz != 0) out += ", " + std::to_string(s.dz);
    out += "], \"votes\": " + std::to_string(s.votes) + ", \"basis\": " + json_text(s.basis) + ", \"strip\": [";
    for (std::size_t i = 0; i < s.strip.size(); ++i) out += (i ? ", " : "") + std::to_string(s.strip[i]);
    // The mode is a constant because read_seam drops teleport seams and LayoutSeam has no field
    // for one.
    out += "], \"mode\": \"walk\", \"portals\": [";
    for (std::size_t i = 0; i < s.portals.size(); ++i) {
        const SeamPortal& p = s.portals[i];
        out += (i ? ", " : "") + std::string("{\"map\": ") + std::to_string(p.map) +
               ", \"to_map\": " + std::to_string(p.to_map) + ", \"id\": " + std::to_string(p.id) +
               ", \"at\": " + three({p.x, p.y, p.z}) + "}";
    }
    return out + "],\n     \"derived\": " + json_text(s.derived) + "}";
}

// A condition is stored as JSON text; one that does not parse (set by other code, never read from a
// file) is written as a string so that the file stays valid JSON.
std::string condition_text(const std::string& condition) {
    const json parsed = parse_json_with_comments(condition);
    return parsed.is_discarded() ? json_text(condition) : condition;
}

std::string link_text(const LayoutLink& l) {
    std::string out = "{\"from_map\": " + std::to_string(l.from_map) + ", \"to_map\": " + std::to_string(l.to_map) +
                      ", \"kind\": " + json_text(l.kind);
    // Any negative id means none and is omitted. "from" likewise appears only with has_from, since
    // writing its zeros would turn "anywhere on the map" into a fixed start position.
    if (l.id >= 0) out += ", \"id\": " + std::to_string(l.id);
    if (l.has_from) out += ", \"from\": " + three(l.from);
    out += ", \"to\": " + three(l.to) + ", \"mode\": " + json_text(l.mode);
    if (!l.condition.empty()) out += ", \"condition\": " + condition_text(l.condition);
    return out + ",\n     \"derived\": " + json_text(l.derived) + "}";
}

std::string variant_text(const LayoutVariant& v) {
    return "{\"group\": " + json_text(v.group) + ", \"global\": [" + std::to_string(v.global[0]) + ", " +
           std::to_string(v.global[1]) + "], \"when_zero\": " + std::to_string(v.when_zero) +
           ", \"when_nonzero\": " + std::to_string(v.when_nonzero) + ", \"derived\": " + json_text(v.derived) +
           "}";
}

template <typename T, typename Text>
void write_list(std::string& out, const std::vector<T>& list, Text text) {
    // The separator goes before each item, so there is no trailing comma, and an empty list adds
    // nothing between the brackets that the caller writes.
    for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ",\n    " : "\n    ") + text(list[i]);
}

}  // namespace

bool read_world_layout(WorldLayoutFile& layout, const std::string& text, std::string& error) {
    try {
        WorldLayoutFile read;
        // Runs first because it refuses text whose root is not a JSON object; read_stitched_keys
        // looks up keys in the root without checking that again. Both fill a local record, so a
        // failure in either leaves the caller's layout as it was.
        if (!read_atlas_layout(read, text, error)) return false;
        if (!read_stitched_keys(parse_json_with_comments(text), read, error)) return false;
        layout = std::move(read);
        return true;
    } catch (const std::exception& e) {  // only allocation can still fail; the target stays intact
        return error = std::string("cannot read the layout: ") + e.what(), false;
    }
}

bool load_world_layout(WorldLayoutFile& layout, const std::string& path, std::string& error) {
    std::string text;
    // The && skips parsing when the file cannot be read, so the error from read_layout_text is
    // kept and the layout is not touched.
    return read_layout_text(path, text, error) && read_world_layout(layout, text, error);
}

std::string write_world_layout(const WorldLayoutFile& layout) {
    std::string out = "{\"layout_revision\": " + std::to_string(layout.layout_revision) + ",\n  \"seams\": [";
    write_list(out, layout.seams, seam_text);
    out += "\n  ],\n  \"links\": [";
    write_list(out, layout.links, link_text);
    out += "\n  ],\n  \"variants\": [";
    write_list(out, layout.variants, variant_text);
    out += "\n  ],\n  \"layers\": {";
    bool first = true;
    // The map iterates in ascending order, so layers come out sorted by number whatever their
    // order in the file, and a key read from "+01" is written as "1".
    for (const auto& [number, text] : layout.layers) {
        out += (first ? "" : ", ") + json_text(std::to_string(number)) + ": " + json_text(text);
        first = false;
    }
    // The text must start with "{" and end with "}" and nothing after it, because
    // write_world_layout_file cuts off exactly one character at each end.
    return out + "}}";
}

std::string write_world_layout_file(const WorldLayoutFile& layout) {
    std::string out = write_atlas_layout(layout);
    // Opens the atlas object's end for more keys. Trailing white space has to go before the
    // closing brace can be seen, and the second trim removes what stood before that brace: an
    // ending of "]", newline, "}", newline is cut back to "]", ready for the comma.
    const auto trim = [&out] {
        while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
    };
    trim();
    if (!out.empty() && out.back() == '}') out.pop_back();
    trim();
    const std::string stitched = write_world_layout(layout);
    // Joins two objects into one: substr drops the outer braces of the stitched text, as "{A}" of
    // length 3 gives "A", and the final brace closes the object that the atlas text opened.
    return out + ",\n  " + stitched.substr(1, stitched.size() - 2) + "\n}\n";
}

}  // namespace vr
