#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/file_read.h"

namespace vr {

// One file taken from the game's start-of-game save in place of the folder's own copy.
struct IndexedFile {
    std::string name;  // "GAMEDAT/" and the upper-case file name
    std::vector<std::uint8_t> bytes;
};

// The opened game folder: looks up game files without regard to case and serves the three GAMEDAT
// files of a new game from SAVEGAME/U8SAVE.000. A plain copyable value; nothing here throws or logs.
// Relative paths are written with '/' or '\' ("STATIC/U8PAL.PAL").
class GameFolder {
public:
    std::string root;                  // the folder given to `open`
    std::vector<IndexedFile> indexed;  // empty, or NONFIXED.DAT, ITEMCACH.DAT and NPCDATA.DAT once each
    bool gamedat_differs = false;      // the folder's own GAMEDAT holds other bytes than `indexed`
    // Why SAVEGAME/U8SAVE.000 was passed over ("entry 2 runs past the end of the file"); empty when
    // it is indexed or absent. The caller decides whether to tell anyone.
    std::string start_save_fault;

    // Opens an existing directory (symbolic links followed) and indexes its start-of-game save.
    // False, with nothing changed, when `path` is not a directory.
    bool open(const std::string& path);
    // `root` as one full path (absolute, without "." or ".." steps), the way messages and saves name
    // the folder whatever form it was given in; `root` itself when that cannot be made.
    std::string full_root() const;

    // The full path of an existing file or folder below `root`, each component spelled as the
    // directory listing spells it; "" when a component is missing. "" or "/" gives `root`.
    // Empty and "." components are skipped; ".." is a step like any other. Ignores `indexed`.
    std::string resolve(std::string_view relative) const;
    // The bytes of the indexed entry named by `relative` (any case, either separator), or null.
    // The pointer lives as long as this folder is not changed.
    const std::vector<std::uint8_t>* find_indexed(std::string_view relative) const;
    // True when `relative` is indexed or resolves.
    bool exists(std::string_view relative) const;
    // Replaces `out` with the whole file: an indexed entry first, else the resolved file. False,
    // with `out` empty, when the file is missing, not a regular file, or not every byte was read.
    bool read(std::string_view relative, std::vector<std::uint8_t>& out) const;
    // The same into storage that is not zero-filled first, for the large files kept whole.
    bool read(std::string_view relative, FileBytes& out) const;
    // The names of every entry of the resolved folder, in ascending byte order; empty when the
    // folder does not resolve or cannot be listed.
    std::vector<std::string> list_dir(std::string_view relative) const;

private:
    // Fills `indexed` from SAVEGAME/U8SAVE.000 when it holds exactly the three GAMEDAT files.
    void index();
};

// Reads a whole regular file by its full path. False, with `out` empty, when it cannot be read in
// full (a file that shrinks while it is read is a failure, not zero-filled bytes).
bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& out);

}  // namespace vr
