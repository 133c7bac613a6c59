// Primes and smallest prime factors by the sieve of Eratosthenes: the plain
// reference that the engine's tables and the solver's reports are checked
// against, and the source of primes for building test numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "digits/digits.h"

namespace primora::testing {

// spf[n] is the smallest prime factor of n for 2 <= n < limit (0 for 0 and 1).
inline std::vector<std::uint32_t> smallest_prime_factors(std::uint32_t limit) {
    std::vector<std::uint32_t> spf(limit, 0);
    for (std::uint32_t i = 2; i < limit; ++i) {
        if (spf[i] != 0) continue;
        for (std::uint64_t j = i; j < limit; j += i) {
            if (spf[j] == 0) spf[j] = i;
        }
    }
    return spf;
}

// The primes below limit, in increasing order.
inline std::vector<std::uint32_t> primes_below(std::uint32_t limit) {
    const std::vector<std::uint32_t> spf = smallest_prime_factors(limit);
    std::vector<std::uint32_t> primes;
    for (std::uint32_t n = 2; n < limit; ++n) {
        if (spf[n] == n) primes.push_back(n);
    }
    return primes;
}

// The primes below TRIAL_LIMIT, computed once.
inline const std::vector<std::uint32_t>& trial_primes() {
    static const std::vector<std::uint32_t> primes = primes_below(TRIAL_LIMIT);
    return primes;
}

}  // namespace primora::testing
