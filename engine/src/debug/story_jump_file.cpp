// Reading the story-jump file: the chapters and the path of their checkpoints pack.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>

#include <nlohmann/json.hpp>

#include "debug/debug_tools.h"
#include "gamedata/json_number.h"
#include "gamedata/log_line.h"

namespace vr {

namespace {

using json = nlohmann::json;

// Held in 64 bits, so that a number from the file is compared with the limits before it is
// narrowed.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// A JSON number as a whole number in 64 bits (a fraction cut off, a number past the range held at
// its end); `fallback` for anything that is not a number.
std::int64_t whole_number(const json& value, std::int64_t fallback) {
    return value.is_number() ? json_saturated_i64(value) : fallback;
}

// The limits must lie within 32 bits, with low not above high; the cast then loses nothing.
std::int32_t clamped(std::int64_t value, std::int64_t low, std::int64_t high) {
    return static_cast<std::int32_t>(std::clamp(value, low, high));
}

// The value of a key of the object; `fallback` when the key is missing or not a number.
std::int64_t number_at(const json& object, const char* key, std::int64_t fallback) {
    const auto it = object.find(key);
    return it == object.end() ? fallback : whole_number(*it, fallback);
}

// A value of another type, such as a number, gives the fallback too and is not turned into text.
std::string text_at(const json& object, const char* key, const std::string& fallback) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// A missing key gives a reference to one static null value, which stays valid after the return and
// fails the callers' is_array tests. A found value is referred to in place, so the document must
// outlive its use.
const json& value_at(const json& object, const char* key) {
    static const json none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

// Whether a path from a data file stays inside the file's folder: relative, without a ".." part.
bool stays_in_folder(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    // Goes through the parts between slashes and compares each as a whole: "a/../b" is refused,
    // while "a..b" passes. The last part ends at the end of the text, which moves start past it
    // and ends the loop.
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// Missing or mistyped fields fall back one by one, so a chapter is made from whatever object is
// given. The title falls back to the id.
StoryChapter read_chapter(const json& c) {
    StoryChapter chapter;
    chapter.id = text_at(c, "id", "");
    chapter.title = text_at(c, "title", chapter.id);
    chapter.checkpoint = text_at(c, "checkpoint", "");
    chapter.kit = text_at(c, "kit", "");
    chapter.step = clamped(number_at(c, "step", 0), kInt32Min, kInt32Max);
    // Levels are held to 1 to 8: 12 becomes 8 and 0 becomes 1.
    chapter.level = clamped(number_at(c, "level", 1), 1, 8);
    chapter.xp = clamped(number_at(c, "xp", 0), 0, kInt32Max);
    // Taken only as a full set of three; otherwise the defaults of StoryChapter stay. An entry
    // that is not a number becomes 15.
    if (const json& stats = value_at(c, "stats_original"); stats.is_array() && stats.size() == 3)
        for (std::size_t i = 0; i < 3; ++i)
            chapter.stats_original[i] = clamped(whole_number(stats[i], 15), kInt32Min, kInt32Max);
    // A short list leaves the remaining virtues at their defaults, and entries past the last
    // virtue are ignored.
    if (const json& virtues = value_at(c, "virtues"); virtues.is_array())
        for (std::size_t i = 0; i < chapter.virtues.size() && i < virtues.size(); ++i)
            chapter.virtues[i] = clamped(whole_number(virtues[i], 0), kInt32Min, kInt32Max);
    chapter.equip = DebugTools::parse_chapter_items(value_at(c, "equip"), 1);
    chapter.pack = DebugTools::parse_chapter_items(value_at(c, "pack"), 1);
    chapter.remove = DebugTools::parse_chapter_items(value_at(c, "remove"), 0);
    return chapter;
}

}  // namespace

// Each element is an array of shape, frame and an optional count; with a default count of 1, [100,
// 2] gives one item of shape 100, frame 2. Malformed elements are skipped and the rest kept.
// Negative numbers pass through, as remove_items reads a negative frame as any frame.
std::vector<ChapterItem> DebugTools::parse_chapter_items(const json& value, std::int32_t default_count) {
    std::vector<ChapterItem> items;
    if (!value.is_array()) return items;
    for (const json& element : value) {
        // Shape and frame must be numbers: a text read as 0 would make shape 0.
        if (!element.is_array() || element.size() < 2 || !element[0].is_number() || !element[1].is_number())
            continue;
        ChapterItem item;
        item.shape = clamped(whole_number(element[0], 0), kInt32Min, kInt32Max);
        item.frame = clamped(whole_number(element[1], 0), kInt32Min, kInt32Max);
        item.count = element.size() >= 3 ? clamped(whole_number(element[2], default_count), kInt32Min, kInt32Max)
                                         : default_count;
        items.push_back(item);
    }
    return items;
}

// The old chapters go first, so a file that cannot be read leaves an empty list. A refused pack
// path is no failure: the chapters load all the same, with pack_path empty.
bool DebugTools::load_story_jump(const std::string& path) {
    chapters.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The arguments mean no callback, no exceptions and no comments allowed. Broken text gives a
    // discarded value, which is not an object, so the list stays null and the file is reported as
    // not valid.
    const json doc = json::parse(text, nullptr, false, false);
    const json* list = nullptr;
    if (doc.is_object())
        if (const auto it = doc.find("chapters"); it != doc.end() && it->is_array()) list = &*it;
    if (!list) {
        log_line("story jump: %s is not valid", path.c_str());
        return false;
    }
    // The pack is sought beside the file: "data/story_jump.json" gives the folder "data", and a
    // bare file name gives ".".
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string pack = text_at(doc, "pack", "story/checkpoints.vrs");
    pack_path.clear();
    if (stays_in_folder(pack))
        pack_path = folder + "/" + pack;
    else
        log_line("story jump: the pack %s lies outside %s; no checkpoints", pack.c_str(), folder.c_str());
    // Entries that are not objects are dropped, so a chapter's index is its place among those
    // read, not in the file.
    for (const json& c : *list)
        if (c.is_object()) chapters.push_back(read_chapter(c));
    log_line("story jump: %zu chapters (%s)", chapters.size(), pack_path.c_str());
    return true;
}

}  // namespace vr
