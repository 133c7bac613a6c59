// The session's outputs: the class table keeps its columns for a row that
// did not compile, escapes the names, and an interrupted session says so
// in the table, the summary, the JSON and the CSV.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "judge/output/console.h"
#include "judge/output/csv.h"
#include "judge/output/json.h"

namespace primora {
namespace {

// Splits a table's line at runs of two or more blanks.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    std::string cell;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line.compare(i, 2, "  ") == 0) {
            if (!cell.empty()) out.push_back(cell);
            cell.clear();
            while (i + 1 < line.size() && line[i + 1] == ' ') ++i;
        } else {
            cell += line[i];
        }
    }
    if (!cell.empty()) out.push_back(cell);
    return out;
}

void make_session(Session& s) {
    s.seed = 42;
    s.class_mode = true;
    s.cases = {Case{"the number 1", "1\n0\n", Group::EDGE_CASES, {}},
               Case{"01", "01\n0\n", Group::REFERENCE_CHOICE, {}}};
    Program good;
    good.name = "alice\x1b[2K";
    good.rerun = {"primora-judge", "/class/alice\x1b[2K"};
    for (int i = 0; i < 2; ++i) {
        CaseRecord r;
        r.index = i;
        r.name = s.cases[static_cast<std::size_t>(i)].name;
        r.group = s.cases[static_cast<std::size_t>(i)].group;
        r.seconds = 0.01 * (i + 1);
        r.peak_kib = 1200;
        good.records.push_back(r);
        good.failures.emplace_back();
    }
    Program broken;
    broken.name = "bob";
    broken.status = ProgramStatus::COMPILE_ERROR;
    broken.sources = {"/class/bob/main.c"};
    broken.problem = "/class/bob/main.c: In function 'main':\n/class/bob/main.c:1:25: error: expected ';'\n";
    broken.rerun = {"primora-judge", "/class/bob"};
    s.programs.push_back(good);
    s.programs.push_back(broken);
}

TEST(ClassReport, KeepsItsColumnsAndEscapesNames) {
    Session s;
    make_session(s);
    const std::string report = class_report(s);
    EXPECT_EQ(report.find('\x1b'), std::string::npos) << report;
    std::istringstream lines(report);
    std::string line;
    std::vector<std::vector<std::string>> table;
    while (std::getline(lines, line)) {
        if (line.rfind("program ", 0) == 0 || line.rfind("alice", 0) == 0 || line.rfind("bob ", 0) == 0) {
            table.push_back(cells(line));
        }
    }
    ASSERT_EQ(table.size(), 3u) << report;
    EXPECT_EQ(table[1].size(), table[0].size()) << report;
    EXPECT_EQ(table[2].size(), table[0].size()) << report;
    EXPECT_EQ(table[1][0], "alice\\e[2K");
    EXPECT_EQ(table[2][1], "compile error");
    EXPECT_EQ(table[2].back(), "main.c:1:25: error: expected ';'");
    EXPECT_NE(report.find("class of 2 programs, seed 42: 1 passed every case\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  bob: primora-judge /class/bob\n"), std::string::npos) << report;
    EXPECT_EQ(session_status(s), 3);
}

TEST(ClassReport, AnInterruptedSessionSaysSoEverywhere) {
    Session s;
    make_session(s);
    s.programs[0].records.pop_back();
    s.programs[0].failures.pop_back();
    s.interrupted = true;
    EXPECT_NE(class_report(s).find("interrupted: class of 2 programs, seed 42: 0 passed every case, 1 cases not run"),
              std::string::npos)
        << class_report(s);
    EXPECT_NE(session_json(s).find("\"interrupted\": true"), std::string::npos);
    EXPECT_NE(session_json(s).find("\"not_run\": 1"), std::string::npos);
    EXPECT_NE(session_csv(s).find(",yes\r\n"), std::string::npos);
    s.class_mode = false;
    const std::string summary = program_summary(s, s.programs[0], 0);
    EXPECT_EQ(summary.substr(summary.rfind('\n', summary.size() - 2) + 1),
              "interrupted: 1 passed, 0 failed, 1 not run\n");
}

}  // namespace
}  // namespace primora
