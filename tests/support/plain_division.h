// Plain trial division in machine words by every prime below TRIAL_LIMIT,
// up to the square root: the reference for the engine's word paths, and
// what the candidate check must make of the rest it leaves.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "digits/digits.h"
#include "support/primes.h"

namespace primora::testing {

template <class Word>
struct PlainDivision {
    std::vector<std::pair<int, int>> factors;  // the primes below the limit, with exponents
    Word rest;                                 // the product of the primes from the limit on
};

// Word is std::uint64_t, or unsigned __int128 for numbers above 2^64.
template <class Word>
PlainDivision<Word> divide_plainly(Word n) {
    PlainDivision<Word> out{{}, n};
    for (const std::uint32_t p : trial_primes()) {
        const auto d = static_cast<Word>(p);
        if (d * d > out.rest) break;
        int k = 0;
        for (; out.rest % d == 0; out.rest /= d) ++k;
        if (k > 0) out.factors.emplace_back(static_cast<int>(p), k);
    }
    if (out.rest > 1 && out.rest < static_cast<Word>(TRIAL_LIMIT)) {
        out.factors.emplace_back(static_cast<int>(out.rest), 1);
        out.rest = 1;
    }
    return out;
}

// Whether n is prime, by division with 2 and every odd number up to its root.
inline bool prime_by_division(std::uint64_t n) {
    if (n < 4) return n >= 2;
    if (n % 2 == 0) return false;
    for (std::uint64_t d = 3; d * d <= n; d += 2) {
        if (n % d == 0) return false;
    }
    return true;
}

// The candidate check's result for a number whose rest, written without
// leading zeros, is rest.
inline int candidate_code(const std::string& rest) {
    if (rest.size() > static_cast<std::size_t>(REST_MAX_DIGITS)) return RESULT_REST_TOO_LONG;
    return std::stoll(rest) > REST_LIMIT ? RESULT_REST_TOO_LARGE : RESULT_OK;
}

}  // namespace primora::testing
