// The trial-division tables against a sieve of their own: the primes of every
// row, their count and the last one, and every per-row constant recomputed
// from its definition, for the tables written at build time and for those the
// builder computes at start-up; the same for the block table, and the
// small-value table and the factor lines against division.

#include "trial/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/primes.h"

#if __has_include("trial_table_sizes.h")
#include "trial_table_sizes.h"
#define PRIMORA_HAVE_TABLE_SIZES 1
#endif

namespace primora {
namespace {

using u64 = std::uint64_t;

std::vector<std::uint32_t> odd_primes() {
    std::vector<std::uint32_t> odd = testing::trial_primes();
    odd.erase(odd.begin());  // 2
    return odd;
}

TEST(TrialTables, HoldTheOddPrimesBelowTheLimitInGroups) {
    const std::vector<std::uint32_t>& all = testing::trial_primes();
    ASSERT_EQ(all.size(), 78498U);
    EXPECT_EQ(all.back(), 999983U);
    const std::vector<std::uint32_t> odd = odd_primes();
    const int groups = static_cast<int>((odd.size() + PRIMES_PER_GROUP - 1) / PRIMES_PER_GROUP);
#ifdef PRIMORA_HAVE_TABLE_SIZES
    EXPECT_EQ(TRIAL_ODD_PRIME_COUNT, static_cast<int>(odd.size()));
    EXPECT_EQ(TRIAL_GROUP_COUNT, groups);
#endif
    for (const TrialTables* t : {&trial_tables(), &computed_trial_tables()}) {
        ASSERT_EQ(t->odd_prime_count, static_cast<int>(odd.size()));
        ASSERT_EQ(t->group_count, groups);
        for (int g = 0; g < groups; ++g) {
            for (int s = 0; s < PRIMES_PER_GROUP; ++s) {
                const std::size_t k = static_cast<std::size_t>(g * PRIMES_PER_GROUP + s);
                ASSERT_EQ(t->primes[g].p[s], k < odd.size() ? odd[k] : 0U) << "group " << g << " slot " << s;
            }
        }
    }
}

// Each column from its definition, by other means than the builder's:
// powers of two by doubling, inverses and the bound by their defining
// products.
TEST(TrialTables, RowConstantsFollowFromTheirPrimes) {
    for (const TrialTables* t : {&trial_tables(), &computed_trial_tables()}) {
        for (int g = 0; g < t->group_count; ++g) {
            SCOPED_TRACE(g);
            const std::uint32_t* p = t->primes[g].p;
            const u64* row = t->groups[g].w;
            u64 modulus = 1;
            for (int s = 0; s < PRIMES_PER_GROUP && p[s] != 0; ++s) modulus *= p[s];
            ASSERT_EQ(row[MODULUS], modulus);
            ASSERT_LT(modulus, u64{1} << 60);
            ASSERT_EQ(modulus * row[MODULUS_INV], 1U);
            u64 power = 1;
            for (int j = 0; j < POWER_COUNT; ++j) {
                for (int i = 0; i < 64; ++i) power = power * 2 % modulus;
                ASSERT_EQ(row[POWER + j], power) << "2^" << 64 * (j + 1);
            }
            for (int s = 0; s < PRIMES_PER_GROUP; ++s) {
                // An empty slot repeats the test of the group's smallest prime.
                const u64 q = p[s] != 0 ? p[s] : p[0];
                ASSERT_EQ(q * row[PRIME_INV + s], 1U) << "slot " << s;
            }
            // The bound is the largest multiplier of p_0 within 64 bits.
            const u128 bound = row[BOUND];
            ASSERT_TRUE(bound * p[0] <= UINT64_MAX && (bound + 1) * p[0] > UINT64_MAX);
        }
    }
}

// The block table's columns from their definitions, the same way: the
// primes in order with the last repeated past it, m' by its product with p,
// the test's bound by its defining products, each power of two by doubling.
TEST(BlockTable, ColumnsFollowFromTheirPrimes) {
    const std::vector<std::uint32_t> odd = odd_primes();
    ASSERT_EQ(odd.size(), static_cast<std::size_t>(ODD_PRIME_COUNT));
    std::vector<const BlockTable*> tables = {&computed_block_table()};
#ifdef PRIMORA_AVX2_SCAN
    tables.push_back(&block_table());
#endif
    for (const BlockTable* t : tables) {
        for (int k = 0; k < COLUMN_LENGTH; ++k) {
            SCOPED_TRACE(k);
            const std::uint32_t p = odd[std::min<std::size_t>(static_cast<std::size_t>(k), odd.size() - 1)];
            ASSERT_EQ(t->column[BLOCK_PRIME][k], p);
            ASSERT_EQ(static_cast<std::uint32_t>(p * t->column[BLOCK_NEG_INV][k]), UINT32_MAX);
            // 2^31 - 1 less the largest multiplier of p within 32 bits.
            const u64 bound = INT32_MAX - t->column[BLOCK_TEST][k];
            ASSERT_TRUE(bound * p <= UINT32_MAX && (bound + 1) * p > UINT32_MAX);
            u64 power = 1;
            for (int i = 0; i < LOW_BITS; ++i) power = power * 2 % p;
            for (int i = 0; i < PIECE_COUNT; ++i) {
                ASSERT_EQ(t->column[BLOCK_POWER + i][k], power) << "2^" << LOW_BITS + PIECE_BITS * i;
                for (int j = 0; j < PIECE_BITS; ++j) power = power * 2 % p;
            }
        }
    }
}

// Every entry of the small-value table, written and computed, against the
// smallest odd prime that divides its number, found by division.
TEST(SmallFactorTable, NamesTheSmallestPrimeOfEveryOddNumber) {
    std::vector<std::uint32_t> odd = testing::primes_below(1 << 8);
    odd.erase(odd.begin());  // 2
    ASSERT_EQ(odd.size(), static_cast<std::size_t>(SMALL_TABLE_PRIMES));
    std::vector<std::uint8_t> expected(SMALL_TABLE_LIMIT / 2, 0);
    for (std::uint32_t n = 9; n < SMALL_TABLE_LIMIT; n += 2) {
        for (std::size_t i = 0; i < odd.size() && odd[i] * odd[i] <= n; ++i) {
            if (n % odd[i] == 0) {
                expected[n / 2] = static_cast<std::uint8_t>(i + 1);
                break;
            }
        }
    }
    for (const SmallFactorTable* t : {&small_factor_table(), &computed_small_factor_table()}) {
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), t->index));
        EXPECT_EQ(t->index[65521 / 2], 0) << "the largest prime below 2^16";
        EXPECT_EQ(t->index[251 * 251 / 2], SMALL_TABLE_PRIMES) << "the square of the last prime";
    }
}

