#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vr {

class UsecodeFile;

// One byte patch of a usecode class body, as listed in usecode.json.
struct StoryPatch {
    std::string id;   // the patch's name, used in messages
    std::string bug;  // patches sharing a non-empty bug are switched on or off together
    std::string why;  // a description; not used by the engine
    std::uint32_t class_number = 0;
    std::uint32_t at = 0;               // offset into the class body (after the 12-byte class header)
    std::vector<std::uint8_t> expect;   // replace patches: the bytes that must stand at `at`
    std::vector<std::uint8_t> replace;  // the bytes written at `at`, or appended
    bool append = false;
    std::string option;  // empty (governed by `bug_fixes`) or "v212" (governed by `v212`)
};

// One correction of a text that scripts show, as listed in text.json.
struct TextCorrection {
    std::string find;  // never empty
    std::string replace;
    std::string bug;   // a description; not used by the engine
    bool word = true;  // only whole-word occurrences are replaced
};

// Corrections of the game's scripts and texts read from the engine's data at start-up. The byte
// patches are checked against this copy of the game and installed into the usecode file as corrected
// class bodies; the text corrections apply to every string literal a script pushes while the
// `bug_fixes` switch is on. One process-wide object, filled once before any World exists.
class StoryPatches {
public:
    // Class number to the class body as patched so far, and to the switch of its first patch.
    using Staging = std::map<std::uint32_t, std::vector<std::uint8_t>>;
    using Options = std::map<std::uint32_t, int>;

    // The process-wide object, created empty on first use.
    static StoryPatches& instance();

    // Reads `folder`/usecode.json and then `folder`/text.json, appending to the lists; a file that
    // cannot be opened is skipped. False with `error` set when a file that was read does not parse
    // (the entries read before the fault stay in the lists).
    bool load(const std::string& folder, std::string& error);

    // Parse one file's text. False with `error` ("usecode.json: ..." / "text.json: ...") at the first
    // fault; the entries before it are kept.
    bool parse_patches(std::string_view text, std::string& error);
    bool parse_corrections(std::string_view text, std::string& error);

    // Checks every patch, switches off each group (the patches of one class, joined across classes by
    // a shared bug) in which a patch does not fit, and installs the corrected bodies of the rest.
    // Appends one message per switched-off patch ("<id>: <reason>"); returns the number installed.
    int install(UsecodeFile& usecode, std::vector<std::string>& messages) const;

    // Checks one patch against the staged body of its class (staging it from `usecode` first) and
    // applies it there when it fits. Returns the reason it does not fit, empty when it did; a patch
    // that does not fit leaves the staged body as it was.
    static std::string check_patch(const UsecodeFile& usecode, const StoryPatch& patch, Staging& staging,
                                   Options& options);

    // Drops the corrections whose find text does not occur in the usecode file; returns how many.
    int check_text(const UsecodeFile& usecode);

    // `text` with every correction applied in list order; unchanged while `bug_fixes` is off.
    std::string correct_text(std::string text) const;

    std::vector<StoryPatch> patches;
    std::vector<TextCorrection> corrections;
};

// Reads a string of hexadecimal byte pairs, high digit first; blanks and tabs are ignored anywhere.
// False (and `out` unspecified) for an empty result, a half pair or any other character.
bool parse_hex_bytes(std::string_view text, std::vector<std::uint8_t>& out);

// The start-up step: empties the story patches and the usecode file's corrected bodies, loads
// `folder`'s patch files, installs what fits and logs the outcome ("story patches: ..."). False with
// `error` set when a file does not parse (nothing installed) or when some patch was switched off (its
// first message; the rest are installed).
bool apply_story_patches(UsecodeFile& usecode, const std::string& folder, std::string& error);

}  // namespace vr
