// The session's tallies and its exit status.

#include "judge/grading/session.h"

#include <algorithm>

namespace primora {

namespace {

// More than 64 MiB, and more than 16 times the reference's peak on the
// long input. The reference reads a line at a time: it peaks at about
// 1.3 MiB there (measured with /usr/bin/time -v), and 16 times that is well
// below 64 MiB, which so decides alone.
constexpr long FAR_MORE_KIB = 64 * 1024;

}  // namespace

const char* status_name(ProgramStatus status) {
    switch (status) {
        case ProgramStatus::GRADED: return "graded";
        case ProgramStatus::COMPILE_ERROR: return "compile error";
        case ProgramStatus::CANNOT_START: return "cannot start";
    }
    return "";
}

int program_passed(const Program& p) { return passed_count(p.records); }

int program_total(const Session& s, const Program& p) {
    return p.status == ProgramStatus::GRADED ? static_cast<int>(s.cases.size()) : 0;
}

int program_not_run(const Session& s, const Program& p) {
    return program_total(s, p) - static_cast<int>(p.records.size());
}

bool program_passes(const Session& s, const Program& p) {
    return p.status == ProgramStatus::GRADED && program_passed(p) == program_total(s, p);
}

std::array<GroupTally, GROUP_COUNT> program_groups(const Session& s, const Program& p) {
    std::array<GroupTally, GROUP_COUNT> tally = tally_groups(p.records);
    for (GroupTally& t : tally) t.total = 0;
    if (p.status != ProgramStatus::GRADED) return tally;
    for (const Case& c : s.cases) ++tally[static_cast<std::size_t>(c.group)].total;
    return tally;
}

int session_status(const Session& s) {
    int status = 0;
    for (const Program& p : s.programs) {
        if (p.status != ProgramStatus::GRADED) return 3;
        if (failed_count(p.records) > 0) status = 1;
    }
    return status;
}

std::vector<std::string> case_rerun(const Program& p, const std::string& case_name) {
    std::vector<std::string> words = p.rerun_head;
    words.emplace_back("--case");
    words.push_back(case_name);
    words.insert(words.end(), p.rerun_target.begin(), p.rerun_target.end());
    return words;
}

bool uses_far_more_memory(const Session& s, const Program& p, long& kib) {
    if (!program_passes(s, p)) return false;
    for (const CaseRecord& r : p.records) {
        if (r.group != Group::LONG_INPUT) continue;
        kib = r.peak_kib;
        return kib > FAR_MORE_KIB;
    }
    return false;
}

}  // namespace primora
