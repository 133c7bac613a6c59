// The JUnit writer: escaped by format.h's XML escaping, which keeps any
// program's bytes well-formed, and the counts that the schema requires.

#include "judge/output/junit.h"

#include <cstdio>

#include "assignment.h"
#include "judge/output/format.h"
#include "judge/output/texts.h"

namespace primora {

namespace {

// Builds the XML from the inside out: attributes, then test cases, then one suite per program,
// then the root element. Text from the session is escaped as it is placed in an attribute or a
// failure's body. A start tag carries the counts and the time of what it encloses, so each suite's
// cases are gathered and counted before its tag is written, and the suites before the root's.
std::string attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + xml_text(value, true) + "\"";
}

// Seconds as the schema's SUREFIRE_TIME: digits, at most three decimals.
std::string junit_seconds(double seconds) { return format_seconds(seconds, 3); }

// What differs, for the failure's type.
std::string failure_type(const Verdict& v) {
    std::string type;
    // Joins the names of the set flags with commas: wrong output and a wrong status give "stdout,
    // exit status". With no flag set the result is empty, which testcase() takes for a pass.
    for (const auto& [flag, name] : {std::pair{v.out_differs, "stdout"}, std::pair{v.err_differs, "stderr"},
                                     std::pair{v.status_differs, "exit status"}}) {
        if (flag) type += (type.empty() ? "" : ", ") + std::string(name);
    }
    return type;
}

// The classname: the program, then the group after the last dot, as Jenkins
// reads a package and a class; the program's own dots would split it.
std::string class_name(const std::string& program, const std::string& group) {
    // Only the program's dots are replaced: program "lab.v2" and group "Edge" give "lab_v2.Edge".
    std::string name = program;
    for (char& c : name) {
        if (c == '.') c = '_';
    }
    return name + "." + group;
}

// An empty type makes a passing, self-closed element; failure is then ignored. Otherwise the
// report appears twice, in the message attribute with its line ends as references and in the body
// with real ones.
std::string testcase(const std::string& program, const std::string& group, const std::string& name, double seconds,
                     const std::string& failure, const std::string& type) {
    std::string xml = "    <testcase" + attribute("name", group + ": " + name) +
                      attribute("classname", class_name(program, group)) + attribute("time", junit_seconds(seconds));
    if (type.empty()) return xml + "/>\n";
    return xml + ">\n      <failure" + attribute("message", failure) + attribute("type", type) + ">" +
           xml_text(failure, false) + "</failure>\n    </testcase>\n";
}

}  // namespace

std::string session_junit(const Session& s) {
    std::string suites;
    int all_tests = 0;
    int all_failures = 0;
    double all_seconds = 0;
    for (const Program& p : s.programs) {
        std::string cases;
        int tests = 0;
        int failures = 0;
        double seconds = 0;
        // A program that wasn't graded gets one made-up failing case, so its suite isn't empty and
        // doesn't look passed. The status name is the failure's type and must not be empty.
        if (p.status != ProgramStatus::GRADED) {
            const bool compile = p.status == ProgramStatus::COMPILE_ERROR;
            cases = testcase(p.name, compile ? "compile" : "start", p.name, 0, p.problem, status_name(p.status));
            tests = failures = 1;
        }
        for (std::size_t i = 0; i < p.records.size(); ++i) {
            // failures runs parallel to records: entry i is the report for record i, and it is
            // read only when that record failed.
            const CaseRecord& r = p.records[i];
            const bool failed = !r.verdict.pass();
            cases += testcase(p.name, group_name(r.group), r.name, r.seconds, failed ? p.failures[i] : "",
                              failed ? failure_type(r.verdict) : "");
            ++tests;
            failures += failed ? 1 : 0;
            seconds += r.seconds;
        }
        const auto property = [](const char* name, const std::string& value) {
            return "      <property" + attribute("name", name) + attribute("value", value) + "/>\n";
        };
        // The tag takes tests, failures and seconds from the loop above, so this must come after
        // it. Errors and skipped are constant 0, because each problem is counted as a failure;
        // cases that did not run appear only in the "not run" property.
        suites +=
            "  <testsuite" + attribute("name", p.name) + attribute("tests", std::to_string(tests)) +
            attribute("failures", std::to_string(failures)) + attribute("errors", "0") + attribute("skipped", "0") +
            attribute("time", junit_seconds(seconds)) + attribute("timestamp", s.timestamp) + ">\n    <properties>\n" +
            property("seed", std::to_string(s.seed)) + property("reference", VERSION_ID) + property("box", s.box) +
            property("rerun", shell_line(p.rerun)) + property("interrupted", s.interrupted ? "true" : "false") +
            property("not run", std::to_string(program_not_run(s, p))) + "    </properties>\n" + cases +
            "  </testsuite>\n";
        all_tests += tests;
        all_failures += failures;
        // Sums the unrounded seconds, so the root's time can differ in the last digit from the sum
        // of the printed suite times.
        all_seconds += seconds;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" + attribute("name", "primora-judge " + s.version) +
           attribute("tests", std::to_string(all_tests)) + attribute("failures", std::to_string(all_failures)) +
           attribute("errors", "0") + attribute("time", junit_seconds(all_seconds)) + ">\n" + suites +
           "</testsuites>\n";
}

}  // namespace primora
