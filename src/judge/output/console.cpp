// The judge's report for people, one program's or a class's; every name that
// a student or a program controls is escaped for the terminal.

#include "judge/output/console.h"

#include <algorithm>

#include "assignment.h"
#include "judge/output/format.h"
#include "judge/output/texts.h"

namespace primora {

namespace {

constexpr int SLOWEST_SHOWN = 3;
// Failed cases named per group in the summary, all of them with -v.
constexpr int NAMES_SHOWN = 10;

std::string fraction(int passed, int total) { return std::to_string(passed) + "/" + std::to_string(total); }

// The groups that any program has cases in, in their order.
std::vector<Group> groups_in(const Session& s) {
    std::array<bool, GROUP_COUNT> present{};
    for (const Case& c : s.cases) present[static_cast<std::size_t>(c.group)] = true;
    std::vector<Group> groups;
    for (int g = 0; g < GROUP_COUNT; ++g) {
        if (present[static_cast<std::size_t>(g)]) groups.push_back(static_cast<Group>(g));
    }
    return groups;
}

// The first line of a compiler's messages that tells an error, else its
// first line, with the sources' folders left out.
std::string first_problem_line(const Program& p) {
    std::string chosen;
    for (std::size_t start = 0; start < p.problem.size();) {
        std::size_t end = p.problem.find('\n', start);
        if (end == std::string::npos) end = p.problem.size();
        const std::string line = p.problem.substr(start, end - start);
        if (chosen.empty() && !line.empty()) chosen = line;
        if (line.find("error") != std::string::npos) {
            chosen = line;
            break;
        }
        start = end + 1;
    }
    for (const std::string& source : p.sources) {
        const std::string folder = source.substr(0, source.rfind('/') + 1);
        for (std::size_t at; (at = chosen.find(folder)) != std::string::npos;) chosen.erase(at, folder.size());
    }
    return chosen;
}

std::string aligned(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    // Widths in characters: UTF-8 continuation bytes take no column.
    const auto width = [](const std::string& cell) {
        return static_cast<std::size_t>(std::count_if(
            cell.begin(), cell.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    };
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t k = 0; k < row.size(); ++k) widths[k] = std::max(widths[k], width(row[k]));
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t k = 0; k < row.size(); ++k) {
            line += row[k];
            if (k + 1 < row.size()) line += std::string(widths[k] - width(row[k]) + 2, ' ');
        }
        text += line + "\n";
    }
    return text;
}

// "interrupted: 63 passed, 0 failed, 92 not run", or "63 passed, 0 failed".
std::string tally_line(const Session& s, int passed, int failed, int not_run) {
    std::string line = std::to_string(passed) + " passed, " + std::to_string(failed) + " failed";
    if (s.interrupted) return "interrupted: " + line + ", " + std::to_string(not_run) + " not run\n";
    return line + "\n";
}

}  // namespace

std::string header_text(const Session& s) {
    return "primora-judge " + s.version + ", reference " + VERSION_ID + ", seed " + std::to_string(s.seed) + "\n" +
           s.box + "\n";
}

std::string not_graded_text(const Program& p) {
    if (p.status == ProgramStatus::COMPILE_ERROR) return printable(p.problem, true) + "compile error\n";
    return "";
}

std::string program_summary(const Session& s, const Program& p, int blocks_left_out) {
    std::string text;
    if (blocks_left_out > 0) text += more_failures_line(blocks_left_out);
    std::vector<const CaseRecord*> slowest;
    for (const CaseRecord& r : p.records) {
        if (r.verdict.ending != Ending::NOT_RUN) slowest.push_back(&r);
    }
    const auto shown = std::min<std::size_t>(slowest.size(), SLOWEST_SHOWN);
    std::partial_sort(slowest.begin(), slowest.begin() + static_cast<std::ptrdiff_t>(shown), slowest.end(),
                      [](const CaseRecord* a, const CaseRecord* b) { return a->seconds > b->seconds; });
    for (std::size_t k = 0; k < shown; ++k) {
        const CaseRecord& r = *slowest[k];
        text += (k == 0 ? "slowest: " : ", ") + r.name + " " + format_seconds(r.seconds) + " s";
        if (r.reference_seconds >= 0.001) text += " (reference " + format_seconds(r.reference_seconds) + " s)";
    }
    if (shown > 0) text += "\n";
    if (const CaseRecord* largest = largest_case(p.records); largest != nullptr && largest->peak_kib > 0) {
        text += "largest: " + largest->name + " " + format_memory(largest->peak_kib) + "\n";
    }

    const auto tally = program_groups(s, p);
    std::string groups;
    for (int g = 0; g < GROUP_COUNT; ++g) {
        const GroupTally& t = tally[static_cast<std::size_t>(g)];
        if (t.total == 0) continue;
        groups += (groups.empty() ? "" : ", ") + std::string(group_name(static_cast<Group>(g))) + " " +
                  fraction(t.passed, t.total);
    }
    if (!groups.empty()) text += "groups: " + groups + "\n";

    const int failed = failed_count(p.records);
    bool choice = false;
    if (failed > 0) {
        text += "failed:\n";
        for (int g = 0; g < GROUP_COUNT; ++g) {
            std::string names;
            int named = 0;
            int more = 0;
            for (const CaseRecord& r : p.records) {
                if (static_cast<int>(r.group) != g || r.verdict.pass()) continue;
                choice = choice || r.choice;
                if (named == NAMES_SHOWN && !s.verbose) {
                    ++more;
                    continue;
                }
                names += (names.empty() ? "" : ", ") + r.name;
                ++named;
            }
            if (more > 0) names += ", \xe2\x80\xa6 and " + std::to_string(more) + " more";
            if (!names.empty()) text += "  " + std::string(group_name(static_cast<Group>(g))) + ": " + names + "\n";
        }
    }
    if (choice) text += reference_choice_line();
    text += "rerun: " + shell_line(p.rerun) + "\n";
    if (all_failed_under_memory_limit(p.records)) {
        text += "every case failed under the memory limit of " + std::to_string(s.verdict.memory_mib) +
                " MiB: a program built with AddressSanitizer needs --memory 0\n";
    }
    if (long kib = 0; uses_far_more_memory(s, p, kib)) {
        text += "warning: the long input took " + format_memory(kib) +
                " of memory, far more than the reference needs: a leak, or a buffer for the whole input?\n";
    }
    return text + tally_line(s, program_passed(p), failed, program_not_run(s, p));
}

