// Running a program on every case: a pool of threads, each starting one
// case's run at a time, the finished cases handed on in case order, and the
// progress line on a terminal.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "judge/cases/cases.h"
#include "judge/grading/results.h"
#include "judge/sandbox/run.h"

namespace primora {

// The progress line on a terminal's standard error; nothing elsewhere.
class Progress {
  public:
    explicit Progress(int total);
    void show(int done) const;
    void show(const char* what) const;
    void clear() const;

  private:
    int total_;
    bool shown_;
};

// What is kept of a finished case: its record and its text, not its
// outputs, so that finished cases waiting for their turn hold little memory.
struct Digest {
    CaseRecord record;
    std::string text;  // the failure block, or the pass line
};

struct RunRequest {
    std::string path;               // the program's file
    std::vector<std::string> args;  // argv, from argv[0]
    RunLimits limits;
};

// Runs every case on up to jobs threads and digests each outcome there with
// digest(index, outcome); hands the digests, in case order, to report, which
// returns false to stop the run. Returns 0, or the errno value of a failed
// start, and then sets box_failed when it was the box's.
int run_cases(const std::vector<Case>& cases, const RunRequest& request, int jobs,
              const std::function<Digest(int, const RunOutcome&)>& digest, bool& box_failed,
              const std::function<bool(Digest&)>& report);

}  // namespace primora
