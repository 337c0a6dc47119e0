#pragma once
// Collects children that nothing else waits for as each one ends, so that none is left a zombie.

#include <sys/types.h>

namespace vitrell::platform {

// Takes over waiting for `child`, a child of this process that nothing else waits for. One thread
// collects them all; it ends with the program and does not wait for those still running then.
void reap_when_ended(pid_t child);

}  // namespace vitrell::platform
