// The one-word start of trial division: values below 2^16 from the table of
// their smallest prime factors, larger ones against the first odd primes in
// batches of multiply-and-compare tests.
#pragma once

#include <cassert>
#include <cstdint>

#include "trial/tables.h"
#include "trial/trial.h"

namespace primora {

constexpr int PRIMES_PER_BATCH = 8;
constexpr int SMALL_PRIME_COUNT = 528;  // the odd primes up to 3,803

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

// Scans the odd one-word x against the small primes from index i (taken
// down to a batch's start) to end (a batch's start), dividing out and
// listing those that divide it, until the first batch whose smallest prime
// p has p * p > x (x is then 1 or a prime), or until x is below
// SMALL_TABLE_LIMIT after a batch that divided it. Returns the index where it
// stopped. The primes below i must be divided out already.
int scan_small(std::uint64_t& x, int i, int end, FactorList& found);

// Small prime i (0: 3), 0 <= i < SMALL_PRIME_COUNT.
std::uint64_t small_prime(int i);

}  // namespace primora
