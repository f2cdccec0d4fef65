#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/anim_data.h"
#include "gamedata/flex.h"
#include "gamedata/font.h"
#include "gamedata/game_folder.h"
#include "gamedata/palette.h"
#include "gamedata/shape_archive.h"
#include "gamedata/type_flags.h"
#include "gamedata/usecode_file.h"

namespace vr {

// One item of a glob: a group of items that a glob egg on the map stands for, placed relative to it.
struct GlobItem {
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t z = 0;
    std::uint16_t shape = 0;
    std::uint8_t frame = 0;
};

// The item area of a container window, by gump shape number. Entry 0 is all zero.
struct GumpPage {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// One character of the game's start, gathered from the item cache and the NPC data.
struct NpcRecord {
    std::int32_t number = 0;  // 1 to 255
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t z = 0;
    std::uint16_t shape = 0;
    std::uint16_t frame = 0;
    std::uint16_t flags = 0;
    std::uint16_t quality = 0;
    std::uint8_t npc_num = 0;
    std::uint8_t map_num = 0;
    std::uint8_t strength = 0;
    std::uint8_t dexterity = 0;
    std::uint8_t intelligence = 0;
    std::uint8_t hit_points = 0;
    std::uint8_t direction = 0;
    std::uint16_t last_anim = 0;
    std::uint8_t alignment = 0;  // low nibble the alignment, high nibble the enemy alignment
    std::uint8_t byte12 = 0;     // passed on to the character unchanged
    std::uint16_t mana = 0;
    std::uint32_t actor_flags = 0;
};

// The layout of the two files the start-of-game characters come from.
struct NpcFileLayout {
    // The item cache: column arrays of this many objects, one column after the other.
    static constexpr std::uint32_t cache_objects = 0x2400;
    static constexpr std::uint32_t x_column = 0x0000;
    static constexpr std::uint32_t y_column = 0x4800;
    static constexpr std::uint32_t z_column = 0x9000;
    static constexpr std::uint32_t shape_column = 0xB400;
    static constexpr std::uint32_t frame_column = 0xFC00;
    static constexpr std::uint32_t flags_column = 0x12000;
    static constexpr std::uint32_t quality_column = 0x16800;
    static constexpr std::uint32_t npc_num_column = 0x1B000;
    static constexpr std::uint32_t map_num_column = 0x1D400;
    static constexpr std::uint32_t next_column = 0x1F800;  // not read
    static constexpr std::uint32_t min_cache_size = 0x24000;
    // The NPC data: one record of 49 bytes per NPC number 0 to 255.
    static constexpr std::uint32_t npc_record_size = 49;
    static constexpr std::uint32_t npc_records = 256;
    static constexpr std::uint32_t min_npc_data_size = npc_record_size * npc_records;
};

// The user's game data, loaded once at start-up and read-only afterwards. Not copied.
class GameData {
public:
    PaletteColours palette6{};  // channels 0 to 63, as stored
    PaletteColours palette8{};  // the same colours scaled to 0 to 255
    XformTables xform_tables{};
    bool xform_loaded = false;
    ShapeArchive shapes;
    ShapeArchive gumps;
    ShapeArchive fonts;
    // Every font of `fonts` with its glyphs decoded, by font number: made once by `decode_fonts`
    // and shared read-only by the worlds built over this data.
    std::vector<Font> decoded_fonts;
    ShapeArchive mouse;  // the single cursor shape file as shape 0
    TypeFlags type_flags;
    AnimData anim;
    std::vector<std::vector<GlobItem>> globs;  // one list per entry of GLOB.FLX
    Flex fixed;                                // the maps' fixed items, one entry per map
    Flex nonfixed;                             // the maps' movable items at the start of a game
    std::vector<NpcRecord> npcs;               // characters with a shape, by rising number
    UsecodeFile usecode;
    std::string usecode_path = "USECODE/EUSECODE.FLX";
    char language = 'E';  // the usecode file's first letter; also names the speech files
    std::vector<GumpPage> gump_pages;
    Flex weapon_overlay;
    Flex sound;
    Flex music;
    Flex intro;
    Flex endgame;
    std::vector<std::uint8_t> credits;
    std::vector<std::uint8_t> quotes;
    GameFolder folder;                 // the folder the data came from
    // What a save records of the game it was made in: the SHA-1 over the digests of the required
    // files that a game never writes (STATIC and USECODE), the same for every folder holding one
    // copy, and different for copies that differ in any of them. Set by `load`.
    std::string identity;
    // The file that keeps the digests behind `identity` from one run to the next (DigestCache), so
    // that only changed files are hashed again; empty: every file is hashed at each load.
    std::string digest_cache_path;
    std::string error;                 // why the load failed
    std::vector<std::string> missing;  // required paths that were not found

