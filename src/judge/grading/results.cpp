// The tallies made of the per-case records.

#include "judge/grading/results.h"

#include <algorithm>

namespace primora {

// The group's value is the index, so each value must be below GROUP_COUNT. A group without records
// stays at 0 of 0.
std::array<GroupTally, GROUP_COUNT> tally_groups(const std::vector<CaseRecord>& records) {
    std::array<GroupTally, GROUP_COUNT> tally{};
    for (const CaseRecord& r : records) {
        GroupTally& t = tally[static_cast<std::size_t>(r.group)];
        ++t.total;
        if (r.verdict.pass()) ++t.passed;
    }
    return tally;
}

int passed_count(const std::vector<CaseRecord>& records) {
    return static_cast<int>(
        std::count_if(records.begin(), records.end(), [](const CaseRecord& r) { return r.verdict.pass(); }));
}

int failed_count(const std::vector<CaseRecord>& records) {
    return static_cast<int>(records.size()) - passed_count(records);
}

bool all_failed_under_memory_limit(const std::vector<CaseRecord>& records) {
    // all_of holds for an empty list, so a program without records is ruled out first.
    return !records.empty() && std::all_of(records.begin(), records.end(), [](const CaseRecord& r) {
        return !r.verdict.pass() && r.verdict.memory_suspect;
    });
}

namespace {

// Returns the record that less ranks highest, or nullptr when none ran. Only a strictly greater
// one replaces the best, so the earliest wins a tie: times 1, 3, 3 give the second record. The
// pointer goes into records and holds only while that vector is unchanged.
template <typename Less>
const CaseRecord* most(const std::vector<CaseRecord>& records, Less less) {
    const CaseRecord* best = nullptr;
    for (const CaseRecord& r : records) {
        // A case that did not run has no measured time or memory to compare.
        if (r.verdict.ending == Ending::NOT_RUN) continue;
        if (best == nullptr || less(*best, r)) best = &r;
    }
    return best;
}

}  // namespace

const CaseRecord* slowest_case(const std::vector<CaseRecord>& records) {
    return most(records, [](const CaseRecord& a, const CaseRecord& b) { return a.seconds < b.seconds; });
}

const CaseRecord* largest_case(const std::vector<CaseRecord>& records) {
    return most(records, [](const CaseRecord& a, const CaseRecord& b) { return a.peak_kib < b.peak_kib; });
}

// Relies on the records being in case order.
const CaseRecord* first_failed(const std::vector<CaseRecord>& records) {
    for (const CaseRecord& r : records) {
        if (!r.verdict.pass()) return &r;
    }
    return nullptr;
}

}  // namespace primora
