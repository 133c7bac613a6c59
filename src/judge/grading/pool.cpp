// The pool: the compiles, then the (program, case) queue; each outcome
// digested into its record and text on the thread that ran it, and the
// records handed on in case order under the session's lock.

#include "judge/grading/pool.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "judge/output/format.h"
#include "judge/output/save.h"
#include "judge/output/texts.h"
#include "judge/sandbox/box.h"
#include "judge/sandbox/compile.h"
#include "judge/sandbox/judge_process.h"
#include "judge/sandbox/run.h"

namespace primora {

namespace {

// Runs task on up to jobs threads at once, each taking work until there is
// none.
template <typename Task>
void on_threads(int jobs, std::size_t work, Task task) {
    // At least one thread for a jobs of 0 or less, and never more threads than items: jobs 8 with
    // 3 items starts 3 threads, and no items start none.
    std::vector<std::thread> threads(std::min(static_cast<std::size_t>(std::max(jobs, 1)), work));
    for (std::thread& t : threads) t = std::thread(task);
    // Callers pass lambdas that capture their locals by reference, so every thread must have ended
    // before this returns.
    for (std::thread& t : threads) t.join();
}

// What is kept of a finished case until its turn: its record and text, not
// its outputs.
struct Digest {
    CaseRecord record;
    std::string text;
};

// One program's state while its cases run on several threads. digests and handed change only under
// the session's mutex; timeouts and stopped are atomic because they are also read without it.
struct ProgramState {
    // Indexed by case; null stands for a case not finished yet or already handed on.
    std::vector<std::unique_ptr<Digest>> digests;  // the finished cases not yet handed on
    std::size_t handed = 0;                        // the cases handed on, in case order
    std::atomic<int> timeouts{0};
    std::atomic<bool> stopped{false};  // cannot start: its other cases do not run
};

// Runs without the lock, so comparing outputs and writing the saved files hold up no other thread.
// It changes only its own Digest.
Digest digest(const Session& s, const Program& p, std::size_t i, const RunOutcome& run) {
    const Case& c = s.cases[i];
    const Verdict verdict = judge_case(c, run, s.verdict);
    Digest d;
    CaseRecord& r = d.record;
    r.index = static_cast<int>(i);
    r.name = c.name;
    r.group = c.group;
    r.verdict = verdict;
    r.expected_status = c.expected.status;
    r.seconds = run.seconds;
    r.reference_seconds = c.expected.seconds;
    r.peak_kib = run.peak_kib;
    // The choice and the difference are set before failure_block is given the record.
    if (!verdict.pass()) {
        r.choice = from_reference_choice(c, run.out, verdict);
        r.difference = difference_text(c, run, verdict, s.verdict);
        d.text = failure_block(c, run, r, shell_line(case_rerun(p, c.name)));
        // Saved cases are numbered from 1, records from 0: index 0 is saved as 1.
        if (!p.save_dir.empty())
            r.save_error = save_case(p.save_dir, static_cast<int>(i) + 1, c, run, verdict, s.verdict);
    } else if (s.verbose) {
        d.text = pass_line(r);
    }
    return d;
}

// Stands in for a case skipped after too many timeouts, so that the hand-on in case order meets no
// gap. Its time and peak memory stay 0.
Digest not_run(const Session& s, std::size_t i) {
    const Case& c = s.cases[i];
    Digest d;
    d.record.index = static_cast<int>(i);
    d.record.name = c.name;
    d.record.group = c.group;
    d.record.verdict = not_run_verdict();
    d.record.expected_status = c.expected.status;
    d.record.reference_seconds = c.expected.seconds;
    d.record.difference = describe_ending(d.record.verdict, s.verdict) + "\n";
    d.text = not_run_block(d.record, s.verdict);
    return d;
}

}  // namespace

Progress::Progress(int total) : total_(total), shown_(isatty(STDERR_FILENO) != 0) {}

void Progress::show(int done) const {
    // Returns to the line's start and erases it before writing, so a shorter text leaves no
    // remains. Without a newline, the next call overwrites it.
    if (shown_) std::fprintf(stderr, "\r\033[K%d/%d cases done", done, total_);
}

void Progress::show(const char* what) const {
    if (shown_) std::fprintf(stderr, "\r\033[K%s", what);
}

void Progress::clear() const {
    if (shown_) std::fputs("\r\033[K", stderr);
}

int compile_programs(Session& s) {
    std::atomic<int> box_error{0};
    std::atomic<std::size_t> next{0};
    const std::size_t count = s.programs.size();
    on_threads(s.jobs, count, [&] {
        // The atomic increment gives each index to one thread, which lets the threads change their
        // own Program without a lock. After a box error, compiles under way finish but no new one
        // starts.
        for (std::size_t k; (k = next++) < count && box_error == 0;) {
            Program& p = s.programs[k];
            if (p.status != ProgramStatus::GRADED || p.sources.empty()) continue;
            std::string compiler;
            if (find_program(p.compile[0], compiler) != 0) {
                p.status = ProgramStatus::COMPILE_ERROR;
                p.problem = "cannot start the compiler " + p.compile[0] + ": not found in PATH\n";
                continue;
            }
            // The index keeps the binaries of compiles running side by side apart.
            const std::string binary = box_folder() + "/compiled-" + std::to_string(k);
            const Compiled c = compile_source(p.compile, compiler, p.sources, binary, s.compile_limits);
            if (c.box_error != 0) box_error = c.box_error;
            if (c.ok) {
                p.path = binary;
            } else {
                p.status = ProgramStatus::COMPILE_ERROR;
                p.problem = c.problem;
            }
        }
    });
    return box_error;
}

int grade_session(Session& s, const CaseSink& sink) {
    // Sized once here: the atomics make ProgramState immovable, so this vector cannot grow later.
    std::vector<ProgramState> states(s.programs.size());
    std::vector<std::pair<std::size_t, std::size_t>> work;
    for (std::size_t k = 0; k < s.programs.size(); ++k) {
        if (s.programs[k].status != ProgramStatus::GRADED) continue;
        states[k].digests.resize(s.cases.size());
        // Queued program by program: with 2 programs of 3 cases, item 4 is program 1, case 1.
        for (std::size_t i = 0; i < s.cases.size(); ++i) work.emplace_back(k, i);
    }
    const Progress progress(static_cast<int>(work.size()));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<int> box_error{0};
    int done = 0;
    const int max_timeouts = s.verdict.max_timeouts;
    on_threads(s.jobs, work.size(), [&] {
        // stop and terminating() are tested before an item is taken, so a stopped run claims no
        // further case.
        for (std::size_t t; !stop && !terminating() && (t = next++) < work.size();) {
            const auto [k, i] = work[t];
            Program& p = s.programs[k];
            ProgramState& state = states[k];
            if (state.stopped) continue;
            Digest d;
            // Counts all the program's timeouts, not only those in a row; 0 sets no limit. Cases
            // already running when the limit is reached still finish and keep their own results.
            if (max_timeouts > 0 && state.timeouts >= max_timeouts) {
                d = not_run(s, i);
            } else {
                const RunOutcome run = run_program(p.path, p.args, s.cases[i].input, s.limits);
                // Killed by the judge's own end: not the program's doing.
                if (terminating()) return;
                // A box that cannot be set up ends the whole session, not just this program.
                if (run.box_error != 0) {
                    box_error = run.box_error;
                    stop = true;
                    return;
                }
                if (run.start_error != 0) {
                    const std::lock_guard<std::mutex> lock(s.mutex);
                    // Several threads may fail to start the same program; only the first to set
                    // the flag writes the problem. Records already handed on are dropped, since a
                    // program that cannot start has no results.
                    if (!state.stopped.exchange(true)) {
                        p.status = ProgramStatus::CANNOT_START;
                        p.problem = "cannot start " + p.name + ": " + std::strerror(run.start_error) + "\n";
                        p.records.clear();
                        p.failures.clear();
                    }
                    continue;
                }
                if (run.timed_out) ++state.timeouts;
                d = digest(s, p, i, run);
            }
            const std::lock_guard<std::mutex> lock(s.mutex);
            // Tested again under the lock: another thread may have marked the program as stopped
            // while this case ran, and adding its record would refill the cleared lists.
            if (state.stopped || s.interrupted) continue;
            state.digests[i] = std::make_unique<Digest>(std::move(d));
            ++done;
            bool reading = true;
            // Hands on the unbroken run of finished cases. If cases 1 and 2 finish before case 0,
            // they wait here; when case 0 arrives, all three go out in order.
            while (state.handed < state.digests.size() && state.digests[state.handed] != nullptr) {
                const std::unique_ptr<Digest> ready = std::move(state.digests[state.handed++]);
                // The verdict is read before the record is moved away, and the text is copied
                // because sink still needs it.
                p.failures.push_back(ready->record.verdict.pass() ? std::string() : ready->text);
                p.records.push_back(std::move(ready->record));
                progress.clear();
                // Once sink returns false it is not called again, but the remaining ready cases
                // still get their records.
                reading = reading && sink(k, ready->text);
            }
            if (!reading) {
                stop = true;
                return;
            }
            // Still under the lock, so the threads' progress lines do not mix and the count never
            // goes backwards.
            progress.show(done);
        }
    });
    progress.clear();
    return box_error;
}

}  // namespace primora
