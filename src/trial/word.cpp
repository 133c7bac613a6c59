// Primality and splitting of one-word cofactors. Every multiplication
// modulo n is Montgomery's, so the loops run on multiplies, shifts and
// compares alone.

#include "trial/word.h"

#include <bit>
#include <cassert>

namespace primora {

namespace {

using u64 = std::uint64_t;

/* Multiplication modulo an odd n < 2^64 in Montgomery form (Montgomery 1985).

   A residue a is kept as a R mod n with R = 2^64. For a product t < n R,
   with m = (t mod R) n^-1 mod R, the product m n agrees with t in its low
   word, so t - m n is an exact multiple of R and

       (t - m n) / R  =  floor(t / R) - floor(m n / R)  ==  t R^-1  (mod n)

   lies strictly between -n and n: one conditional addition of n makes it
   the canonical residue. The product of two residues below n is below n R,
   so mul(a R, b R) = a b R, and canonical residues compare as values. */
struct Montgomery {
    u64 n;
    u64 inverse;    // n^-1 mod 2^64
    u64 one;        // R mod n
    u64 minus_one;  // -R mod n
    u64 r_squared;  // R^2 mod n

    explicit Montgomery(u64 modulus)
        : n(modulus),
          inverse(inverse_mod_2_64(modulus)),
          one((0 - modulus) % modulus),
          minus_one(modulus - one),
          r_squared(static_cast<u64>(static_cast<u128>(one) * one % modulus)) {
        assert(modulus % 2 == 1 && modulus > 1);
    }

