/*
 * Keeps a table of text settings in step with a file that other copies of the program may also
 * write. Loading checks what stands at the path, parses it into a scratch store, and copies the
 * entries both to the live table and to a record of what was last seen. Saving reads the file
 * again, lays the differences between table and record over it, and advances the record only after
 * the write succeeds. A refused load blocks saving until a later load is not refused. Getters
 * convert the text at each call and leave the stored value as it is.
 */
#include "gamedata/settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>

#include "gamedata/file_read.h"
#include "gamedata/file_write.h"
#include "gamedata/home_folder.h"
#include "gamedata/log_line.h"
#include "gamedata/write_failure.h"

namespace vr {

namespace {

constexpr std::string_view header_line = "# Voren engine settings";

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads `text` as a whole decimal number. The digits are gathered in unsigned 64-bit arithmetic,
// which wraps instead of overflowing, so any length of digits is defined and keeps its low bits.
bool parse_decimal(std::string_view text, std::int32_t& out) {
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Blanks or a sign with nothing after them are not a number.
    if (i == text.size()) return false;
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Negation wraps too: "-5" becomes 2^64 - 5, whose low 32 bits, 0xFFFFFFFB, read as -5.
    // Likewise "4294967297" keeps only its low bits and gives 1.
    if (negative) magnitude = 0 - magnitude;
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    return true;
}

}  // namespace

Settings& Settings::instance() {
    static Settings store;
    return store;
}

std::string Settings::default_path() {
    const std::string home = home_folder();
    return home.empty() ? std::string("voren.cfg") : home + "/.voren/voren.cfg";
}

namespace {

enum class FileState { read, absent, refused };

// What stands at a path that is not a regular file, in the words of the line that refuses it.
std::string kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Reads the settings file at `file` (through a link) into `text`. `absent` when nothing stands
// there; `refused`, with `why`, for anything that is not a regular file under the cap, so that a
// pipe is never waited on and a device never read without end.
FileState read_settings_file(const std::string& file, std::string& text, std::string& why) {
    text.clear();
    struct stat info {};
    // Looks without opening, since opening a pipe for reading could block until a writer comes.
    if (::stat(file.c_str(), &info) != 0) {
        // Under a file the path names nothing yet; the save says why it cannot make it.
        if (errno == ENOENT || errno == ENOTDIR) return FileState::absent;
        why = std::strerror(errno);
        return FileState::refused;
    }
    if (!S_ISREG(info.st_mode)) {
        why = kind_of(info.st_mode);
        return FileState::refused;
    }
    std::vector<std::uint8_t> bytes;
    switch (read_file_capped(file, Settings::kMaxFileBytes, bytes)) {
        case FileRead::ok:
            text.assign(bytes.begin(), bytes.end());
            return FileState::read;
        case FileRead::too_large:
            why = "larger than " + std::to_string(Settings::kMaxFileBytes) + " bytes";
            return FileState::refused;
        case FileRead::missing:
            return FileState::absent;  // gone between the look and the read
        case FileRead::unreadable:
            break;
    }
    why = "it cannot be read";
    return FileState::refused;
}

std::string file_text(const std::map<std::string, std::string>& entries) {
    std::string text(header_line);
    text += '\n';
    for (const auto& [key, value] : entries) {
        if (!Settings::storable(key, value)) continue;
        text += key;
        text += '=';
        text += value;
        text += '\n';
    }
    return text;
}

}  // namespace

void Settings::load(const std::string& file) {
    path = file;
    // A store can be loaded again: an earlier refusal must not go on blocking saves to the new
    // path.
    m_refused.clear();
    m_told_read_only = false;
    // A run killed while saving the settings left its temporary file beside the file itself.
    const std::string folder = std::filesystem::path(link_target(file)).parent_path().string();
    // A bare name such as "voren.cfg" has an empty parent path, which here means the working
    // folder.
    remove_stale_temporaries(folder.empty() ? std::string(".") : folder);
    std::string text, why;
    const FileState state = read_settings_file(file, text, why);
    if (state == FileState::refused) {
        m_refused = why;
        log_line("settings: %s is not a settings file (%s): running on the defaults, and it is not written",
                 file.c_str(), why.c_str());
        return;
    }
    // Parsed apart from `values`, so that m_seen receives only what the file holds. Entries set
    // before the load and absent from the file stay out of m_seen and count as changes at the next
    // save.
    Settings read;
    read.parse(text);
    for (const auto& [key, value] : read.values) {
        values[key] = value;
        m_seen[key] = value;
    }
}
void Settings::parse(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // For a last line without "\n" this is one past the size, which ends the loop.
        start = end + 1;

        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0) continue;
        values[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
    }
}

