#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace vr {

// Whether `path` opens as a GameFolder in which "STATIC/U8PAL.PAL" exists.
bool is_game_folder(const std::string& path);

// The first game folder at or below `folder`, at most `depth` levels down, searched level by
// level with each folder's subfolders in byte order; `folder` itself unchanged when it is one,
// else the found path as the listing spells it; "" when none is found or a level holds more than
// `max_search_level` folders.
std::string search_game_folder(const std::string& folder, int depth);
// Every game folder of the first level that holds one, in the search's order (its first is the one
// search_game_folder gives); empty as it gives "".
std::vector<std::string> search_game_folders(const std::string& folder, int depth);

// Bounds the breadth of one search level, so a search started high in a large tree ends soon.
inline constexpr std::size_t max_search_level = 2000;

// Automatic discovery: $VOREN_GAME (when set and not empty), then "game", "ultima8", "GAME",
// "ULTIMA8" beside the program, the same and ".", "../game", "../../game" in the working folder,
// then "../game", "../../game", "../../../game" from the program's folder. Each candidate is
// searched two levels deep ("." only itself). `program_dir` may be empty (unknown). When
// `tried` is given it receives every candidate that gave nothing, in order.
std::string find_game_folder(const std::string& program_dir, std::vector<std::string>* tried = nullptr);

}  // namespace vr
