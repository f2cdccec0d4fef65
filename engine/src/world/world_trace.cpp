/*
 * Keeps the one process-wide trace listener, empty until something sets it.
 */
#include "world/world_trace.h"

namespace vr {

WorldTrace& world_trace() {
    static WorldTrace trace;
    return trace;
}

}  // namespace vr
