// Reading usecode.json and text.json into the story patches' lists.
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "gamedata/file_read.h"
#include "usecode/story_patches.h"

namespace vr {

namespace {

using json = nlohmann::json;

// The patch lists are written by hand and run to kilobytes; anything near this size is not one of
// them, and reading it whole would only cost memory.
constexpr std::uint64_t max_patch_file_bytes = std::uint64_t{16} << 20;

// Value of one digit in either case, or -1, which callers test for as "not a digit".
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A number written in hexadecimal, with an optional "0x"; nothing else, and it must fit 32 bits.
std::optional<std::uint32_t> parse_hex_number(std::string_view text) {
    // A bare "0x" leaves nothing after the prefix and is refused by the next test.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        const int d = hex_digit(c);
        if (d < 0) return std::nullopt;
        // "1F" goes 1, then 1 * 16 + 15 = 31. Testing the limit after every digit keeps the 64-bit
        // value from overflowing however long the text is, while leading zeros do no harm.
        value = value * 16 + static_cast<std::uint64_t>(d);
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Accepts only what the JSON library stores as an unsigned integer, so -1, 2.0 and "12" in quotes
// are all refused, as is anything above 32 bits.
std::optional<std::uint32_t> read_u32(const json& value) {
    if (!value.is_number_unsigned()) return std::nullopt;
    const std::uint64_t n = value.get<std::uint64_t>();
    if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(n);
}

// Reads the string under `key` into `out` (left as it is when the key is absent); false when the
// value is not a string.
bool read_text(const json& object, const char* key, std::string& out) {
    // Only an absent key counts as left out. A key with the value null is present but not a
    // string, so it is an error.
    const auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// How a text that is not JSON at all is reported.
enum class NotJson {
    expected_shape,  // "file: expected {...}: library message", as for JSON of the wrong shape
    library_reason,  // "file: library message"
};

// Parses a file's text, which must be an object holding `key` as an array, and calls `read` with each
// element (an object) and the element's place for messages, in order, until one returns false.
template <class Read>
bool each_object(std::string_view text, const char* file, const char* key, const char* noun, NotJson not_json,
                 std::string& error, Read&& read) {
    const std::string expected = std::string(file) + ": expected {\"" + key + "\": [...]}";
    json root;
    try {
        root = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        error = (not_json == NotJson::expected_shape ? expected : std::string(file)) + ": " + e.what();
        return false;
    }
    // find is called only on an object; for any other root the end iterator stands in. The test
    // below asks is_object first and compares with end before it dereferences `list`.
    const auto list = root.is_object() ? root.find(key) : root.end();
    if (!root.is_object() || list == root.end() || !list->is_array()) {
        error = expected;
        return false;
    }
    std::size_t index = 0;
    for (const json& element : *list) {
        // Places count from zero, so the first element is reported as "patch 0".
        const std::string where = std::string(file) + ": " + noun + " " + std::to_string(index++);
        if (!element.is_object()) {
            error = where + " is not an object";
            return false;
        }
        // The callback has already set `error`. Elements it accepted before this one stay in the
        // caller's list.
        if (!read(element, where)) return false;
    }
    return true;
}

}  // namespace

bool parse_hex_bytes(std::string_view text, std::vector<std::uint8_t>& out) {
    out.clear();
    // The first digit of a pair waiting for its second, or -1 between pairs. Blanks do not reset
    // it, so "4 1" reads as the single byte 0x41.
    int high = -1;
    for (const char c : text) {
        if (c == ' ' || c == '\t') continue;
        const int d = hex_digit(c);
        if (d < 0) return false;
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + d));
            high = -1;
        }
    }
    // A digit still waiting means an odd count: "A1 0" fails although 0xA1 has already been stored
    // in `out`.
    return high < 0 && !out.empty();
}

