// Class mode's runs: the folder listed, the sources compiled in parallel, and
// one queue of every program's cases for the -j threads, so that a slow
// program's last cases leave no thread idle; each outcome is digested into
// its program's records where it ran.

#include "judge/grading/class.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "judge/grading/pool.h"
#include "judge/output/save.h"
#include "judge/output/texts.h"
#include "judge/sandbox/box.h"
#include "judge/sandbox/compile.h"
#include "judge/sandbox/judge_process.h"
#include "judge/sandbox/program.h"

namespace primora {

namespace {

// Runs task(thread) on up to jobs threads at once, each taking work until
// there is none.
template <typename Task>
void on_threads(int jobs, std::size_t work, Task task) {
    // The thread count is jobs, raised to at least 1 and capped by work: 8 jobs with 3 items start
    // 3 threads. With no work the vector is empty, so task is never called and the function
    // returns at once.
    std::vector<std::thread> threads(std::min(static_cast<std::size_t>(std::max(jobs, 1)), work));
    // Each thread gets its own copy of task, but the lambdas passed in capture by reference, so
    // the copies share the same counters and result vectors.
    for (std::thread& t : threads) t = std::thread(task);
    // Joining here lets the callers read the results afterwards without a lock.
    for (std::thread& t : threads) t.join();
}

// argv[0] of a member: its name, without the suffix of a source.
std::string program_name(const ClassMember& m) { return m.source ? m.name.substr(0, m.name.rfind('.')) : m.name; }

}  // namespace

std::string full_path(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    // The buffer doubles while getcwd reports ERANGE, then is cut at the first NUL; without the
    // cut, the "/" and path would follow the unused padding bytes.
    std::string here(4096, '\0');
    while (getcwd(here.data(), here.size()) == nullptr && errno == ERANGE) here.resize(here.size() * 2);
    here.resize(std::strlen(here.c_str()));
    return here + "/" + path;
}

int list_class(const std::string& dir, bool compile, std::vector<ClassMember>& members) {
    DIR* folder = opendir(dir.c_str());
    if (folder == nullptr) return errno;
    const std::string base = full_path(dir);
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name[0] == '.') continue;
        std::string path = base;
        path += '/';
        path += name;
        struct stat st {};
        // stat follows symlinks, so a link to a regular file counts. The regular-file test matters
        // for the access check below, since a folder usually has execute permission too.
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // This test comes first, so that a source with its execute bit set is compiled rather than
        // run. Without compile such a file is treated like any other and needs the bit.
        if (compile && is_source(name)) {
            members.push_back({name, path, true});
        } else if (access(path.c_str(), X_OK) == 0) {
            members.push_back({name, path, false});
        }
    }
    closedir(folder);
    // readdir promises no order. The sorted position becomes the index k that ties a member to its
    // path and its grades in grade_class.
    std::sort(members.begin(), members.end(),
              [](const ClassMember& a, const ClassMember& b) { return a.name < b.name; });
    return 0;
}

