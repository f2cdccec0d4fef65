// The usage text's paragraphs on the game's input, written from the input tables.
#include "gamemode/input_doc.h"

#include <algorithm>

#include "gamemode/key_bindings.h"
#include "gamemode/pad_bindings.h"
#include "gamemode/pointer_bindings.h"

namespace vr {

namespace {

// The usage text's lines stay within 100 columns.
constexpr std::size_t kUsageWidth = 100;

}  // namespace

std::string usage_paragraph(std::string_view title, const std::vector<std::string>& phrases,
                            std::size_t width) {
    std::string text(title);
    text += ":";
    std::size_t line_start = 0;
    const auto add = [&](std::string_view unit) {
        if (text.size() - line_start + 1 + unit.size() > width) {
            text += "\n     ";
            line_start = text.size() - 5;
        }
        text += ' ';
        text += unit;
    };
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        // Lines break between words, but never between a binding's key and the first word of what it
        // does ("+/- zoom"); the separating comma stays with the word before it.
        const std::string phrase = phrases[i] + (i + 1 < phrases.size() ? "," : "");
        const std::size_t first = phrase.find(' ');
        std::size_t from = first == std::string::npos ? phrase.size() : phrase.find(' ', first + 1);
        if (from == std::string::npos) from = phrase.size();
        add(std::string_view(phrase).substr(0, from));
        while (from < phrase.size()) {
            const std::size_t end = std::min(phrase.find(' ', from + 1), phrase.size());
            add(std::string_view(phrase).substr(from + 1, end - from - 1));
            from = end;
        }
    }
    return text;
}

std::string game_keys_usage() {
    return usage_paragraph("Game keys", usage_phrases_of(game_keys()), kUsageWidth);
}

std::string game_mouse_usage() {
    return usage_paragraph("Game mouse", usage_phrases_of(pointer_gestures()), kUsageWidth);
}

std::string game_pad_usage() {
    return usage_paragraph("Game pad", usage_phrases_of(game_pad_buttons()), kUsageWidth);
}

}  // namespace vr
