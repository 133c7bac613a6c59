// The registry of running cases, shared by the code that starts them and the
// code that cleans up after them. POSIX.
#pragma once

#include <sys/types.h>

#include <mutex>

namespace primora {

// Held while pipes are made and a case's program is forked and registered,
// and while the sweep picks its victims, so that it never takes a starting
// case for an orphan.
std::mutex& fork_mutex();

// Marks leader's process group as a running case's, or no longer.
void register_running(pid_t leader);
void unregister_running(pid_t leader);

}  // namespace primora
