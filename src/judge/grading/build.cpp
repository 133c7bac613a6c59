// Building the session from the options: the program, or the class's
// programs with the entries left out, each with its rerun lines; and the
// cases of the run.

#include "judge/grading/build.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "judge/grading/entries.h"
#include "judge/grading/pool.h"
#include "judge/output/files.h"
#include "judge/output/format.h"
#include "judge/sandbox/program.h"

namespace primora {

namespace {

// The rerun lines of one program: the options, then --case NAME where one
// case is repeated, then the program.
void set_reruns(const JudgeOptions& options, const std::string& judge, std::uint32_t seed, bool class_mode, Program& p,
                const std::vector<std::string>& target) {
    p.rerun_head = rerun_words(judge, options, seed, false);
    p.rerun_target = target;
    p.rerun = class_mode ? p.rerun_head : rerun_words(judge, options, seed, true);
    for (const std::string& name : options.case_names) {
        p.rerun.emplace_back("--case");
        p.rerun.push_back(name);
    }
    p.rerun.insert(p.rerun.end(), target.begin(), target.end());
}

// The one program of a run without --class. Returns 0, or 2 with the
// reason on stderr.
int find_one_program(const JudgeOptions& options, const std::string& judge, Session& session) {
    const std::string& given = options.program[0];
    std::string path;
    std::string message;
    if (locate_program(given, path, message) != 0) {
        std::fprintf(stderr, "primora-judge: %s\n", printable(message).c_str());
        return 2;
    }
    Program p;
    std::string reason;
    // Named as a class names it: by its file's name.
    const Found found = find_entry(full_path(path), given.substr(given.rfind('/') + 1),
                                   EntryRules{options.compile, options.entry, ""}, p, reason);
    if (found == Found::SKIPPED) {
        std::fprintf(stderr, "primora-judge: cannot judge %s: %s\n", printable(given).c_str(),
                     printable(reason).c_str());
        return 2;
    }
    if (found == Found::CANNOT_START) p.status = ProgramStatus::CANNOT_START;
    // A program started as it is gets argv[0] as given.
    if (p.sources.empty() && p.args.size() == 1 && p.path == full_path(path)) p.args[0] = given;
    p.args.insert(p.args.end(), options.program.begin() + 1, options.program.end());
    p.save_dir = options.save_dir;
    std::vector<std::string> target;
    if (given[0] == '-') target.emplace_back("--");
    target.insert(target.end(), options.program.begin(), options.program.end());
    session.programs.push_back(std::move(p));
    set_reruns(options, judge, session.seed, false, session.programs.back(), target);
    return 0;
}

// The programs of --class DIR. Returns 0, or 2 with the reason on stderr.
int find_class(const JudgeOptions& options, const std::string& judge, Session& session) {
    char resolved[PATH_MAX];
    if (realpath(options.class_dir.c_str(), resolved) == nullptr) {
        std::fprintf(stderr, "primora-judge: cannot read %s: %s\n", printable(options.class_dir).c_str(),
                     std::strerror(errno));
        return 2;
    }
    const EntryRules rules{options.compile, options.entry, resolved};
    if (const int error = list_class(resolved, rules, session.programs, session.skipped); error != 0) {
        std::fprintf(stderr, "primora-judge: cannot read %s: %s\n", printable(options.class_dir).c_str(),
                     std::strerror(error));
        return 2;
    }
    if (session.programs.empty()) {
        std::fprintf(stderr, "primora-judge: no programs in %s\n", printable(options.class_dir).c_str());
        for (const Skipped& k : session.skipped) {
            std::fprintf(stderr, "  skipped %s: %s\n", printable(k.name).c_str(), printable(k.reason).c_str());
        }
        return 2;
    }
    for (Program& p : session.programs) {
        if (!options.save_dir.empty()) p.save_dir = options.save_dir + "/" + p.name;
        set_reruns(options, judge, session.seed, true, p, {std::string(resolved) + "/" + p.name});
    }
    return 0;
}

// The cases of the run: built in, random, the files, or those --case names.
// Returns 0, or 2 with the reason on stderr.
}  // namespace

int find_programs(const JudgeOptions& options, const std::string& judge, Session& session) {
    return session.class_mode ? find_class(options, judge, session) : find_one_program(options, judge, session);
}

int make_cases(const JudgeOptions& options, const std::vector<Case>& files, int jobs, Session& session) {
    // --list shows the cases that a run with the same options would run; the
    // random ones only where their seed or counts are given, since without
    // them the clock would draw cases that no run repeats.
    const bool with_random = !options.list || options.count_given || options.numbers_given || options.seed_given;
    session.cases = builtin_cases();
    if (with_random && options.case_names.empty()) {
        const int instances = options.count;
        const int numbers = options.numbers;
        const Progress making(0);
        making.show("making the random cases");
        add_random_cases(session.seed, instances, numbers, jobs, session.cases);
        making.clear();
    }
    for (const Case& c : files) {
        session.cases.push_back(c);
        session.cases.back().expected = reference_result(c.input);
    }
    if (!options.case_names.empty()) {
        std::string unknown;
        if (select_cases(options.case_names, session.cases, unknown) != 0) {
            std::fprintf(stderr,
                         "primora-judge: --case: no case is named '%s' (primora-judge --list shows the names)\n"
                         "Try 'primora-judge -h' for help.\n",
                         printable(unknown).c_str());
            return 2;
        }
    }
    for (const Case& c : session.cases) {
        if (c.expected.status < 0) {
            std::fputs("primora-judge: cannot run the reference: no memory or temporary files\n", stderr);
            return 2;
        }
    }
    return 0;
}

}  // namespace primora
