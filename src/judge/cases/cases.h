// The judge's cases: the built-in edge cases, the long input, the seeded
// random instances and random numbers, and the user's files, each in its
// group and with what the reference gives for its input, computed by the
// reference's own code in this process or in its workers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "solver/reference.h"

namespace primora {

// The groups, in the order in which their cases run.
enum class Group { EDGE_CASES, REFERENCE_CHOICE, LONG_INPUT, INSTANCES, RANDOM_NUMBERS, FILES };
constexpr int GROUP_COUNT = 6;

// "edge cases", "reference's choice", "long input", "instances",
// "random numbers" or "files".
const char* group_name(Group group);

// What the reference writes and returns for a case's input, and how long it
// took; a status below 0 when it could not be run.
using Expected = ReferenceResult;

struct Case {
    std::string name;
    std::string input;
    Group group = Group::EDGE_CASES;
    Expected expected;
};

// The built-in cases in their fixed order: the edge cases, the reference's
// choices and the long input.
std::vector<Case> builtin_cases();

// The names of the index-th (from 0) random cases of a run, such as
// "random 1 (seed 42)" and "random numbers 1 (seed 42)": they show the
// case's own seed, with which "-n 1 --seed" (or "--numbers 1 --seed") gives
// that case again.
std::string random_case_name(int index, std::uint32_t case_seed);
std::string random_numbers_name(int index, std::uint32_t case_seed);

// The input of a random-numbers case: 1 to 5 numbers of 1 to 100 digits,
// lengths uniform, first digit not 0, then the line 0.
std::string random_numbers_input(std::uint32_t case_seed);

// Appends instances random instances, then numbers random-numbers cases,
// all made from run_seed, using up to workers processes at once.
void add_random_cases(std::uint32_t run_seed, int instances, int numbers, int workers, std::vector<Case>& cases);

// Keeps of cases only those named in names, in the groups' order: a name
// of cases, or a random case's name, which its seed makes again. Returns 0,
// or 2 with the first name that names no case in unknown.
int select_cases(const std::vector<std::string>& names, std::vector<Case>& cases, std::string& unknown);

}  // namespace primora
