#include "gamedata/store_setting.h"

#include <cstdio>

#include "gamedata/settings.h"

namespace vr {

bool store_setting(const std::string& key, const std::string& value) {
    Settings& settings = Settings::instance();
    if (!settings.set_string(key, value)) return false;
    if (settings.path.empty()) return true;
    if (settings.save()) return true;
    std::fprintf(stderr, "settings: cannot save %s\n", settings.path.c_str());
    return false;
}

bool store_switch(const std::string& key, bool on) {
    return store_setting(key, std::string(on ? "1" : "0"));
}

}  // namespace vr
