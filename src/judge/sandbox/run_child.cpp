// The child side of a case's run: what it sets between fork and exec, in
// async-signal-safe calls only, before it executes the program or its box.

#include "judge/sandbox/run_child.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <cmath>

#include "judge/sandbox/box.h"
#include "judge/sandbox/helper.h"

namespace primora {

namespace {

// Lowers a limit in the parent's terms: never above the current hard limit.
rlimit capped(int resource, rlim_t soft, rlim_t hard) {
    rlimit current{};
    getrlimit(resource, &current);
    if (current.rlim_max != RLIM_INFINITY) {
        soft = std::min(soft, current.rlim_max);
        hard = std::min(hard, current.rlim_max);
    }
    return {soft, hard};
}

// What the child reports through its report pipe when it fails, as the
// helper reports: where, and the errno value.
enum ChildStage : int { STAGE_EXEC = HELPER_EXEC_FAILED, STAGE_BOX = HELPER_BOX_FAILED };

[[noreturn]] void child_failed(int report, ChildStage stage) {
    const HelperReport failure{stage, errno, 0, 0};
    (void)!write(report, &failure, sizeof failure);
    _exit(127);
}

}  // namespace

ChildLimits child_limits(const RunLimits& limits) {
    ChildLimits c{};
    c.memory = limits.memory_mib > 0;
    const auto bytes = static_cast<rlim_t>(limits.memory_mib) << 20;
    c.address_space = capped(RLIMIT_AS, bytes, bytes);
    // CPU time a little above the timeout: SIGXCPU first, SIGKILL a second later.
    const auto seconds = static_cast<rlim_t>(std::ceil(limits.timeout_seconds)) + 1;
    c.cpu = capped(RLIMIT_CPU, seconds, seconds + 1);
    const long open_max = sysconf(_SC_OPEN_MAX);
    c.max_fd = open_max > 0 && open_max < 65536 ? static_cast<int>(open_max) : 65536;
    return c;
}

// A box of its own gets bubblewrap, which sets the limits inside; the
// Landlock layer alone is entered here.
[[noreturn]] void exec_child(const char* path, char* const argv[], int in, int out, int err, int report,
                             const ChildLimits& limits, const RunBox* box, char* const* command) {
    setpgid(0, 0);
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const bool whole = box != nullptr && box->whole();
    if (limits.memory && !whole) setrlimit(RLIMIT_AS, &limits.address_space);
    if (!whole) setrlimit(RLIMIT_CPU, &limits.cpu);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) child_failed(report, STAGE_EXEC);
        // Every other descriptor the judge inherited stays out of the program.
#if defined(__linux__) && defined(SYS_close_range)
    if (syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) != 0) {
#else
    {
#endif
        for (int fd = 3; fd < limits.max_fd; ++fd) {
            if (fd != report) fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    if (whole) {
        // The helper's: its report pipe, the judge's file, the kept file.
        for (const int fd : {report, box->exe_fd(), box->keep_fd()}) {
            if (fd >= 0) fcntl(fd, F_SETFD, 0);
        }
        execve(box->command_path(), command, box->envp());
        child_failed(report, STAGE_BOX);
    } else if (box == nullptr) {
        execv(path, argv);
    } else {
        if (box->enter() != 0) child_failed(report, STAGE_BOX);
        execve(path, argv, box->envp());
    }
    child_failed(report, STAGE_EXEC);
}

}  // namespace primora
