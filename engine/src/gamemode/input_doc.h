#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gamemode/help_pages.h"

namespace vr {

// How one binding of an input table is written up: its row on the help page (none while `help_key`
// is empty: a neighbouring row tells of it), a second line of the row when it needs one, and its
// words in the command line's usage text (none while empty).
struct InputDoc {
    const char* help_key = "";
    const char* help = "";
    const char* help_more = "";
    const char* usage = "";
};

// The help rows of a table's bindings, in table order. `Binding` is any record with an `InputDoc doc`.
template <typename Binding>
std::vector<HelpRow> help_rows_of(std::span<const Binding> table) {
    std::vector<HelpRow> rows;
    for (const Binding& b : table) {
        if (*b.doc.help_key == '\0') continue;
        rows.push_back({b.doc.help_key, b.doc.help});
        if (*b.doc.help_more != '\0') rows.push_back({"", b.doc.help_more});
    }
    return rows;
}

// The usage words of a table's bindings, in table order.
template <typename Binding>
std::vector<std::string> usage_phrases_of(std::span<const Binding> table) {
    std::vector<std::string> phrases;
    for (const Binding& b : table)
        if (*b.doc.usage != '\0') phrases.emplace_back(b.doc.usage);
    return phrases;
}

// "Title: phrase, phrase, ..." wrapped at `width` columns between words, a phrase's first two words
// kept together, the lines after the first indented by six spaces, without a final newline.
std::string usage_paragraph(std::string_view title, const std::vector<std::string>& phrases,
                            std::size_t width);

// The usage text's paragraphs on the game's keys, mouse and controller, written from their tables.
std::string game_keys_usage();
std::string game_mouse_usage();
std::string game_pad_usage();

}  // namespace vr
