#include "gumps/container_sort_hooks.h"

namespace vr {

// The tidy layouts belong to the sorting module; until it is wired in, SORT leaves the places alone.
void container_sort(ContainerGump&) {}
void container_relayout(ContainerGump&) {}

}  // namespace vr
