#pragma once
#include <cstdint>
#include <string_view>

namespace vr {

// What an answer of an ask menu means, guessed from its text: 0 an ordinary answer, 1 a farewell
// ("Bye", "Farewell, friend.") and 2 a change of topic ("Back", "Something else", "Never mind").
// Case, leading blanks, runs of blanks and trailing blanks, "!", "." and "?" play no part.
std::int32_t is_farewell_answer(std::string_view text);

}  // namespace vr
