// What follows a change to the placement of map groups: the seams and teleporters a drag snaps to,
// the seam modes that follow the groups, and the overlap check of the layout as it would be saved.
#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "editor/edit_mode.h"
#include "gamedata/json_text.h"
#include "layout/world_layout_file.h"

namespace vr {

namespace {

using Json = nlohmann::json;

// Seams line up exactly, so a seam position counts this much nearer than a teleporter position.
constexpr double kSeamBias = 64;
// Lower bound of the snap distance: a snap setting of 100 still searches within 384, while 1000
// searches within 1000.
constexpr std::int32_t kMinSnapRadius = 384;
// How long a status stays up after a layout change without overlaps; a warning gets three times as
// long.
constexpr std::int32_t kQuickTicks = 120;
constexpr std::int32_t kWarningTicks = 360;

// The other keys as an object; a text that does not parse, or is no object, gives a discarded value.
Json parse_other_keys(const std::string& text) {
    // No text means no other keys, which is valid, so it gives an empty object and not the
    // discarded value.
    if (text.empty()) return Json::object();
    Json parsed = Json::parse(text, nullptr, false, true);
    if (!parsed.is_object()) return Json(Json::value_t::discarded);
    return parsed;
}

// A map number of a record: an integer from 0 up, else nothing.
bool map_number(const Json& value, std::int32_t& map) {
    // Numbers written as 3.0 are refused. An unsigned value too big for 64 signed bits turns
    // negative in the conversion and fails the range check.
    if (!value.is_number_integer()) return false;
    const std::int64_t n = value.get<std::int64_t>();
    if (n < 0 || n > std::numeric_limits<std::int32_t>::max()) return false;
    map = static_cast<std::int32_t>(n);
    return true;
}

// Leaves n alone on failure. The 64-bit result lets callers add and subtract offsets before
// clamping them.
bool whole_number(const Json& value, std::int64_t& n) {
    if (!value.is_number_integer()) return false;
    n = value.get<std::int64_t>();
    return true;
}

// A seam is walkable unless its mode is exactly "teleport"; a missing mode or one that is no
// string counts as walkable.
bool walkable_mode(const Json& seam) {
    const auto mode = seam.find("mode");
    return mode == seam.end() || !mode->is_string() || mode->get<std::string>() != "teleport";
}

// Limits instead of wrapping: 3000000000 becomes 2147483647.
std::int32_t clamp_i32(std::int64_t v) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::vector<SeamRef> EditMode::list_seams() const {
    std::vector<SeamRef> seams;
    const Json keys = parse_other_keys(doc.file.other_keys);
    // The order of the tests matters: looking up a missing key in a const object is undefined, so
    // contains() has to come first.
    if (keys.is_discarded() || !keys.contains("seams") || !keys["seams"].is_array()) return seams;
    for (const Json& seam : keys["seams"]) {
        if (!seam.is_object() || !seam.contains("maps")) continue;
        const Json& maps = seam["maps"];
        SeamRef ref;
        // Hand-edited records with maps or offsets that are no numbers are left out.
        if (!maps.is_array() || maps.size() != 2 || !map_number(maps[0], ref.a) || !map_number(maps[1], ref.b))
            continue;
        const auto offset = seam.find("offset");
        // A seam with no offset, or one shorter than two elements, is still listed with the
        // default offset of SeamRef. A third element is optional.
        if (offset != seam.end() && offset->is_array() && offset->size() >= 2) {
            std::int64_t dx = 0, dy = 0, dz = 0;
            if (!whole_number((*offset)[0], dx) || !whole_number((*offset)[1], dy) ||
                (offset->size() > 2 && !whole_number((*offset)[2], dz)))
                continue;
            ref.dx = clamp_i32(dx);
            ref.dy = clamp_i32(dy);
            ref.dz = clamp_i32(dz);
        }
        ref.walkable = walkable_mode(seam);
        seams.push_back(ref);
    }
    return seams;
}

// Finds the offset for group g, near the wanted (tx, ty), at which one of its seams or teleporters
// meets a group that is standing still. Each seam and link proposes one offset, and the lowest
// score wins.
std::optional<SnapTarget> EditMode::snap_offset(std::int32_t g, const std::vector<std::int32_t>& moving,
                                                double tx, double ty) const {
    const AtlasLayout& layout = doc.file.layout;
    // Groups in `moving` are no targets, because they travel with the drag and give no fixed
    // position to line up with.
    const auto target_group = [&](std::int32_t map) -> const MapGroup* {
        const std::int32_t o = layout.group_of_map(static_cast<std::uint32_t>(map));
        if (o < 0 || std::find(moving.begin(), moving.end(), o) != moving.end()) return nullptr;
        return &layout.groups[static_cast<std::size_t>(o)];
    };
    const double radius = std::max(snap, kMinSnapRadius);
    // Starts just above the radius so that a score equal to the radius can still be taken. The
    // test at the end refuses scores between the two.
    double best = radius + 1;
    std::optional<SnapTarget> found;
    const auto consider = [&](std::int64_t x, std::int64_t y, double score, std::string note) {
        // On equal scores the earlier candidate stays, and seams are considered before
        // teleporters.
        if (score >= best) return;
        best = score;
        found = SnapTarget{clamp_i32(x), clamp_i32(y), std::move(note)};
    };
    for (const SeamRef& s : list_seams()) {
        if (layout.group_of_map(static_cast<std::uint32_t>(s.a)) == g) {
            if (const MapGroup* o = target_group(s.b)) {
                // A seam's offset is the position of map b's group minus that of map a's group.
                // When g holds a, it is subtracted: with the other group at 1000 and an offset of
                // 256, g belongs at 744.
                const std::int64_t x = std::int64_t{o->dx} - s.dx, y = std::int64_t{o->dy} - s.dy;
                // The bias lowers the score, so a seam 100 away scores 36 and beats a teleporter
                // 40 away. It also lets seams catch from 64 beyond the radius.
                consider(x, y, std::hypot(x - tx, y - ty) - kSeamBias, "the seam with map " + std::to_string(s.b));
            }
        } else if (layout.group_of_map(static_cast<std::uint32_t>(s.b)) == g) {
            if (const MapGroup* o = target_group(s.a)) {
                // Here g holds map b, so the offset is added: 1000 and 256 give 1256.
                const std::int64_t x = std::int64_t{o->dx} + s.dx, y = std::int64_t{o->dy} + s.dy;
                consider(x, y, std::hypot(x - tx, y - ty) - kSeamBias, "the seam with map " + std::to_string(s.a));
            }
        }
    }
    const Json keys = parse_other_keys(doc.file.other_keys);
    if (!keys.is_discarded() && keys.contains("links") && keys["links"].is_array()) {
        for (const Json& link : keys["links"]) {
            if (!link.is_object()) continue;
            const auto from = link.find("from"), to = link.find("to");
            if (from == link.end() || to == link.end() || !from->is_array() || !to->is_array()) continue;
            std::int64_t fx = 0, fy = 0, tox = 0, toy = 0;
            if (from->size() < 2 || to->size() < 2 || !whole_number((*from)[0], fx) ||
                !whole_number((*from)[1], fy) || !whole_number((*to)[0], tox) || !whole_number((*to)[1], toy))
                continue;
            // A link without a map number means map 0, while one with an invalid number is
            // skipped.
            std::int32_t fm = 0, tm = 0;
            if (link.contains("from_map") && !map_number(link["from_map"], fm)) continue;
            if (link.contains("to_map") && !map_number(link["to_map"], tm)) continue;
            if (layout.group_of_map(static_cast<std::uint32_t>(fm)) == g) {
                if (const MapGroup* o = target_group(tm)) {
                    // Puts the start of the teleporter on top of its destination. With the
                    // destination at 500 in a group at 1000 and the start at 200, x is 1300, and
                    // both ends lie at 1500.
                    const std::int64_t x = tox + o->dx - fx, y = toy + o->dy - fy;
                    consider(x, y, std::hypot(x - tx, y - ty), "the teleporter to map " + std::to_string(tm));
                }
            } else if (layout.group_of_map(static_cast<std::uint32_t>(tm)) == g) {
                if (const MapGroup* o = target_group(fm)) {
                    // The same sum from the other side: g holds the destination, which is laid
                    // over the start.
                    const std::int64_t x = fx + o->dx - tox, y = fy + o->dy - toy;
                    consider(x, y, std::hypot(x - tx, y - ty), "the teleporter from map " + std::to_string(fm));
                }
            }
        }
    }
    if (best > radius) return std::nullopt;
    return found;
}

// Sets each seam's mode to match where its two groups now stand and returns the text about the
// changed ones for the status line. It writes to other_keys, so callers touch the layout first and
// commit afterwards.
std::string EditMode::update_seams() {
    Json keys = parse_other_keys(doc.file.other_keys);
    if (keys.is_discarded() || !keys.contains("seams") || !keys["seams"].is_array()) return {};
    const AtlasLayout& layout = doc.file.layout;
    std::string note;
    bool changed = false;
    for (Json& seam : keys["seams"]) {
        // A seam without an offset cannot be judged, so its mode stays as it is.
        if (!seam.is_object() || !seam.contains("maps") || !seam.contains("offset")) continue;
        const Json& maps = seam["maps"];
        const Json& offset = seam["offset"];
        std::int32_t a = 0, b = 0;
        if (!maps.is_array() || maps.size() != 2 || !map_number(maps[0], a) || !map_number(maps[1], b)) continue;
        if (!offset.is_array() || offset.size() < 2) continue;
        std::int64_t ox = 0, oy = 0, oz = 0;
        // With only two elements oz stays 0, and the groups must then have equal z offsets to
        // count as aligned.
        if (!whole_number(offset[0], ox) || !whole_number(offset[1], oy) ||
            (offset.size() > 2 && !whole_number(offset[2], oz)))
            continue;
        const std::int32_t ia = layout.group_of_map(static_cast<std::uint32_t>(a));
        const std::int32_t ib = layout.group_of_map(static_cast<std::uint32_t>(b));
        // Both maps must be in a group, otherwise there is nothing to compare.
        if (ia < 0 || ib < 0) continue;
        const MapGroup& ga = layout.groups[static_cast<std::size_t>(ia)];
        const MapGroup& gb = layout.groups[static_cast<std::size_t>(ib)];
        // The match is exact. For an x offset of 256 and group a at 100, group b must be at 356;
        // at 357 the seam is broken. The subtraction is done in 64 bits so that far apart groups
        // cannot overflow.
        const bool aligned = ga.layer == gb.layer && std::int64_t{gb.dx} - ga.dx == ox &&
                             std::int64_t{gb.dy} - ga.dy == oy && std::int64_t{gb.dz} - ga.dz == oz;
        // The mode already fits, so the record stays untouched and adds nothing to the note. An
        // aligned seam without a mode does not gain one.
        if (walkable_mode(seam) == aligned) continue;
        seam["mode"] = aligned ? "walk" : "teleport";
        note += "; seam " + std::to_string(a) + "-" + std::to_string(b) +
                (aligned ? " re-joined (walkable again)" : " broken: its crossing is a teleport now");
        changed = true;
    }
    // Written back only after a real change, so that formatting the keys anew does not alter the
    // document by itself.
    if (changed) doc.file.other_keys = json_one_line(keys);
    return note;
}

// Writes the document to text and reads it back with the world layout reader, so the check sees
// what a save would contain. Problems of other kinds are dropped.
std::vector<LayoutProblem> EditMode::overlap_problems() const {
    WorldLayoutFile layout;
    std::string error;
    // An unreadable layout is reported as one problem of its own. Its group indexes are -1, so it
    // shows up as a warning but marks no group.
    if (!read_world_layout(layout, LayoutDocument::write(doc.file), error))
        return {LayoutProblem{"layout: " + error, LayoutProblem::Kind::link, -1, -1}};
    std::vector<LayoutProblem> overlaps;
    for (LayoutProblem& problem : check_world_layout_problems(layout, footprints))
        if (problem.kind == LayoutProblem::Kind::overlap || problem.kind == LayoutProblem::Kind::shared_z)
            overlaps.push_back(std::move(problem));
    return overlaps;
}

std::vector<std::string> EditMode::layout_problems() const {
    std::vector<std::string> texts;
    for (LayoutProblem& problem : overlap_problems()) texts.push_back(std::move(problem.text));
    return texts;
}

void EditMode::report_layout(const std::string& message) {
    refresh_tiles();
    const std::vector<std::string> problems = layout_problems();
    if (problems.empty()) return show_status(message + " (no overlap on any layer)", kQuickTicks);
    std::string text = message + " - WARNING: " + problems.front();
    // Only the first problem is spelled out; three problems end in "(+2 more)".
    if (problems.size() >= 2) text += " (+" + std::to_string(problems.size() - 1) + " more)";
    show_status(text, kWarningTicks);
}

const std::set<std::int32_t>& EditMode::overlapping_groups() const {
    // The result is cached until `changes` grows, as the check writes and parses the whole layout.
    // Moves within a step that is still open therefore show only after its commit.
    if (overlap_stamp == doc.changes) return overlap_groups;
    overlap_stamp = doc.changes;
    overlap_groups.clear();
    // The check read the layout back from its text, where the groups keep their order and indexes.
    for (const LayoutProblem& problem : overlap_problems()) {
        // An index of -1 means that the problem names no group on that side.
        if (problem.group_a >= 0) overlap_groups.insert(problem.group_a);
        if (problem.group_b >= 0) overlap_groups.insert(problem.group_b);
    }
    return overlap_groups;
}

}  // namespace vr
