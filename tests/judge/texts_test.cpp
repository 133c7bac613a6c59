// The judge's texts that scripts and people read back: --list cuts long
// inputs as the failure blocks do, and the rerun command survives a shell.

#include "judge/output/texts.h"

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

TEST(RerunCommand, QuotesWhatAShellWouldSplit) {
    JudgeOptions options;
    options.program = {"./a.out", "a b", "it's", "$HOME"};
    options.inputs = {"my input"};
    options.ignore_stderr = true;
    const RunSummary run{"primora-judge", "1.0.0", &options, 42, 4, VerdictSettings{true, 1024, "10"}};
    EXPECT_EQ(rerun_command(run),
              "primora-judge --seed 42 -n 100 --numbers 20 --input 'my input' --ignore-stderr ./a.out 'a b' "
              "'it'\\''s' '$HOME'");
    options.program = {"-x"};
    EXPECT_EQ(rerun_command(run),
              "primora-judge --seed 42 -n 100 --numbers 20 --input 'my input' --ignore-stderr -- -x");
}

TEST(MoreFailuresLine, CountsTheCasesLeftOut) {
    EXPECT_EQ(more_failures_line(1), "\xe2\x80\xa6 and 1 more failing case (-v or --json shows all)\n");
    EXPECT_EQ(more_failures_line(95), "\xe2\x80\xa6 and 95 more failing cases (-v or --json shows all)\n");
}

}  // namespace
}  // namespace primora
