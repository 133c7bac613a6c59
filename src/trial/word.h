// One-word arithmetic for the cofactors that fit 64 bits: a primality test
// that is a proof for every such number, and Pollard-Brent rho to split the
// composite ones. Both work in Montgomery form, without a division per step.
#pragma once

#include <cstdint>

namespace primora {

// Whether n is prime; exact for every n below 2^64.
bool is_prime_word(std::uint64_t n);

// A factor d of the odd composite n, 1 < d < n, or 0 when none was found
// within budget steps. The steps spent are taken off budget.
std::uint64_t rho_factor(std::uint64_t n, int& budget);

}  // namespace primora
