// The engine's own shapes, listed in shapes.json and installed into the game data at start-up.
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "gamedata/file_read.h"
#include "gamedata/game_data.h"
#include "gamedata/json_field.h"
#include "gamedata/shape_numbers.h"

namespace vr {

namespace {

using json = nlohmann::json;

// Shape numbers below this belong to the game's own archive.
constexpr std::uint32_t first_custom_shape = 2048;

// A list of a few thousand entries is a few hundred KiB; anything far beyond is not a shape list.
constexpr std::uint64_t max_list_bytes = std::uint64_t{16} << 20;

// Frame offsets in a shape are 24-bit, so every frame starts within the first 16 MiB; the last frame,
// at most 4096 rows of 4096 pixels with their line table and span bytes, adds well under 48 MiB more.
constexpr std::uint64_t max_shape_file_bytes = std::uint64_t{64} << 20;

// A JSON number or boolean as an unsigned 32-bit value; nothing for a number outside 0 to 2^32 - 1,
// which would otherwise wrap onto some unrelated shape. Other types throw, naming the key.
std::optional<std::uint32_t> read_u32(const json& value, std::string_view key) {
    constexpr auto u32_max = std::numeric_limits<std::uint32_t>::max();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > u32_max) return std::nullopt;
        return static_cast<std::uint32_t>(u);
    }
    if (value.is_number_integer()) {
        const auto i = value.get<std::int64_t>();
        if (i < 0 || i > std::int64_t{u32_max}) return std::nullopt;
        return static_cast<std::uint32_t>(i);
    }
    if (value.is_number_float()) {
        const auto d = value.get<double>();
        if (!(d >= 0.0 && d < 4294967296.0)) return std::nullopt;
        return static_cast<std::uint32_t>(d);
    }
    if (!value.is_boolean()) throw_wrong_json_type(key, "a shape number", value);
    return value.get<bool>() ? 1u : 0u;
}

// A source shape number; one that does not fit 32 bits names no shape, like any number past the tables.
std::uint32_t read_source(const json& entry, std::string_view key) {
    return read_u32(json_required(entry, key), key).value_or(std::numeric_limits<std::uint32_t>::max());
}

// True when `name` stays inside the folder it is taken against: not absolute and no ".." component.
// Both separators count, so a list written on another system cannot step out either.
bool stays_in_folder(std::string_view name) {
    if (name.empty()) return true;
    if (name.front() == '/' || name.front() == '\\') return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::int32_t GameData::load_custom_shapes(const std::string& folder, std::string& error) {
    error.clear();
    const std::string list_path = folder + "/shapes.json";
    std::vector<std::uint8_t> list_bytes;
    const FileRead list_read = read_file_capped(list_path, max_list_bytes, list_bytes);
    if (list_read == FileRead::missing) return 0;  // no list, no custom shapes
    if (list_read != FileRead::ok) {
        error = file_read_error(list_read, "shapes.json");
        return 0;
    }

    std::int32_t installed = 0;
    try {
        const json root = json::parse(list_bytes.begin(), list_bytes.end(), nullptr, true, true);
        const json& entries = json_required(root, "shapes");
        if (!entries.is_array() && !entries.is_object()) {
            error = "shapes.json: \"shapes\" is not a list";
            return 0;
        }
        for (const json& entry : entries) {
            if (!entry.is_object()) throw_wrong_json_type("an entry of shapes", "an object", entry);
            const json& number = json_required(entry, "number");
            const std::optional<std::uint32_t> read_n = read_u32(number, "number");
            if (!read_n || *read_n < first_custom_shape || *read_n >= shape_number_limit) {
                error = "shape number out of range: " + (read_n ? std::to_string(*read_n) : number.dump());
                continue;
            }
            const std::uint32_t n = *read_n;

            if (!entry.contains("frames_from")) {
                const std::string file = json_required_text(entry, "file");
                if (!stays_in_folder(file)) {
                    error = file + ": file name leaves the shapes folder";
                    continue;
                }
                const std::string path = folder + "/" + file;
                std::vector<std::uint8_t> bytes;
                const FileRead read = read_file_capped(path, max_shape_file_bytes, bytes);
                if (read != FileRead::ok) {
                    // Whether the file is there at all is a question about the folder, so the path.
                    error = read == FileRead::missing ? "missing " + path
                                                      : file_read_error(read, file, "a shape");
                    continue;
                }
                std::string why;
                if (!shapes.set_shape(n, std::move(bytes), why)) {
                    error = file + ": " + why;
                    continue;
                }
            } else {
                const std::uint32_t from = read_source(entry, "frames_from");
                std::string why;
                if (!shapes.copy_from_entry(from, n, why)) {
                    error = std::to_string(n) + ": " + why;
                    continue;
                }
            }

            if (entry.contains("anim_from")) anim.copy_shape(read_source(entry, "anim_from"), n);
            if (entry.contains("typeflags_from")) {
                // A copy: the looked-up record lives in the table that set_record grows.
                const TypeFlagRecord record = type_flags.lookup(read_source(entry, "typeflags_from"));
                type_flags.set_record(n, record);
            }
            ++installed;
        }
    } catch (const std::exception& e) {
        // The library's parse errors, a key of the wrong type, and running out of memory on a huge list.
        error = std::string("shapes.json: ") + e.what();
    }
    return installed;
}

}  // namespace vr
