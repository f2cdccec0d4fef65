#include "layout/json_text.h"

#include <nlohmann/json.hpp>

namespace vr {

std::string json_text(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vr
