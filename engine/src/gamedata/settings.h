#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace vr {

// The store of the settings file: an ordered table of text keys and text values that every feature
// reads through typed getters with its own defaults and writes back after a change.
//
// File format: the line "# Voren engine settings", then "key=value\n" per entry in key order.
// Several copies of the program may share one file: a save writes only the entries this store
// changed, over the file as it stands at that moment, so another copy's changes survive.
// Main thread only.
class Settings {
public:
    // The largest settings file read: a few dozen short lines are a few hundred bytes, so a file
    // past this is something else, and a device that never ends costs no memory.
    static constexpr std::uint64_t kMaxFileBytes = 1 << 20;

    // The process-wide store, created empty on first use.
    static Settings& instance();

    // "<home>/.voren/voren.cfg", or "voren.cfg" in the working folder without a home folder
    // (`home_folder`).
    static std::string default_path();

    // The file last given to `load`; `save` writes here. Empty until `load` has run.
    std::string path;
    // Every setting, ordered by byte-wise key comparison. Features may assign entries directly
    // (booleans as "1" or "0"); an entry that `storable` refuses is left out of the file.
    std::map<std::string, std::string> values;

    // Remembers `file` as `path` and adds its entries to `values` (replacing same-named ones).
    // Nothing at `file` is no error: the values stay and a later save creates it. Something there
    // that is not a regular file of at most `kMaxFileBytes` (a folder, a pipe, a device, a file
    // too large or unreadable; a link counts as what it names) is not read: one line says so, the
    // values stay, and no save of this run writes over it.
    void load(const std::string& file);
    // Adds the entries of a settings text to `values`: lines split at "\n", one trailing CR
    // dropped, empty lines, lines starting with "#", lines without "=" and lines with an empty
    // key skipped; key and value split at the first "=" and taken untrimmed; the last line wins.
    void parse(std::string_view text);
    // The file text of the current values (entries that `storable` refuses are left out).
    std::string serialize() const;
    // Writes the entries changed since the file was last read or written (set, changed or removed)
    // into the file as it stands now, read again, and keeps its other entries as they are there.
    // The write goes through a temporary file, flushed to the disk, and a rename, making the folders
    // of the path; a link is followed and its target rewritten (see `write_user_file`). False when
    // `path` is empty, `load` refused the file, or any step fails; a failed step leaves the old file
    // untouched and no temporary file behind. A failure says which file and why in the log,
    // "settings: Could not save PATH: REASON", and hands that text without the topic to
    // `on_save_failure`; a failure that repeats the last one (the same contents, the same reason:
    // one change saved twice) is not said again. A file whose mode bits forbid writing it is left
    // alone: "settings: PATH is read-only, so the changed settings are not kept", once a run.
    bool save() const;
    // Told of each failed save that is said (see `save`); the game mode shows it on screen.
    std::function<void(const std::string&)> on_save_failure;

    // The value, or `fallback` when the key is absent (a present empty value gives "").
    std::string get_string(const std::string& key, const std::string& fallback) const;
    // The value as a decimal integer: optional leading white space, an optional sign, digits and
    // nothing after them. Digits beyond the 32-bit range keep their low 32 bits. `fallback` when
    // the key is absent, the value is empty or not wholly a number.
    std::int32_t get_int(const std::string& key, std::int32_t fallback) const;
    // True for exactly "1", "on", "yes", "true"; false for exactly "0", "off", "no", "false";
    // `fallback` for anything else or an absent key.
    bool get_bool(const std::string& key, bool fallback) const;

    // The setters store the value (replacing any) and do not save. They refuse, storing nothing
    // and returning false, an entry that `storable` rejects.
    bool set_int(const std::string& key, std::int32_t value);
    bool set_bool(const std::string& key, bool value);
    bool set_string(const std::string& key, const std::string& value);

    // Whether an entry can be written as one line that reads back as the same entry: no CR or LF
    // in the key or the value and no "=" in the key. Anything else could plant further lines.
    static bool storable(std::string_view key, std::string_view value);

private:
    // Says `line` in the log and to `on_save_failure`, unless it repeats the last failure.
    void tell_failure(const std::string& line, const std::string& text) const;

    // The last failed save's line and contents, cleared by a save that succeeds.
    mutable std::string m_last_failure;
    // The entries as this store last read or wrote them: what differs in `values` is its change.
    mutable std::map<std::string, std::string> m_seen;
    // Why `load` refused the file; no save writes while it is set.
    std::string m_refused;
    // The read-only line was said.
    mutable bool m_told_read_only = false;
};

}  // namespace vr
