/*
 * Writes the known table for the loaded game data to `file`, returning 0, or 1 after logging why
 * the save failed.
 */
#include "gamedata/folder_copy_source.h"
#include "gamedata/game_data.h"
#include "gamedata/known_table.h"
#include "gamedata/log_line.h"
#include "gamedata/write_failure.h"
#include "shell/one_shot_tools.h"

namespace vr {

int run_write_known_table(const GameData& game_data, const std::string& file) {
    // The source is put together from the folder, usecode and both object sets already held in
    // `game_data`.
    const CopySource source = copy_source(game_data.folder, game_data.usecode.flex(), game_data.fixed,
                                          game_data.nonfixed, game_data.usecode_path);
    std::string error;
    if (!write_known_table_file(file, source, &error)) {
        log_line("%s", could_not_save(file, error).c_str());
        return 1;
    }
    log_line("wrote %s", file.c_str());
    return 0;
}

}  // namespace vr
