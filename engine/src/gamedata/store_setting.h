#pragma once
#include <string>

namespace vr {

// What an option row does after it changed a switch: puts the value under its key in the settings
// store and writes the file when the store has one. A file that cannot be written says so as
// `Settings::save` does and the value stays in the store for the run, so the player sees
// the change now and learns why it will not be there at the next start. False only on that failure
// (or when the store refuses the entry).
bool store_setting(const std::string& key, const std::string& value);

// The same for a switch: "1" or "0".
bool store_switch(const std::string& key, bool on);

}  // namespace vr
