// `--write-world-layout FILE`: derives the stitched world layout and merges it into the layout file,
// which the editor shares: its areas, revision and unknown members stay, and a file that cannot be
// read is kept beside the new one before it is replaced.
#include <map>
#include <nlohmann/json.hpp>

#include "atlas/layout_check.h"
#include "atlas/world_layout_derivation.h"
#include "editor/layout_document.h"
#include "gamedata/file_read.h"
#include "gamedata/file_write.h"
#include "gamedata/json_text.h"
#include "gamedata/log_line.h"
#include "gamedata/write_failure.h"
#include "layout/atlas_layout_file.h"
#include "layout/world_layout_file.h"
#include "shell/data_paths.h"
#include "shell/one_shot_tools.h"

namespace vr {

namespace {

// The cap of the layout readers: a hand-edited layout of 256 maps is a few hundred kilobytes.
constexpr std::uint64_t max_layout_file_bytes = std::uint64_t{64} << 20;

std::string map_links_text(const DataPlaces& places) {
    const std::string path = find_data_file(places, "map_links.json");
    std::string text;
    std::string error;
    if (path.empty() || !read_layout_text(path, text, error)) return {};
    return text;
}

// Copies the file's bytes to FILE.bak through a temporary file, so that a half-made copy never
// stands under the backup's name; `error` says why it failed.
bool keep_backup(const std::string& file, std::string& error) {
    return copy_through_tmp(file, file + ".bak", &error) == WriteResult::written;
}

// The document's other members with the derived stitched keys put in, each replacing its namesake.
std::string merged_keys(const std::string& other_keys, const WorldLayoutFile& derived) {
    nlohmann::json kept = nlohmann::json::parse(other_keys, nullptr, false);
    if (!kept.is_object()) kept = nlohmann::json::object();
    const nlohmann::json stitched = nlohmann::json::parse(write_world_layout(derived), nullptr, false);
    if (stitched.is_object())
        for (const auto& [key, value] : stitched.items()) kept[key] = value;
    return json_one_line(kept);
}

std::string groups_per_layer(const WorldLayoutFile& layout) {
    std::map<std::int32_t, std::size_t> per_layer;
    for (const MapGroup& g : layout.groups) ++per_layer[g.layer];
    std::string text;
    for (const auto& [layer, count] : per_layer)
        text.append(" ").append(std::to_string(layer)).append(":").append(std::to_string(count));
    return text;
}

}  // namespace

int run_write_world_layout(const GameData& game_data, const std::string& file,
                           const DataPlaces& places) {
    const WorldLayoutFile derived = derive_world_layout(game_data, map_links_text(places));

    LayoutDocumentFile document;
    bool merged = true;
    std::vector<std::uint8_t> old_bytes;
    const FileRead read = read_file_capped(file, max_layout_file_bytes, old_bytes);
    // No file at all starts an empty document quietly; any file that is there but does not read is
    // kept as FILE.bak before it is replaced, since its areas and members would be lost otherwise.
    if (read != FileRead::missing) {
        std::string error = read == FileRead::ok ? std::string() : file_read_error(read, file);
        if (read != FileRead::ok ||
            !LayoutDocument::read(document, std::string(old_bytes.begin(), old_bytes.end()), error)) {
            log_line("%s: %s (not merged)", file.c_str(), error.c_str());
            if (std::string why; !keep_backup(file, why)) {
                log_line("%s", could_not_save(file + ".bak", why).c_str());
                return 1;
            }
            log_line("%s: the old text is kept in %s.bak", file.c_str(), file.c_str());
            document = LayoutDocumentFile{};
            merged = false;
        }
    }
    document.layout.groups = derived.groups;
    document.layout.comment = derived.comment;
    document.layout.walk_seams = derived.walk_seams;
    document.other_keys = merged_keys(document.other_keys, derived);

    const std::vector<std::string> problems = check_world_layout(derived, all_map_footprints(game_data));
    for (const std::string& problem : problems) log_line("layout check: %s", problem.c_str());

    const std::string text = LayoutDocument::write(document);
    if (std::string error;
        !write_file_replacing(file, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, &error)) {
        log_line("%s", could_not_save(file, error).c_str());
        return 1;
    }
    log_line("wrote %s: %zu groups (per layer%s), %zu seams, %zu teleport links, %zu variants, %zu problems",
             file.c_str(), derived.groups.size(), groups_per_layer(derived).c_str(), derived.seams.size(),
             derived.links.size(), derived.variants.size(), problems.size());
    // The user asked for a merge: a file written from the derived layout alone is no success, even
    // though the old text is safe in the backup.
    if (!merged) {
        log_line("%s: your file was not merged; it holds the derived layout only (yours is in %s.bak)",
                 file.c_str(), file.c_str());
        return 1;
    }
    return problems.empty() ? 0 : 1;
}

}  // namespace vr
