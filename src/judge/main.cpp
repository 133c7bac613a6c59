// primora-judge: runs a program on the built-in edge cases, a long input,
// seeded random instances and numbers, and the user's files, compares
// everything it writes and its exit status with the reference's, and reports
// each failing case and a summary by group.

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "assignment.h"
#include "judge/cases/cases.h"
#include "judge/cli/options.h"
#include "judge/grading/class.h"
#include "judge/grading/pool.h"
#include "judge/grading/results.h"
#include "judge/grading/verdict.h"
#include "judge/output/files.h"
#include "judge/output/save.h"
#include "judge/output/texts.h"
#include "judge/sandbox/box.h"
#include "judge/sandbox/helper.h"
#include "judge/sandbox/judge_process.h"
#include "judge/sandbox/program.h"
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
                     arg.c_str());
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

// The run's report so far, shared by the main thread, which adds to it in
// case order, and the termination thread, which ends it on a signal.
struct Report {
    std::mutex mutex;
    ProgramResult result;
    RunSummary summary;
    int blocks_shown = 0;
    int blocks_left_out = 0;
    bool finished = false;  // the summary is written
};

Report report;

// The summary's end, and the JSON summary when asked: after the last case,
// or on a signal after the cases finished before it. Returns 0, or 2 when
// something could not be written.
int finish_report() {
    report.finished = true;
    const JudgeOptions& options = *report.summary.options;
    std::string text;
    if (report.blocks_left_out > 0) text += more_failures_line(report.blocks_left_out);
    text += summary_text(report.result, report.summary);
    std::fputs(text.c_str(), stdout);
    int status = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "primora-judge: write error: %s\n", std::strerror(errno));
        status = 2;
    }
    for (const CaseRecord& r : report.result.records) {
        if (r.save_error == 0) continue;
        std::fprintf(stderr, "primora-judge: cannot save to %s: %s\n", options.save_dir.c_str(),
                     std::strerror(r.save_error));
        status = 2;
        break;
    }
    if (!options.json_file.empty()) {
        const int error = write_file(options.json_file, json_summary(report.result, report.summary));
        if (error != 0) {
            std::fprintf(stderr, "primora-judge: cannot write %s: %s\n", options.json_file.c_str(),
                         std::strerror(error));
            status = 2;
        }
    }
    if (!options.misplaced.empty()) {
        std::fprintf(stderr,
                     "primora-judge: warning: %s came after PROGRAM and went to it as an argument; the judge's "
                     "options go before PROGRAM\n",
                     options.misplaced.c_str());
    }
    return status;
}

// On SIGINT, SIGTERM or SIGHUP, once every case is killed.
void report_interrupted(int) {
    const std::lock_guard<std::mutex> lock(report.mutex);
    if (report.finished) return;
    Progress(0).clear();
    report.result.interrupted = true;
    finish_report();
}

}  // namespace

