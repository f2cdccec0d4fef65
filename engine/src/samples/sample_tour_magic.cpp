/*
 * Builds the tour's game with two more items on the start room's floor, and writes its data folder
 * with a virtues file added. Each function starts from the plain tour's counterpart and adds to
 * its result, so a change to the tour shows up here too.
 */
#include "samples/sample_tour_magic.h"

#include <filesystem>

#include "gamedata/file_write.h"

namespace vr::kit {

namespace {

// One deed: setting the global pays the Avatar's Valor and says so.
constexpr std::string_view kVirtues = R"({"deeds": [
  {"id": "bold", "when": {"global": [800, 1]}, "pay": {"valor": 3}, "say": "A bold deed."}
]}
)";

}  // namespace

SampleGameDesc sample_tour_magic_game() {
    SampleGameDesc g = sample_tour_game();
    add_spell_item_art(g);
    auto& movable = g.nonfixed[sample::start_map];
    MapItemDesc quake = map_item_at(magic::skull, magic::skull_x, magic::skull_y);
    quake.quality = 1;  // its power, not the game's own use
    movable.push_back(quake);
    MapItemDesc charm = map_item_at(magic::necromancy_charm, tour_magic::charm_x, tour_magic::charm_y);
    charm.frame = tour_magic::rock_flesh_frame;
    movable.push_back(charm);
    return g;
}

bool write_tour_magic_data(const std::string& folder, std::string& error) {
    // The tour's files go first because this call also creates the folder that virtues.json lands
    // in.
    if (!write_tour_data(folder, error)) return false;
    const std::string path = (std::filesystem::path(folder) / "virtues.json").string();
    return write_file_replacing(path, {reinterpret_cast<const std::uint8_t*>(kVirtues.data()), kVirtues.size()},
                                &error);
}

}  // namespace vr::kit
