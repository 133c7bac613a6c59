// One row of the judge's table of options, and what every row's setter
// shares: the numbers' parsers, their ranges in words, and the message of a
// bad value.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "judge/cli/options.h"

namespace primora {

constexpr long long MAX_MIB = 1LL << 30;
constexpr double MAX_SECONDS = 1e6;
constexpr long long MAX_COUNT = 1000000;

struct Row;
using Setter = int (*)(const Row& row, const char* value, JudgeOptions& o, std::string& error);
using Writer = void (*)(const Row& row, const JudgeOptions& o, std::vector<std::string>& words);
using Json = std::string (*)(const JudgeOptions& o);

struct Row {
    const char* name;   // "--timeout", or "-n" for a short option alone
    char letter;        // the short option, 0 for none
    const char* value;  // the value's name in -h, nullptr for a flag
    long long low;
    long long high;
    const char* help;  // -h's text; "%R" stands for the range
    Setter set;
    Writer rerun;      // nullptr: never in the rerun line
    const char* json;  // the JSON member's name, nullptr for none
    Json json_value;
};

// The table, in -h's order.
const Row* option_rows(std::size_t& count);

// Whether the row's name is a long option's.
bool is_long(const Row& row);

// A decimal integer from low to high, without sign or blanks.
bool parse_integer(const char* text, long long low, long long high, long long& value);

// A number of seconds above 0 and at most MAX_SECONDS.
bool parse_seconds(const char* text, double& value);

// "option NAME needs WHAT, not 'VALUE'" in error; returns 2.
int bad(const Row& row, const std::string& what, const char* value, std::string& error);

// The range as -h and the messages give it: "from 0 to 1000000".
std::string range_text(const Row& row);

}  // namespace primora
