// primora-judge: runs a program, or every program of a class, on the
// built-in edge cases, a long input, seeded random instances and numbers,
// and the user's files, compares everything it writes and its exit status
// with the reference's, and reports each failing case, a summary or a table,
// and the files asked for. Here: parse, build the session, grade, write, and
// the exit status.

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "assignment.h"
#include "judge/cases/cases.h"
#include "judge/cli/options.h"
#include "judge/grading/build.h"
#include "judge/grading/pool.h"
#include "judge/grading/session.h"
#include "judge/output/console.h"
#include "judge/output/csv.h"
#include "judge/output/files.h"
#include "judge/output/format.h"
#include "judge/output/json.h"
#include "judge/output/junit.h"
#include "judge/output/save.h"
#include "judge/output/texts.h"
#include "judge/sandbox/box.h"
#include "judge/sandbox/compile.h"
#include "judge/sandbox/helper.h"
#include "judge/sandbox/judge_process.h"
#include "judge/sandbox/reap.h"

#ifndef PRIMORA_VERSION
#define PRIMORA_VERSION "unknown"
#endif

namespace {

using namespace primora;

int usage_error(const std::string& message) {
    std::fprintf(stderr, "primora-judge: %s\nTry 'primora-judge -h' for help.\n", message.c_str());
    return 2;
}

int processors() {
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

// PROGRAM starts in its box's folder, where a relative file name that it is
// given means another file than here.
void warn_relative_arguments(const std::vector<std::string>& program) {
    for (std::size_t i = 1; i < program.size(); ++i) {
        const std::string& arg = program[i];
        if (arg.empty() || arg[0] == '/' || arg[0] == '-' || access(arg.c_str(), F_OK) != 0) continue;
        std::fprintf(stderr,
                     "primora-judge: note: PROGRAM runs in an empty folder of its own, where the relative name "
                     "'%s' finds nothing; give its full path\n",
                     printable(arg).c_str());
    }
}

// Removes the box's folders on every way out of main.
struct BoxGuard {
    BoxGuard() = default;
    BoxGuard(const BoxGuard&) = delete;
    BoxGuard& operator=(const BoxGuard&) = delete;
    ~BoxGuard() { close_box(); }
};

std::uint32_t clock_seed() {
    const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    return static_cast<std::uint32_t>(ticks ^ (ticks >> 32));
}

// The time of the run's start for JUnit: ISO 8601 in UTC, without a zone.
std::string utc_timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    return text;
}

// The run, shared by the threads that grade it and the termination thread,
// which ends it on a signal.
Session session;
JudgeOptions options;
int blocks_shown = 0;
int blocks_left_out = 0;
bool finished = false;     // the report is written
bool stdout_gone = false;  // standard output could not be written
bool broken_pipe = false;  // and because nobody reads it any more

// Writes text on standard output; false once that fails, with a message
// unless the reader is gone.
bool put(const std::string& text) {
    if (stdout_gone) return false;
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        stdout_gone = true;
        broken_pipe = errno == EPIPE;
        if (!broken_pipe) std::fprintf(stderr, "primora-judge: write error: %s\n", std::strerror(errno));
        return false;
    }
    return true;
}

// The CSV, JSON and JUnit files asked for. Returns 0, or 2 with the reason
// on stderr.
int write_files() {
    int status = 0;
    const struct {
        const std::string& path;
        std::string (*text)(const Session&);
    } files[] = {
        {options.csv_file, session_csv}, {options.json_file, session_json}, {options.junit_file, session_junit}};
    for (const auto& file : files) {
        if (file.path.empty()) continue;
        const int error = replace_file(file.path, file.text(session));
        if (error == 0) continue;
        std::fprintf(stderr, "primora-judge: cannot write %s: %s\n", printable(file.path).c_str(),
                     std::strerror(error));
        status = 2;
    }
    return status;
}

// The report's end and the files: after the last case, or on a signal after
// the cases finished before it, under session.mutex. Returns 0, or 2 when
// something could not be written.
int finish_report() {
    finished = true;
    int status = 0;
    if (session.class_mode) {
        put(class_report(session));
    } else {
        const Program& p = session.programs[0];
        put(p.status == ProgramStatus::GRADED ? program_summary(session, p, blocks_left_out) : not_graded_text(p));
    }
    if (stdout_gone && !broken_pipe) status = 2;
    for (const Program& p : session.programs) {
        const auto failed =
            std::find_if(p.records.begin(), p.records.end(), [](const CaseRecord& r) { return r.save_error != 0; });
        if (failed == p.records.end()) continue;
        std::fprintf(stderr, "primora-judge: cannot save to %s: %s\n", printable(p.save_dir).c_str(),
                     std::strerror(failed->save_error));
        status = 2;
        break;
    }
    if (write_files() != 0) status = 2;
    if (!options.misplaced.empty()) {
        std::fprintf(stderr,
                     "primora-judge: warning: %s came after PROGRAM and went to it as an argument; the judge's "
                     "options go before PROGRAM\n",
                     printable(options.misplaced).c_str());
    }
    return status;
}

// On SIGINT, SIGTERM or SIGHUP, once every case is killed.
void report_interrupted(int) {
    const std::lock_guard<std::mutex> lock(session.mutex);
    if (finished) return;
    Progress(0).clear();
    session.interrupted = true;
    finish_report();
}

// A failing case's block, shown up to --max-failures (all with -v).
bool show_case(std::size_t, const std::string& text) {
    if (text.empty()) return true;
    if (session.class_mode) return true;
    const bool pass = text.rfind("FAIL ", 0) != 0;
    const bool shown = pass || options.verbose || blocks_shown < options.max_failures;
    if (!pass) ++(shown ? blocks_shown : blocks_left_out);
    return !shown || put(text);
}

