#pragma once
#include <cstdint>
#include <string_view>

namespace vr {

// What an answer of an ask menu means.
enum class AnswerKind : std::uint8_t {
    ordinary,
    farewell,      // "Bye", "Farewell, friend."
    topic_change,  // "Back", "Something else", "Never mind"
};

// The kind of an answer, guessed from its text. Case, leading blanks, runs of blanks and trailing
// blanks, "!", "." and "?" play no part.
AnswerKind answer_kind(std::string_view text);

}  // namespace vr
