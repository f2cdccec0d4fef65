#include "gamedata/settings.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>

#include "gamedata/file_write.h"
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
    if (i == text.size()) return false;
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    }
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
    // An empty HOME counts as unset: nothing is ever put at the file-system root.
    const char* home = std::getenv("HOME");
    if (!home || !*home) return "voren.cfg";
    return std::string(home) + "/.voren/voren.cfg";
}

void Settings::load(const std::string& file) {
    path = file;
    // A run killed while saving the settings left its temporary file here.
    const std::string folder = std::filesystem::path(file).parent_path().string();
    remove_stale_temporaries(folder.empty() ? std::string(".") : folder);
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return;
    std::string text;
    char block[4096];
    for (;;) {
        std::size_t got = std::fread(block, 1, sizeof block, f);
        if (got == 0) break;
        text.append(block, got);
    }
    std::fclose(f);
    parse(text);
}

void Settings::parse(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;

        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0) continue;
        values[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
    }
}

std::string Settings::serialize() const {
    std::string text(header_line);
    text += '\n';
    for (const auto& [key, value] : values) {
        if (!storable(key, value)) continue;
        text += key;
        text += '=';
        text += value;
        text += '\n';
    }
    return text;
}

bool Settings::save() const {
    if (path.empty()) return false;
    if (auto slash = path.rfind('/'); slash != std::string::npos && slash > 0) {
        ::mkdir(path.substr(0, slash).c_str(), 0755);  // may exist already
    }
    const std::string text = serialize();
    std::string error;
    if (write_file_replacing(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                             &error)) {
        m_last_failure.clear();
        return true;
    }
    const std::string line = could_not_save(path, error);
    if (m_last_failure == line + '\n' + text) return false;
    m_last_failure = line + '\n' + text;
    log_line("settings: %s", line.c_str());
    if (on_save_failure) on_save_failure(line);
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
    return !has_line_break(key) && !has_line_break(value) && key.find('=') == std::string_view::npos;
}

}  // namespace vr
