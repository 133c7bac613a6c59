// The session's tallies and its exit status.

#include "judge/grading/session.h"

#include <algorithm>

namespace primora {

namespace {

constexpr long FAR_MORE_KIB = 64 * 1024;
constexpr long FAR_MORE_TIMES = 16;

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

int program_total(const Program& p) { return static_cast<int>(p.records.size()); }

int program_not_run(const Session& s, const Program& p) {
    if (p.status != ProgramStatus::GRADED) return 0;
    return static_cast<int>(s.cases.size()) - program_total(p);
}

bool program_passes(const Program& p) { return p.status == ProgramStatus::GRADED && failed_count(p.records) == 0; }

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
    if (!program_passes(p)) return false;
    for (const CaseRecord& r : p.records) {
        if (r.group != Group::LONG_INPUT) continue;
        kib = r.peak_kib;
        return kib > FAR_MORE_KIB && (s.reference_long_kib == 0 || kib > FAR_MORE_TIMES * s.reference_long_kib);
    }
    return false;
}

}  // namespace primora
