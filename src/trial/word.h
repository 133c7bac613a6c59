// One-word arithmetic for the cofactors that fit 64 bits: a primality test
// that is a proof for every such number, and Pollard-Brent rho to split the
// composite ones. Both work in Montgomery form, without a division per step.
#pragma once

#include <cstdint>

namespace primora {

// The double word of the one-word arithmetic (a GCC and Clang extension).
__extension__ typedef unsigned __int128 u128;

/* Inverse of an odd x modulo 2^64 by Newton's iteration (Hensel lifting):
   x * x == 1 (mod 8) for every odd x, so y = x is correct to three bits, and
   each step y = y (2 - x y) doubles the correct bits, since with
   x y = 1 + e 2^k the new product is 1 - e^2 2^(2k). Five steps give 96. */
constexpr std::uint64_t inverse_mod_2_64(std::uint64_t x) {
    std::uint64_t y = x;
    for (int i = 0; i < 5; ++i) y *= 2 - x * y;
    return y;
}

// Whether n is prime; exact for every n below 2^64.
bool is_prime_word(std::uint64_t n);

// A factor d of the odd composite n, 1 < d < n, or 0 when none was found
// within budget steps. The steps spent are taken off budget.
std::uint64_t rho_factor(std::uint64_t n, int& budget);

}  // namespace primora
