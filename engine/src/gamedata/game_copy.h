#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/copy_source.h"

namespace vr {

// Which files, usecode classes and maps of the user's copy are those of the copy the engine's fixes
// were written for (English v2.10). One process-wide state, main thread only. Before an
// identification has run every query answers "unchanged"; the engine runs on any copy, and a fix whose
// ground differs switches itself off through `switch_off`.
class GameCopy {
public:
    // Hashes the known files (once per folder root; a second call for the same root reuses the digests),
    // compares them and the class and map checksums with `known`, and logs the result on stderr:
    // "game copy: <description>", the start-save line when the save supplied the GAMEDAT files, and for
    // an unknown copy one line per differing file and a count of differing classes and maps. Empties
    // the lists of changed files and switched-off fixes. Tests pass a fingerprint measured from their
    // own folder.
    // Placeholder tables (`CopyFingerprint::placeholder`) are not compared with: the copy is called
    // unknown, one line says that the checks are off, and every query answers as before any
    // identification.
    static void identify(const CopySource& source, const CopyFingerprint& known);
    // The same against the compiled-in tables, or those a test gave to `use_known_tables`.
    static void identify(const CopySource& source);

    // True until an identification finds a file that differs or runs against placeholder tables.
    static bool is_known();
    // True after an identification against placeholder tables: nothing could be compared. Fixes that
    // check their own ground byte by byte keep doing so.
    static bool checks_off();
    // "English v2.10" while known, else "unknown version: running anyway".
    static std::string description();
    // True before any identification or while the checks are off, and for any path that is not one of the
    // known files.
    static bool file_unchanged(std::string_view path);
    static bool usecode_unchanged();
    // The SHA-1 digest (as sha1_hex gives it) that the last identification took of a known file, by
    // its known path, when that identification ran over the folder `root` and read the file; else an
    // empty text.
    static std::string file_digest(const std::string& path, const std::string& root);
    // STATIC/FIXED.DAT, GAMEDAT/NONFIXED.DAT and STATIC/GLOB.FLX all unchanged.
    static bool maps_unchanged();
    // True before any identification and while the checks are off; otherwise the class's or map's checksum
    // matched. A number past the tables (1431 classes, 256 maps) is false.
    static bool class_unchanged(std::uint32_t class_number);
    static bool fixed_map_unchanged(std::uint32_t map);
    static bool nonfixed_map_unchanged(std::uint32_t map);

    // Records that the named fix is off and logs "switched off: <name> (<reason>)", only the first time
    // a name is given.
    static void switch_off(std::string_view name, std::string_view reason);
    // Names of the fixes switched off, in the order of their first switch-off.
    static const std::vector<std::string>& switched_off_list();
    // The files that differed at the last identification, in table order, as actually read.
    static const std::vector<std::string>& changed_files();

    // Back to the state before any identification (digests dropped too, and the compiled-in tables in
    // use again); for tests.
    static void reset();
    // Makes `identify` without tables compare with `tables` until `reset`; for tests that load a game
    // folder against tables made from it.
    static void use_known_tables(CopyFingerprint tables);
};

}  // namespace vr
