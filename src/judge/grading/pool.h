// Grading a session: every program's sources compiled first, then one queue
// of (program, case) pairs for one pool of -j threads, so that a slow
// program's last cases leave no thread idle; each outcome is digested where
// it ran, and handed on in case order for each program.
#pragma once

#include <functional>
#include <string>

#include "judge/grading/session.h"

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

// Compiles the sources of every program, as many at once as cases would
// run, into the box's folder. Returns 0, or the errno value of a box that
// could not be set up.
int compile_programs(Session& s);

// Told each program's next finished case, under s.mutex, in case order:
// the program's index and the case's text (its failure block, its pass line
// with -v, or ""). Returns false to stop the run: nobody reads the report.
using CaseSink = std::function<bool(std::size_t program, const std::string& text)>;

// Runs every case of every graded program, filling their records. A program
// that cannot start, and the cases after too many timeouts, are marked as
// such. Returns 0, or the errno value of a box that could not be set up.
int grade_session(Session& s, const CaseSink& sink);

}  // namespace primora
