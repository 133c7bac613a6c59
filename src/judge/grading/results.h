// What a judged program's run leaves: one record per finished case, in case
// order, and the tallies by group that the summary, the JSON and a table of
// many programs are made of.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "judge/cases/cases.h"
#include "judge/grading/verdict.h"

namespace primora {

struct CaseRecord {
    int index = 0;  // the case's position from 0
    std::string name;
    Group group = Group::EDGE_CASES;
    Verdict verdict;
    int expected_status = 0;
    double seconds = 0;            // the program's
    double reference_seconds = 0;  // the reference's, on the same input
    int save_error = 0;            // errno value of a failed --save
};

struct GroupTally {
    int passed = 0;
    int total = 0;
};

struct ProgramResult {
    std::vector<std::string> program;  // PROGRAM and its arguments
    std::vector<CaseRecord> records;   // the finished cases, in case order
    bool interrupted = false;          // the run was ended by a signal before its last case
};

CaseRecord make_record(int index, const Case& c, const Verdict& verdict, double seconds);

// Passed and total per group, indexed by the group's value.
std::array<GroupTally, GROUP_COUNT> tally_groups(const ProgramResult& result);

int passed_count(const ProgramResult& result);
int failed_count(const ProgramResult& result);

// Whether the program failed every case in a way the memory limit may
// explain, as a program built with AddressSanitizer does under any limit.
bool all_failed_under_memory_limit(const ProgramResult& result);

}  // namespace primora
