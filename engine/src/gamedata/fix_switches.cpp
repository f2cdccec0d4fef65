/*
 * Hands callers a reference to one shared set of switches, so a change made through it shows in
 * later reads.
 */
#include "gamedata/fix_switches.h"

namespace vr {

FixSwitches& fix_switches() {
    static FixSwitches switches;
    return switches;
}

}  // namespace vr
