// The trial-division engine against plain trial division: the every-integer
// loop on the digit array for long numbers, and machine-word arithmetic for
// short ones. Factors, exponents, the digits left and their count must agree.

#include "trial/trial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/decimal_text.h"
#include "support/every_integer.h"
#include "support/primes.h"
#include "support/random_numbers.h"

namespace primora {
namespace {

using testing::decimal_times;
using testing::random_digits;

#ifdef PRIMORA_SANITIZED
constexpr int ROUNDS = 2;
#else
constexpr int ROUNDS = 8;
#endif

struct Outcome {
    std::vector<std::pair<int, int>> factors;
    std::string digits;  // stored digits, most significant first
    int count;
    int code;  // what the candidate check makes of the rest
};

Outcome outcome(const DigitArray& a, const FactorList& found) {
    Outcome o;
    for (int i = 0; i < found.count; ++i) o.factors.emplace_back(found.item[i].prime, found.item[i].exponent);
    for (int i = digit_count - 1; i >= 0; --i) o.digits += static_cast<char>('0' + a.digit[i]);
    o.count = digit_count;
    o.code = digit_count <= 1 && a.digit[0] <= 1 ? RESULT_OK : rest_within_limit(a);
    return o;
}

Outcome run(const std::string& text, void (*divide)(DigitArray&, FactorList&)) {
    DigitArray a{};
    EXPECT_EQ(parse_number_text(text.c_str(), a), RESULT_OK) << text;
    FactorList found;
    divide(a, found);
    return outcome(a, found);
}

void expect_same(const std::string& text) {
    SCOPED_TRACE(text);
    const Outcome fast = run(text, trial_divide);
    const Outcome slow = run(text, testing::every_integer_divide);
    EXPECT_EQ(fast.factors, slow.factors);
    EXPECT_EQ(fast.digits, slow.digits);
    EXPECT_EQ(fast.count, slow.count);
    EXPECT_EQ(fast.code, slow.code);
}

// A product of random primes from [lo, hi) with at most max_digits digits.
std::string smooth(std::mt19937_64& rng, int lo, int hi, std::size_t max_digits) {
    const auto& p = testing::trial_primes();
    const auto first = std::lower_bound(p.begin(), p.end(), static_cast<std::uint32_t>(lo)) - p.begin();
    const auto last = std::lower_bound(p.begin(), p.end(), static_cast<std::uint32_t>(hi)) - p.begin();
    std::uniform_int_distribution<long> pick(first, last - 1);
    std::string n = "1";
    for (;;) {
        const std::string next = decimal_times(n, p[static_cast<std::size_t>(pick(rng))]);
        if (next.size() > max_digits) return n;
        n = next;
    }
}

TEST(TrialDivide, MatchesEveryIntegerOnFixedCases) {
    const std::string hundred_nines(100, '9');
    for (const std::string& n : {
             std::string("12"),
             std::string("01"),
             std::string("007"),
             std::string("0000011"),
             std::string("1000000"),
             std::string("999983"),
             std::string("998001"),        // 999^2
             std::string("999966000289"),  // 999983^2
             std::string("1000003"),
             std::string("0001000003"),
             std::string("2000006"),
             std::string("10000019"),
             std::string("1000006000009"),  // 1000003^2
             hundred_nines,
             std::string(99, '0') + "2",
             std::string(100, '0'),
         }) {
        expect_same(n);
    }
}

TEST(TrialDivide, MatchesEveryIntegerOnPrimePowers) {
    std::string two = "1";
    for (int i = 0; i < 332; ++i) two = decimal_times(two, 2);  // 2^332, 100 digits
    expect_same(two);
    std::string big = "1";
    while (decimal_times(big, 999983).size() <= 100) big = decimal_times(big, 999983);
    expect_same(big);
    expect_same(decimal_times(decimal_times("1", 999979), 999979));
}

TEST(TrialDivide, MatchesEveryIntegerOnRandomNumbers) {
    std::mt19937_64 rng(20261222);
    for (int round = 0; round < ROUNDS; ++round) {
        const int length = 1 + static_cast<int>(rng() % 100);
        std::string n = random_digits(rng, length);
        if (round % 3 == 0) n = std::string(1 + rng() % 4, '0') + n;  // leading zeros
        if (n.size() > 100) n.resize(100);
        expect_same(n);
    }
}

TEST(TrialDivide, MatchesEveryIntegerOnSmoothNumbers) {
    std::mt19937_64 rng(7);
    for (int round = 0; round < ROUNDS; ++round) {
        expect_same(smooth(rng, 2, TRIAL_LIMIT, 1 + rng() % 100));
        expect_same(smooth(rng, 900000, TRIAL_LIMIT, 96));
        // Rests of seven and eight digits after smooth parts.
        expect_same(decimal_times(smooth(rng, 2, 1000, 90), 1000003));
        expect_same(decimal_times(smooth(rng, 2, 1000, 90), 10000019));
    }
}

// Short numbers against machine-word trial division, many at a time.
TEST(TrialDivide, MatchesWordArithmeticOnShortNumbers) {
    std::mt19937_64 rng(99);
    for (int round = 0; round < 12000; ++round) {
        std::uint64_t n = round < 10000 ? static_cast<std::uint64_t>(round + 1) : rng() >> (rng() % 64);
        if (n == 0) n = 1;
        const std::string text = std::to_string(n);
        DigitArray a{};
        ASSERT_EQ(parse_number_text(text.c_str(), a), RESULT_OK);
        FactorList found;
        trial_divide(a, found);
        std::vector<std::pair<int, int>> expected;
        std::uint64_t rest = n;
        for (const std::uint32_t p : testing::trial_primes()) {
            const auto d = static_cast<std::uint64_t>(p);
            if (d * d > rest) break;
            int k = 0;
            for (; rest % d == 0; rest /= d) ++k;
            if (k > 0) expected.emplace_back(static_cast<int>(d), k);
        }
        if (rest > 1 && rest < TRIAL_LIMIT) {
            expected.emplace_back(static_cast<int>(rest), 1);
            rest = 1;
        }
        const Outcome got = outcome(a, found);
        ASSERT_EQ(got.factors, expected) << n;
        ASSERT_EQ(got.digits, expected.empty() ? text : std::to_string(rest)) << n;
    }
}

}  // namespace
}  // namespace primora
