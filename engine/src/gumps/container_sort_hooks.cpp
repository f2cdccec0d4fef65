/*
 * Thin forwards from a container window to the sorter, dropping the sort's result.
 */
#include "gumps/container_sort_hooks.h"

#include "gumps/container_gump.h"
#include "gumps/container_sort.h"

namespace vr {

void container_sort(ContainerGump& window) {
    sort_container(window);
}

void container_relayout(ContainerGump& window) {
    relayout_container(window.objects, window);
}

}  // namespace vr
