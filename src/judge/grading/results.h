// What a judged program's run leaves: one record per finished case, in case
// order, and the tallies by group that the summary, the table and the files
// are made of.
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
    long peak_kib = 0;             // the program's peak memory
    bool choice = false;           // the failure comes from a choice of the reference's
    std::string difference;        // the first difference of each stream, and the status, as text
    int save_error = 0;            // errno value of a failed --save
};

struct GroupTally {
    int passed = 0;
    int total = 0;
};

// Passed and total per group, indexed by the group's value.
std::array<GroupTally, GROUP_COUNT> tally_groups(const std::vector<CaseRecord>& records);

int passed_count(const std::vector<CaseRecord>& records);
int failed_count(const std::vector<CaseRecord>& records);

// Whether the program failed every case in a way the memory limit may
// explain, as a program built with AddressSanitizer does under any limit.
bool all_failed_under_memory_limit(const std::vector<CaseRecord>& records);

// The slowest and the largest case, nullptr without cases that ran.
const CaseRecord* slowest_case(const std::vector<CaseRecord>& records);
const CaseRecord* largest_case(const std::vector<CaseRecord>& records);

// The first failed case, nullptr when none failed.
const CaseRecord* first_failed(const std::vector<CaseRecord>& records);

}  // namespace primora
