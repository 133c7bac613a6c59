// What the judge prints on standard output, made of the session: the
// header, the summary of one program, and a class's skipped entries,
// failure sections and table, each with its rerun lines.
#pragma once

#include <string>

#include "judge/grading/session.h"

namespace primora {

// "primora-judge 1.0.0, reference ..., seed 42" and the box in words.
std::string header_text(const Session& s);

// The summary after one program's failure blocks: the slowest and the
// largest cases, passed and total per group, the failed cases by group, the
// rerun command, the notes, and the last line "N passed, M failed", or
// "interrupted: N passed, M failed, K not run".
std::string program_summary(const Session& s, const Program& p, int blocks_left_out);

// The program that was not graded, as one program's run reports it.
std::string not_graded_text(const Program& p);

// The class's report: the skipped entries, each failing program's section
// with -v, the table with a caption, and each program's rerun line.
std::string class_report(const Session& s);

}  // namespace primora
