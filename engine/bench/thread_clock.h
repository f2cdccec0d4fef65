#pragma once

namespace vr::bench {

// The processor time the calling thread has used, in seconds. On a machine busy with other work a
// wall clock also counts the time the thread waits for a processor, which differs from run to run;
// two renders timed by this clock compare the work each did.
double thread_seconds();

}  // namespace vr::bench
