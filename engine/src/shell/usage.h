#pragma once
#include <cstdio>
#include <string_view>

namespace vr {

// The name the engine shows in window titles, message boxes and the version line.
inline constexpr const char* kDisplayName = "U8 Lumen Arch";
// The engine's version as `--version` prints it.
inline constexpr const char* kVersion = "0.27.1";

// The usage text of the command line, without a final newline.
std::string_view usage_text();

// Writes the usage text and one newline to `out`.
void print_usage(std::FILE* out = stdout);

// Writes "U8 Lumen Arch <version>" and a newline to `out`.
void print_version(std::FILE* out = stdout);

}  // namespace vr
