// Workload inputs from fixed seeds. std::mt19937_64 is specified to the bit,
// and only its raw output is used, so every platform draws the same numbers.

#include "workloads.h"

#include <algorithm>
#include <cstdint>
#include <random>

#include "digits/digits.h"
#include "instance/instance.h"
#include "support/decimal_text.h"
#include "support/primes.h"
#include "support/random_numbers.h"
#include "trial/trial.h"

namespace primora::bench {

namespace {

using testing::random_digits;
using u64 = std::uint64_t;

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
    const auto& all = testing::trial_primes();
    const std::vector<std::uint32_t> primes(std::lower_bound(all.begin(), all.end(), 900000U), all.end());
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
