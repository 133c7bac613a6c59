// The class's table, its CSV and its JSON: the same rows, counted once per
// program from its case records.

#include "judge/grading/grades.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "assignment.h"
#include "judge/output/texts.h"

namespace primora {

namespace {

// The groups that any program has cases in, in their order.
std::vector<Group> groups_in(const std::vector<GradedProgram>& programs) {
    // Marking the groups first and collecting them by index gives the enum's order, whatever order
    // the cases came in. A program without records adds nothing, so a class where none ran has no
    // group columns.
    std::array<bool, GROUP_COUNT> present{};
    for (const GradedProgram& p : programs) {
        for (const CaseRecord& r : p.result.records) present[static_cast<std::size_t>(r.group)] = true;
    }
    std::vector<Group> groups;
    for (int g = 0; g < GROUP_COUNT; ++g) {
        if (present[static_cast<std::size_t>(g)]) groups.push_back(static_cast<Group>(g));
    }
    return groups;
}

std::string fraction(int passed, int total) { return std::to_string(passed) + "/" + std::to_string(total); }

// format must hold exactly one conversion for a double. snprintf cuts the text at 31 characters
// instead of overrunning the buffer.
std::string seconds_text(double seconds, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, seconds);
    return text;
}

// A table's cells, row by row: the heading, then one row per program.
std::vector<std::vector<std::string>> table_cells(const std::vector<GradedProgram>& programs,
                                                  const std::vector<Group>& groups) {
    std::vector<std::string> heading{"program", "passed"};
    for (const Group g : groups) heading.emplace_back(group_name(g));
    heading.emplace_back("slowest");
    heading.emplace_back("first failed case");
    std::vector<std::vector<std::string>> rows{heading};
    for (const GradedProgram& p : programs) {
        std::vector<std::string> row{p.name};
        // A program that was not graded gets a row of just two cells, its name and status, so code
        // that reads the rows must not assume equal lengths.
        if (p.status != ProgramStatus::GRADED) {
            row.emplace_back(status_name(p.status));
            rows.push_back(row);
            continue;
        }
        row.push_back(fraction(program_passed(p), program_total(p)));
        // One tally covers all groups and is indexed by the group's number. A group that this
        // program has no cases in shows 0/0, which keeps the columns aligned.
        const auto tallies = tally_groups(p.result);
        for (const Group g : groups) {
            const GroupTally& t = tallies[static_cast<std::size_t>(g)];
            row.push_back(fraction(t.passed, t.total));
        }
        row.push_back(seconds_text(slowest_seconds(p), "%.3f s"));
        const std::string first = first_failed(p);
        row.push_back(first.empty() ? "-" : first);
        rows.push_back(row);
    }
    return rows;
}

// A CSV field, quoted where it needs it. A field that a spreadsheet would
// take for a formula gets a leading apostrophe: names are the students'.
std::string csv_field(const std::string& text) {
    // The apostrophe is added before the quoting is decided, so it ends up inside the quotes:
    // "=A1,B1" becomes "'=A1,B1" with the double quotes as part of the field.
    const bool formula = !text.empty() && std::string("=+-@\t\r").find(text[0]) != std::string::npos;
    std::string field = (formula ? "'" : "") + text;
    // Only a comma, a double quote or a line break makes quoting necessary; a plain name is
    // returned unchanged.
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    // A double quote inside a quoted field is written twice, which is how CSV readers tell it from
    // the closing one.
    for (const char c : field) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace

const char* status_name(ProgramStatus status) {
    switch (status) {
        case ProgramStatus::GRADED: return "graded";
        case ProgramStatus::COMPILE_ERROR: return "compile error";
        case ProgramStatus::CANNOT_START: return "cannot start";
    }
    return "";
}

int program_passed(const GradedProgram& p) { return passed_count(p.result); }

// The total is the number of records, not of cases in the run, so a program whose compile failed
// has a total of 0.
int program_total(const GradedProgram& p) { return static_cast<int>(p.result.records.size()); }

// The status must be tested as well: a program that did not compile has no records, hence no
// failures, and would otherwise count as passing.
bool program_passes(const GradedProgram& p) { return p.status == ProgramStatus::GRADED && failed_count(p.result) == 0; }

double slowest_seconds(const GradedProgram& p) {
    // Starting at 0 gives a defined answer for a program without records.
    double slowest = 0;
    for (const CaseRecord& r : p.result.records) slowest = std::max(slowest, r.seconds);
    return slowest;
}

std::string first_failed(const GradedProgram& p) {
    // Records are kept in case order, so this is the earliest failure in the run, not the first to
    // finish. The empty result covers both a full pass and a program without records, which the
    // status tells apart.
    for (const CaseRecord& r : p.result.records) {
        if (!r.verdict.pass()) return r.name;
    }
    return "";
}

std::string class_table(const std::vector<GradedProgram>& programs, const ClassSummary& summary) {
    const int passing = static_cast<int>(std::count_if(programs.begin(), programs.end(), program_passes));
    std::string text = "class of " + std::to_string(programs.size()) + " programs, seed " +
                       std::to_string(summary.seed) + ": " + std::to_string(passing) + " passed every case\n";
    const auto rows = table_cells(programs, groups_in(programs));
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        // The widths grow to the longest row seen so far, and a short row leaves the later columns
        // as they are. Since resize fills with 0, the first cell in a new column sets its width.
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t k = 0; k < row.size(); ++k) widths[k] = std::max(widths[k], row[k].size());
    }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t k = 0; k < row.size(); ++k) {
            line += row[k];
            // A cell is padded to its column's width plus two spaces: "3/4" in a column 7 wide is
            // followed by 6. The last cell of a row gets none, so lines have no trailing spaces.
            if (k + 1 < row.size()) line += std::string(widths[k] - row[k].size() + 2, ' ');
        }
        text += line + "\n";
    }
    return text;
}

