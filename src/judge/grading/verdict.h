// Judging one case: how the program's run ended, and whether its outputs and
// exit status are the reference's.
#pragma once

#include <string>

#include "judge/cases/cases.h"
#include "judge/sandbox/run.h"

namespace primora {

struct VerdictSettings {
    bool ignore_stderr;
    long memory_mib;
    std::string timeout_text;
    long file_size_mib = 0;  // the box's file-size limit, 0 for none
    int max_timeouts = 0;    // timeouts after which a program's other cases do not run, 0 for none
};

// How a run ended: by itself with an exit status, by a signal, by the CPU
// limit (SIGXCPU) or the file-size limit (SIGXFSZ), by the judge on its
// timeout or an output over the cap; or not at all, as the cases of a
// program that timed out too often.
enum class Ending { EXITED, SIGNALED, CPU_LIMIT, FILE_SIZE_LIMIT, TIMED_OUT, TOO_LONG, NOT_RUN };

struct Verdict {
    bool out_differs = false;
    bool err_differs = false;
    bool status_differs = false;
    Ending ending = Ending::EXITED;
    int code = 0;                 // the exit status, or the signal's number
    bool memory_suspect = false;  // the memory limit may explain the end
    bool pass() const { return !out_differs && !err_differs && !status_differs; }
};

Verdict judge_case(const Case& c, const RunOutcome& run, const VerdictSettings& settings);

// The verdict of a case that did not run.
Verdict not_run_verdict();

}  // namespace primora
