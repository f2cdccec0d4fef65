// Reading world_layout.json. The file is edited by hand, so keys this reader does not know are
// ignored and the first real problem is reported in one line.
#include "layout/world_layout_file.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "gamedata/file_read.h"

namespace vr {

namespace {

using json = nlohmann::json;

// A hand-edited layout of 256 maps is a few hundred kilobytes; anything this large is not one.
constexpr std::uint64_t max_layout_bytes = std::uint64_t{64} << 20;

// A number as a signed 32-bit value, clamped: hand-edited files may hold anything.
std::int32_t to_i32(const json& v) {
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    if (v.is_number_unsigned())
        return static_cast<std::int32_t>(std::min<std::uint64_t>(v.get<std::uint64_t>(), hi));
    if (v.is_number_integer())
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v.get<std::int64_t>(), lo, hi));
    const double d = v.get<double>();
    return d != d ? 0 : static_cast<std::int32_t>(std::clamp(d, lo, hi));
}

std::string text_or(const json& object, const char* key, const std::string& fallback) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

std::int32_t int_or(const json& object, const char* key, std::int32_t fallback) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? to_i32(*it) : fallback;
}

std::uint32_t uint_or(const json& object, const char* key, std::uint32_t fallback) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number_unsigned() ? it->get<std::uint32_t>() : fallback;
}

bool is_map_number(const json& value) {
    return value.is_number_unsigned() &&
           value.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max();
}

// An [x, y] or [x, y, z] array of numbers; false leaves the values alone.
bool read_offset(const json& object, const char* key, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array() || it->size() < 2) return false;
    for (const json& v : *it)
        if (!v.is_number()) return false;
    x = to_i32((*it)[0]);
    y = to_i32((*it)[1]);
    z = it->size() >= 3 ? to_i32((*it)[2]) : 0;
    return true;
}

// Exactly three numbers.
bool read_triple(const json& object, const char* key, std::int32_t (&out)[3]) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array() || it->size() != 3) return false;
    for (const json& v : *it)
        if (!v.is_number()) return false;
    for (int i = 0; i < 3; ++i) out[i] = to_i32((*it)[i]);
    return true;
}

bool read_group(const json& g, std::size_t index, MapGroup& group, std::string& error) {
    const std::string where = "group " + std::to_string(index);
    if (!g.is_object()) return error = where + " is not an object", false;
    const auto maps = g.find("maps");
    if (maps == g.end() || !maps->is_array() || maps->empty())
        return error = where + " has no \"maps\" array", false;
    for (const json& m : *maps) {
        if (!is_map_number(m)) return error = where + " has a map that is not a number", false;
        group.maps.push_back(m.get<std::uint32_t>());
    }
    group.name = text_or(g, "name", "");
    group.label = text_or(g, "label", group.name);
    read_offset(g, "offset", group.dx, group.dy, group.dz);
    group.layer = int_or(g, "layer", 0);
    return true;
}

// False for a seam without two map numbers; `walkable` is false for a seam kept as a teleport.
bool read_seam(const json& s, std::size_t index, LayoutSeam& seam, bool& walkable, std::string& error) {
    const std::string where = "seam " + std::to_string(index);
    const auto maps = s.is_object() ? s.find("maps") : s.end();
    if (!s.is_object() || maps == s.end() || !maps->is_array() || maps->size() != 2 ||
        !is_map_number((*maps)[0]) || !is_map_number((*maps)[1]))
        return error = where + " needs \"maps\": [first, second]", false;
    walkable = text_or(s, "mode", "walk") != "teleport";
    seam.a = (*maps)[0].get<std::uint32_t>();
    seam.b = (*maps)[1].get<std::uint32_t>();
    read_offset(s, "offset", seam.dx, seam.dy, seam.dz);
    if (seam.a > seam.b) {
        std::swap(seam.a, seam.b);
        seam.dx = -seam.dx;
        seam.dy = -seam.dy;
        seam.dz = -seam.dz;
    }
    return true;
}

