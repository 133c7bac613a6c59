// The judge's command line: options up to PROGRAM (or "--"), then PROGRAM
// and its arguments, which are the judge's to pass on untouched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace primora {

struct JudgeOptions {
    int count = 100;  // random instances
    bool count_given = false;
    int numbers = 20;  // random-numbers cases
    bool numbers_given = false;
    std::uint32_t seed = 0;
    bool seed_given = false;
    std::vector<std::string> inputs;
    double timeout_seconds = 10;
    std::string timeout_text = "10";  // as given, for the reports
    long memory_mib = 1024;
    int jobs = 0;  // 0: one per processor
    int max_failures = 10;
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
    std::vector<std::string> compile;  // the --compile command's words
    double compile_timeout_seconds = 60;
    std::string compile_timeout_text = "60";
    std::string csv_file;
    std::string junit_file;
    std::vector<std::string> program;  // PROGRAM and its arguments
    std::string misplaced;             // the first of PROGRAM's arguments that is an option of the judge's
};

// Parses the arguments after the judge's name. Returns 0, or 2 with the
// reason in error.
int parse_judge_options(int argc, char** argv, JudgeOptions& options, std::string& error);

// The text of -h.
const char* judge_usage();

}  // namespace primora