    GameData() = default;
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    // The 14 required files, in load order (also the order in which a copy is identified).
    static const std::vector<std::string>& required_files();

    // Loads everything from the opened folder. True when every required file was found and parsed;
    // then the optional files have been tried (one log line naming those that are unusable), the copy
    // identified and the type-flag fixes switched off when the type-flag file is not the known one.
    // False with either `missing` filled and `error` = "missing" + " " + path for each absent file, or
    // `missing` empty and `error` naming the first required file that did not read ("missing " + path)
    // or parse ("cannot parse " + path, and ": " + the reason where the reader gives one). A failed
    // load leaves the object partly filled and not fit for use. The folder is kept (a caller done with
    // its own moves it in, sparing a copy of the start save's files).
    bool load(GameFolder game_folder);
    // Whether the game has map `map`: fixed or movable items of it in FIXED.DAT or NONFIXED.DAT.
    bool has_map(std::uint32_t map) const { return !fixed.entry(map).empty() || !nonfixed.entry(map).empty(); }

    // Decodes every font of `fonts` into `decoded_fonts`; `load` calls it, data filled by hand calls
    // it once its fonts are in place.
    void decode_fonts();

    // `path` with the letter after its first '/' replaced by `language` when that file exists in the
    // loaded folder ("STATIC/EINTRO.SKF" -> "STATIC/GINTRO.SKF"), else `path` unchanged.
    std::string localized_path(std::string_view path) const;

    // The items of glob `n`; an empty list past the end.
    const std::vector<GlobItem>& glob(std::uint32_t n) const;

    // Installs the engine's own shapes listed in `folder` + "/shapes.json" (JSON, comments allowed:
    // {"shapes": [entries]}) and returns how many were installed. Each entry names a "number" from 2048
    // up to `shape_number_limit` (not included) and either "frames_from" (an entry of the game's shape
    // archive to copy) or "file" (a shape file inside `folder`; absolute names and ".." are refused), and
    // optionally "anim_from" and "typeflags_from" (shapes whose actions and type-flag record the new shape
    // takes). A bad entry sets `error` and is skipped; a list that does not parse or has a value of the wrong
    // type ends the load with "shapes.json: " + the reason, keeping the shapes installed before. `error` is
    // cleared first and, when several entries fail, holds the last failure; a missing list installs nothing,
    // silently.
    std::int32_t load_custom_shapes(const std::string& folder, std::string& error);

private:
    bool require_file(const std::string& path, std::vector<std::uint8_t>& out);
    bool require_file(const std::string& path, FileBytes& out);
    // Sets `error` to "missing " + path; false.
    bool report_missing(const std::string& path);
    bool report_damaged(const std::string& path, const std::string& reason = {});
    // Notes an optional file that is missing or unusable; `load_optional` logs them all in one line.
    void report_optional(const std::string& path, const char* consequence);
    void find_usecode_file();
    bool load_required();
    void load_optional();
    void load_optional_flex(const std::string& path, Flex& into, const char* consequence);
    void identify_copy();
    // The optional files of the load under way that were not usable: "PATH (consequence)" each.
    std::vector<std::string> m_unusable_optional;
    void measure_identity();

    bool parse_palette(std::span<const std::uint8_t> bytes);
    bool parse_xformpal(std::vector<std::uint8_t>&& bytes);
    bool parse_globs(std::vector<std::uint8_t>&& bytes);
    // Fills `npcs` from the item cache and the NPC data; on failure sets `error` to the damaged one.
    bool build_npc_list(std::vector<std::uint8_t>&& item_cache, std::vector<std::uint8_t>&& npc_data);

    std::vector<GlobItem> m_no_glob;
};

}  // namespace vr
