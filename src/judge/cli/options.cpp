// The judge's options as one table, parsed by getopt_long: long options
// also as --name=value, short ones also with the value attached (-n5), every
// number checked against the range that -h and the message give, and each
// option written back once, for the rerun line and the JSON. The rows'
// shape and their values' parsers are rows.h's, -h is usage.cpp's.

#include "judge/cli/options.h"
#include "judge/cli/rows.h"

#include <getopt.h>

#include <cstring>
#include <type_traits>

#include "judge/output/format.h"
#include "judge/sandbox/compile.h"
#include "judge/sandbox/reap.h"

namespace primora {

namespace {

template <auto Member>
int set_integer(const Row& row, const char* value, JudgeOptions& o, std::string& error) {
    long long n = 0;
    if (!parse_integer(value, row.low, row.high, n)) {
        const char* kind = row.high == MAX_MIB ? "a number of MiB " : row.low == 0 ? "a count " : "a number ";
        return bad(row, kind + range_text(row), value, error);
    }
    o.*Member = static_cast<std::remove_reference_t<decltype(o.*Member)>>(n);
    return 0;
}

template <auto Member>
void write_integer(const Row& row, const JudgeOptions& o, std::vector<std::string>& words) {
    if (o.*Member == JudgeOptions{}.*Member) return;
    words.emplace_back(row.name);
    words.push_back(std::to_string(o.*Member));
}

template <auto Member>
std::string json_integer(const JudgeOptions& o) {
    return std::to_string(o.*Member);
}

template <auto Member>
void write_flag(const Row& row, const JudgeOptions& o, std::vector<std::string>& words) {
    if (o.*Member != JudgeOptions{}.*Member) words.emplace_back(row.name);
}

template <auto Member>
std::string json_flag(const JudgeOptions& o) {
    return o.*Member ? "true" : "false";
}

template <auto Member>
int set_true(const Row&, const char*, JudgeOptions& o, std::string&) {
    o.*Member = true;
    return 0;
}

template <auto Member>
int set_text(const Row& row, const char* value, JudgeOptions& o, std::string& error) {
    if (*value == '\0') return bad(row, row.value[0] == 'D' ? "a folder" : "a file", value, error);
    o.*Member = value;
    return 0;
}

template <auto Member>
void write_text(const Row& row, const JudgeOptions& o, std::vector<std::string>& words) {
    if ((o.*Member).empty()) return;
    words.emplace_back(row.name);
    words.push_back(o.*Member);
}

template <auto Member>
std::string json_text(const JudgeOptions& o) {
    return (o.*Member).empty() ? "null" : json_string(o.*Member);
}

template <auto Member>
int add_text(const Row&, const char* value, JudgeOptions& o, std::string&) {
    (o.*Member).emplace_back(value);
    return 0;
}

template <auto Member>
void write_texts(const Row& row, const JudgeOptions& o, std::vector<std::string>& words) {
    for (const std::string& text : o.*Member) {
        words.emplace_back(row.name);
        words.push_back(text);
    }
}

template <auto Member>
std::string json_texts(const JudgeOptions& o) {
    std::string list;
    for (const std::string& t : o.*Member) list += (list.empty() ? "" : ", ") + json_string(t);
    return "[" + list + "]";
}

int set_seed(const Row& row, const char* value, JudgeOptions& o, std::string& error) {
    long long n = 0;
    if (!parse_integer(value, row.low, row.high, n)) return bad(row, "a seed " + range_text(row), value, error);
    o.seed = static_cast<std::uint32_t>(n);
    o.seed_given = true;
    return 0;
}

int set_count(const Row& row, const char* value, JudgeOptions& o, std::string& error) {
    if (const int failed = set_integer<&JudgeOptions::count>(row, value, o, error); failed != 0) return failed;
    o.count_given = true;
    return 0;
}

int set_numbers(const Row& row, const char* value, JudgeOptions& o, std::string& error) {
    if (const int failed = set_integer<&JudgeOptions::numbers>(row, value, o, error); failed != 0) return failed;
    o.numbers_given = true;
    return 0;
}

template <double JudgeOptions::*Seconds, std::string JudgeOptions::*Text>
int set_seconds(const Row& row, const char* value, JudgeOptions& o, std::string& error) {
    if (!parse_seconds(value, o.*Seconds))
        return bad(row, "a number of seconds above 0 and at most 1000000", value, error);
    o.*Text = value;
    return 0;
}

template <std::string JudgeOptions::*Text>
void write_seconds(const Row& row, const JudgeOptions& o, std::vector<std::string>& words) {
    if (o.*Text == JudgeOptions{}.*Text) return;
    words.emplace_back(row.name);
    words.push_back(o.*Text);
}

template <double JudgeOptions::*Seconds>
std::string json_seconds(const JudgeOptions& o) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", o.*Seconds);
    return text;
}

int set_env(const Row& row, const char* value, JudgeOptions& o, std::string& error) {
    const char* equals = std::strchr(value, '=');
    if (equals == nullptr || equals == value) return bad(row, "NAME=VALUE", value, error);
    o.env.emplace_back(value);
    return 0;
}

int set_no_isolation(const Row&, const char*, JudgeOptions& o, std::string&) {
    o.isolation = false;
    return 0;
}

// --compile 'CMD' for every extension, or EXT='CMD' for one.
int set_compile(const Row&, const char* value, JudgeOptions& o, std::string& error) {
    std::string text = value;
    std::string extension;
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos && equals > 0 && text.find_first_of(" \t'\"") > equals) {
        extension = text.substr(0, equals);
        if (extension[0] == '.') extension.erase(0, 1);
        text.erase(0, equals + 1);
    }
    std::vector<std::string> words;
    if (split_compile_command(text, words, error) != 0) return 2;
    bool known = extension.empty();
    for (CompileRule& rule : o.compile) {
        if (!extension.empty() && rule.extension != extension) continue;
        rule.words = words;
        known = true;
    }
    if (!known) o.compile.push_back(CompileRule{extension, words});
    o.compile_given.emplace_back(value);
    return 0;
}

