// One-word arithmetic for the cofactors that fit 64 bits: a primality test
// that is a proof for every such number, and Pollard-Brent rho to split the
// composite ones. Both work in Montgomery form, without a division per step.
#pragma once

#include <cstdint>

namespace primora {

// The double word of the one-word arithmetic (a GCC and Clang extension).
__extension__ typedef unsigned __int128 u128;

/* The double-word product a b from 32-bit halves, schoolbook style (Knuth,
   TAOCP vol. 2, 4.3.1): a b = hh 2^64 + (lh + hl) 2^32 + ll, where the middle
   column, with the carry out of ll, stays below 3 * 2^32 and so fits a word.
   WebAssembly has no 64-by-64-bit multiply into 128 bits, and compilers call
   a general 128-bit routine there that returns through memory; written out
   inline, this is about a third faster on the page's whole inputs. */
constexpr u128 mul_halves(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t LOW = 0xffffffffU;
    const std::uint64_t ll = (a & LOW) * (b & LOW);
    const std::uint64_t lh = (a & LOW) * (b >> 32);
    const std::uint64_t hl = (a >> 32) * (b & LOW);
    const std::uint64_t hh = (a >> 32) * (b >> 32);
    const std::uint64_t mid = (ll >> 32) + (lh & LOW) + (hl & LOW);
    const std::uint64_t high = hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
    return (static_cast<u128>(high) << 64) | ((ll & LOW) | (mid << 32));
}

// a b in full: one instruction where the target has it (x86-64, AArch64).
constexpr u128 mul_wide(std::uint64_t a, std::uint64_t b) {
#if defined(__wasm__)
    return mul_halves(a, b);
#else
    return static_cast<u128>(a) * b;
#endif
}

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

// True when the odd n > 1 fails the strong test to base 2 and so is
// composite; false says nothing.
bool is_composite_to_base_2(std::uint64_t n);

// A factor d of the odd composite n, 1 < d < n, or 0 when none was found
// within budget steps. The steps spent are taken off budget.
std::uint64_t rho_factor(std::uint64_t n, int& budget);

}  // namespace primora
