// The per-case records and the tallies made of them.

#include "judge/grading/results.h"

#include <algorithm>

namespace primora {

CaseRecord make_record(int index, const Case& c, const Verdict& verdict, double seconds) {
    CaseRecord r;
    r.index = index;
    r.name = c.name;
    r.group = c.group;
    r.verdict = verdict;
    r.expected_status = c.expected.status;
    r.seconds = seconds;
    r.reference_seconds = c.expected.seconds;
    return r;
}

std::array<GroupTally, GROUP_COUNT> tally_groups(const ProgramResult& result) {
    std::array<GroupTally, GROUP_COUNT> tally{};
    for (const CaseRecord& r : result.records) {
        GroupTally& t = tally[static_cast<std::size_t>(r.group)];
        ++t.total;
        if (r.verdict.pass()) ++t.passed;
    }
    return tally;
}

int passed_count(const ProgramResult& result) {
    return static_cast<int>(std::count_if(result.records.begin(), result.records.end(),
                                          [](const CaseRecord& r) { return r.verdict.pass(); }));
}

int failed_count(const ProgramResult& result) { return static_cast<int>(result.records.size()) - passed_count(result); }

bool all_failed_under_memory_limit(const ProgramResult& result) {
    return !result.records.empty() &&
           std::all_of(result.records.begin(), result.records.end(),
                       [](const CaseRecord& r) { return !r.verdict.pass() && r.verdict.memory_suspect; });
}

}  // namespace primora
