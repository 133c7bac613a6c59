// The files a run writes besides its report: each failing case's files in
// the --save folder, emptied of an earlier run's first, and the check, before
// any case runs, that an output file can be written.
#pragma once

#include <string>

#include "judge/cases/cases.h"
#include "judge/grading/verdict.h"
#include "judge/sandbox/run.h"

namespace primora {

// Makes dir when missing and removes the case files an earlier run saved
// there, leaving every other file alone. Returns 0 or an errno value
// (ENOTDIR, EACCES...).
int prepare_save_dir(const std::string& dir);

// Whether a file can be written at path, opening (and so creating) it
// without changing what it holds. Returns 0 or an errno value.
int check_writable(const std::string& path);

// Writes the failing case's input, expected and actual results into dir as
// files named after the case (number is its position from 1). Returns 0 or
// an errno value.
int save_case(const std::string& dir, int number, const Case& c, const RunOutcome& run, const Verdict& verdict,
              const VerdictSettings& settings);

}  // namespace primora
