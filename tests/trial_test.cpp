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

#include "instance/instance.h"
#include "support/decimal_text.h"
#include "support/every_integer.h"
#include "support/plain_division.h"
#include "support/primes.h"
#include "support/random_numbers.h"
#include "support/results.h"
#include "trial/tables.h"
#include "trial/word.h"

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
    o.factors = testing::factor_pairs(found);
    o.digits = testing::stored_digits(a);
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
        const auto expected = testing::divide_plainly(n);
        const Outcome got = outcome(a, found);
        ASSERT_EQ(got.factors, expected.factors) << n;
        ASSERT_EQ(got.digits, expected.factors.empty() ? text : std::to_string(expected.rest)) << n;
    }
}

// The one-word finish and the candidate check's use of it against trial
// division in machine words, on the shapes that reach the primality test,
// rho and the scan that rho falls back to.
namespace word_paths {

std::string text_of(u128 v) {
    std::string s;
    do {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    return s;
}

// trial_divide of n, and the check of its text, against division by every
// prime below the limit.
void expect_like_division(u128 n) {
    const std::string text = text_of(n);
    SCOPED_TRACE(text);
    const auto expected = testing::divide_plainly(n);
    const Outcome got = run(text, trial_divide);
    ASSERT_EQ(got.factors, expected.factors);
    ASSERT_EQ(got.digits, expected.factors.empty() ? text : text_of(expected.rest));
    ASSERT_EQ(check_candidate(text.c_str()), testing::candidate_code(text_of(expected.rest)));
}

// A random prime of [lo, hi), by the word test that the engine uses,
// checked here by division when it is small enough.
std::uint64_t prime_in(std::mt19937_64& rng, std::uint64_t lo, std::uint64_t hi) {
    for (;;) {
        const std::uint64_t c = (lo + rng() % (hi - lo)) | 1;
        if (c < hi && is_prime_word(c)) return c;
    }
}

TEST(TrialDivideWord, MatchesDivisionOnPrimeAndCompositeCofactors) {
    std::mt19937_64 rng(41);
    const auto& p = testing::trial_primes();
    auto small = [&] { return static_cast<u128>(p[rng() % 1000]); };                 // below 7,920
    auto large = [&] { return static_cast<u128>(p[p.size() - 1 - rng() % 5000]); };  // near 10^6
    for (int round = 0; round < 60; ++round) {
        const u128 s = small() * small();
        expect_like_division(s * prime_in(rng, 1000000, 1000000000000));  // prime rest
        expect_like_division(s * prime_in(rng, 8240, 1000000));           // prime factor
        expect_like_division(s * large() * large());                      // two near 10^6
        expect_like_division(large() * large() * large());                // three near 10^6
        expect_like_division(large() * large() * large() * small());
        expect_like_division(s * p[1000 + rng() % 5000] * p[1000 + rng() % 70000]);
        expect_like_division(s * prime_in(rng, 1000000, 4294967296) * large());  // rest and factor
    }
}

TEST(TrialDivideWord, MatchesDivisionOnPowersPseudoprimesAndRests) {
    const u128 q = 999983;
    const u128 r = 999979;
    const u128 two32 = u128{1} << 32;
    for (const u128 n : {q * q, q * q * q, q * q * r, q * r * r, q * q * 3 * 3, u128{1000003} * 1000003,
                         u128{1000003} * q, u128{2047}, u128{3215031751}, u128{2152302898747}, u128{3474749660383},
                         u128{341550071728321}, u128{3825123056546413051}, u128{9746347772161}, u128{5394826801},
                         (two32 - 5) * (two32 - 17),      // two primes near 2^32: the rest
                         (two32 - 5) * (two32 - 17) * 3,  // and a small one beside them
                         (u128{1} << 64) - 59,            // the largest prime below 2^64
                         ((u128{1} << 64) - 59) * 3 * 5,  // above 2^64 until the small primes are out
                         ((u128{1} << 64) - 59) * q,      // ... and a large one
                         (u128{1} << 64) - 1, (u128{1} << 64) + 1, (u128{1} << 64) * 3 + 1,
                         // Three primes near 10^6 whose split runs out of rho
                         // steps after a first prime, so that the scan ends it.
                         u128{834454133916275837}, u128{841902006979758209}, u128{913804867796919193},
                         u128{939002268264650143}, u128{937615151750601607}, u128{903005196257316637}}) {
        expect_like_division(n);
    }
}

// Where the cofactor falls below the small-value table's limit, or just
// above it: after small primes, after a scan of several words, and with a
// prime near TRIAL_LIMIT or a rest above it behind factors.
TEST(TrialDivideWord, MatchesDivisionWhereTheTableFinishes) {
    const u128 big = u128{7919} * 7919 * 7919 * 7919 * 7919 * 7919;  // above 2^64
    const u128 before[] = {1, 2, 8 * 3, 3 * 5 * 7 * 11 * 13, u128{3803} * 3803, u128{3793} * 3803 * 1021, big};
    const u128 tails[] = {1,           3,      251,     251 * 251, 257,         255 * 257, 65521,    65537,
                          1021 * 1021, 999983, 1000003, 1022653,   7927 * 7933, 1000001,   2 * 32749};
    for (const u128 b : before) {
        for (const u128 t : tails) expect_like_division(b * t);
    }
    std::mt19937_64 rng(43);
    for (int round = 0; round < 2000; ++round)
        expect_like_division(before[round % 7] * (rng() % (4 * SMALL_TABLE_LIMIT) + 1));
}

// The same shapes against the every-integer loop, with the digit arrays'
// own arithmetic, a few of each.
TEST(TrialDivideWord, MatchesEveryIntegerOnOneWordShapes) {
    const std::string q = "999983";
    for (const std::string& n : {
             decimal_times(decimal_times("1", 999983), 999983),                         // a square near 10^6
             decimal_times(decimal_times(decimal_times("1", 999983), 999983), 999983),  // a cube
             decimal_times(decimal_times(decimal_times("1", 999983), 999979), 999961),  // three near 10^6
             decimal_times(decimal_times("1", 4294967291), 4294967279),                 // two near 2^32
             std::string("3825123056546413051"),                                        // strong pseudoprime to 2 .. 23
             std::string("18446744073709551557"),                                       // largest prime below 2^64
             std::string("55340232221128654671"),                                       // 3 (2^64 - 59)
             std::string("0000999983999979"),  // leading zeros before a product
         }) {
        expect_same(n);
    }
}

}  // namespace word_paths

}  // namespace
}  // namespace primora
