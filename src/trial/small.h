// The one-word start of trial division: values below 2^16 from the table of
// their smallest prime factors, larger ones against the first odd primes in
// batches of multiply-and-compare tests.
#pragma once

#include <cassert>
#include <cstdint>

#include "trial/tables.h"
#include "trial/trial.h"
#include "trial/word.h"

namespace primora {

constexpr int PRIMES_PER_BATCH = 8;
constexpr int SMALL_PRIME_COUNT = 528;  // the odd primes up to 3,803

/* The first odd primes once more, one array per column, for the one-word
   scan: there the test of p | x is the multiply-and-compare of Granlund and
   Montgomery (1994): multiplication by the odd p^-1 permutes the words mod
   2^64 and maps the multiples of p onto 0 .. floor((2^64 - 1) / p), so p | x
   exactly when x p^-1 mod 2^64 <= floor((2^64 - 1) / p); and an exact
   division is one multiplication by p^-1. A batch of PRIMES_PER_BATCH primes
   is tested at a time with no branch between them. Built by the compiler,
   with a sieve far below its evaluation limits. */
constexpr int SMALL_SIEVE_LIMIT = 3810;
static_assert(SMALL_PRIME_COUNT % (PRIMES_PER_BATCH * PRIMES_PER_GROUP) == 0, "batches and groups end together");

struct SmallPrimes {
    std::uint64_t prime[SMALL_PRIME_COUNT];
    std::uint64_t inverse[SMALL_PRIME_COUNT];
    std::uint64_t bound[SMALL_PRIME_COUNT];
};

constexpr SmallPrimes make_small_primes() {
    SmallPrimes t{};
    bool composite[SMALL_SIEVE_LIMIT] = {};
    int n = 0;
    for (int c = 3; c < SMALL_SIEVE_LIMIT && n < SMALL_PRIME_COUNT; c += 2) {
        if (composite[c]) continue;
        for (int m = c * c; m < SMALL_SIEVE_LIMIT; m += 2 * c) composite[m] = true;
        const auto p = static_cast<std::uint64_t>(c);
        t.prime[n] = p;
        t.inverse[n] = inverse_mod_2_64(p);
        t.bound[n] = UINT64_MAX / p;
        ++n;
    }
    return t;
}

inline constexpr SmallPrimes SMALL_PRIMES = make_small_primes();
static_assert(SMALL_PRIMES.prime[SMALL_PRIME_COUNT - 1] == 3803, "the sieve reaches the last small prime");
static_assert(SMALL_PRIMES.prime[SMALL_TABLE_PRIMES - 1] == 251 && SMALL_PRIMES.prime[SMALL_TABLE_PRIMES] > 256,
              "the table's primes are the first small primes");

// Lists prime with its exponent after the factors found so far.
inline void add_factor(FactorList& found, std::uint64_t prime, int exponent) {
    // A number of MAX_DIGITS digits has fewer distinct primes than MAX_FACTORS.
    assert(found.count < MAX_FACTORS && prime < static_cast<std::uint64_t>(TRIAL_LIMIT) && exponent > 0);
    if (found.count < MAX_FACTORS) found.item[found.count++] = {static_cast<std::int32_t>(prime), exponent};
}

// Lists the primes of the odd x, 1 <= x < SMALL_TABLE_LIMIT, in increasing
// order with their exponents, after the factors found so far.
void factor_by_table(std::uint64_t x, FactorList& found);

// Numbers of up to SHORT_DIGITS digits, below 10^4, are divided by the table
// alone, with no scan kernel.
constexpr int SHORT_DIGITS = 4;

// trial_divide for a number of at most SHORT_DIGITS digits: returns false,
// and does nothing, for a longer one.
bool trial_divide_short(DigitArray& a, FactorList& found);

struct ScanKernel;

// Finishes a one-word cofactor x that no prime below the smallest of the
// kernel's block b divides: lists its primes below TRIAL_LIMIT after the
// ones already found and returns the rest, the product of its primes from
// TRIAL_LIMIT on.
std::uint64_t finish_word(const ScanKernel& kernel, std::uint64_t x, int b, FactorList& found);

// Scans the odd one-word x against the small primes from index i (taken
// down to a batch's start) to end (a batch's start), dividing out and
// listing those that divide it, until the first batch whose smallest prime
// p has p * p > x (x is then 1 or a prime), or until x is below
// SMALL_TABLE_LIMIT after a batch that divided it. Returns the index where it
// stopped. The primes below i must be divided out already.
int scan_small(std::uint64_t& x, int i, int end, FactorList& found);

}  // namespace primora