void write_compile(const Row& row, const JudgeOptions& o, std::vector<std::string>& words) {
    for (const std::string& given : o.compile_given) {
        words.emplace_back(row.name);
        words.push_back(given);
    }
}

std::string json_compile(const JudgeOptions& o) {
    std::string rules;
    for (const CompileRule& rule : o.compile) {
        std::string command;
        for (const std::string& w : rule.words) command += (command.empty() ? "" : " ") + w;
        rules += (rules.empty() ? "" : ", ") + json_string(rule.extension) + ": " + json_string(command);
    }
    return "{" + rules + "}";
}

int set_help(const Row&, const char*, JudgeOptions& o, std::string&) {
    o.help = true;
    return 0;
}

// The table. The order is -h's.
const Row ROWS[] = {
    {"-n", 'n', "N", 0, MAX_COUNT, "N random instances, %R (default 100)", set_count, nullptr, "instances",
     json_integer<&JudgeOptions::count>},
    {"--numbers", 0, "N", 0, MAX_COUNT, "N cases of random numbers, %R (default 20)", set_numbers, nullptr, "numbers",
     json_integer<&JudgeOptions::numbers>},
    {"--seed", 0, "S", 0, 4294967295LL, "seed of the random cases, %R (default: from the clock)", set_seed, nullptr,
     nullptr, nullptr},
    {"--input", 0, "FILE", 0, 0, "FILE as a further case (repeatable)", add_text<&JudgeOptions::inputs>,
     write_texts<&JudgeOptions::inputs>, "inputs", json_texts<&JudgeOptions::inputs>},
    {"--case", 0, "NAME", 0, 0,
     "run only the case NAME, as the report names it (repeatable); a random case is named with its seed",
     add_text<&JudgeOptions::case_names>, nullptr, "cases", json_texts<&JudgeOptions::case_names>},
    {"--timeout", 0, "SEC", 0, 0, "time limit of one case, above 0 to 1000000 (default 10)",
     set_seconds<&JudgeOptions::timeout_seconds, &JudgeOptions::timeout_text>,
     write_seconds<&JudgeOptions::timeout_text>, "timeout", json_seconds<&JudgeOptions::timeout_seconds>},
    {"--max-timeouts", 0, "K", 0, MAX_COUNT,
     "after K cases of a program time out, its cases not yet started are not run, %R, 0 for no limit (default 3)",
     set_integer<&JudgeOptions::max_timeouts>, write_integer<&JudgeOptions::max_timeouts>, "max_timeouts",
     json_integer<&JudgeOptions::max_timeouts>},
    {"--memory", 0, "MIB", 0, MAX_MIB, "address-space limit of PROGRAM, %R (default 1024)",
     set_integer<&JudgeOptions::memory_mib>, write_integer<&JudgeOptions::memory_mib>, "memory_mib",
     json_integer<&JudgeOptions::memory_mib>},
    {"--processes", 0, "N", 1, 1000000, "processes and threads of one case's box, %R (default 64)",
     set_integer<&JudgeOptions::processes>, write_integer<&JudgeOptions::processes>, "processes",
     json_integer<&JudgeOptions::processes>},
    {"--file-size", 0, "MIB", 0, MAX_MIB, "MiB of files in the box, and of one file, %R (default 64)",
     set_integer<&JudgeOptions::file_size_mib>, write_integer<&JudgeOptions::file_size_mib>, "file_size_mib",
     json_integer<&JudgeOptions::file_size_mib>},
    {"-j", 'j', "N", 1, MAX_JOBS, "cases run at once, %R (default: one per processor)",
     set_integer<&JudgeOptions::jobs>, write_integer<&JudgeOptions::jobs>, nullptr, nullptr},
    {"--max-failures", 0, "N", 0, MAX_COUNT, "failing cases reported in full, %R (default 10)",
     set_integer<&JudgeOptions::max_failures>, write_integer<&JudgeOptions::max_failures>, "max_failures",
     json_integer<&JudgeOptions::max_failures>},
    {"--ignore-stderr", 0, nullptr, 0, 0, "compare standard output and the exit status only",
     set_true<&JudgeOptions::ignore_stderr>, write_flag<&JudgeOptions::ignore_stderr>, "ignore_stderr",
     json_flag<&JudgeOptions::ignore_stderr>},
    {"--env", 0, "NAME=VALUE", 0, 0, "add a variable to PROGRAM's environment (repeatable)", set_env,
     write_texts<&JudgeOptions::env>, "env", json_texts<&JudgeOptions::env>},
    {"--no-isolation", 0, nullptr, 0, 0, "run PROGRAM as it is, outside the box, for debugging", set_no_isolation,
     write_flag<&JudgeOptions::isolation>, "isolation", json_flag<&JudgeOptions::isolation>},
    {"--save", 0, "DIR", 0, 0, "write each failing case's input and results to DIR (at most 1 MiB a stream)",
     set_text<&JudgeOptions::save_dir>, write_text<&JudgeOptions::save_dir>, "save",
     json_text<&JudgeOptions::save_dir>},
    {"--json", 0, "FILE", 0, 0, "write every program's record, with every case's, to FILE",
     set_text<&JudgeOptions::json_file>, write_text<&JudgeOptions::json_file>, "json",
     json_text<&JudgeOptions::json_file>},
    {"--csv", 0, "FILE", 0, 0, "write the table to FILE as CSV", set_text<&JudgeOptions::csv_file>,
     write_text<&JudgeOptions::csv_file>, "csv", json_text<&JudgeOptions::csv_file>},
    {"--junit", 0, "FILE", 0, 0, "write JUnit XML to FILE, one testsuite per program",
     set_text<&JudgeOptions::junit_file>, write_text<&JudgeOptions::junit_file>, "junit",
     json_text<&JudgeOptions::junit_file>},
    {"--class", 0, "DIR", 0, 0,
     "judge every program in DIR instead of PROGRAM, a subfolder being one student, and end with a table",
     set_text<&JudgeOptions::class_dir>, nullptr, "class", json_text<&JudgeOptions::class_dir>},
    {"--entry", 0, "NAME", 0, 0, "the file to judge in a folder that holds several", set_text<&JudgeOptions::entry>,
     write_text<&JudgeOptions::entry>, "entry", json_text<&JudgeOptions::entry>},
    {"--compile", 0, "[EXT=]'CMD'", 0, 0,
     "compile the sources of extension EXT (of every one without EXT=) with CMD, which names the source {src} and "
     "the program {out}",
     set_compile, write_compile, "compile", json_compile},
    {"--compile-timeout", 0, "SEC", 0, 0, "time limit of one compile, above 0 to 1000000 (default 60)",
     set_seconds<&JudgeOptions::compile_timeout_seconds, &JudgeOptions::compile_timeout_text>,
     write_seconds<&JudgeOptions::compile_timeout_text>, "compile_timeout",
     json_seconds<&JudgeOptions::compile_timeout_seconds>},
    {"--list", 0, nullptr, 0, 0,
     "print the names and inputs of the cases that a run with the same options has (the random ones "
     "only with --seed, -n or --numbers); with -v the inputs whole",
     set_true<&JudgeOptions::list>, nullptr, nullptr, nullptr},
    {"-v", 'v', nullptr, 0, 0, "report every failing case in full, and passing cases too",
     set_true<&JudgeOptions::verbose>, write_flag<&JudgeOptions::verbose>, "verbose",
     json_flag<&JudgeOptions::verbose>},
    {"--help", 'h', nullptr, 0, 0, "print this help", set_help, nullptr, nullptr, nullptr},
    {"--version", 0, nullptr, 0, 0, "print the version", set_true<&JudgeOptions::version>, nullptr, nullptr, nullptr},
};
constexpr int ROW_COUNT = static_cast<int>(std::size(ROWS));

