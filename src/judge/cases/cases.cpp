// The built-in cases, each with the reference's result for its input, and
// the random cases' names and inputs. The inputs with long rests are built
// here from their prime factors, which the judge's tests check for
// primality.

#include "judge/cases/cases.h"

#include <vector>

#include "assignment.h"
#include "instance/instance.h"
#include "instance/seeded.h"

namespace primora {

namespace {

using namespace std::string_view_literals;

struct Builtin {
    const char* name;
    std::string_view input;
    Group group;
};

constexpr Group EDGE = Group::EDGE_CASES;
constexpr Group CHOICE = Group::REFERENCE_CHOICE;  // the rest item, and 01, are this reference's choice

// Inputs only: every expected result comes from the reference.
const Builtin BUILTINS[] = {
    {"the number 1", "1\n0\n"sv, EDGE},
    {"0 alone", "0\n"sv, EDGE},
    {"00 ends the input", "00\n"sv, EDGE},
    {"nothing after the zero line is read", "0\n12\nx\n"sv, EDGE},
    {"several numbers", "12\n360\n7\n0\n"sv, EDGE},
    {"leading zeros (007)", "007\n0\n"sv, EDGE},
    {"01: a leading zero that nothing divides away", "01\n0\n"sv, CHOICE},
    {"one million", "1000000\n0\n"sv, EDGE},
    {"the largest prime below one million", "999983\n0\n"sv, EDGE},
    {"the smallest prime above one million", "1000003\n0\n"sv, CHOICE},
    {"a rest after factors (277 x 1000003)", "277000831\n0\n"sv, CHOICE},
    {"a rest behind leading zeros", "0001000003\n0\n"sv, CHOICE},
    {"the square of 1000003: a rest that is a square", "1000006000009\n0\n"sv, CHOICE},
    {"the prime just above 2^64 (2^64 + 13)", "18446744073709551629\n0\n"sv, CHOICE},
    {"a smooth 98-digit number",
     "78623306067051157686095815602245709531609320665643703807606494232099315423875665148809817464012800\n0\n"sv, EDGE},
    {"100 digits (2^332)",
     "8749002899132047697490008908470485461412677723572849745703082425639811996797503692894052708092215296\n0\n"sv,
     EDGE},
    {"a 100-digit number, then a 1-digit one",
     "8749002899132047697490008908470485461412677723572849745703082425639811996797503692894052708092215296\n3\n0\n"sv,
     EDGE},
    {"101 digits",
     "10000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000\n0\n"sv,
     CHOICE},
    {"an empty line", "12\n\n0\n"sv, EDGE},
    {"a letter", "12\na\n0\n"sv, EDGE},
    {"a sign (+7)", "+7\n0\n"sv, EDGE},
    {"a trailing space", "12 \n0\n"sv, EDGE},
    {"a NUL byte inside a line",
     "12\n4\x00"
     "5\n0\n"sv,
     EDGE},
    {"CRLF line ends", "12\r\n0\r\n"sv, EDGE},
    {"no newline after the zero", "12\n0"sv, EDGE},
    {"no zero line", "12\n"sv, EDGE},
    {"empty input", ""sv, EDGE},
    {"several numbers then a wrong line", "360\n7\n12x\n0\n"sv, EDGE},
};

// Primes with which the long rests are built.
constexpr const char* PRIME_100_DIGITS =
    "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234568879";
constexpr const char* PRIME_60_DIGITS = "987654321098765432109876543210987654321098765432109876543467";
constexpr const char* PRIME_50_DIGITS_A = "13579246801357924680135792468013579246801357924733";
constexpr const char* PRIME_50_DIGITS_B = "86420975318642097531864209753186420975318642097649";
constexpr const char* SMALL_FACTORS = "2520";  // 2^3 x 3^2 x 5 x 7

// The product of two numbers written in decimal.
std::string product(std::string_view a, std::string_view b) {
    std::vector<int> sum(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < b.size(); ++j) sum[i + j + 1] += (a[i] - '0') * (b[j] - '0');
    }
    for (std::size_t k = sum.size() - 1; k > 0; --k) {
        sum[k - 1] += sum[k] / 10;
        sum[k] %= 10;
    }
    std::string text;
    for (const int digit : sum) {
        if (!text.empty() || digit != 0) text += static_cast<char>('0' + digit);
    }
    return text.empty() ? "0" : text;
}

// The long input: LONG_INPUT_NUMBERS numbers from a fixed seed, most of 1 to
// 3 digits and one in LONG_REST_SHARE of 7 to 12 digits with a rest, which
// the reference's candidate check picks. A solution that divides by every
// integer below 1,000,000 on a digit array spends about 5 ns per divisor
// and digit, so about 3 s on it in all.
constexpr std::uint32_t LONG_INPUT_SEED = 20261223;
constexpr int LONG_INPUT_NUMBERS = 300;
constexpr int LONG_REST_SHARE = 8;

std::string long_input() {
    SeededRandom random(LONG_INPUT_SEED);
    std::string input;
    for (int i = 0; i < LONG_INPUT_NUMBERS; ++i) {
        const bool with_rest = random.next() % LONG_REST_SHARE == 0;
        std::string number;
        do {
            const int length = with_rest ? 7 + random.next() % 6 : 1 + random.next() % 3;
            number = static_cast<char>('1' + random.next() % 9);
            while (static_cast<int>(number.size()) < length) number += static_cast<char>('0' + random.next() % 10);
        } while (with_rest && check_candidate(number.c_str()) == RESULT_OK);
        input += number + "\n";
    }
    return input + "0\n";
}

}  // namespace

