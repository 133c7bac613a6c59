// The judge's -h: every row of the options' table, wrapped, and what
// PROGRAM may be; and the parsers that every row's setter shares.

#include <cerrno>
#include <cstdlib>
#include <string>

#include "judge/cli/options.h"
#include "judge/cli/rows.h"

namespace primora {

namespace {

// -h's text of a row, wrapped at 100 columns after a column of 21.
std::string usage_row(const Row& row) {
    std::string head = "  ";
    if (row.letter != 0 && is_long(row)) head += std::string{'-', row.letter} + ", ";
    head += row.name;
    if (row.value != nullptr) head += std::string(" ") + row.value;
    std::string help = row.help;
    if (const std::size_t at = help.find("%R"); at != std::string::npos) help.replace(at, 2, range_text(row));
    constexpr std::size_t COLUMN = 21;
    constexpr std::size_t WIDTH = 100;
    std::string text = head.size() + 1 < COLUMN ? head + std::string(COLUMN - head.size(), ' ')
                                                : head + "\n" + std::string(COLUMN, ' ');
    std::size_t line = text.size() - text.rfind('\n') - 1;
    if (text.find('\n') == std::string::npos) line = text.size();
    std::size_t start = 0;
    while (start < help.size()) {
        std::size_t end = help.find(' ', start);
        if (end == std::string::npos) end = help.size();
        const std::size_t word = end - start;
        if (line > COLUMN && line + 1 + word > WIDTH) {
            text += "\n" + std::string(COLUMN, ' ');
            line = COLUMN;
        } else if (line > COLUMN) {
            text += ' ';
            ++line;
        }
        text.append(help, start, word);
        line += word;
        start = end + 1;
    }
    return text + "\n";
}

}  // namespace

bool parse_integer(const char* text, long long low, long long high, long long& value) {
    if (text == nullptr || *text == '\0' || *text == '-' || *text == '+' || *text == ' ') return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    value = v;
    return true;
}

bool parse_seconds(const char* text, double& value) {
    if (text == nullptr || *text == '\0' || *text == '-' || *text == '+' || *text == ' ') return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (errno != 0 || *end != '\0' || !(v > 0) || v > MAX_SECONDS) return false;
    value = v;
    return true;
}

int bad(const Row& row, const std::string& what, const char* value, std::string& error) {
    error = "option " + std::string(row.name) + " needs " + what + ", not '" + value + "'";
    return 2;
}

// The range as -h and the messages give it.
std::string range_text(const Row& row) {
    if (row.low == 0 && row.high == MAX_MIB) return "from 0 (no limit) to " + std::to_string(row.high);
    return "from " + std::to_string(row.low) + " to " + std::to_string(row.high);
}

std::string judge_usage() {
    std::string text =
        "Usage: primora-judge [OPTIONS] [--] PROGRAM [ARG...]\n"
        "       primora-judge [OPTIONS] --class DIR\n"
        "Runs PROGRAM on the built-in edge cases, a long input, random instances, random numbers\n"
        "and given files, and compares its standard output, standard error and exit status with\n"
        "the reference's.\n"
        "\n";
    std::size_t count = 0;
    const Row* rows = option_rows(count);
    for (std::size_t k = 0; k < count; ++k) text += usage_row(rows[k]);
    text +=
        "\n"
        "PROGRAM is a program, a source, a script, or a folder that holds one of them (see --entry).\n"
        "Sources are compiled first: *.c with 'cc -std=c11 -O2 -Wall -o {out} {src} -lm', *.cc and\n"
        "*.cpp with 'c++ -std=c++17 -O2 -Wall -o {out} {src}'; --compile EXT='CMD' replaces one.\n"
        "A *.py file runs through python3, and any file with a #! line through its interpreter,\n"
        "with or without the executable bit. With --class, each subfolder of DIR is one student,\n"
        "and every entry that is not graded is listed with the reason.\n"
        "Options after PROGRAM are PROGRAM's arguments.\n"
        "Exit status: 0 when every case passes (of every program with --class), 1 when a case\n"
        "fails, 3 when a program does not compile or cannot start (3 wins over 1), 2 for a usage\n"
        "error or a box that cannot be set up.\n";
    return text;
}

}  // namespace primora
