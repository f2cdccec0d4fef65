// The usage text's paragraphs on the game's input, written from the input tables.
#include "gamemode/input_doc.h"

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
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        // A phrase is never split, so that each binding reads whole on one line; its comma goes with it.
        const std::string phrase = phrases[i] + (i + 1 < phrases.size() ? "," : "");
        if (text.size() - line_start + 1 + phrase.size() > width) {
            text += "\n     ";
            line_start = text.size() - 5;
        }
        text += ' ';
        text += phrase;
    }
    return text;
}

std::string game_input_usage() {
    return usage_paragraph("Game keys", usage_phrases_of(game_keys()), kUsageWidth) + "\n" +
           usage_paragraph("Game mouse", usage_phrases_of(pointer_gestures()), kUsageWidth) + "\n" +
           usage_paragraph("Game pad", usage_phrases_of(game_pad_buttons()), kUsageWidth);
}

}  // namespace vr
