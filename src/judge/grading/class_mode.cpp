// primora-judge --class DIR: the header, the programs graded on one pool,
// each program's failures with -v, the table, and the CSV, JSON and JUnit
// files; and the one-program forms of --compile, --csv and --junit.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "assignment.h"
#include "judge/grading/class.h"
#include "judge/output/files.h"
#include "judge/output/junit.h"
#include "judge/sandbox/box.h"
#include "judge/sandbox/compile.h"

namespace primora {

namespace {

// The time of the run's start for JUnit: ISO 8601 in UTC, without a zone.
std::string utc_timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // gmtime_r fills the caller's struct, where gmtime would use a static one shared by the
    // process.
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    return text;
}

// An empty path means that the file was not asked for and counts as success. Failures are reported
// here, so callers need only the status.
int write_output(const std::string& path, const std::string& text) {
    if (path.empty()) return 0;
    const int error = write_file(path, text);
    if (error == 0) return 0;
    std::fprintf(stderr, "primora-judge: cannot write %s: %s\n", path.c_str(), std::strerror(error));
    return 2;
}

}  // namespace

RunLimits compile_limits(double timeout_seconds, long memory_mib) {
    // Zero or less means no limit and stays 0. A limit below COMPILE_MEMORY_MIB is raised to it,
    // and a higher one is kept.
    return RunLimits{timeout_seconds, memory_mib > 0 ? std::max(memory_mib, COMPILE_MEMORY_MIB) : 0, true};
}

int compile_program(const std::string& source, const ClassSettings& settings, GradedProgram& graded,
                    std::string& path) {
    // path is set before the compile and keeps its value when that fails, so a caller must look at
    // graded.status before running it.
    path = box_folder() + "/compiled";
    const Compiled c =
        compile_source(settings.compile, settings.compiler_path, full_path(source), path, settings.compile_limits);
    if (c.box_error != 0) {
        std::fprintf(stderr, "primora-judge: %s\n", box_error_text(c.box_error).c_str());
        return 2;
    }
    // A failed compile still returns 0, because it is a result of the program and not a failure of
    // the run; 2 is kept for the box.
    if (!c.ok) {
        graded.status = ProgramStatus::COMPILE_ERROR;
        graded.problem = c.problem;
    }
    return 0;
}

ClassSummary class_summary(const std::string& version, std::uint32_t seed) {
    return ClassSummary{version, seed, box_summary()};
}

int write_class_files(const ClassFiles& files, const std::vector<GradedProgram>& programs,
                      const ClassSummary& summary) {
    // The text is built only for a file that was asked for. All three writes are attempted even if
    // an earlier one fails, so one bad path does not cost the other reports.
    int status = write_output(files.csv, files.csv.empty() ? "" : class_csv(programs, summary));
    const int json = write_output(files.json, files.json.empty() ? "" : class_json(programs, summary));
    const int junit =
        write_output(files.junit, files.junit.empty() ? "" : class_junit(programs, summary, utc_timestamp()));
    return status != 0 || json != 0 || junit != 0 ? 2 : 0;
}

int judge_class(const ClassRun& run, const std::vector<Case>& cases) {
    std::vector<ClassMember> members;
    // Having words in the compile command is what turns compiling on; without them list_class
    // considers only executables.
    if (const int error = list_class(run.dir, !run.settings.compile.empty(), members); error != 0) {
        std::fprintf(stderr, "primora-judge: cannot read %s: %s\n", run.dir.c_str(), std::strerror(error));
        return 2;
    }
    if (members.empty()) {
        std::fprintf(stderr, "primora-judge: no programs in %s%s\n", run.dir.c_str(),
                     run.settings.compile.empty() ? " (sources need --compile)" : "");
        return 2;
    }
    const ClassSummary summary = class_summary(run.version, run.seed);
    std::printf("primora-judge %s, reference %s, seed %u\n%s\n", run.version.c_str(), VERSION_ID, run.seed,
                summary.isolation.c_str());
    // Grading can take long, and stdout is buffered when it goes to a pipe or file. The flush lets
    // the header appear before the first case runs.
    std::fflush(stdout);
    std::vector<GradedProgram> programs;
    if (const int error = grade_class(cases, members, run.settings, programs); error != 0) {
        std::fprintf(stderr, "primora-judge: %s\n", box_error_text(error).c_str());
        return 2;
    }
    bool all_pass = true;
    for (const GradedProgram& p : programs) {
        // This must stay above the continue, since the exit status depends on every program
        // whether or not its failures are printed.
        all_pass = all_pass && program_passes(p);
        if (!run.verbose || program_passes(p)) continue;
        // A graded program shows its count, such as "7/9 passed"; one without case results shows
        // its status name instead, where a count would read 0/0.
        const std::string tally = p.status == ProgramStatus::GRADED ? std::to_string(program_passed(p)) + "/" +
                                                                          std::to_string(program_total(p)) + " passed"
                                                                    : status_name(p.status);
        std::printf("== %s: %s\n", p.name.c_str(), tally.c_str());
        std::fputs(p.problem.c_str(), stdout);
        // Passed cases have empty blocks, so they print nothing.
        for (const std::string& block : p.failures) std::fputs(block.c_str(), stdout);
    }
    std::fputs(class_table(programs, summary).c_str(), stdout);
    int status = all_pass ? 0 : 1;
    // The flush brings out write errors that buffering would hide, such as a full disk. Such an
    // error replaces the grading status with 2.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "primora-judge: write error: %s\n", std::strerror(errno));
        status = 2;
    }
    // The files are written even if standard output failed. A failure here also gives 2, and
    // otherwise the status found so far stands.
    return write_class_files(run.files, programs, summary) != 0 ? 2 : status;
}

}  // namespace primora
