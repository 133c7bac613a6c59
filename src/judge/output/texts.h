// The texts of one case that a person reads: a failure block with its rerun
// line, a pass line, a --list entry, and the words for how a run ended; on
// top of the first-difference report.
#pragma once

#include <string>

#include "judge/cases/cases.h"
#include "judge/grading/results.h"
#include "judge/grading/verdict.h"
#include "judge/sandbox/run.h"

namespace primora {

// "SIGSEGV", or "signal 70" for a signal without a name here.
std::string signal_name(int number);

// The ending's word in the JSON: "exit", "signal", "cpu limit",
// "file-size limit", "timeout", "output too long" or "not run".
const char* ending_word(Ending ending);

// How the run ended: "exit status 100", "killed by SIGSEGV", "timed out
// after 10 s", "CPU limit (killed by SIGXCPU)", "file-size limit of 64 MiB
// (killed by SIGXFSZ)", "output longer than 16 MiB" or "not run: 3 cases
// timed out before".
std::string describe_ending(const Verdict& verdict, const VerdictSettings& settings);

// Whether the failure comes from a choice that the assignment leaves to the
// reference: a case of that group, or a first difference of stdout in a
// line with the rest item ("1 x REST").
bool from_reference_choice(const Case& c, const std::string& out, const Verdict& verdict);

// What differs: the first difference of each stream that differs, and the
// exit status where it differs, as the failure block shows them.
std::string difference_text(const Case& c, const RunOutcome& run, const Verdict& verdict,
                            const VerdictSettings& settings);

// The report block of a failing case, ending with its rerun line and an
// empty line.
std::string failure_block(const Case& c, const RunOutcome& run, const CaseRecord& record, const std::string& rerun);

// The block of a case that did not run.
std::string not_run_block(const CaseRecord& record, const VerdictSettings& settings);

// "pass NAME (0.003 s, memory 1.2 MiB)" and a line end; the reference's time too
// where it is 1 ms or more.
std::string pass_line(const CaseRecord& record);

// The case as --list shows it: its name, then its input lines indented, cut
// as in the failure blocks unless whole.
std::string listed_case(const Case& c, bool whole);

// "… and K more failing cases (-v or --json shows all)" and a line end.
std::string more_failures_line(int more);

// The line that explains the tag [reference's choice], once a run.
std::string reference_choice_line();

}  // namespace primora
