// A graded class: one row per program, with its cases, and the texts made of
// them: the table on standard output, the CSV file, and the JSON summary of
// the whole class. The JUnit file is junit.h's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "judge/grading/results.h"

namespace primora {

// What became of a program before its cases: graded, or not started.
enum class ProgramStatus { GRADED, COMPILE_ERROR, CANNOT_START };

struct GradedProgram {
    std::string name;  // its file's name in the class folder
    ProgramStatus status = ProgramStatus::GRADED;
    std::string problem;                // why it was not graded: the compiler's first lines, or the reason
    ProgramResult result;               // its finished cases, in case order
    std::vector<std::string> failures;  // the failure block of each record, "" for a pass
};

struct ClassSummary {
    std::string version;  // the judge's
    std::uint32_t seed = 0;
    std::string isolation;  // the box's header line
};

// "graded", "compile error" or "cannot start".
const char* status_name(ProgramStatus status);

int program_passed(const GradedProgram& p);
int program_total(const GradedProgram& p);
// Whether the program passed every case.
bool program_passes(const GradedProgram& p);
// The slowest case's time, 0 without cases.
double slowest_seconds(const GradedProgram& p);
// The first failed case's name, "" when none failed.
std::string first_failed(const GradedProgram& p);

// The table: a caption with the seed, a heading, then one row per program:
// its name, passed/total in all and per group, the slowest time and the
// first failed case.
std::string class_table(const std::vector<GradedProgram>& programs, const ClassSummary& summary);

// The same table as CSV (RFC 4180), numbers in columns of their own.
std::string class_csv(const std::vector<GradedProgram>& programs, const ClassSummary& summary);

// One JSON object: the versions, the seed, the box, and one record per
// program with its counts and its cases' records.
std::string class_json(const std::vector<GradedProgram>& programs, const ClassSummary& summary);

}  // namespace primora
