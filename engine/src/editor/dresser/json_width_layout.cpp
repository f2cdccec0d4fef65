/*
 * Lays out a JSON value so that whatever fits the width stays on one line and the rest is spread
 * out. Each container is first measured with a count that gives up once it passes the room left;
 * if it fits, it is dumped compactly. Otherwise an array of short elements is packed several to a
 * line, and other containers recurse one member a line, one blank deeper. Text is only ever
 * appended to the caller's string, and the caller has already written the blanks before a value's
 * first character.
 */
#include "editor/dresser/json_width_layout.h"

#include <algorithm>

namespace vr {

namespace {

// Strict error handling makes invalid UTF-8 throw instead of being replaced; non-ASCII text is
// kept as it is, not escaped.
std::string one_line(const OrderedJson& value) {
    return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::strict);
}

std::size_t decimal_digits(std::uint64_t n) {
    std::size_t digits = 1;
    for (; n >= 10; n /= 10) ++digits;
    return digits;
}

// The length of the one-line form, counted only until it passes `limit`: a container that does not
// fit is known without writing out all of it, so that each level of a deep document costs little.
std::size_t one_line_length(const OrderedJson& value, std::size_t limit) {
    if (value.is_object()) {
        std::size_t length = 2;
        for (const auto& [key, member] : value.items()) {
            // The key is dumped as JSON so that its quotes and escapes are counted. A length above
            // 2 means a member came before, so a comma is due.
            length += one_line(OrderedJson(key)).size() + 1 + (length > 2 ? 1 : 0);
            if (length > limit) return length;
            // The check just above keeps this unsigned subtraction from wrapping.
            length += one_line_length(member, limit - length);
            if (length > limit) return length;
        }
        return length;
    }
    if (value.is_array()) {
        std::size_t length = 2;
        for (const OrderedJson& element : value) {
            length += length > 2 ? 1 : 0;
            if (length > limit) return length;
            length += one_line_length(element, limit - length);
            if (length > limit) return length;
        }
        return length;
    }
    switch (value.type()) {
        case OrderedJson::value_t::number_unsigned:
            return decimal_digits(value.get<std::uint64_t>());
        case OrderedJson::value_t::number_integer: {
            const auto n = value.get<std::int64_t>();
            // Negating as unsigned also gives the right magnitude for the smallest 64-bit integer,
            // where a signed negation would overflow.
            return n < 0 ? 1 + decimal_digits(0 - static_cast<std::uint64_t>(n))
                         : decimal_digits(static_cast<std::uint64_t>(n));
        }
        case OrderedJson::value_t::boolean:
            return value.get<bool>() ? 4 : 5;
        case OrderedJson::value_t::null:
            return 4;
        default:
            return one_line(value).size();
    }
}

// An array is packed several elements a line when it holds no object and every element is short.
bool packable(const OrderedJson& array, std::int32_t width) {
    // At width 100 an element may take up to 33 bytes, so about three or more share a line.
    const std::size_t limit = static_cast<std::size_t>(std::max(width, 0) / 3);
    for (const OrderedJson& element : array)
        if (element.is_object() || one_line_length(element, limit) > limit) return false;
    return true;
}

void append_packed(const OrderedJson& array, std::int32_t indent, std::int32_t width, std::string& out) {
    const std::string lead(static_cast<std::size_t>(indent) + 1, ' ');
    std::string line = lead;
    bool first_on_line = true;
    std::size_t left = array.size();
    for (const OrderedJson& element : array) {
        std::string text = one_line(element);
        if (--left > 0) text += ',';
        // The comma is already part of the text. With width 20, indent 0 and elements of three
        // digits, four fit (1 + 4, then 5 more each, to 20) and the fifth starts a new line. The
        // first element of a line is taken without this test.
        if (!first_on_line && static_cast<std::int64_t>(line.size() + 1 + text.size()) > width) {
            out += line;
            out += '\n';
            line = lead;
            first_on_line = true;
        }
        if (!first_on_line) line += ' ';
        line += text;
        first_on_line = false;
    }
    out += line;
    out += '\n';
}

}  // namespace

void append_json_width_layout(const OrderedJson& value, std::int32_t indent, std::int32_t width,
                              std::string& out) {
    const bool container = value.is_object() || value.is_array();
    const std::int64_t room = std::int64_t{width} - indent;
    // The sign of the room is tested before the cast, since a negative value would turn into a
    // huge limit. The room counts the indent alone, not a key before the value or a comma after
    // it.
    if (!container || value.empty() ||
        (room >= 0 &&
         one_line_length(value, static_cast<std::size_t>(room)) <= static_cast<std::size_t>(room))) {
        out += one_line(value);
        return;
    }
    const std::string inner(static_cast<std::size_t>(indent) + 1, ' ');
    if (value.is_array()) {
        out += "[\n";
        if (packable(value, width)) {
            append_packed(value, indent, width, out);
        } else {
            std::size_t left = value.size();
            for (const OrderedJson& element : value) {
                out += inner;
                append_json_width_layout(element, indent + 1, width, out);
                out += --left > 0 ? ",\n" : "\n";
            }
        }
        out.append(static_cast<std::size_t>(indent), ' ');
        out += ']';
        return;
    }
    out += "{\n";
    std::size_t left = value.size();
    for (const auto& [key, member] : value.items()) {
        out += inner;
        out += one_line(OrderedJson(key));
        out += ": ";
        append_json_width_layout(member, indent + 1, width, out);
        out += --left > 0 ? ",\n" : "\n";
    }
    out.append(static_cast<std::size_t>(indent), ' ');
    out += '}';
}

std::string json_width_layout(const OrderedJson& value, std::int32_t width) {
    std::string out;
    append_json_width_layout(value, 0, width, out);
    return out;
}

}  // namespace vr
