// The names of the eight virtues, shared by the virtues and the data files that name them.
#include <algorithm>
#include <array>
#include <cctype>

#include "world/growth_hooks.h"

namespace vr {
namespace {

constexpr std::array<std::string_view, VirtueHooks::virtue_count> names = {
    "Honesty", "Compassion", "Valor", "Justice", "Sacrifice", "Honor", "Spirituality", "Humility"};

}  // namespace

std::string_view VirtueHooks::virtue_name(std::int32_t virtue) {
    if (virtue < 0 || virtue >= virtue_count) return {};
    return names[static_cast<std::size_t>(virtue)];
}

std::int32_t VirtueHooks::virtue_index(std::string_view text) {
    for (std::int32_t i = 0; i < virtue_count; ++i) {
        const std::string_view name = names[static_cast<std::size_t>(i)];
        if (name.size() == text.size() &&
            std::equal(name.begin(), name.end(), text.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return i;
    }
    return -1;
}

}  // namespace vr
