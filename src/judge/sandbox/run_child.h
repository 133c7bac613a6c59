// The child side of a case's run, between fork and exec: its process group,
// signals, limits and standard streams, then the program, the box's
// bubblewrap, or the Landlock layer and the program.
#pragma once

#include <sys/resource.h>

#include "judge/sandbox/run.h"

namespace primora {

class RunBox;

// The limits of the child, worked out before the fork.
struct ChildLimits {
    bool memory;
    rlimit address_space;
    rlimit cpu;
    int max_fd;
};

ChildLimits child_limits(const RunLimits& limits);

// In the child: async-signal-safe calls only. Takes in, out and err as its
// standard streams and executes path with argv, or the box's command where
// box is one of its own; a failure goes to report as a HelperReport.
[[noreturn]] void exec_child(const char* path, char* const argv[], int in, int out, int err, int report,
                             const ChildLimits& limits, const RunBox* box, char* const* command);

}  // namespace primora
