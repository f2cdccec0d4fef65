/*
 * Wraps the text in a JSON string value and leaves quoting and escaping to json_one_line.
 */
#include "layout/json_text.h"

#include <nlohmann/json.hpp>

#include "gamedata/json_text.h"

namespace vr {

std::string json_text(std::string_view text) {
    return json_one_line(nlohmann::json(std::string(text)));
}

}  // namespace vr
