#pragma once

namespace vr {

// Process-wide fix switches, each on by default and loaded from the setting of the same name.
// Readers look at them on every use and keep no copy, so a change on the options page takes
// effect at once. Only the main thread writes them.
struct FixSwitches {
    // Corrected type-flag records, fixes of the game's faults, corrected usecode bodies, map fixes.
    bool bug_fixes = true;
    // Corrected usecode bodies of the 2.12 variant.
    bool v212 = true;
    // The built-in "underworld_entrance" map patch.
    bool underworld_entrance = true;
    // The restored undead invasion of Tenebrae.
    bool restore_invasion = true;
};

namespace detail {
// Made before any code runs (constant initialisation), so no reader sees it unmade.
inline constinit FixSwitches fix_switches_instance{};
}  // namespace detail

// The one instance. Tests that change it restore it with `ScopedFixSwitches`. Inline: readers on the
// world view's path look at it once per drawn item.
inline FixSwitches& fix_switches() {
    return detail::fix_switches_instance;
}

// Restores the switches as they were when it was made; for tests and for tools that try a setting.
class ScopedFixSwitches {
public:
    ScopedFixSwitches() : m_saved(fix_switches()) {}
    ~ScopedFixSwitches() { fix_switches() = m_saved; }
    ScopedFixSwitches(const ScopedFixSwitches&) = delete;
    ScopedFixSwitches& operator=(const ScopedFixSwitches&) = delete;

private:
    FixSwitches m_saved;
};

}  // namespace vr
