#pragma once
#include <cstdint>
#include <span>

namespace vr {

class Item;
class TypeFlags;

// Opcodes of the loop scripts with which the game's loops filter their candidates.
namespace loop_op {
inline constexpr std::uint8_t push_false = 0x00;
inline constexpr std::uint8_t push_true = 0x01;
inline constexpr std::uint8_t logical_not = '!';
inline constexpr std::uint8_t npcnum = '#';
inline constexpr std::uint8_t end = '$';
inline constexpr std::uint8_t literal = '%';
inline constexpr std::uint8_t logical_and = '&';
inline constexpr std::uint8_t quality = '*';
inline constexpr std::uint8_t logical_or = '+';
inline constexpr std::uint8_t family = ':';
inline constexpr std::uint8_t less = '<';
inline constexpr std::uint8_t equal = '=';
inline constexpr std::uint8_t greater = '>';
inline constexpr std::uint8_t status = '?';
inline constexpr std::uint8_t shape = '@';
inline constexpr std::uint8_t less_equal = '[';
inline constexpr std::uint8_t greater_equal = ']';
inline constexpr std::uint8_t frame = '`';
// 'A' + n - 1: shape is one of n values; 'a' + n - 1: frame is one of n values.
inline constexpr std::uint8_t shape_in_first = 'A';
inline constexpr std::uint8_t shape_in_last = 'Z';
inline constexpr std::uint8_t frame_in_first = 'a';
inline constexpr std::uint8_t frame_in_last = 'z';
}  // namespace loop_op

// Evaluates a loop script for one item over a stack of 16-bit values that starts as {1}. Ends true
// only at `$` with a non-zero top; running off the end or an unknown opcode is false. Never reads past
// the script: missing operand bytes read as 0.
bool loop_script_test(const Item& item, const TypeFlags& types, std::span<const std::uint8_t> script);

}  // namespace vr
