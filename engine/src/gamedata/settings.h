#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace vr {

// The store of the settings file: an ordered table of text keys and text values that every feature
// reads through typed getters with its own defaults and writes back whole after a change.
//
// File format: the line "# Voren engine settings", then "key=value\n" per entry in key order.
// Main thread only.
class Settings {
public:
    // The process-wide store, created empty on first use.
    static Settings& instance();

    // "$HOME/.voren/voren.cfg", or "voren.cfg" in the working folder when HOME is unset or empty.
    static std::string default_path();

    // The file last given to `load`; `save` writes here. Empty until `load` has run.
    std::string path;
    // Every setting, ordered by byte-wise key comparison. Features may assign entries directly
    // (booleans as "1" or "0"); an entry that `storable` refuses is left out of the file.
    std::map<std::string, std::string> values;

    // Remembers `file` as `path` and adds its entries to `values` (replacing same-named ones).
    // A file that cannot be opened is no error: the values stay and a later save creates it.
    void load(const std::string& file);
    // Adds the entries of a settings text to `values`: lines split at "\n", one trailing CR
    // dropped, empty lines, lines starting with "#", lines without "=" and lines with an empty
    // key skipped; key and value split at the first "=" and taken untrimmed; the last line wins.
    void parse(std::string_view text);
    // The file text of the current values (entries that `storable` refuses are left out).
    std::string serialize() const;
    // Writes the store to `path` through a temporary file, flushed to the disk, and a rename, creating
    // the last folder of the path (one level only). False when `path` is empty or any step fails;
    // a failed step leaves the old file untouched and no temporary file behind. A failure says which
    // file and why in the log, "settings: Could not save PATH: REASON", and hands that text without
    // the topic to `on_save_failure`; a failure that repeats the last one (the same contents, the
    // same reason: one change saved twice) is not said again.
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
    // The last failed save's line and contents, cleared by a save that succeeds.
    mutable std::string m_last_failure;
};

}  // namespace vr