// The options that name the files a run writes.
bool is_file_row(const Row& row) {
    return row.set == set_text<&JudgeOptions::save_dir> || row.set == set_text<&JudgeOptions::json_file> ||
           row.set == set_text<&JudgeOptions::csv_file> || row.set == set_text<&JudgeOptions::junit_file>;
}

// The option's name in arg, as -h spells it: what precedes "=" or an
// attached value (-n5).
std::string option_name(const std::string& arg) {
    if (arg.rfind("--", 0) == 0) return arg.substr(0, arg.find('='));
    return arg.size() > 2 && arg[0] == '-' ? arg.substr(0, 2) : arg;
}

bool is_judge_option(const std::string& arg) {
    const std::string name = option_name(arg);
    for (const Row& row : ROWS) {
        if (name == row.name || (row.letter != 0 && name == std::string{'-', row.letter})) return true;
    }
    return false;
}

}  // namespace

const Row* option_rows(std::size_t& count) {
    count = std::size(ROWS);
    return ROWS;
}

bool is_long(const Row& row) { return row.name[1] == '-'; }

std::vector<CompileRule> default_compile_rules() {
    const std::vector<std::string> c{"cc", "-std=c11", "-O2", "-Wall", "-o", "{out}", "{src}", "-lm"};
    const std::vector<std::string> cpp{"c++", "-std=c++17", "-O2", "-Wall", "-o", "{out}", "{src}"};
    return {{"c", c}, {"cc", cpp}, {"cpp", cpp}};
}

