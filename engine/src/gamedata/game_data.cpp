/*
 * Loads everything the game needs from one opened folder, as a chain in which each step relies on
 * the one before. The usecode file is found first, because its name gives both a required path and
 * the language letter used for localised files. Then the required files are checked as a group and
 * parsed one by one, the fonts are decoded, the optional files are tried and the copy is
 * identified. A required file that fails stops the chain with false and a text in `error`, while
 * unusable optional files are collected and logged in one line.
 */
#include "gamedata/game_data.h"

#include <utility>

#include "gamedata/log_line.h"

namespace vr {

namespace {

// Doubles as a placeholder in the required list: whichever language's file was found counts as
// this entry, so code that opens the file must use `usecode_path` instead.
constexpr const char* usecode_default = "USECODE/EUSECODE.FLX";
// A usecode file name: one language letter, then "USECODE.FLX".
constexpr std::string_view usecode_suffix = "USECODE.FLX";
// 1 + 11 = 12 characters, the length of "EUSECODE.FLX".
constexpr std::size_t usecode_name_length = 1 + usecode_suffix.size();

// Changes only a to z, whatever the locale; other bytes pass through as they are.
std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

const std::vector<std::string>& GameData::required_files() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // Reordering the entries changes every copy's `identity`, which hashes the digests in this
    // order.
    static const std::vector<std::string> files = {
        "STATIC/U8PAL.PAL",    "STATIC/XFORMPAL.DAT", "STATIC/U8SHAPES.FLX",  "STATIC/U8GUMPS.FLX",
        "STATIC/U8FONTS.FLX",  "STATIC/U8MOUSE.SHP",  "STATIC/TYPEFLAG.DAT",  "STATIC/ANIM.DAT",
        "STATIC/GLOB.FLX",     "STATIC/FIXED.DAT",    "GAMEDAT/NONFIXED.DAT", "GAMEDAT/ITEMCACH.DAT",
        "GAMEDAT/NPCDATA.DAT", usecode_default,
    };
    return files;
}

bool GameData::load(GameFolder game_folder) {
    missing.clear();
    error.clear();
    // Must come before the usecode search and the presence check, which both look through the
    // member `folder`.
    folder = std::move(game_folder);

    find_usecode_file();

    for (const std::string& path : required_files()) {
        // With only GUSECODE.FLX present, `usecode_path` is "USECODE/GUSECODE.FLX" and the entry
        // counts as found. With none, the default name is the one listed as missing.
        const bool present = path == usecode_default ? !usecode_path.empty() : folder.exists(path);
        if (!present) missing.push_back(path);
    }
    if (!missing.empty()) {
        // All absent files are named together, for example "missing STATIC/ANIM.DAT
        // STATIC/GLOB.FLX".
        error = "missing";
        for (const std::string& path : missing) error += " " + path;
        return false;
    }

    // Fonts can be decoded only once their archive is loaded, and identification reads usecode and
    // map entries and adjusts the type flags, so both have to follow this call.
    if (!load_required()) return false;
    decode_fonts();
    load_optional();
    identify_copy();
    return true;
}

void GameData::decode_fonts() {
    const std::uint32_t count = fonts.count();
    // Replaces the whole list, so a second call starts from blank fonts and leaves none from an
    // earlier archive.
    decoded_fonts.assign(count, Font{});
    for (std::uint32_t i = 0; i < count; ++i) decoded_fonts[i].init(fonts.shape(i), static_cast<std::int32_t>(i));
}

// Prefers the English file and otherwise takes the first name in sorted order that fits, so
// FUSECODE.FLX wins over GUSECODE.FLX. With no match the path stays empty, which `load` reads as
// missing, and the language falls back to 'E'.
void GameData::find_usecode_file() {
    if (folder.exists(usecode_default)) {
        usecode_path = usecode_default;
    } else {
        // The member starts out holding the default path; left in place, it would make `load` take
        // an absent file for a present one.
        usecode_path.clear();
        for (const std::string& name : folder.list_dir("USECODE")) {
            const std::string upper = upper_ascii(name);
            // The exact length leaves room for one character before the suffix: "USECODE.FLX"
            // alone is refused, "gusecode.flx" is accepted. The path is stored in upper case, and
            // `GameFolder::resolve` finds the file whatever its case on disk.
            if (upper.size() == usecode_name_length && upper.ends_with(usecode_suffix)) {
                usecode_path = "USECODE/" + upper;
                break;
            }
        }
    }
    // "USECODE/" is 8 characters; the letter after it names the language.
    language = usecode_path.size() > 8 ? usecode_path[8] : 'E';
}

bool GameData::require_file(const std::string& path, std::vector<std::uint8_t>& out) {
    // `report_missing` runs only when the read fails and returns false, so the expression is also
    // the result.
    return folder.read(path, out) || report_missing(path);
}

bool GameData::require_file(const std::string& path, FileBytes& out) {
    return folder.read(path, out) || report_missing(path);
}

bool GameData::report_missing(const std::string& path) {
    // Covers a file that passed the presence check but could not be read; the `missing` list stays
    // empty then.
    error = "missing " + path;
    return false;
}

bool GameData::report_damaged(const std::string& path, const std::string& reason) {
    error = "cannot parse " + path;
    if (!reason.empty()) error += ": " + reason;
    return false;
}

void GameData::report_optional(const std::string& path, const char* consequence) {
    m_unusable_optional.push_back(path + " (" + consequence + ")");
}

bool GameData::load_required() {
    // One buffer serves file after file. Reuse after a move is fine because `GameFolder::read`
    // clears it before filling it.
    std::vector<std::uint8_t> bytes;
    std::string reason;

    const std::string palette_path = "STATIC/U8PAL.PAL";
    if (!require_file(palette_path, bytes)) return false;
    if (!parse_palette(bytes)) return report_damaged(palette_path);

    const std::string xform_path = "STATIC/XFORMPAL.DAT";
    if (!require_file(xform_path, bytes)) return false;
    if (!parse_xformpal(std::move(bytes))) return report_damaged(xform_path);

    const std::pair<const char*, ShapeArchive*> archives[] = {
        {"STATIC/U8SHAPES.FLX", &shapes}, {"STATIC/U8GUMPS.FLX", &gumps}, {"STATIC/U8FONTS.FLX", &fonts}};
    for (const auto& [path, archive] : archives) {
        if (!require_file(path, bytes)) return false;
        if (!archive->load(std::move(bytes), reason)) return report_damaged(path, reason);
    }

    const std::string mouse_path = "STATIC/U8MOUSE.SHP";
    if (!require_file(mouse_path, bytes)) return false;
    if (!mouse.load_single(std::move(bytes), reason)) return report_damaged(mouse_path, reason);

    const std::string typeflag_path = "STATIC/TYPEFLAG.DAT";
    if (!require_file(typeflag_path, bytes)) return false;
    if (!type_flags.load(bytes)) return report_damaged(typeflag_path);

    const std::string anim_path = "STATIC/ANIM.DAT";
    if (!require_file(anim_path, bytes)) return false;
    if (!anim.load(bytes)) return report_damaged(anim_path);

    const std::string glob_path = "STATIC/GLOB.FLX";
    if (!require_file(glob_path, bytes)) return false;
    if (!parse_globs(std::move(bytes))) return report_damaged(glob_path);

    // The fixed items of every map are the largest file, and a start needs one map's: each map's
    // entry is read when the map is first asked for.
    const std::string fixed_path = "STATIC/FIXED.DAT";
    // Tells the two failures apart: when opening fails although `read` is ok, the file was read
    // but its content was refused.
    FileRead read = FileRead::missing;
    if (!fixed.open_file(folder.resolve(fixed_path), read))
        return read == FileRead::ok ? report_damaged(fixed_path, fixed.error()) : report_missing(fixed_path);
    // A new game reads every map's movable items: they are kept whole, read into storage that is not
    // cleared first.
    FileBytes whole;
    const std::string nonfixed_path = "GAMEDAT/NONFIXED.DAT";
    // Goes through the folder's `read`, so the start save's copy, when there is one, is used in
    // place of the file in GAMEDAT.
    if (!require_file(nonfixed_path, whole)) return false;
    if (!nonfixed.parse(std::move(whole))) return report_damaged(nonfixed_path, nonfixed.error());

    std::vector<std::uint8_t> npc_data;
    if (!folder.read("GAMEDAT/ITEMCACH.DAT", bytes) || !folder.read("GAMEDAT/NPCDATA.DAT", npc_data)) {
        error = "missing GAMEDAT/ITEMCACH.DAT or NPCDATA.DAT";
        return false;
    }
    // Sets `error` itself, naming the file at fault.
    if (!build_npc_list(std::move(bytes), std::move(npc_data))) return false;

    // The usecode is the next largest file; its classes are read as they are first run or asked about.
    if (!usecode.open_file(folder.resolve(usecode_path), read))
        return read == FileRead::ok ? report_damaged(usecode_path, usecode.error()) : report_missing(usecode_path);
    return true;
}

void GameData::load_optional_flex(const std::string& path, Flex& into, const char* consequence) {
    std::vector<std::uint8_t> bytes;
    if (folder.read(path, bytes) && into.parse(std::move(bytes))) return;
    // A failed parse may have filled part of it; users should find an empty archive instead.
    into = Flex();
    report_optional(path, consequence);
}

void GameData::load_optional() {
    constexpr std::size_t page_record = 8;  // four i16: left, top, right, bottom
    const std::string page_path = "STATIC/GUMPAGE.DAT";
    // The zero entry shifts the file by one: its first record becomes entry 1.
    gump_pages.assign(1, GumpPage{});
    if (!folder.exists(page_path)) report_optional(page_path, "containers use the whole window");
    std::vector<std::uint8_t> bytes;
    if (folder.read(page_path, bytes)) {
        auto i16 = [&](std::size_t at) {
            // Low byte first, and the step through int16 keeps the sign: bytes FE FF give -2, not
            // 65534.
            return static_cast<std::int32_t>(static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8)));
        };
        // An incomplete record at the end is ignored: 20 bytes give two records and leave 4 bytes
        // unread.
        for (std::size_t at = 0; at + page_record <= bytes.size(); at += page_record)
            gump_pages.push_back({i16(at), i16(at + 2), i16(at + 4), i16(at + 6)});
    }

    // The overlay keeps whatever entries a damaged file gave before its parse stopped.
    const std::string overlay_path = "STATIC/WPNOVLAY.DAT";
    if (!folder.read(overlay_path, bytes) || !weapon_overlay.parse(std::move(bytes)))
        report_optional(overlay_path, "no weapons drawn in the hand");

    load_optional_flex("SOUND/SOUND.FLX", sound, "no sound effects");
    load_optional_flex("SOUND/MUSIC.FLX", music, "no music");
    load_optional_flex(localized_path("STATIC/EINTRO.SKF"), intro, "no intro movie");
    load_optional_flex("STATIC/ENDGAME.SKF", endgame, "no ending movie");

    const std::string credits_path = localized_path("STATIC/ECREDITS.DAT");
    if (!folder.read(credits_path, credits)) report_optional(credits_path, "no credits");
    const std::string quotes_path = "STATIC/QUOTES.DAT";
    if (!folder.read(quotes_path, quotes)) report_optional(quotes_path, "no quotes page");

    if (m_unusable_optional.empty()) return;
    std::string line = "optional files not found or unusable:";
    for (std::size_t i = 0; i < m_unusable_optional.size(); ++i)
        line += (i == 0 ? " " : ", ") + m_unusable_optional[i];
    // The text is passed as an argument, not as the format, so a '%' in it is printed as it
    // stands.
    log_line("%s", line.c_str());
    // Emptied so that a later load does not log these files again.
    m_unusable_optional.clear();
}

std::string GameData::localized_path(std::string_view path) const {
    const std::size_t slash = path.find('/');
    // Without a character after the slash there is no letter to replace.
    if (slash == std::string_view::npos || slash + 1 >= path.size()) return std::string(path);
    std::string variant(path);
    // In "STATIC/ECREDITS.DAT" the slash is at 6, so 'G' replaces the character at 7. The fallback
    // is returned unchecked; the caller's read finds out whether it exists.
    variant[slash + 1] = language;
    return folder.exists(variant) ? variant : std::string(path);
}

const std::vector<GlobItem>& GameData::glob(std::uint32_t n) const {
    // The empty list is a member because a reference is returned, and a local one would be gone by
    // then.
    return n < globs.size() ? globs[n] : m_no_glob;
}

}  // namespace vr
