// Judging one case: the program's outputs and exit status against the
// reference's, and what its end tells.

#include "judge/grading/verdict.h"

#include <signal.h>
#include <sys/wait.h>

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

}  // namespace

Verdict judge_case(const Case& c, const RunOutcome& run, const VerdictSettings& settings) {
    Verdict v;
    v.ending = ending_of(run);
    if (v.ending == Ending::EXITED) v.code = WEXITSTATUS(run.wait_status);
    if (v.ending != Ending::EXITED && WIFSIGNALED(run.wait_status)) v.code = WTERMSIG(run.wait_status);
    v.out_differs = run.out != c.expected.out || run.out_too_long;
    v.err_differs = !settings.ignore_stderr && (run.err != c.expected.err || run.err_too_long);
    v.status_differs = v.ending != Ending::EXITED || v.code != c.expected.status;
    // A death, or an unusual exit status, that a failed allocation may explain.
    v.memory_suspect =
        settings.memory_mib > 0 && (v.ending == Ending::SIGNALED ||
                                    (v.ending == Ending::EXITED && v.code != RESULT_OK && v.code != RESULT_BAD_INPUT));
    return v;
}

}  // namespace primora
