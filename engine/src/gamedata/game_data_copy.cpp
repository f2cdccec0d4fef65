// Identifying the user's copy once the data is loaded, and what the game data itself switches off
// when its files are not those of the known copy.
#include "gamedata/checksums.h"
#include "gamedata/digest_cache.h"
#include "gamedata/game_copy.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"

namespace vr {

void GameData::identify_copy() {
    CopySource source;
    source.root = folder.root;
    source.read = [this](const std::string& path, std::vector<std::uint8_t>& out) {
        return folder.read(path, out);
    };
    source.usecode_path = usecode_path;
    source.usecode_entry = [this](std::uint32_t n) { return usecode.flex().entry(n); };
    source.fixed_entry = [this](std::uint32_t n) { return fixed.entry(n); };
    source.nonfixed_entry = [this](std::uint32_t n) { return nonfixed.entry(n); };
    source.start_save_indexed = !folder.indexed.empty();
    source.gamedat_differs = folder.gamedat_differs;
    GameCopy::identify(source);
    measure_identity();

    // The corrected type-flag records were written against one file; on another they would
    // "correct" shapes that are something else.
    const char* typeflag_path = "STATIC/TYPEFLAG.DAT";
    if (!GameCopy::file_unchanged(typeflag_path)) {
        type_flags.set_fixes_off(true);
        GameCopy::switch_off("the TYPEFLAG data fixes", "STATIC/TYPEFLAG.DAT differs");
    }
}

void GameData::measure_identity() {
    // GAMEDAT holds the start of a game, which the original program rewrites as it plays: those
    // files would give one copy a new identity after every game played in it.
    DigestCache cache(digest_cache_path);
    std::string digests;
    std::vector<std::uint8_t> bytes;
    for (const std::string& required : required_files()) {
        if (required.starts_with("GAMEDAT/")) continue;
        const std::string path = required.starts_with("USECODE/") ? usecode_path : required;
        // The copy's identification has just hashed most of these files: each is read and hashed once.
        std::string digest = GameCopy::file_digest(required, folder.root);
        if (digest.empty() && !folder.find_indexed(path)) digest = cache.digest(folder.resolve(path));
        if (digest.empty()) {
            if (!folder.read(path, bytes)) bytes.clear();
            digest = sha1_hex(bytes);
        }
        digests += path + " " + digest + "\n";
    }
    identity = sha1_hex({reinterpret_cast<const std::uint8_t*>(digests.data()), digests.size()});
    if (std::string error; !cache.save(error)) log_line("game data: file digests not kept: %s", error.c_str());
}

}  // namespace vr
