// Building the session from the options, before any case runs: what is
// judged and on which cases. Messages go to stderr.
#pragma once

#include <string>
#include <vector>

#include "judge/cli/options.h"
#include "judge/grading/session.h"

namespace primora {

// The program, or with --class the class's programs and the entries left
// out, each with its rerun lines, into session (whose seed and class_mode
// are set). judge is the judge's name for the rerun lines. Returns 0, or 2
// with the reason on stderr.
int find_programs(const JudgeOptions& options, const std::string& judge, Session& session);

// The cases of the run: built in, random (made on up to jobs processes),
// the files, or those --case names. Returns 0, or 2 with the reason on
// stderr.
int make_cases(const JudgeOptions& options, const std::vector<Case>& files, int jobs, Session& session);

}  // namespace primora
