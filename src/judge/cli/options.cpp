// Parsing the judge's options: long options also as --name=value, short
// ones also with the value attached (-n5), and every number checked against
// the range that -h and the message give.

#include "judge/cli/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "judge/sandbox/compile.h"

namespace primora {

namespace {

bool parse_integer(const char* text, long long low, long long high, long long& value) {
    if (text == nullptr || *text == '\0' || *text == '-' || *text == '+' || *text == ' ') return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    value = v;
    return true;
}

constexpr double MAX_TIMEOUT = 1e6;

bool parse_seconds(const char* text, double& value) {
    if (text == nullptr || *text == '\0' || *text == '-' || *text == '+' || *text == ' ') return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (errno != 0 || *end != '\0' || !(v > 0) || v > MAX_TIMEOUT) return false;
    value = v;
    return true;
}

bool takes_value(const std::string& name) {
    for (const char* option :
         {"-n", "-j", "--numbers", "--seed", "--input", "--timeout", "--memory", "--save", "--json", "--max-failures",
          "--file-size", "--env", "--class", "--compile", "--compile-timeout", "--csv", "--junit"}) {
        if (name == option) return true;
    }
    return false;
}

bool is_flag(const std::string& name) {
    for (const char* option : {"--ignore-stderr", "--no-isolation", "--list", "-v", "-h", "--help", "--version"}) {
        if (name == option) return true;
    }
    return false;
}

// The option's name in arg: arg itself, or what precedes "=" or an attached
// value (-n5).
std::string option_name(const std::string& arg) {
    if (arg.rfind("--", 0) == 0) return arg.substr(0, arg.find('='));
    return arg.size() > 2 && arg[0] == '-' ? arg.substr(0, 2) : arg;
}

}  // namespace

const char* judge_usage() {
    return "Usage: primora-judge [OPTIONS] [--] PROGRAM [ARG...]\n"
           "Runs PROGRAM on the built-in edge cases, a long input, random instances, random numbers\n"
           "and given files, and compares its standard output, standard error and exit status with\n"
           "the reference's.\n"
           "\n"
           "  -n N               N random instances, 0 to 1000000 (default 100)\n"
           "  --numbers N        N cases of random numbers, 0 to 1000000 (default 20)\n"
           "  --seed S           seed of the random cases, 0 to 4294967295 (default: from the clock)\n"
           "  --input FILE       FILE as a further case (repeatable)\n"
           "  --timeout SEC      time limit of one case, above 0 to 1000000 (default 10)\n"
           "  --memory MIB       address-space limit of PROGRAM, 0 to 1073741824, 0 for none\n"
           "                     (default 1024)\n"
           "  -j N               cases run at once, 1 to 1024 (default: one per processor)\n"
           "  --max-failures N   failing cases reported in full, 0 to 1000000 (default 10)\n"
           "  --ignore-stderr    compare standard output and the exit status only\n"
           "  --file-size MIB    largest file PROGRAM may write, 0 to 1073741824, 0 for no limit\n"
           "                     (default 64)\n"
           "  --env NAME=VALUE   add a variable to PROGRAM's environment (repeatable)\n"
           "  --no-isolation     run PROGRAM as it is, outside the box, for debugging\n"
           "  --save DIR         write each failing case's input and results to DIR\n"
           "  --json FILE        write a summary, one record per case (per program with --class), to\n"
           "                     FILE\n"
           "  --class DIR        judge every program in DIR instead of PROGRAM, and end with a table\n"
           "  --compile 'CMD'    compile PROGRAM, or every *.c, *.cc and *.cpp in DIR, first with\n"
           "                     CMD, which names the source {src} and the program {out}\n"
           "  --compile-timeout SEC\n"
           "                     time limit of one compile, above 0 to 1000000 (default 60)\n"
           "  --csv FILE         write the table to FILE as CSV\n"
           "  --junit FILE       write JUnit XML to FILE, one testsuite per program\n"
           "  --list             print the cases' names and inputs (the random ones with -n, --numbers\n"
           "                     or --seed); with -v the inputs whole\n"
           "  -v                 report every failing case in full, and passing cases too\n"
           "  -h, --help         print this help\n"
           "  --version          print the version\n"
           "\n"
           "Options after PROGRAM are PROGRAM's arguments.\n"
           "Exit status: 0 when every case passes (of every program with --class), 1 when any\n"
           "fails or a program does not compile, 2 for a usage error, a PROGRAM that cannot be\n"
           "started or a box that cannot be set up.\n";
}

int parse_judge_options(int argc, char** argv, JudgeOptions& options, std::string& error) {
    int first_program_arg = argc;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            first_program_arg = i + 1;
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            first_program_arg = i;
            break;
        }
        // The option's name and its value: attached (--name=value, -n5) or
        // the next argument.
        const std::string name = option_name(arg);
        const char* attached = name.size() < arg.size() ? argv[i] + name.size() + (arg[1] == '-' ? 1 : 0) : nullptr;
        const bool valued = takes_value(name);
        const char* value = attached;
        if (valued && value == nullptr) {
            if (i + 1 >= argc) {
                error = "option " + name + " needs a value";
                return 2;
            }
            value = argv[++i];
        }
        if (!valued && attached != nullptr) {
            error = "unknown option " + arg;
            return 2;
        }
        long long number = 0;
        const auto bad = [&](const char* what) {
            error = "option " + name + " needs " + what + ", not '" + value + "'";
            return 2;
        };
        if (name == "-n") {
            if (!parse_integer(value, 0, 1000000, number)) return bad("a count from 0 to 1000000");
            options.count = static_cast<int>(number);
            options.count_given = true;
        } else if (name == "--numbers") {
            if (!parse_integer(value, 0, 1000000, number)) return bad("a count from 0 to 1000000");
            options.numbers = static_cast<int>(number);
            options.numbers_given = true;
        } else if (name == "-j") {
            if (!parse_integer(value, 1, 1024, number)) return bad("a number from 1 to 1024");
            options.jobs = static_cast<int>(number);
        } else if (name == "--max-failures") {
            if (!parse_integer(value, 0, 1000000, number)) return bad("a count from 0 to 1000000");
            options.max_failures = static_cast<int>(number);
        } else if (name == "--seed") {
            if (!parse_integer(value, 0, 4294967295LL, number)) return bad("a seed from 0 to 4294967295");
            options.seed = static_cast<std::uint32_t>(number);
            options.seed_given = true;
        } else if (name == "--timeout") {
            if (!parse_seconds(value, options.timeout_seconds)) {
                return bad("a number of seconds above 0 and at most 1000000");
            }
            options.timeout_text = value;
        } else if (name == "--memory") {
            if (!parse_integer(value, 0, 1LL << 30, number))
                return bad("a number of MiB from 0 (no limit) to 1073741824");
            options.memory_mib = static_cast<long>(number);
        } else if (name == "--file-size") {
            if (!parse_integer(value, 0, 1LL << 30, number)) {
                return bad("a number of MiB from 0 (no limit) to 1073741824");
            }
            options.file_size_mib = static_cast<long>(number);
        } else if (name == "--env") {
            const char* equals = value != nullptr ? std::strchr(value, '=') : nullptr;
            if (equals == nullptr || equals == value) return bad("NAME=VALUE");
            options.env.emplace_back(value);
        } else if (name == "--no-isolation") {
            options.isolation = false;
        } else if (name == "--class") {
            if (value == nullptr || *value == '\0') return bad("a folder");
            options.class_dir = value;
        } else if (name == "--compile") {
            if (split_compile_command(value != nullptr ? value : "", options.compile, error) != 0) return 2;
        } else if (name == "--compile-timeout") {
            if (!parse_seconds(value, options.compile_timeout_seconds)) {
                return bad("a number of seconds above 0 and at most 1000000");
            }
            options.compile_timeout_text = value;
        } else if (name == "--csv") {
            if (value == nullptr || *value == '\0') return bad("a file");
            options.csv_file = value;
        } else if (name == "--junit") {
            if (value == nullptr || *value == '\0') return bad("a file");
            options.junit_file = value;
        } else if (name == "--input") {
            options.inputs.emplace_back(value);
        } else if (name == "--save") {
            if (value == nullptr || *value == '\0') return bad("a folder");
            options.save_dir = value;
        } else if (name == "--json") {
            if (value == nullptr || *value == '\0') return bad("a file");
            options.json_file = value;
        } else if (name == "--ignore-stderr") {
            options.ignore_stderr = true;
        } else if (name == "--list") {
            options.list = true;
        } else if (name == "-v") {
            options.verbose = true;
        } else if (name == "-h" || name == "--help") {
            options.help = true;
        } else if (name == "--version") {
            options.version = true;
        } else {
            error = "unknown option " + arg;
            return 2;
        }
    }
    for (int j = first_program_arg; j < argc; ++j) {
        options.program.emplace_back(argv[j]);
        const std::string name = option_name(argv[j]);
        if (j > first_program_arg && options.misplaced.empty() && (takes_value(name) || is_flag(name))) {
            options.misplaced = argv[j];
        }
    }
    return 0;
}

}  // namespace primora
