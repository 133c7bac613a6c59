// The judge's command line: options up to PROGRAM (or "--"), then PROGRAM
// and its arguments, which are the judge's to pass on untouched. Every
// option is one row of a table: its names, value, range, help, setter, and
// how the rerun line and the JSON write it back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace primora {

// How the sources of one extension are compiled: the command's words, with
// {src} and {out} as words of their own.
struct CompileRule {
    std::string extension;  // without the dot: "c", "cc", "cpp"
    std::vector<std::string> words;
};

// The built-in rules: cc for C, c++ for C++.
std::vector<CompileRule> default_compile_rules();

struct JudgeOptions {
    int count = 100;  // random instances
    bool count_given = false;
    int numbers = 20;  // random-numbers cases
    bool numbers_given = false;
    std::uint32_t seed = 0;
    bool seed_given = false;
    std::vector<std::string> inputs;
    std::vector<std::string> case_names;  // --case: only these cases
    double timeout_seconds = 10;
    std::string timeout_text = "10";  // as given, for the reports
    long memory_mib = 1024;
    long processes = 64;  // processes and threads of one box
    int jobs = 0;         // 0: one per processor
    int max_failures = 10;
    int max_timeouts = 3;  // 0: no limit
    bool ignore_stderr = false;
    bool list = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
    std::string save_dir;
    std::string json_file;
    bool isolation = true;
    long file_size_mib = 64;
    std::vector<std::string> env;  // NAME=VALUE for the box
    std::string class_dir;
    std::string entry;  // --entry: the program's file in a student's folder
    std::vector<CompileRule> compile = default_compile_rules();
    std::vector<std::string> compile_given;  // each --compile as given, for the rerun line
    double compile_timeout_seconds = 60;
    std::string compile_timeout_text = "60";
    std::string csv_file;
    std::string junit_file;
    std::vector<std::string> program;  // PROGRAM and its arguments
    std::string misplaced;             // the first of PROGRAM's arguments that is an option of the judge's
};

// Parses the arguments (argv[0] is the judge's name). Returns 0, or 2 with
// the reason in error.
int parse_judge_options(int argc, char** argv, JudgeOptions& options, std::string& error);

// The text of -h.
std::string judge_usage();

// The words of a command line that repeats the run's options, from the
// judge's name to before PROGRAM: the seed and counts always, every other
// option where it differs from its default, the files written (--save,
// --json, --csv, --junit) only with with_files. --case and --class are left
// out: the caller adds what the line is for.
std::vector<std::string> rerun_words(const std::string& judge, const JudgeOptions& options, std::uint32_t seed,
                                     bool with_files);

// Every option in effect, as the members of one JSON object, without braces.
std::string options_json(const JudgeOptions& options, std::uint32_t seed, int jobs);

}  // namespace primora