const char* group_name(Group group) {
    switch (group) {
        case Group::EDGE_CASES: return "edge cases";
        case Group::REFERENCE_CHOICE: return "reference's choice";
        case Group::LONG_INPUT: return "long input";
        case Group::INSTANCES: return "instances";
        case Group::RANDOM_NUMBERS: return "random numbers";
        case Group::FILES: return "files";
    }
    return "";
}

std::vector<Case> builtin_cases() {
    std::vector<Case> cases;
    const auto add = [&](const char* name, std::string input, Group group) {
        cases.push_back(Case{name, std::move(input), group, {}});
    };
    for (const Builtin& b : BUILTINS) add(b.name, std::string(b.input), b.group);
    const std::string small_times_60 = product(SMALL_FACTORS, PRIME_60_DIGITS);
    add("a 100-digit prime: the rest is the whole number", std::string(PRIME_100_DIGITS) + "\n0\n", CHOICE);
    add("small factors times a 60-digit prime", small_times_60 + "\n0\n", CHOICE);
    add("two 50-digit primes: one 100-digit rest", product(PRIME_50_DIGITS_A, PRIME_50_DIGITS_B) + "\n0\n", CHOICE);
    add("leading zeros before a long rest", "0000" + std::string(PRIME_60_DIGITS) + "\n0\n", CHOICE);
    add("a long rest, then a short number", small_times_60 + "\n12\n0\n", CHOICE);
    // Catches fixed line buffers that overflow.
    add("a line of 100000 digits", std::string(100000, '7') + "\n0\n", CHOICE);
    add("the long input", long_input(), Group::LONG_INPUT);
    for (Case& c : cases) c.expected = reference_result(c.input);
    return cases;
}

std::string random_case_name(int index, std::uint32_t case_seed) {
    return "random " + std::to_string(index + 1) + " (seed " + std::to_string(case_seed) + ")";
}

std::string random_numbers_name(int index, std::uint32_t case_seed) {
    return "random numbers " + std::to_string(index + 1) + " (seed " + std::to_string(case_seed) + ")";
}

std::string random_numbers_input(std::uint32_t case_seed) {
    SeededRandom random(case_seed);
    std::string input;
    for (int count = 1 + random.next() % 5; count > 0; --count) {
        const int length = 1 + random.next() % MAX_DIGITS;
        input += static_cast<char>('1' + random.next() % 9);
        for (int k = 1; k < length; ++k) input += static_cast<char>('0' + random.next() % 10);
        input += '\n';
    }
    return input + "0\n";
}

}  // namespace primora