int grade_class(const std::vector<Case>& cases, const std::vector<ClassMember>& members, const ClassSettings& settings,
                std::vector<GradedProgram>& graded) {
    // Both vectors get their full size before any thread starts. Each thread then writes only to
    // the elements of the index it took, so no lock is needed and nothing is reallocated under
    // another thread.
    graded.assign(members.size(), GradedProgram{});
    std::vector<std::string> paths(members.size());
    std::atomic<int> box_error{0};

    // The compiles, as many at once as cases would run.
    std::atomic<std::size_t> next{0};
    on_threads(settings.jobs, members.size(), [&] {
        // next++ hands out each index once. A box error stops further compiles from starting, but
        // those already under way run to their end.
        for (std::size_t k; (k = next++) < members.size() && box_error == 0;) {
            const ClassMember& m = members[k];
            GradedProgram& g = graded[k];
            g.name = m.name;
            g.result.program = {program_name(m)};
            if (!m.source) {
                paths[k] = m.path;
                continue;
            }
            // The index keeps parallel compiles apart: member 3 is written to compiled-3, whatever
            // its name is.
            const std::string binary = box_folder() + "/compiled-" + std::to_string(k);
            const Compiled c =
                compile_source(settings.compile, settings.compiler_path, m.path, binary, settings.compile_limits);
            if (c.box_error != 0) box_error = c.box_error;
            // A path that stays empty marks a program that is not to be run; the later loops test
            // for that instead of the status.
            if (c.ok) {
                paths[k] = binary;
            } else {
                g.status = ProgramStatus::COMPILE_ERROR;
                g.problem = c.problem;
            }
        }
    });
    if (box_error != 0) return box_error;
    for (std::size_t k = 0; k < members.size(); ++k) {
        std::string path;
        std::string message;
        // The compile has already set this member's status and problem, which must not be
        // overwritten.
        if (paths[k].empty()) continue;
        if (locate_program(paths[k], path, message) != 0) {
            graded[k].status = ProgramStatus::CANNOT_START;
            graded[k].problem = message + "\n";
            // Clearing the path keeps the program out of the queue below, while its entry in
            // graded stays to be reported.
            paths[k].clear();
        } else if (!settings.save_dir.empty()) {
            prepare_save_dir(settings.save_dir + "/" + members[k].name);
        }
    }

    // Every case of every program that starts, in one queue.
    std::vector<std::pair<std::size_t, std::size_t>> work;
    // The queue runs program by program: two programs and three cases give (0,0), (0,1), (0,2),
    // (1,0), (1,1), (1,2).
    for (std::size_t k = 0; k < members.size(); ++k) {
        if (paths[k].empty()) continue;
        // One slot per case is made in advance, so threads can finish in any order and the records
        // still end up in case order.
        graded[k].result.records.resize(cases.size());
        graded[k].failures.resize(cases.size());
        for (std::size_t i = 0; i < cases.size(); ++i) work.emplace_back(k, i);
    }
    std::vector<std::atomic<int>> start_errors(members.size());
    std::mutex progress_mutex;
    const Progress progress(static_cast<int>(work.size()));
    std::atomic<int> done{0};
    // The counter can be reused because on_threads has joined the compile threads.
    next = 0;
    on_threads(settings.jobs, work.size(), [&] {
        for (std::size_t t; (t = next++) < work.size() && box_error == 0 && !terminating();) {
            const auto [k, i] = work[t];
            // Once one case shows that the program cannot start, its remaining cases are passed
            // over. Other programs go on, unlike after a box error, which ends the whole loop.
            if (start_errors[k] != 0) continue;
            const Case& c = cases[i];
            const RunOutcome run = run_program(paths[k], graded[k].result.program, c.input, settings.limits);
            if (run.box_error != 0) box_error = run.box_error;
            if (run.start_error != 0) start_errors[k] = run.start_error;
            if (run.box_error != 0 || run.start_error != 0) continue;
            const Verdict verdict = judge_case(c, run, settings.verdict);
            CaseRecord record = make_record(static_cast<int>(i), c, verdict, run.seconds);
            if (!verdict.pass()) {
                // A passed case leaves its slot an empty string, so printing all the blocks in
                // order shows just the failures.
                graded[k].failures[i] = failure_block(c, run, verdict, settings.verdict);
                if (!settings.save_dir.empty()) {
                    record.save_error = save_case(settings.save_dir + "/" + members[k].name, static_cast<int>(i) + 1, c,
                                                  run, verdict, settings.verdict);
                }
            }
            graded[k].result.records[i] = std::move(record);
            const std::lock_guard<std::mutex> lock(progress_mutex);
            // The increment happens under the lock, so the counts are shown in rising order even
            // when several cases end together.
            progress.show(++done);
        }
    });
    progress.clear();
    if (box_error != 0) return box_error;
    for (std::size_t k = 0; k < members.size(); ++k) {
        if (start_errors[k] == 0) continue;
        graded[k].status = ProgramStatus::CANNOT_START;
        graded[k].problem = std::string("cannot start: ") + std::strerror(start_errors[k]) + "\n";
        // Other cases may have left records before the start error was seen. Dropping them gives
        // the program a total of 0 rather than a partial score.
        graded[k].result.records.clear();
        graded[k].failures.clear();
    }
    return 0;
}

}  // namespace primora
