// Judging one case: the program's outputs and exit status against the
// reference's, and what its end tells.

#include "judge/grading/verdict.h"

#include <signal.h>
#include <sys/wait.h>

#include <string_view>

#include "assignment.h"

namespace primora {

namespace {

Ending ending_of(const RunOutcome& run) {
    if (run.timed_out) return Ending::TIMED_OUT;
    if (run.out_too_long || run.err_too_long) return Ending::TOO_LONG;
    if (WIFEXITED(run.wait_status)) return Ending::EXITED;
    if (WTERMSIG(run.wait_status) == SIGXCPU) return Ending::CPU_LIMIT;
    return WTERMSIG(run.wait_status) == SIGXFSZ ? Ending::FILE_SIZE_LIMIT : Ending::SIGNALED;
}

// Whether the program's messages tell of a failed allocation, in the words
// of the C and C++ libraries, Python and the assignment.
bool tells_of_failed_allocation(std::string_view err) {
    for (const std::string_view words :
         {"bad_alloc", "Cannot allocate", "cannot allocate", "MemoryError", "out of memory", "Out of memory",
          "memory exhausted", "failed to allocate", "ulimit -v"}) {
        if (err.find(words) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace

Verdict judge_case(const Case& c, const RunOutcome& run, const VerdictSettings& settings) {
    Verdict v;
    v.ending = ending_of(run);
    if (v.ending == Ending::EXITED) v.code = WEXITSTATUS(run.wait_status);
    if (v.ending != Ending::EXITED && WIFSIGNALED(run.wait_status)) v.code = WTERMSIG(run.wait_status);
    v.out_differs = run.out != c.expected.out || run.out_too_long;
    v.err_differs = !settings.ignore_stderr && (run.err != c.expected.err || run.err_too_long);
    v.status_differs = v.ending != Ending::EXITED || v.code != c.expected.status;
    // The limit can be the cause only of an end that a failed allocation
    // gives, and only where the program came near the limit or says that an
    // allocation failed.
    const bool failed_end = v.ending == Ending::SIGNALED || (v.ending == Ending::EXITED && v.code != c.expected.status);
    const bool near_limit = run.peak_kib * 4 >= settings.memory_mib * 1024 * 3;
    v.memory_suspect = settings.memory_mib > 0 && failed_end && (near_limit || tells_of_failed_allocation(run.err));
    return v;
}

Verdict not_run_verdict() {
    Verdict v;
    v.status_differs = true;
    v.ending = Ending::NOT_RUN;
    return v;
}

}  // namespace primora
