// The judge's texts that scripts and people read back: --list cuts long
// inputs as the failure blocks do, the rerun line survives a shell, and
// names are escaped for the terminal.

#include "judge/output/texts.h"
#include "judge/cli/options.h"
#include "judge/output/format.h"

#include <gtest/gtest.h>

#include <string>

namespace primora {
namespace {

TEST(ListedCase, CutsLongInputsUnlessWhole) {
    const Case many{"many", "1\n2\n3\n4\n5\n6\n7\n8\n0\n", Group::EDGE_CASES, {}};
    EXPECT_EQ(listed_case(many, false), "many\n  1\n  2\n  3\n  4\n  5\n  6\n  ... (3 more lines)\n");
    EXPECT_EQ(listed_case(many, true), "many\n  1\n  2\n  3\n  4\n  5\n  6\n  7\n  8\n  0\n");
    const Case wide{"wide", std::string(103, '7') + "\r\n0", Group::REFERENCE_CHOICE, {}};
    EXPECT_EQ(listed_case(wide, false),
              "wide [reference's choice]\n  " + std::string(102, '7') + "...\n  0\n  \\ no newline at end\n");
    // 100 digits and CRLF stay whole.
    const Case hundred{"hundred", std::string(100, '9') + "\r\n", Group::EDGE_CASES, {}};
    EXPECT_EQ(listed_case(hundred, false), "hundred\n  " + std::string(100, '9') + "\\r\n");
}

// The rerun line is the options written back from the table: parsed again,
// it gives the same line, and a shell splits it into the same words.
TEST(RerunWords, RepeatTheOptionsAndSurviveAShell) {
    const char* argv[] = {"primora-judge", "--input",  "my input",  "--ignore-stderr",
                          "--timeout=0.5", "-j4",      "--compile", "c=gcc -O2 -o {out} {src}",
                          "--json",        "out.json", "./a.out",   "a b",
                          "it's",          "$HOME",    nullptr};
    JudgeOptions options;
    std::string error;
    ASSERT_EQ(parse_judge_options(14, const_cast<char**>(argv), options, error), 0) << error;
    EXPECT_EQ(options.program, (std::vector<std::string>{"./a.out", "a b", "it's", "$HOME"}));
    const std::vector<std::string> words = rerun_words("primora-judge", options, 42, false);
    EXPECT_EQ(shell_line(words),
              "primora-judge --seed 42 -n 100 --numbers 20 --input 'my input' --timeout 0.5 -j 4 --ignore-stderr "
              "--compile 'c=gcc -O2 -o {out} {src}'");
    EXPECT_EQ(shell_line(rerun_words("primora-judge", options, 42, true)).find("--json out.json") != std::string::npos,
              true);
    JudgeOptions again;
    std::vector<char*> back;
    for (const std::string& w : words) back.push_back(const_cast<char*>(w.c_str()));
    ASSERT_EQ(parse_judge_options(static_cast<int>(back.size()), back.data(), again, error), 0) << error;
    EXPECT_EQ(shell_line(rerun_words("primora-judge", again, 42, false)), shell_line(words));
    EXPECT_EQ(again.compile[0].words, (std::vector<std::string>{"gcc", "-O2", "-o", "{out}", "{src}"}));
    EXPECT_EQ(shell_word("-x"), "-x");
    EXPECT_EQ(shell_word("it's"), "'it'\\''s'");
    EXPECT_EQ(shell_word("x\x1b[2K'y"), "$'x\\x1b[2K\\'y'");
    EXPECT_EQ(shell_word("Dvo\xc5\x99\xc3\xa1k \xe2\x80\xae"), "$'Dvo\xc5\x99\xc3\xa1k \\xe2\\x80\\xae'");
}

// Every number is checked against its range, with the range in the message.
TEST(ParseJudgeOptions, RefusesValuesOutOfRange) {
    const struct {
        std::vector<const char*> args;
        const char* message;
    } table[] = {
        {{"-n", "-1"}, "option -n needs a count from 0 to 1000000, not '-1'"},
        {{"--max-timeouts", "x"}, "option --max-timeouts needs a count from 0 to 1000000, not 'x'"},
        {{"--processes", "0"}, "option --processes needs a number from 1 to 1000000, not '0'"},
        {{"--memory", "2000000000"}, "option --memory needs a number of MiB from 0 (no limit) to 1073741824"},
        {{"--timeout"}, "option --timeout needs a value"},
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--compile", "c=gcc -o {out}"}, "--compile needs a compiler and both {src} and {out}"},
    };
    for (const auto& row : table) {
        std::vector<char*> argv{const_cast<char*>("primora-judge")};
        for (const char* a : row.args) argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        JudgeOptions options;
        std::string error;
        EXPECT_EQ(parse_judge_options(static_cast<int>(argv.size()) - 1, argv.data(), options, error), 2);
        EXPECT_EQ(error.rfind(row.message, 0), 0u) << error;
    }
}

// Names that a student controls reach the terminal with control bytes
// escaped, UTF-8 kept.
TEST(Printable, EscapesWhatATerminalWouldObey) {
    EXPECT_EQ(printable("alice\x1b[2Krow\n35\xe2\x88\x95"
                        "35"),
              "alice\\e[2Krow\\n35\xe2\x88\x95"
              "35");
    EXPECT_EQ(printable("Dvo\xc5\x99\xc3\xa1k\xc2\x9b\xe2\x80\xae\xff"),
              "Dvo\xc5\x99\xc3\xa1k\\xc2\\x9b\\xe2\\x80\\xae\\xff");
    EXPECT_EQ(printable("a\\b\tc\r"), "a\\\\b\\tc\\r");
    EXPECT_EQ(printable("line 1\nline\x07 2\n", true), "line 1\nline\\x07 2\n");
    EXPECT_EQ(csv_field("=cmd\x1b"), "'=cmd\\e");
}

TEST(MoreFailuresLine, CountsTheCasesLeftOut) {
    EXPECT_EQ(more_failures_line(1), "\xe2\x80\xa6 and 1 more failing case (-v or --json shows all)\n");
    EXPECT_EQ(more_failures_line(95), "\xe2\x80\xa6 and 95 more failing cases (-v or --json shows all)\n");
}

}  // namespace
}  // namespace primora