// Ends the judge as a closed pipe ends other tools: quietly, by SIGPIPE.
[[noreturn]] void end_by_broken_pipe() {
    sweep_orphans();
    close_box();
    end_by_signal(SIGPIPE);
}

}  // namespace

int main(int argc, char** argv) {
    // Inside a box, started by bubblewrap: the helper that starts the program.
    if (argc > 0 && std::strcmp(argv[0], BOX_HELPER_NAME) == 0) return box_helper_main(argc, argv);
    std::string error;
    if (parse_judge_options(argc, argv, options, error) != 0) return usage_error(error);
    if (options.help) return put(judge_usage()) ? 0 : 2;
    if (options.version) {
        return put("primora-judge " + std::string(PRIMORA_VERSION) + "\nreference " + VERSION_ID + "\n") ? 0 : 2;
    }
    session.class_mode = !options.class_dir.empty();
    if (session.class_mode && !options.program.empty()) return usage_error("--class takes no PROGRAM");
    if (!options.list && !session.class_mode && options.program.empty()) return usage_error("no PROGRAM to judge");

    // Everything that can stop the run is found before any case runs.
    session.seed = options.seed_given ? options.seed : clock_seed();
    if (!options.list) {
        const int found = find_programs(options, argv[0], session);
        if (found != 0) return found;
    }
    std::vector<Case> files;
    for (const std::string& name : options.inputs) {
        Case c{"file " + name, {}, Group::FILES, {}};
        const int failed = read_file(name, c.input);
        if (failed != 0) {
            std::fprintf(stderr, "primora-judge: cannot read %s: %s\n", printable(name).c_str(), std::strerror(failed));
            return 2;
        }
        files.push_back(std::move(c));
    }
    for (const std::string* file : {&options.json_file, &options.csv_file, &options.junit_file}) {
        const int failed = options.list || file->empty() ? 0 : check_replaceable(*file);
        if (failed != 0) {
            std::fprintf(stderr, "primora-judge: cannot write %s: %s\n", printable(*file).c_str(),
                         std::strerror(failed));
            return 2;
        }
    }
    if (!options.list) {
        for (Program& p : session.programs) {
            const int failed = p.save_dir.empty() ? 0 : prepare_save_dir(p.save_dir);
            if (failed == 0) continue;
            std::fprintf(stderr, "primora-judge: cannot save to %s: %s\n", printable(p.save_dir).c_str(),
                         std::strerror(failed));
            return 2;
        }
    }
    prepare_judge_process();

    session.jobs = options.jobs > 0 ? options.jobs : processors();
    const BoxGuard box_guard;
    if (!options.list) {
        BoxSettings box{options.isolation, options.file_size_mib, options.env, session.jobs, options.processes};
        box.whole_required = session.class_mode;
        if (open_box(box, error) != 0) {
            std::fprintf(stderr, "primora-judge: %s\n", error.c_str());
            return 2;
        }
        set_termination_cleanup(remove_box_folder);
        if (box_enabled() && !session.class_mode) warn_relative_arguments(options.program);
    }
    if (const int made = make_cases(options, files, session.jobs, session); made != 0) return made;
    if (options.list) {
        for (const Case& c : session.cases) {
            if (!put(listed_case(c, options.verbose))) {
                if (broken_pipe) end_by_broken_pipe();
                return 2;
            }
        }
        return 0;
    }

    session.version = PRIMORA_VERSION;
    session.box = box_summary();
    session.options_json = options_json(options, session.seed, session.jobs);
    session.class_dir = options.class_dir;
    session.timestamp = utc_timestamp();
    session.verdict = VerdictSettings{options.ignore_stderr, options.memory_mib, options.timeout_text,
                                      box_enabled() ? options.file_size_mib : 0, options.max_timeouts};
    session.limits = RunLimits{options.timeout_seconds, options.memory_mib, box_enabled()};
    session.compile_limits =
        RunLimits{options.compile_timeout_seconds,
                  options.memory_mib > 0 ? std::max(options.memory_mib, COMPILE_MEMORY_MIB) : 0, true};
    session.max_failures = options.max_failures;
    session.verbose = options.verbose;
    on_termination(report_interrupted);

    // A program that cannot start is told so before any header.
    if (!session.class_mode && session.programs[0].status == ProgramStatus::CANNOT_START) {
        std::fprintf(stderr, "primora-judge: %s", printable(session.programs[0].problem, true).c_str());
        finished = true;
        return write_files() != 0 ? 2 : 3;
    }
    put(header_text(session));
    if (const int box_error = compile_programs(session); box_error != 0) {
        std::fprintf(stderr, "primora-judge: %s\n", box_error_text(box_error).c_str());
        return 2;
    }
    const int box_error = grade_session(session, show_case);
    // The termination thread reports and ends the run.
    while (terminating()) pause();
    if (box_error != 0) {
        std::fprintf(stderr, "primora-judge: %s\n", box_error_text(box_error).c_str());
        return 2;
    }
    sweep_orphans();

    const std::lock_guard<std::mutex> lock(session.mutex);
    // A report that could not be written stopped the run: its files say so.
    if (stdout_gone) session.interrupted = true;
    if (broken_pipe) {
        finished = true;
        write_files();
        end_by_broken_pipe();
    }
    if (!session.class_mode && session.programs[0].status == ProgramStatus::CANNOT_START) {
        std::fprintf(stderr, "primora-judge: %s", printable(session.programs[0].problem, true).c_str());
    }
    const int status = finish_report();
    return status != 0 ? status : session_status(session);
}