int main(int argc, char** argv) {
    // Inside a box, started by bubblewrap: the helper that starts the program.
    if (argc > 0 && std::strcmp(argv[0], BOX_HELPER_NAME) == 0) return box_helper_main(argc, argv);
    JudgeOptions options;
    std::string error;
    if (parse_judge_options(argc - 1, argv + 1, options, error) != 0) return usage_error(error);
    if (options.help) {
        std::fputs(judge_usage(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("primora-judge %s\nreference %s\n", PRIMORA_VERSION, VERSION_ID);
        return 0;
    }
    const bool class_mode = !options.class_dir.empty();
    if (class_mode && !options.program.empty()) return usage_error("--class takes no PROGRAM");
    if (!options.list && !class_mode && options.program.empty()) return usage_error("no PROGRAM to judge");

    // Everything that can stop the run is found before any case runs.
    std::string path;
    std::string compiler;
    if (!options.list && !options.compile.empty() && locate_program(options.compile[0], compiler, error) != 0) {
        std::fprintf(stderr, "primora-judge: the compiler: %s\n", error.c_str());
        return 2;
    }
    // A source to compile is found by the compile.
    if (!options.list && !class_mode && options.compile.empty()) {
        if (locate_program(options.program[0], path, error) != 0) {
            std::fprintf(stderr, "primora-judge: %s\n", error.c_str());
            return 2;
        }
        // The program starts in its box's folder.
        path = full_path(path);
    }
    std::vector<Case> files;
    for (const std::string& name : options.inputs) {
        Case c{"file " + name, {}, Group::FILES, {}};
        const int failed = read_file(name, c.input);
        if (failed != 0) {
            std::fprintf(stderr, "primora-judge: cannot read %s: %s\n", name.c_str(), std::strerror(failed));
            return 2;
        }
        files.push_back(std::move(c));
    }
    for (const std::string* file : {&options.json_file, &options.csv_file, &options.junit_file}) {
        const int failed = options.list || file->empty() ? 0 : check_writable(*file);
        if (failed != 0) {
            std::fprintf(stderr, "primora-judge: cannot write %s: %s\n", file->c_str(), std::strerror(failed));
            return 2;
        }
    }
    if (!options.list && !options.save_dir.empty()) {
        const int failed = prepare_save_dir(options.save_dir);
        if (failed != 0) {
            std::fprintf(stderr, "primora-judge: cannot save to %s: %s\n", options.save_dir.c_str(),
                         std::strerror(failed));
            return 2;
        }
    }
    prepare_judge_process();

    const std::uint32_t seed = options.seed_given ? options.seed : clock_seed();
    const int jobs = options.jobs > 0 ? options.jobs : processors();
    const BoxGuard box_guard;
    if (!options.list) {
        BoxSettings box{options.isolation, options.file_size_mib, options.env, jobs};
        box.whole_required = class_mode;
        if (open_box(box, error) != 0) {
            std::fprintf(stderr, "primora-judge: %s\n", error.c_str());
            return 2;
        }
        set_termination_cleanup(remove_box_folder);
        if (box_enabled()) warn_relative_arguments(options.program);
    }
    const bool with_random = !options.list || options.count_given || options.numbers_given || options.seed_given;
    std::vector<Case> cases = builtin_cases();
    if (with_random) {
        const int instances = options.list && !options.count_given ? 0 : options.count;
        const int numbers = options.list && !options.numbers_given ? 0 : options.numbers;
        const Progress making(0);
        making.show("making the random cases");
        add_random_cases(seed, instances, numbers, jobs, cases);
        making.clear();
    }
    for (Case& c : files) {
        c.expected = reference_result(c.input);
        cases.push_back(std::move(c));
    }
    for (const Case& c : cases) {
        if (c.expected.status < 0) {
            std::fputs("primora-judge: cannot run the reference: no memory or temporary files\n", stderr);
            return 2;
        }
    }
    if (options.list) {
        for (const Case& c : cases) std::fputs(listed_case(c, options.verbose).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }

    const VerdictSettings settings{options.ignore_stderr, options.memory_mib, options.timeout_text,
                                   box_enabled() ? options.file_size_mib : 0};
    const ClassSettings grading{options.compile,
                                compiler,
                                RunLimits{options.timeout_seconds, options.memory_mib, box_enabled()},
                                compile_limits(options.compile_timeout_seconds, options.memory_mib),
                                settings,
                                options.save_dir,
                                jobs};
    if (class_mode) {
        const ClassFiles files{options.csv_file, options.json_file, options.junit_file};
        return judge_class(ClassRun{options.class_dir, PRIMORA_VERSION, seed, options.verbose, grading, files}, cases);
    }
    std::printf("primora-judge %s, reference %s, seed %u\n%s\n", PRIMORA_VERSION, VERSION_ID, seed,
                box_summary().c_str());
    std::fflush(stdout);
    // The row of the class table, for --csv and --junit; a source is
    // compiled first, as a class's are.
    const ClassFiles row_files{options.csv_file, "", options.junit_file};
    GradedProgram graded{
        options.program[0].substr(options.program[0].rfind('/') + 1), ProgramStatus::GRADED, {}, {}, {}};
    if (!options.compile.empty()) {
        const int compiled = compile_program(options.program[0], grading, graded, path);
        if (compiled != 0) return compiled;
        if (graded.status != ProgramStatus::GRADED) {
            std::printf("%scompile error\n", graded.problem.c_str());
            const int written = write_class_files(row_files, {graded}, class_summary(PRIMORA_VERSION, seed));
            return written != 0 ? written : 1;
        }
    }
    report.result.program = options.program;
    report.summary = RunSummary{argv[0], PRIMORA_VERSION, &options, seed, jobs, settings};
    on_termination(report_interrupted);

    const auto digest = [&](int i, const RunOutcome& run) {
        const Case& c = cases[static_cast<std::size_t>(i)];
        const Verdict verdict = judge_case(c, run, settings);
        Digest d{make_record(i, c, verdict, run.seconds), {}};
        if (!verdict.pass()) {
            d.text = failure_block(c, run, verdict, settings);
            if (!options.save_dir.empty()) {
                d.record.save_error = save_case(options.save_dir, i + 1, c, run, verdict, settings);
            }
        } else if (options.verbose) {
            d.text = pass_line(d.record);
        }
        return d;
    };
    const RunRequest request{path, options.program, grading.limits};
    bool box_failed = false;
    const int start_error = run_cases(cases, request, jobs, digest, box_failed, [&](Digest& d) {
        const std::lock_guard<std::mutex> lock(report.mutex);
        // Killed by the judge's own end: not the program's doing.
        if (terminating()) return false;
        if (!row_files.csv.empty() || !row_files.junit.empty()) {
            graded.failures.push_back(d.record.verdict.pass() ? "" : d.text);
        }
        const bool shown = d.record.verdict.pass() || options.verbose || report.blocks_shown < options.max_failures;
        if (!d.record.verdict.pass()) ++(shown ? report.blocks_shown : report.blocks_left_out);
        report.result.records.push_back(std::move(d.record));
        if (shown) std::fputs(d.text.c_str(), stdout);
        // Nobody reads the report any more: no use running the other cases.
        return std::fflush(stdout) == 0;
    });
    // The termination thread reports and ends the run.
    while (terminating()) pause();
    if (box_failed) {
        std::fprintf(stderr, "primora-judge: %s\n", box_error_text(start_error).c_str());
        return 2;
    }
    if (start_error != 0) {
        std::fprintf(stderr, "primora-judge: cannot start %s: %s\n", options.program[0].c_str(),
                     std::strerror(start_error));
        return 2;
    }
    sweep_orphans();

    const std::lock_guard<std::mutex> lock(report.mutex);
    int status = finish_report();
    graded.result = report.result;
    const int written = write_class_files(row_files, {graded}, class_summary(PRIMORA_VERSION, seed));
    if (status == 0) status = written;
    return status != 0 ? status : failed_count(report.result) == 0 ? 0 : 1;
}