    [[nodiscard]] u64 reduce(u128 t) const {
        const u64 m = static_cast<u64>(t) * inverse;
        const u64 high = static_cast<u64>(t >> 64);
        const u64 mn = static_cast<u64>(mul_wide(m, n) >> 64);
        return high >= mn ? high - mn : high - mn + n;
    }
    [[nodiscard]] u64 mul(u64 a, u64 b) const { return reduce(mul_wide(a, b)); }
    // The reduction without its correction: below 2n, congruent to t R^-1.
    [[nodiscard]] u64 reduce_lazy(u128 t) const {
        const u64 m = static_cast<u64>(t) * inverse;
        return static_cast<u64>(t >> 64) + n - static_cast<u64>(mul_wide(m, n) >> 64);
    }
    [[nodiscard]] u64 to_form(u64 a) const { return mul(a % n, r_squared); }
    // a + b mod n for a, b < n, without overflowing 64 bits.
    [[nodiscard]] u64 add(u64 a, u64 b) const { return a >= n - b ? a - (n - b) : a + b; }
};

static_assert(inverse_mod_2_64(999983) * 999983 == 1, "five Newton steps reach 64 bits");
static_assert(inverse_mod_2_64(~u64{0}) * ~u64{0} == 1, "five Newton steps reach 64 bits");

/* Strong probable-prime test to K bases at once (Miller 1976, Rabin 1980).

   Write n - 1 = d 2^s with d odd. A prime n makes every base a (not a
   multiple of n) satisfy a^d == 1 or a^(d 2^i) == -1 for some i < s; a
   composite n satisfies this for at most a quarter of the bases. The bases
   below are sets for which no composite below the stated bound passes them
   all:
   - {2, 3} below 1,373,653 (the smallest strong pseudoprime to both): from
     Pomerance, Selfridge and Wagstaff, "The pseudoprimes to 25 * 10^9",
     Math. Comp. 35 (1980), and in Jaeschke's table of such bounds for the
     first prime bases, "On strong pseudoprimes to several bases", Math.
     Comp. 61 (1993);
   - the sets of two to six larger bases, and the seven bases that cover
     every n < 2^64, from the table of best known base sets for the strong
     test (miller-rabin.appspot.com); the seven bases are Jim Sinclair's
     (2011). The checks up to 2^64 rest on Feitsma and Galway's list of every
     strong pseudoprime to base 2 below 2^64.
   A base that is a multiple of n says nothing and counts as passed; every
   composite divisor of a base within its set's range fails another base of
   the set.

   All bases share the exponent d, so their powers are computed in lockstep:
   K independent multiplication chains fill the multiplier's pipeline, and K
   bases cost little more than one. */
template <int K>
bool passes_bases(const Montgomery& m, const u64 (&bases)[K]) {
    const int s = std::countr_zero(m.n - 1);
    const u64 d = (m.n - 1) >> s;
    u64 base[K];
    u64 x[K];
    for (int k = 0; k < K; ++k) {
        base[k] = m.to_form(bases[k]);
        x[k] = m.one;
    }
    for (int bit = static_cast<int>(std::bit_width(d)) - 1; bit >= 0; --bit) {
        for (int k = 0; k < K; ++k) x[k] = m.mul(x[k], x[k]);
        if (((d >> bit) & 1) != 0) {
            for (int k = 0; k < K; ++k) x[k] = m.mul(x[k], base[k]);
        }
    }
    bool passed[K];
    for (int k = 0; k < K; ++k) passed[k] = base[k] == 0 || x[k] == m.one || x[k] == m.minus_one;
    for (int i = 1; i < s; ++i) {
        for (int k = 0; k < K; ++k) {
            if (passed[k]) continue;
            x[k] = m.mul(x[k], x[k]);
            if (x[k] == m.minus_one) passed[k] = true;
        }
    }
    for (int k = 0; k < K; ++k) {
        if (!passed[k]) return false;
    }
    return true;
}

constexpr u64 BASES_1373653[] = {2, 3};
constexpr u64 BASES_1050535501[] = {336781006125, 9639812373923155};
constexpr u64 BASES_350269456337[] = {4230279247111683200, 14694767155120705706U, 16641139526367750375U};
constexpr u64 BASES_55245642489451[] = {2, 141889084524735, 1199124725622454117, 11096072698276303650U};
constexpr u64 BASES_7999252175582851[] = {2, 4130806001517, 149795463772692060, 186635894390467037,
                                          3967304179347715805};
constexpr u64 BASES_585226005592931977[] = {
    2, 123635709730000, 9233062284813009, 43835965440333360, 761179012939631437, 1263739024124850375};
constexpr u64 BASES_ALL[] = {2, 325, 9375, 28178, 450775, 9780504, 1795265022};

// Each bound is the smallest composite that passes the bases of its own set
// and the first number handed to the next set.
bool passes_miller_rabin(u64 n) {
    const Montgomery m(n);
    if (n < 1373653) return passes_bases(m, BASES_1373653);
    if (n < 1050535501) return passes_bases(m, BASES_1050535501);
    if (n < 350269456337) return passes_bases(m, BASES_350269456337);
    if (n < 55245642489451) return passes_bases(m, BASES_55245642489451);
    if (n < 7999252175582851) return passes_bases(m, BASES_7999252175582851);
    if (n < 585226005592931977) return passes_bases(m, BASES_585226005592931977);
    return passes_bases(m, BASES_ALL);
}

// gcd(a, b) for odd b, by Stein's binary method: with both odd, the
// difference is even and its odd part replaces the larger one.
u64 gcd_odd(u64 a, u64 b) {
    if (a == 0) return b;
    a >>= std::countr_zero(a);
    while (a != b) {
        const u64 smaller = a < b ? a : b;
        const u64 difference = a < b ? b - a : a - b;
        a = smaller;
        b = difference >> std::countr_zero(difference);
    }
    return a;
}

// Steps between two gcds: one gcd costs about as much as a dozen steps.
constexpr int GCD_BATCH = 64;

// Below this bound rho keeps its residues below 3n rather than below n,
// which saves the final comparison of every reduction: products of two such
// residues stay below 9 n^2 < n 2^64, the reduction's input bound.
constexpr u64 LAZY_LIMIT = u64{1} << 60;
static_assert(static_cast<u128>(9) * LAZY_LIMIT <= static_cast<u128>(1) << 64, "9 n^2 < n 2^64 below the bound");

// Walks of rho run side by side: their multiplication chains are
// independent, so the multiplier works on two at once.
constexpr int WALKS = 2;

/* One search of Brent's, with WALKS walks of the maps y -> y^2 + c for the
   constants c0, c0 + 1, ...; see rho_factor. Returns a factor of n, n when
   no walk gave a proper one (each cycle closed modulo n itself), or 1 when
   the budget ran out. With LAZY, a reduction ends without its correction, so
   a residue is below 2n, and below 3n after c is added; differences and gcds
   are those of the canonical residues up to multiples of n. */
template <bool LAZY>
u64 brent_search(const Montgomery& m, u64 c0, int& budget) {
    const u64 n = m.n;
    auto mul = [&](u64 a, u64 b) { return LAZY ? m.reduce_lazy(mul_wide(a, b)) : m.mul(a, b); };
    auto next = [&](u64 y, u64 c) { return LAZY ? mul(y, y) + c : m.add(m.mul(y, y), c); };
    auto distance = [](u64 a, u64 b) { return a > b ? a - b : b - a; };
    u64 c[WALKS];
    u64 y[WALKS];
    u64 x[WALKS];
    u64 saved[WALKS];
    u64 product[WALKS];
    for (int w = 0; w < WALKS; ++w) {
        c[w] = c0 + static_cast<u64>(w);
        y[w] = x[w] = saved[w] = product[w] = m.one;
    }
    u64 g = 1;
    int steps = 0;
    for (int r = 1; g == 1 && budget > 0; r *= 2) {
        for (int w = 0; w < WALKS; ++w) x[w] = y[w];
        for (int i = 0; i < r; ++i) {
            for (int w = 0; w < WALKS; ++w) y[w] = next(y[w], c[w]);
        }
        budget -= WALKS * r;
        for (int k = 0; k < r && g == 1; k += GCD_BATCH) {
            for (int w = 0; w < WALKS; ++w) saved[w] = y[w];
            steps = r - k < GCD_BATCH ? r - k : GCD_BATCH;
            for (int i = 0; i < steps; ++i) {
                for (int w = 0; w < WALKS; ++w) {
                    y[w] = next(y[w], c[w]);
                    product[w] = mul(product[w], distance(x[w], y[w]));
                }
            }
            budget -= WALKS * steps;
            u64 all = product[0];
            for (int w = 1; w < WALKS; ++w) all = mul(all, product[w]);
            g = gcd_odd(all, n);
        }
    }
    if (g != n) return g;
    // Each prime of n divides the product of some walk, in its last batch:
    // the batches are replayed one step at a time, until a step shares a
    // proper factor with n.
    for (int w = 0; w < WALKS; ++w) {
        u64 s = saved[w];
        for (int i = 0; i < steps; ++i) {
            s = next(s, c[w]);
            const u64 d = gcd_odd(distance(x[w], s), n);
            if (d == n) break;  // this walk's cycle closed modulo n
            if (d != 1) return d;
        }
    }
    return n;
}

}  // namespace

bool is_composite_to_base_2(u64 n) {
    static constexpr u64 BASE_2[] = {2};
    return !passes_bases(Montgomery(n), BASE_2);
}

bool is_prime_word(u64 n) {
    if (n < 2) return false;
    if (n % 2 == 0) return n == 2;
    if (n % 3 == 0) return n == 3;
    if (n < 25) return true;
    return passes_miller_rabin(n);
}

/* Pollard's rho with Brent's cycle search (Pollard 1975, Brent 1980).

   The map y -> y^2 + c mod n, seen modulo an unknown prime p of n, runs into
   a cycle after about sqrt(p) steps; then two iterates agree mod p and their
   difference shares p with n. Brent compares the iterate at each power of
   two, x, with the ones that follow it, and multiplies the differences
   together mod n so that one gcd serves GCD_BATCH steps. When the product
   has caught every prime of n at once (the gcd is n), the batch is replayed
   one step at a time from its start; when even that gives n, the cycle
   closed mod n itself and another constant c starts over. The residues stay
   in Montgomery form, which changes neither the map's cycles nor the gcds,
   as R is prime to n.

   Each step is latency-bound: the square, its reduction and the next square
   form one chain of dependent multiplications, which leaves the multiplier
   idle half the time. So WALKS walks with their own constants run in
   lockstep on one processor, as rho runs on several (Brent, "Parallel
   algorithms for integer factorisation", 1990: m independent walks meet a
   prime after about 1 / sqrt(m) of the steps of one); the products of all
   of them share one gcd, and the first walk to meet a prime ends the search.
   Two walks take about 0.71 of the steps, at little more than one walk's
   cost a step. The budget counts the steps of every walk. */
u64 rho_factor(u64 n, int& budget) {
    const Montgomery m(n);
    for (u64 c = 1; budget > 0 && c + WALKS - 1 < n; c += WALKS) {
        const u64 g = n < LAZY_LIMIT ? brent_search<true>(m, c, budget) : brent_search<false>(m, c, budget);
        if (g == 1) return 0;
        if (g != n) return g;
    }
    return 0;
}

}  // namespace primora
