// The CSV writer: the table's columns, the same for every kind of row.

#include "judge/output/csv.h"

#include <array>

#include "judge/output/format.h"

namespace primora {

// Builds the whole table in memory as one string. The session's cases decide which group columns
// exist, the heading row fixes the column count, and then come one row per program and one per
// skipped entry. Cells stay raw text until the last loop, which passes each one through csv_field,
// so quoting happens in one place.
std::string session_csv(const Session& s) {
    // Taken from the session's cases and not from a program's records, so that a program with no
    // records still gets the same columns.
    std::array<bool, GROUP_COUNT> present{};
    for (const Case& c : s.cases) present[static_cast<std::size_t>(c.group)] = true;
    std::vector<std::string> heading{"program", "status", "passed", "total", "not run"};
    for (int g = 0; g < GROUP_COUNT; ++g) {
        if (!present[static_cast<std::size_t>(g)]) continue;
        heading.push_back(std::string(group_name(static_cast<Group>(g))) + " passed");
        heading.push_back(std::string(group_name(static_cast<Group>(g))) + " total");
    }
    for (const char* name :
         {"slowest seconds", "largest KiB", "first failed case", "problem", "rerun", "seed", "interrupted"}) {
        heading.emplace_back(name);
    }
    std::vector<std::vector<std::string>> rows{heading};
    for (const Program& p : s.programs) {
        std::vector<std::string> row{p.name, status_name(p.status), std::to_string(program_passed(p)),
                                     std::to_string(program_total(s, p)), std::to_string(program_not_run(s, p))};
        const auto tallies = program_groups(s, p);
        // Skips the same groups as the heading loop did; a different test here would shift the
        // later cells under the wrong headings.
        for (int g = 0; g < GROUP_COUNT; ++g) {
            if (!present[static_cast<std::size_t>(g)]) continue;
            row.push_back(std::to_string(tallies[static_cast<std::size_t>(g)].passed));
            row.push_back(std::to_string(tallies[static_cast<std::size_t>(g)].total));
        }
        // Null when there is no such record, which gives 0 seconds, 0 KiB or an empty name below.
        const CaseRecord* slowest = slowest_case(p.records);
        const CaseRecord* largest = largest_case(p.records);
        const CaseRecord* first = first_failed(p.records);
        row.push_back(format_seconds(slowest != nullptr ? slowest->seconds : 0, 4));
        row.push_back(std::to_string(largest != nullptr ? largest->peak_kib : 0));
        row.push_back(first != nullptr ? first->name : "");
        row.push_back(p.problem);
        row.push_back(shell_line(p.rerun));
        row.push_back(std::to_string(s.seed));
        row.emplace_back(s.interrupted ? "yes" : "no");
        rows.push_back(row);
    }
    for (const Skipped& k : s.skipped) {
        std::vector<std::string> row{k.name, "skipped"};
        // Pads the row with empty cells to full width. The fixed columns are then counted from the
        // end, since the number of group columns varies: problem is fourth from last, seed second,
        // interrupted last.
        row.resize(heading.size());
        row[heading.size() - 4] = k.reason;
        row[heading.size() - 2] = std::to_string(s.seed);
        row[heading.size() - 1] = s.interrupted ? "yes" : "no";
        rows.push_back(row);
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (const std::string& cell : row) {
            if (!line.empty()) line += ',';
            line += csv_field(cell);
        }
        text += line + "\r\n";
    }
    return text;
}

}  // namespace primora
