// Workload inputs from fixed seeds. std::mt19937_64 is specified to the bit,
// and only its raw output is used, so every platform draws the same numbers.

#include "workloads.h"

#include <cstdint>
#include <random>

#include "digits/digits.h"
#include "instance/instance.h"
#include "support/decimal_text.h"
#include "trial/trial.h"

namespace primora::bench {

namespace {

using u64 = std::uint64_t;

std::string random_digits(std::mt19937_64& rng, int length) {
    std::string text(1, static_cast<char>('1' + rng() % 9));
    while (static_cast<int>(text.size()) < length) text += static_cast<char>('0' + rng() % 10);
    return text;
}

bool prime_by_division(u64 n) {
    for (u64 d = 2; d * d <= n; ++d) {
        if (n % d == 0) return false;
    }
    return n >= 2;
}

}  // namespace

std::vector<std::string> generated_like(int count) {
    std::mt19937_64 rng(1);
    std::vector<std::string> out;
    while (static_cast<int>(out.size()) < count) {
        std::string text = random_digits(rng, 12 + static_cast<int>(rng() % 21));
        if (check_candidate(text.c_str()) == RESULT_OK) out.push_back(std::move(text));
    }
    return out;
}

std::vector<std::string> short_numbers(int count, int max_digits) {
    std::mt19937_64 rng(2);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        u64 below = 1;
        for (u64 length = 1 + rng() % static_cast<u64>(max_digits); length > 0; --length) below *= 10;
        out.push_back(std::to_string(1 + rng() % (below - 1)));
    }
    return out;
}

std::vector<std::string> small_numbers(int count, int below) {
    std::mt19937_64 rng(3);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(std::to_string(1 + rng() % static_cast<u64>(below - 1)));
    return out;
}

std::vector<std::string> rough_100_digits(int count) {
    std::mt19937_64 rng(4);
    std::vector<std::string> out;
    while (static_cast<int>(out.size()) < count) {
        std::string text = random_digits(rng, MAX_DIGITS);
        DigitArray a;
        parse_number_text(text.c_str(), a);
        FactorList found;
        trial_divide(a, found);
        if (found.count == 0) out.push_back(std::move(text));
    }
    return out;
}

std::vector<std::string> smooth_96_digits(int count) {
    std::vector<u64> primes;
    for (u64 p = 900001; p < static_cast<u64>(TRIAL_LIMIT); p += 2) {
        if (prime_by_division(p)) primes.push_back(p);
    }
    std::mt19937_64 rng(5);
    std::vector<std::string> out;
    while (static_cast<int>(out.size()) < count) {
        std::string text = "1";
        for (int i = 0; i < 16; ++i) text = testing::decimal_times(text, primes[rng() % primes.size()]);
        if (text.size() == 96) out.push_back(std::move(text));
    }
    return out;
}

}  // namespace primora::bench
