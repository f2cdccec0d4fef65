#pragma once

namespace vr {

class ContainerGump;

// The SORT command of a container window: lays the contents out tidily, filling the window's
// `pending_pids` and `resort_countdown` when it started processes to wait for.
void container_sort(ContainerGump& window);
// Lays the contents out again once those processes have ended.
void container_relayout(ContainerGump& window);

}  // namespace vr