std::string class_report(const Session& s) {
    std::string text;
    for (const Skipped& k : s.skipped) text += "skipped " + printable(k.name) + ": " + printable(k.reason) + "\n";
    if (s.verbose) {
        bool choice = false;
        for (const Program& p : s.programs) {
            for (const CaseRecord& r : p.records) choice = choice || (!r.verdict.pass() && r.choice);
            if (program_passes(s, p)) continue;
            const std::string tally = p.status == ProgramStatus::GRADED
                                          ? fraction(program_passed(p), program_total(s, p)) + " passed"
                                          : status_name(p.status);
            text += "== " + printable(p.name) + ": " + tally + "\n" + printable(p.problem, true);
            for (const std::string& block : p.failures) text += block;
        }
        if (choice) text += reference_choice_line();
    }
    const std::vector<Group> groups = groups_in(s);
    std::vector<std::string> heading{"program", "passed"};
    for (const Group g : groups) heading.emplace_back(group_name(g));
    for (const char* name : {"slowest", "largest", "first failed case"}) heading.emplace_back(name);
    std::vector<std::vector<std::string>> rows{heading};
    int passing = 0;
    int not_run = 0;
    std::string reruns;
    for (const Program& p : s.programs) {
        std::vector<std::string> row{printable(p.name)};
        if (program_passes(s, p)) ++passing;
        if (p.status != ProgramStatus::GRADED) {
            row.emplace_back(status_name(p.status));
            for (std::size_t k = 0; k < groups.size() + 2; ++k) row.emplace_back("-");
            row.push_back(printable(first_problem_line(p)));
        } else {
            row.push_back(fraction(program_passed(p), program_total(s, p)));
            const auto tallies = program_groups(s, p);
            for (const Group g : groups) {
                const GroupTally& t = tallies[static_cast<std::size_t>(g)];
                row.push_back(fraction(t.passed, t.total));
            }
            const CaseRecord* slowest = slowest_case(p.records);
            const CaseRecord* largest = largest_case(p.records);
            row.push_back(slowest != nullptr ? format_seconds(slowest->seconds) + " s" : "-");
            row.push_back(largest != nullptr && largest->peak_kib > 0 ? format_memory(largest->peak_kib) : "-");
            const CaseRecord* first = first_failed(p.records);
            row.push_back(first != nullptr ? first->name : "-");
            not_run += program_not_run(s, p);
        }
        rows.push_back(row);
        reruns += "  " + printable(p.name) + ": " + shell_line(p.rerun) + "\n";
    }
    std::string caption = "class of " + std::to_string(s.programs.size()) +
                          (s.programs.size() == 1 ? " program, seed " : " programs, seed ") + std::to_string(s.seed) +
                          ": " + std::to_string(passing) + " passed every case";
    if (s.interrupted) caption = "interrupted: " + caption + ", " + std::to_string(not_run) + " cases not run";
    text += caption + "\n" + aligned(rows);
    for (const Program& p : s.programs) {
        long kib = 0;
        if (uses_far_more_memory(s, p, kib)) {
            text += "warning: " + printable(p.name) + " took " + format_memory(kib) +
                    " of memory on the long input, far more than the reference needs\n";
        }
    }
    if (!reruns.empty()) text += "rerun one program:\n" + reruns;
    return text;
}

}  // namespace primora
