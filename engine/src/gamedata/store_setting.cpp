/*
 * Puts a value in the shared settings store, then saves the store if it has a path.
 */
#include "gamedata/store_setting.h"

#include "gamedata/settings.h"

namespace vr {

bool store_setting(const std::string& key, const std::string& value) {
    Settings& settings = Settings::instance();
    if (!settings.set_string(key, value)) return false;
    // Without a path, storing alone counts as success.
    return settings.path.empty() || settings.save();
}

bool store_switch(const std::string& key, bool on) {
    return store_setting(key, std::string(on ? "1" : "0"));
}

}  // namespace vr