// Every factor line, written and computed, against one made here by
// division with every prime in turn, in the solver's format.
TEST(FactorTexts, HoldTheFactorLineOfEveryNumber) {
    std::string expected;
    std::vector<std::uint32_t> start(FACTOR_TEXT_LIMIT + 1, 0);
    const std::vector<std::uint32_t> primes = testing::primes_below(FACTOR_TEXT_LIMIT);
    for (std::uint32_t n = 2; n < static_cast<std::uint32_t>(FACTOR_TEXT_LIMIT); ++n) {
        start[n] = static_cast<std::uint32_t>(expected.size());
        std::uint32_t x = n;
        for (const std::uint32_t p : primes) {
            int k = 0;
            for (; x % p == 0; x /= p) ++k;
            if (k == 0) continue;
            if (start[n] != expected.size()) expected += " x ";
            expected += std::to_string(p);
            if (k > 1) expected += '^' + std::to_string(k);
        }
        expected += "\n";
        ASSERT_LE(expected.size() - start[n], static_cast<std::size_t>(FACTOR_TEXT_SLACK)) << n;
    }
    start[FACTOR_TEXT_LIMIT] = static_cast<std::uint32_t>(expected.size());
    EXPECT_EQ(expected.substr(start[360], start[361] - start[360]), "2^3 x 3^2 x 5\n");
    for (const FactorTexts* t : {&factor_texts(), &computed_factor_texts()}) {
        ASSERT_TRUE(std::equal(start.begin(), start.end(), t->start));
        EXPECT_EQ(std::string(t->text, expected.size()), expected);
        EXPECT_EQ(std::string(t->text + expected.size(), FACTOR_TEXT_SLACK), std::string(FACTOR_TEXT_SLACK, '\0'));
    }
}

TEST(OddPrimesBelow, MatchesTheSieveAtSmallLimits) {
    for (const int limit : {0, 1, 2, 3, 4, 5, 10, 100, 7919, 7920}) {
        std::vector<std::uint32_t> expected = testing::primes_below(static_cast<std::uint32_t>(limit));
        if (!expected.empty()) expected.erase(expected.begin());
        EXPECT_EQ(odd_primes_below(limit), expected) << limit;
    }
}

}  // namespace
}  // namespace primora
