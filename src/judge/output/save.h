// The files a run writes besides its report: each failing case's files in
// the --save folder, emptied of an earlier run's first, at most 1 MiB a
// stream.
#pragma once

#include <string>

#include "judge/cases/cases.h"
#include "judge/grading/verdict.h"
#include "judge/sandbox/run.h"

namespace primora {

// The most that is saved of one stream.
constexpr std::size_t SAVE_CAP = std::size_t{1} << 20;

// Makes dir when missing and removes the case files an earlier run saved
// there, leaving every other file alone. Returns 0 or an errno value
// (ENOTDIR, EACCES...).
int prepare_save_dir(const std::string& dir);

// Writes the failing case's input, expected and actual results into dir as
// files named after the case (number is its position from 1), each stream
// cut after SAVE_CAP bytes with a line that says so. Returns 0 or an errno
// value.
int save_case(const std::string& dir, int number, const Case& c, const RunOutcome& run, const Verdict& verdict,
              const VerdictSettings& settings);

}  // namespace primora
