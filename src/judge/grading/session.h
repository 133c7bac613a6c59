// The one core of a run, for one program and a class alike (a program alone
// is a class of one): the cases, the programs with their results, the
// entries left out, and what the run was. Every output reads it, and none
// reads the options.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "judge/cases/cases.h"
#include "judge/grading/results.h"
#include "judge/grading/verdict.h"
#include "judge/sandbox/run.h"

namespace primora {

// What became of a program before its cases: graded, or not started.
enum class ProgramStatus { GRADED, COMPILE_ERROR, CANNOT_START };

// "graded", "compile error" or "cannot start".
const char* status_name(ProgramStatus status);

struct Program {
    std::string name;                  // the table's row: its entry in the class folder, or PROGRAM as given
    std::vector<std::string> args;     // its argv: a script's interpreter first, then PROGRAM's arguments
    std::string path;                  // the file executed
    std::vector<std::string> sources;  // full paths to compile first, or none
    std::vector<std::string> compile;  // the compile command's words
    ProgramStatus status = ProgramStatus::GRADED;
    std::string problem;                    // why it was not graded: the compiler's messages whole, or the reason
    std::vector<std::string> rerun;         // the command line that judges this program alone
    std::vector<std::string> rerun_head;    // that line's words before --case NAME goes in
    std::vector<std::string> rerun_target;  // and after it: the program's words
    std::vector<CaseRecord> records;        // its finished cases, in case order
    std::vector<std::string> failures;      // the failure block of each record, "" for a pass
    std::string save_dir;                   // its --save folder, or ""
};

// An entry of the class folder that is not graded, and why.
struct Skipped {
    std::string name;
    std::string reason;
};

struct Session {
    // What the run was.
    std::string version;  // the judge's
    std::uint32_t seed = 0;
    int jobs = 1;
    std::string box;           // the box in words
    std::string options_json;  // every option in effect, as JSON members
    bool class_mode = false;
    std::string class_dir;
    std::string timestamp;  // the run's start, ISO 8601 in UTC without a zone
    VerdictSettings verdict{false, 0, "10"};
    RunLimits limits{10, 0};
    RunLimits compile_limits{60, 0};
    int max_failures = 10;
    bool verbose = false;

    std::vector<Case> cases;
    std::vector<Program> programs;
    std::vector<Skipped> skipped;

    // Set while it is graded, under mutex.
    std::mutex mutex;
    bool interrupted = false;  // ended by a signal, or by a closed standard output
};

int program_passed(const Program& p);
// Its cases: every case of the session where it was graded, else none.
int program_total(const Session& s, const Program& p);
// The cases that did not run: after an interruption.
int program_not_run(const Session& s, const Program& p);
// Whether the program passed every case.
bool program_passes(const Session& s, const Program& p);
// Passed and total per group, the cases not run counted in the totals.
std::array<GroupTally, GROUP_COUNT> program_groups(const Session& s, const Program& p);

// The exit status of a graded session: 0 when every case of every program
// passed, 1 when a case failed, 3 when a program did not compile or could
// not start.
int session_status(const Session& s);

// The command line that runs the program's case named case_name alone.
std::vector<std::string> case_rerun(const Program& p, const std::string& case_name);

// Whether a passing program used far more memory than the reference on the
// long input: more than 64 MiB and more than 16 times the reference's.
bool uses_far_more_memory(const Session& s, const Program& p, long& kib);

}  // namespace primora
