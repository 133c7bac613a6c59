// Grading many programs at once: the programs of a class folder, sources
// compiled first, every case of every program run on one pool of -j
// threads, against reference results computed once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "judge/cases/cases.h"
#include "judge/grading/grades.h"
#include "judge/grading/verdict.h"
#include "judge/sandbox/run.h"

namespace primora {

struct ClassMember {
    std::string name;     // the file's name, the table's row
    std::string path;     // its full path
    bool source = false;  // to be compiled first
};

// path made absolute against the working folder.
std::string full_path(const std::string& path);

// The programs of dir, sorted by name: every executable regular file
// directly in it, a script with #! too, and with compile every source (see
// is_source). Hidden files are left out. Returns 0 or an errno value.
int list_class(const std::string& dir, bool compile, std::vector<ClassMember>& members);

struct ClassSettings {
    std::vector<std::string> compile;  // the --compile command's words
    std::string compiler_path;
    RunLimits limits;          // of a case
    RunLimits compile_limits;  // of a compile
    VerdictSettings verdict;
    std::string save_dir;  // --save: one folder per program in it, or ""
    int jobs = 1;
};

// Compiles the sources and runs every case on every program that could be
// started, up to settings.jobs runs at once, filling one GradedProgram per
// member. Returns 0, or the errno value of a box that could not be set up.
int grade_class(const std::vector<Case>& cases, const std::vector<ClassMember>& members, const ClassSettings& settings,
                std::vector<GradedProgram>& graded);

// The files a graded class is written to; "" for none.
struct ClassFiles {
    std::string csv;
    std::string json;
    std::string junit;
};

struct ClassRun {
    std::string dir;
    std::string version;  // the judge's
    std::uint32_t seed = 0;
    bool verbose = false;  // each program's failure blocks before the table
    ClassSettings settings;
    ClassFiles files;
};

// The whole of --class: the header, the grades, the table on standard
// output and the files. Returns the exit status: 0 when every program
// passed every case, 1 when any did not, 2 when the run could not be made.
int judge_class(const ClassRun& run, const std::vector<Case>& cases);

// The limits of a compile: its own timeout, and an address space of at
// least COMPILE_MEMORY_MIB where the programs have a limit.
RunLimits compile_limits(double timeout_seconds, long memory_mib);

// Compiles one program's source, as a class's are: sets path to the
// program, or graded's status and problem. Returns 0, or 2 when its box
// could not be set up.
int compile_program(const std::string& source, const ClassSettings& settings, GradedProgram& graded, std::string& path);

// The class-wide facts of the reports: the versions, the seed, the box.
ClassSummary class_summary(const std::string& version, std::uint32_t seed);

// Writes the asked-for files. Returns 0, or 2 with the reason on stderr.
int write_class_files(const ClassFiles& files, const std::vector<GradedProgram>& programs, const ClassSummary& summary);

}  // namespace primora
