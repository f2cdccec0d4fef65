/*
 * Reads the song index text into a song list and a table of transitions between songs, which
 * find_transition then looks up. Lines starting with '#' divide the text into sections: songs come
 * first, the second section is skipped, and later ones hold transition lists. Transition lines
 * refer to songs by name, so the song section has to come before them. Names are compared in lower
 * case.
 */
#include "audio/song_index.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <unordered_map>

namespace vr {

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A decimal word of a transition list; "!" in front makes it negative. Junk reads as 0.
std::int32_t transition_word(const std::string& word) {
    bool negative = !word.empty() && word[0] == '!';
    long v = std::strtol(word.c_str() + (negative ? 1 : 0), nullptr, 10);
    // The symmetric range lets the value be negated without overflow. A word of "!3" gives -3.
    v = std::clamp<long>(v, -0x7FFFFFFF, 0x7FFFFFFF);
    return static_cast<std::int32_t>(negative ? -v : v);
}

}  // namespace

std::int32_t SongIndex::find_transition(std::int32_t from, std::int32_t to, std::int32_t measure) const {
    auto it = transitions.find({from, to});
    // Measures count from 1, so measure 2 reads the second word. An unknown pair or a measure
    // outside the list gives 0, the value for no transition.
    if (it == transitions.end() || measure <= 0 || it->second.size() < static_cast<std::size_t>(measure))
        return 0;
    return it->second[static_cast<std::size_t>(measure) - 1];
}

bool parse_song_index(std::span<const std::uint8_t> text, SongIndex& index) {
    index = SongIndex{};
    std::unordered_map<std::string, std::int32_t> numbers;
    int section = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\n') ++end;
        std::string line(reinterpret_cast<const char*>(text.data()) + pos, end - pos);
        pos = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == '\0'))
            line.pop_back();
        if (line.empty()) continue;
        if (line[0] == '#') {
            ++section;
            continue;
        }
        if (section <= 1) {
            // Songs may stand before any '#' line or after a first one. Setting 1 here makes the
            // next '#' open section 2 in both cases.
            section = 1;
            std::size_t blank = line.find(' ');
            if (blank == std::string::npos || blank + 1 >= line.size()) continue;
            SongEntry song;
            song.name = lower(line.substr(0, blank));
            // The number is the character code of the byte after the blank, not a decimal: 'A'
            // stands for 65.
            song.number = static_cast<std::uint8_t>(line[blank + 1]);
            std::istringstream rest(line.substr(blank + 2));
            long a = 0, b = 0;
            if (rest >> a) rest >> b;
            song.value1 = static_cast<std::int32_t>(std::clamp<long>(a, INT32_MIN, INT32_MAX));
            song.value2 = static_cast<std::int32_t>(std::clamp<long>(b, INT32_MIN, INT32_MAX));
            numbers[song.name] = song.number;
            index.songs.push_back(std::move(song));
            continue;
        }
        if (section == 2) continue;
        if (section == 3) {
            std::size_t first = line.find(' ');
            if (line.find(".xmi ") == std::string::npos || first == std::string::npos ||
                line.find(' ', first + 1) == std::string::npos)
                continue;
        }
        std::istringstream words(line);
        std::string from, to, word;
        if (!(words >> from >> to)) continue;
        auto f = numbers.find(lower(from));
        auto t = numbers.find(lower(to));
        // A transition naming a song that is not in the list is dropped.
        if (f == numbers.end() || t == numbers.end()) continue;
        std::vector<std::int32_t> list;
        while (words >> word) list.push_back(transition_word(word));
        // A repeated pair replaces the earlier list.
        index.transitions[{f->second, t->second}] = std::move(list);
    }
    return !index.songs.empty();
}

}  // namespace vr