LayoutLink read_link(const json& l) {
    LayoutLink link;
    link.from_map = uint_or(l, "from_map", 0);
    link.to_map = uint_or(l, "to_map", 0);
    link.kind = text_or(l, "kind", "egg");
    link.id = int_or(l, "id", -1);
    link.has_from = read_triple(l, "from", link.from);
    read_triple(l, "to", link.to);
    link.mode = text_or(l, "mode", "teleport");
    return link;
}

LayoutVariant read_variant(const json& v) {
    LayoutVariant variant;
    variant.group = text_or(v, "group", "");
    const auto global = v.find("global");
    if (global != v.end() && global->is_array() && global->size() == 2 && (*global)[0].is_number_unsigned() &&
        (*global)[1].is_number_unsigned()) {
        variant.global_offset = (*global)[0].get<std::uint32_t>();
        variant.global_width = (*global)[1].get<std::uint32_t>();
    }
    variant.when_zero = uint_or(v, "when_zero", 0);
    variant.when_nonzero = uint_or(v, "when_nonzero", 0);
    return variant;
}

// A layer key as a decimal number: leading blanks skipped, a sign allowed, digits up to the first
// other character; no digits reads as 0.
std::int32_t layer_number(const std::string& key) {
    return static_cast<std::int32_t>(std::strtol(key.c_str(), nullptr, 10));
}

bool read_root(const json& root, WorldLayoutFile& layout, std::string& error) {
    if (!root.is_object()) return error = "the layout is not a JSON object", false;
    const auto groups = root.find("groups");
    if (groups == root.end() || !groups->is_array()) return error = "no \"groups\" array", false;
    layout.comment = text_or(root, "comment", "");
    for (std::size_t i = 0; i < groups->size(); ++i) {
        MapGroup group;
        if (!read_group((*groups)[i], i, group, error)) return false;
        layout.groups.push_back(std::move(group));
    }
    const auto seams = root.find("seams");
    if (seams != root.end() && seams->is_array()) {
        for (std::size_t i = 0; i < seams->size(); ++i) {
            LayoutSeam seam;
            bool walkable = true;
            if (!read_seam((*seams)[i], i, seam, walkable, error)) return false;
            if (walkable) layout.seams.push_back(seam);
        }
    }
    const auto links = root.find("links");
    if (links != root.end() && links->is_array())
        for (const json& l : *links)
            if (l.is_object()) layout.links.push_back(read_link(l));
    const auto variants = root.find("variants");
    if (variants != root.end() && variants->is_array())
        for (const json& v : *variants)
            if (v.is_object()) layout.variants.push_back(read_variant(v));
    const auto layers = root.find("layers");
    if (layers != root.end() && layers->is_object())
        for (const auto& [key, value] : layers->items())
            if (value.is_string()) layout.layers[layer_number(key)] = value.get<std::string>();
    layout.layout_revision = int_or(root, "layout_revision", seams != root.end() ? 1 : 0);
    return true;
}

}  // namespace

const LayoutSeam* WorldLayoutFile::find_seam(std::uint32_t first, std::uint32_t second) const {
    const std::uint32_t a = std::min(first, second);
    const std::uint32_t b = std::max(first, second);
    for (const LayoutSeam& seam : seams)
        if (seam.a == a && seam.b == b) return &seam;
    return nullptr;
}

bool parse_world_layout(const std::string& text, WorldLayoutFile& out, std::string& error) {
    try {
        const json root = json::parse(text, nullptr, true, true);
        WorldLayoutFile layout;
        if (!read_root(root, layout, error)) return false;
        out = std::move(layout);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool load_world_layout(const std::string& path, WorldLayoutFile& out, std::string& error) {
    std::vector<std::uint8_t> bytes;
    const FileRead read = read_file_capped(path, max_layout_bytes, bytes);
    if (read == FileRead::missing) return error = "cannot open " + path, false;
    if (read != FileRead::ok) return error = file_read_error(read, path), false;
    const std::string text(bytes.begin(), bytes.end());
    std::string parse_error;
    if (!parse_world_layout(text, out, parse_error)) return error = path + ": " + parse_error, false;
    return true;
}

}  // namespace vr