std::string class_csv(const std::vector<GradedProgram>& programs, const ClassSummary& summary) {
    const std::vector<Group> groups = groups_in(programs);
    std::vector<std::string> heading{"program", "status", "passed", "total"};
    // Each group takes two columns here, and the rows below must add their cells in the same order
    // as this heading.
    for (const Group g : groups) {
        heading.push_back(std::string(group_name(g)) + " passed");
        heading.push_back(std::string(group_name(g)) + " total");
    }
    for (const char* name : {"slowest seconds", "first failed case", "seed"}) heading.emplace_back(name);
    std::vector<std::vector<std::string>> rows{heading};
    for (const GradedProgram& p : programs) {
        // Unlike the table, every row has all the columns: a program that could not be started
        // gets zeros and an empty first failed case, and its status column explains them.
        std::vector<std::string> row{p.name, status_name(p.status), std::to_string(program_passed(p)),
                                     std::to_string(program_total(p))};
        const auto tallies = tally_groups(p.result);
        for (const Group g : groups) {
            row.push_back(std::to_string(tallies[static_cast<std::size_t>(g)].passed));
            row.push_back(std::to_string(tallies[static_cast<std::size_t>(g)].total));
        }
        row.push_back(seconds_text(slowest_seconds(p), "%.4f"));
        row.push_back(first_failed(p));
        row.push_back(std::to_string(summary.seed));
        rows.push_back(row);
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (const std::string& cell : row) {
            if (!line.empty()) line += ',';
            line += csv_field(cell);
        }
        // CSV lines end in CR LF, on every platform.
        text += line + "\r\n";
    }
    return text;
}

std::string class_json(const std::vector<GradedProgram>& programs, const ClassSummary& summary) {
    std::string records;
    for (const GradedProgram& p : programs) {
        std::string cases;
        for (const CaseRecord& r : p.result.records)
            cases += (cases.empty() ? "\n      " : ",\n      ") + json_record(r);
        std::string groups;
        const auto tallies = tally_groups(p.result);
        for (int g = 0; g < GROUP_COUNT; ++g) {
            const GroupTally& t = tallies[static_cast<std::size_t>(g)];
            // A group without cases is left out, so the keys can differ from program to program,
            // where the CSV gives every program the same columns.
            if (t.total == 0) continue;
            groups += (groups.empty() ? "" : ", ") + json_string(group_name(static_cast<Group>(g))) +
                      ": {\"passed\": " + std::to_string(t.passed) + ", \"total\": " + std::to_string(t.total) + "}";
        }
        // An empty string so far means the first item, which takes no comma before it. The cases
        // and groups above are joined in the same way.
        records += records.empty() ? "\n    " : ",\n    ";
        records += "{\"name\": " + json_string(p.name) + ", \"status\": " + json_string(status_name(p.status)) +
                   ", \"passed\": " + std::to_string(program_passed(p)) +
                   ", \"total\": " + std::to_string(program_total(p)) +
                   ", \"slowest_seconds\": " + seconds_text(slowest_seconds(p), "%.4f") +
                   ", \"first_failed\": " + json_string(first_failed(p)) + ", \"groups\": {" + groups +
                   "}, \"problem\": " + json_string(p.problem) + ",\n     \"cases\": [";
        records += cases;
        // Without cases the bracket closes on the same line, giving "[]"; otherwise it goes on a
        // line of its own under the last record.
        records += cases.empty() ? "]}" : "\n    ]}";
    }
    // The programs' text is placed in the frame last, and an empty class still gives valid JSON
    // with an empty array.
    return "{\n  \"judge\": " + json_string("primora-judge " + summary.version) +
           ",\n  \"reference\": " + json_string(VERSION_ID) + ",\n  \"seed\": " + std::to_string(summary.seed) +
           ",\n  \"box\": " + json_string(summary.isolation) + ",\n  \"programs\": [" + records +
           (records.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace primora