int parse_judge_options(int argc, char** argv, JudgeOptions& options, std::string& error) {
    // getopt_long's table, and the short options' string: "+" stops at the
    // first non-option, PROGRAM; ":" reports a missing value apart.
    std::vector<option> longs;
    std::string shorts = "+:";
    for (int k = 0; k < ROW_COUNT; ++k) {
        const Row& row = ROWS[k];
        if (is_long(row))
            longs.push_back({row.name + 2, row.value != nullptr ? required_argument : no_argument, nullptr, 1000 + k});
        if (row.letter != 0) shorts += std::string(1, row.letter) + (row.value != nullptr ? ":" : "");
    }
    longs.push_back({nullptr, 0, nullptr, 0});
    opterr = 0;
    optind = 0;  // glibc: a full reset
    for (;;) {
        int index = -1;
        const int got = getopt_long(argc, argv, shorts.c_str(), longs.data(), &index);
        if (got == -1) break;
        const char* arg = argv[optind - 1];
        if (got == '?') {
            error = "unknown option " + (optopt != 0 ? std::string{'-', static_cast<char>(optopt)} : std::string(arg));
            return 2;
        }
        if (got == ':') {
            error = "option " +
                    (optopt != 0 && optopt < 256 ? std::string{'-', static_cast<char>(optopt)} : option_name(arg)) +
                    " needs a value";
            return 2;
        }
        const Row* row = nullptr;
        if (got >= 1000) {
            row = &ROWS[got - 1000];
        } else {
            for (const Row& r : ROWS) {
                if (r.letter == got) row = &r;
            }
        }
        if (row == nullptr) {
            error = "unknown option " + std::string(arg);
            return 2;
        }
        if (row->set(*row, optarg != nullptr ? optarg : "", options, error) != 0) return 2;
    }
    for (int j = optind; j < argc; ++j) {
        options.program.emplace_back(argv[j]);
        if (j > optind && options.misplaced.empty() && argv[j][0] == '-' && is_judge_option(argv[j])) {
            options.misplaced = argv[j];
        }
    }
    return 0;
}

std::vector<std::string> rerun_words(const std::string& judge, const JudgeOptions& options, std::uint32_t seed,
                                     bool with_files) {
    std::vector<std::string> words{judge,
                                   "--seed",
                                   std::to_string(seed),
                                   "-n",
                                   std::to_string(options.count),
                                   "--numbers",
                                   std::to_string(options.numbers)};
    for (const Row& row : ROWS) {
        if (row.rerun != nullptr && (with_files || !is_file_row(row))) row.rerun(row, options, words);
    }
    return words;
}

std::string options_json(const JudgeOptions& options, std::uint32_t seed, int jobs) {
    std::string members = "\"seed\": " + std::to_string(seed);
    for (const Row& row : ROWS) {
        if (row.json != nullptr) members += ", \"" + std::string(row.json) + "\": " + row.json_value(options);
    }
    return members + ", \"jobs\": " + std::to_string(jobs);
}

}  // namespace primora