std::string Settings::serialize() const {
    return file_text(values);
}

void Settings::tell_failure(const std::string& line, const std::string& text) const {
    // The contents are part of the comparison, so the same reason is told again once the settings
    // differ. It is remembered before the callback runs, so a save made from there that fails
    // alike stays quiet.
    if (m_last_failure == line + '\n' + text) return;
    m_last_failure = line + '\n' + text;
    log_line("settings: %s", line.c_str());
    if (on_save_failure) on_save_failure(line);
}

bool Settings::save() const {
    if (path.empty() || !m_refused.empty()) return false;
    // The file as another copy of the program may have left it since it was read.
    std::string now, why;
    const FileState state = read_settings_file(path, now, why);
    if (state == FileState::refused) {
        // Empty contents: while the refusal stays the same, it is told once however the settings
        // change.
        tell_failure(could_not_save(path, path + ": it is not a settings file (" + why + ")"), {});
        return false;
    }
    const std::string target = link_target(path);
    if (state == FileState::read && !user_may_write(target)) {
        if (!std::exchange(m_told_read_only, true))
            log_line("settings: %s is read-only, so the changed settings are not kept", path.c_str());
        return false;
    }
    Settings merged;
    merged.parse(now);
    // Worked on as a copy, so that after a failed write m_seen still shows the same differences
    // and the next save tries them again.
    std::map<std::string, std::string> kept = m_seen;
    for (const auto& [key, value] : values) {
        if (!storable(key, value)) continue;
        const auto seen = m_seen.find(key);
        // If 5 was seen and is still held here, a 7 that another copy has since written stays; had
        // this store changed it to 6, the 6 would replace the 7.
        if (seen != m_seen.end() && seen->second == value) continue;
        merged.values[key] = value;
        kept[key] = value;
    }
    // A key seen earlier but gone from `values` was removed here, so it leaves the file too. A key
    // that only the file has was never seen, and is kept.
    for (const auto& [key, value] : m_seen) {
        if (values.contains(key)) continue;
        merged.values.erase(key);
        kept.erase(key);
    }
    const std::string text = merged.serialize();
    std::string error;
    if (write_user_file(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                        &error) == WriteResult::written) {
        m_last_failure.clear();
        // Entries that came only from another copy are not added: being absent from `values`, they
        // would look removed here and the next save would erase them.
        m_seen = std::move(kept);
        return true;
    }
    tell_failure(could_not_save(path, error), text);
    return false;
}

std::string Settings::get_string(const std::string& key, const std::string& fallback) const {
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
}

std::int32_t Settings::get_int(const std::string& key, std::int32_t fallback) const {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    std::int32_t v = 0;
    return parse_decimal(it->second, v) ? v : fallback;
}

bool Settings::get_bool(const std::string& key, bool fallback) const {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    const std::string& v = it->second;
    if (v == "1" || v == "on" || v == "yes" || v == "true") return true;
    if (v == "0" || v == "off" || v == "no" || v == "false") return false;
    return fallback;
}

bool Settings::set_int(const std::string& key, std::int32_t value) {
    // The text is in the form get_int reads, down to the lowest value: "-2147483648" wraps to the
    // bits 0x80000000 and comes back unchanged.
    return set_string(key, std::to_string(value));
}

bool Settings::set_bool(const std::string& key, bool value) {
    return set_string(key, value ? "1" : "0");
}

bool Settings::set_string(const std::string& key, const std::string& value) {
    if (!storable(key, value)) return false;
    values[key] = value;
    return true;
}

bool Settings::storable(std::string_view key, std::string_view value) {
    auto has_line_break = [](std::string_view s) {
        return s.find_first_of("\r\n") != std::string_view::npos;
    };
    // A value may hold "=", since parse splits at the first one, but key "a=b" with value "c"
    // would come back as key "a" with value "b=c". CR is refused because parse drops one at the
    // end of a line.
    return !has_line_break(key) && !has_line_break(value) && key.find('=') == std::string_view::npos;
}

}  // namespace vr
