// Leaving no process behind: the registry of running cases, the judge as
// child subreaper, and the kill of what cases leave. POSIX.
#pragma once

#include <sys/types.h>

#include <mutex>

namespace primora {

// The most cases that run at once: the largest -j, and the size of the
// registry of running cases.
constexpr int MAX_JOBS = 1024;

// Makes the judge a child subreaper where the system has them, so that the
// processes that escape a case's group come back to it to be swept.
void become_subreaper();

// Kills every running case and every process that came to the judge from
// one, and reaps them: the judge's end by a signal, with fork_mutex() held
// so that no case starts meanwhile.
void kill_everything();

// Kills and reaps every child that finished cases left behind: processes
// that escaped their case's group and came to the judge as subreaper.
void sweep_orphans();

// Held while pipes are made and a case's program is forked and registered,
// and while the sweep picks its victims, so that it never takes a starting
// case for an orphan.
std::mutex& fork_mutex();

// Marks leader's process group as a running case's, or no longer.
void register_running(pid_t leader);
void unregister_running(pid_t leader);

}  // namespace primora
