/*
 * Prints JSON with each value kept on one line while it fits the width, and breaks only the longer
 * ones, indenting one space per level. compact_json starts at indent 0 and compact_json_value
 * calls itself for nested values, while long arrays of short elements go to append_packed instead.
 * All of them append to the same string; whoever calls for a value has already written the
 * indentation before it and adds the comma after it.
 */
#include "editor/dresser/compact_json.h"

#include <algorithm>

namespace vr {

namespace {

// An indent of -1 gives the form without line breaks, and the strict handler throws on text that
// is not valid UTF-8.
std::string one_line(const OrderedJson& value) {
    return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::strict);
}

// An array is packed several elements a line when it holds no object and every element is short.
bool packable(const OrderedJson& array, std::int32_t width) {
    // A third of the width, so a line has room for several elements: width 110 allows 36
    // characters each.
    const std::size_t limit = static_cast<std::size_t>(std::max(width, 0) / 3);
    for (const OrderedJson& element : array)
        if (element.is_object() || one_line(element).size() > limit) return false;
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
        // The 1 is the space between elements. The first element of a line skips the test, so one
        // that is too wide stands alone and no blank line appears.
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

void compact_json_value(const OrderedJson& value, std::int32_t indent, std::int32_t width, std::string& out) {
    std::string line = one_line(value);
    const bool container = value.is_object() || value.is_array();
    // Scalars and empty containers stay on one line at any width, which ends the recursion. At
    // indent 2 and width 110, a container of up to 108 characters is not broken.
    if (!container || value.empty() || static_cast<std::int64_t>(indent) + std::int64_t(line.size()) <= width) {
        out += line;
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
                compact_json_value(element, indent + 1, width, out);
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
        // The key is dumped as a JSON string to get its quotes and escapes.
        out += one_line(OrderedJson(key));
        out += ": ";
        compact_json_value(member, indent + 1, width, out);
        out += --left > 0 ? ",\n" : "\n";
    }
    out.append(static_cast<std::size_t>(indent), ' ');
    out += '}';
}

std::string compact_json(const OrderedJson& value, std::int32_t width) {
    std::string out;
    compact_json_value(value, 0, width, out);
    return out;
}

}  // namespace vr
