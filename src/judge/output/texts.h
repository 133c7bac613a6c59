// Every text of the judge that a person or a script reads: a case's failure
// block and pass line, the --list entries, the summary with its rerun
// command, and the JSON summary; on top of the first-difference report.
#pragma once

#include <cstdint>
#include <string>

#include "judge/cases/cases.h"
#include "judge/cli/options.h"
#include "judge/grading/results.h"
#include "judge/grading/verdict.h"
#include "judge/sandbox/run.h"

namespace primora {

// "SIGSEGV", or "signal 70" for a signal without a name here.
std::string signal_name(int number);

// How the run ended: "exit status 100", "killed by SIGSEGV", "timed out
// after 10 s", "CPU limit (killed by SIGXCPU)", "file-size limit of 64 MiB
// (killed by SIGXFSZ)" or "output longer than 16 MiB".
std::string describe_ending(const Verdict& verdict, const VerdictSettings& settings);

// The report block of a failing case, ending with an empty line.
std::string failure_block(const Case& c, const RunOutcome& run, const Verdict& verdict,
                          const VerdictSettings& settings);

// "pass NAME (0.003 s, reference 0.001 s)" and a line end.
std::string pass_line(const CaseRecord& record);

// The case as --list shows it: its name, then its input lines indented, cut
// as in the failure blocks unless whole.
std::string listed_case(const Case& c, bool whole);

// "… and K more failing cases (-v or --json shows all)" and a line end.
std::string more_failures_line(int more);

// What the end of the run is told from: the judge as it was started, the
// options, the seed in effect and the program's ending's settings.
struct RunSummary {
    std::string judge;    // argv[0] of the judge
    std::string version;  // the judge's
    const JudgeOptions* options;
    std::uint32_t seed;
    int jobs;  // in effect
    VerdictSettings settings;
};

// The command line that repeats the run: the same seed, counts, options and
// program, each word quoted for a POSIX shell where it needs it.
std::string rerun_command(const RunSummary& run);

// The summary after the cases: the slowest cases with both times, passed and
// total per group, the failed cases' names by group, the rerun command, a
// hint where every case failed under the memory limit, and the last line
// "N passed, M failed".
std::string summary_text(const ProgramResult& result, const RunSummary& run);

// The length of the well-formed UTF-8 sequence that starts at text[i], or 0.
std::size_t utf8_length(const std::string& text, std::size_t i);

// Text as a JSON string, quotes included.
std::string json_string(const std::string& text);

// One JSON object for the case, without a line end.
std::string json_record(const CaseRecord& record);

// The whole JSON summary: versions, the program, every option in effect, the
// tallies, and one record per finished case.
std::string json_summary(const ProgramResult& result, const RunSummary& run);

}  // namespace primora
