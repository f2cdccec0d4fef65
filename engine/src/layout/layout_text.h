#pragma once
// The short formatted texts of the layout tools: problems and derived notes.
#include <cstddef>
#include <string>

namespace vr {

// The longest formatted piece of a layout text, in bytes: each piece has always fitted a 512-byte buffer.
inline constexpr std::size_t max_piece_bytes = 511;

// The text cut to at most `max_bytes` bytes, never inside a UTF-8 character: a cut that would split a
// character's bytes leaves out the whole character. Bytes that are not UTF-8 count one each.
std::string cut_at_character(std::string text, std::size_t max_bytes = max_piece_bytes);

// printf-style formatting of one piece, cut with cut_at_character. It does not fail: a bad pattern
// gives the empty text.
[[gnu::format(printf, 1, 2)]] std::string format_piece(const char* pattern, ...);

}  // namespace vr