bool StoryPatches::parse_patches(std::string_view text, std::string& error) {
    return each_object(
        text, "usecode.json", "patches", "patch", NotJson::expected_shape, error,
        [&](const json& element, const std::string& where) {
            // Keys that are absent keep the defaults of StoryPatch, so a patch without "class" or
            // "at" means class 0 or offset 0.
            StoryPatch patch;
            // Read before the other keys because their messages name the patch by its id. Only
            // this message has to fall back on the position in the list.
            if (!read_text(element, "id", patch.id)) {
                error = where + ": \"id\" must be a string";
                return false;
            }
            const std::string named = "usecode.json: patch '" + patch.id + "': ";
            if (!read_text(element, "bug", patch.bug) || !read_text(element, "why", patch.why) ||
                !read_text(element, "option", patch.option)) {
                error = named + "\"bug\", \"why\" and \"option\" must be strings";
                return false;
            }
            if (const auto cls = element.find("class"); cls != element.end()) {
                const auto n = read_u32(*cls);
                if (!n) {
                    error = named + "\"class\" must be a whole number";
                    return false;
                }
                patch.class_number = *n;
            }
            // switch_of turns every option but "v212" into 0, so a misspelt one has to be stopped
            // here or the patch would be installed under the wrong switch.
            if (!patch.option.empty() && patch.option != "v212") {
                error = named + "unknown option '" + patch.option + "'";
                return false;
            }
            if (const auto at = element.find("at"); at != element.end()) {
                // A text is always hexadecimal, with or without the prefix, while a JSON number is
                // taken by its value: "10" means 16 but 10 means ten.
                const auto n =
                    at->is_string() ? parse_hex_number(at->get_ref<const std::string&>()) : read_u32(*at);
                if (!n) {
                    error = named + "\"at\" must be a whole number or a hexadecimal text";
                    return false;
                }
                patch.at = *n;
            }
            // The presence of "append" decides the kind of patch. Its bytes go into `replace`,
            // `expect` stays empty, and any "expect" or "replace" keys beside it are not read.
            // "at" still matters: check_patch wants it to equal the length of the class body.
            if (const auto append = element.find("append"); append != element.end()) {
                patch.append = true;
                if (!append->is_string() ||
                    !parse_hex_bytes(append->get_ref<const std::string&>(), patch.replace)) {
                    error = named + "append must be hex";
                    return false;
                }
            } else {
                std::string expect, replace;
                // An absent key passes read_text but leaves an empty string, which parse_hex_bytes
                // refuses, so both keys are in effect required.
                const bool strings =
                    read_text(element, "expect", expect) && read_text(element, "replace", replace);
                // check_patch bounds the range by `expect` and then copies all of `replace`, so
                // the equal length demanded here is what keeps that copy inside the body.
                if (!strings || !parse_hex_bytes(expect, patch.expect) ||
                    !parse_hex_bytes(replace, patch.replace) || patch.expect.size() != patch.replace.size()) {
                    error = named + "expect / replace must be hex of the same length";
                    return false;
                }
            }
            // Reached only when every field has been read, so the list never holds a half-read
            // patch.
            patches.push_back(std::move(patch));
            return true;
        });
}

bool StoryPatches::parse_corrections(std::string_view text, std::string& error) {
    return each_object(text, "text.json", "replace", "entry", NotJson::library_reason, error,
                       [&](const json& element, const std::string& where) {
                           TextCorrection correction;
                           if (!read_text(element, "find", correction.find) ||
                               !read_text(element, "replace", correction.replace) ||
                               !read_text(element, "bug", correction.bug)) {
                               error = where + ": \"find\", \"replace\" and \"bug\" must be strings";
                               return false;
                           }
                           // When the key is absent the default stays, and only whole words are
                           // replaced.
                           if (const auto word = element.find("word"); word != element.end()) {
                               if (!word->is_boolean()) {
                                   error = where + ": \"word\" must be true or false";
                                   return false;
                               }
                               correction.word = word->get<bool>();
                           }
                           // correct_text searches for `find` in a loop, and an empty text would
                           // be found at every position.
                           if (correction.find.empty()) {
                               error = "text.json: an entry without \"find\"";
                               return false;
                           }
                           corrections.push_back(std::move(correction));
                           return true;
                       });
}

bool StoryPatches::load(const std::string& folder, std::string& error) {
    // Pairs each file name with the member function that parses it, so that both files go through
    // the same reading and error handling.
    struct File {
        const char* name;
        bool (StoryPatches::*parse)(std::string_view, std::string&);
    };
    static constexpr File files[] = {{"usecode.json", &StoryPatches::parse_patches},
                                     {"text.json", &StoryPatches::parse_corrections}};
    // The files are taken in table order, and the first fault ends the loop: if usecode.json is
    // bad, text.json is not read at all.
    for (const File& file : files) {
        std::vector<std::uint8_t> bytes;
        const FileRead read = read_file_capped(folder + "/" + file.name, max_patch_file_bytes, bytes);
        // A missing file is no error, so a folder with neither file loads successfully and adds
        // nothing. An empty file is different: its text is not valid JSON and is reported.
        if (read == FileRead::missing) continue;
        if (read != FileRead::ok) {
            error = file_read_error(read, file.name);
            return false;
        }
        // The view only borrows `bytes`, which lives until the end of this turn of the loop. The
        // parsers copy what they keep into strings and vectors of their own.
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        try {
            if (!(this->*file.parse)(text, error)) return false;
        } catch (const std::exception& e) {
            // each_object handles the library's exceptions from parsing itself. This catches other
            // standard exceptions, such as a failed allocation, and turns them into an ordinary
            // error that names the file.
            error = std::string(file.name) + ": " + e.what();
            return false;
        }
    }
    return true;
}

}  // namespace vr
