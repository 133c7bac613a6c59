// The JUnit writer: XML escaping that keeps any program's bytes well-formed
// (control characters and broken UTF-8 become U+FFFD, line ends in
// attributes character references), and the counts that the schema requires.

#include "judge/output/junit.h"

#include <cstdio>

#include "assignment.h"
#include "judge/output/texts.h"

namespace primora {

namespace {

// Text for XML 1.0 content, or with in_attribute for an attribute's value.
std::string xml_text(const std::string& text, bool in_attribute) {
    std::string escaped;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8_length(text, i);
            escaped += n > 0 ? text.substr(i, n) : "\xEF\xBF\xBD";
            i += n > 0 ? n : 1;
            continue;
        }
        ++i;
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\n': escaped += in_attribute ? "&#10;" : "\n"; break;
            case '\t': escaped += in_attribute ? "&#9;" : "\t"; break;
            case '\r': escaped += "&#13;"; break;
            default: escaped += c < 0x20 || c == 0x7F ? std::string("\xEF\xBF\xBD") : std::string(1, text[i - 1]);
        }
    }
    return escaped;
}

std::string attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + xml_text(value, true) + "\"";
}

// Seconds as the schema's SUREFIRE_TIME: digits, at most three decimals.
std::string junit_seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// What differs, for the failure's type.
std::string failure_type(const Verdict& v) {
    std::string type;
    for (const auto& [flag, name] : {std::pair{v.out_differs, "stdout"}, std::pair{v.err_differs, "stderr"},
                                     std::pair{v.status_differs, "exit status"}}) {
        if (flag) type += (type.empty() ? "" : ", ") + std::string(name);
    }
    return type;
}

// The classname: the program, then the group after the last dot, as Jenkins
// reads a package and a class; the program's own dots would split it.
std::string class_name(const std::string& program, const std::string& group) {
    std::string name = program;
    for (char& c : name) {
        if (c == '.') c = '_';
    }
    return name + "." + group;
}

std::string testcase(const std::string& program, const std::string& group, const std::string& name, double seconds,
                     const std::string& failure, const std::string& type) {
    std::string xml = "    <testcase" + attribute("name", group + ": " + name) +
                      attribute("classname", class_name(program, group)) + attribute("time", junit_seconds(seconds));
    if (type.empty()) return xml + "/>\n";
    return xml + ">\n      <failure" + attribute("message", failure) + attribute("type", type) + ">" +
           xml_text(failure, false) + "</failure>\n    </testcase>\n";
}

}  // namespace

std::string class_junit(const std::vector<GradedProgram>& programs, const ClassSummary& summary,
                        const std::string& timestamp) {
    std::string suites;
    int all_tests = 0;
    int all_failures = 0;
    double all_seconds = 0;
    for (const GradedProgram& p : programs) {
        std::string cases;
        int tests = 0;
        int failures = 0;
        double seconds = 0;
        if (p.status != ProgramStatus::GRADED) {
            const bool compile = p.status == ProgramStatus::COMPILE_ERROR;
            cases = testcase(p.name, compile ? "compile" : "start", p.name, 0, p.problem, status_name(p.status));
            tests = failures = 1;
        }
        for (std::size_t i = 0; i < p.result.records.size(); ++i) {
            const CaseRecord& r = p.result.records[i];
            const bool failed = !r.verdict.pass();
            cases += testcase(p.name, group_name(r.group), r.name, r.seconds, failed ? p.failures[i] : "",
                              failed ? failure_type(r.verdict) : "");
            ++tests;
            failures += failed ? 1 : 0;
            seconds += r.seconds;
        }
        suites += "  <testsuite" + attribute("name", p.name) + attribute("tests", std::to_string(tests)) +
                  attribute("failures", std::to_string(failures)) + attribute("errors", "0") +
                  attribute("skipped", "0") + attribute("time", junit_seconds(seconds)) +
                  attribute("timestamp", timestamp) + ">\n    <properties>\n      <property" +
                  attribute("name", "seed") + attribute("value", std::to_string(summary.seed)) + "/>\n      <property" +
                  attribute("name", "reference") + attribute("value", VERSION_ID) + "/>\n      <property" +
                  attribute("name", "box") + attribute("value", summary.isolation) + "/>\n    </properties>\n" + cases +
                  "  </testsuite>\n";
        all_tests += tests;
        all_failures += failures;
        all_seconds += seconds;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" +
           attribute("name", "primora-judge " + summary.version) + attribute("tests", std::to_string(all_tests)) +
           attribute("failures", std::to_string(all_failures)) + attribute("errors", "0") +
           attribute("time", junit_seconds(all_seconds)) + ">\n" + suites + "</testsuites>\n";
}

}  // namespace primora
