// Trial division engine shared by the solver and the candidate check. The
// number is converted once to 64-bit limbs, scanned against precomputed
// groups of three primes, and written back to the digit array at the end;
// a number of one word is finished in trial/finish.cpp.

#include "trial/trial.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "trial/kernels.h"
#include "trial/small.h"
#include "trial/tables.h"
#include "trial/word.h"

namespace primora {

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

static_assert(MAX_FACTORS >= tables_detail::max_distinct_primes(),
              "a number of MAX_DIGITS digits has room for all its distinct primes");

// Up to 19 digits make one word: 10^19 < 2^64.
constexpr int WORD_DIGITS = 19;

void normalize(Limbs& x) {
    while (x.n > 1 && x.w[x.n - 1] == 0) --x.n;
}

void load_limbs(const DigitArray& a, Limbs& x) {
    assert(digit_count <= MAX_DIGITS);
    x.w[0] = 0;
    x.n = 1;
    for (int i = digit_count - 1; i >= 0;) {
        // Up to 19 digits at a time: 10^19 < 2^64.
        u64 chunk = 0;
        u64 scale = 1;
        for (int k = 0; k < WORD_DIGITS && i >= 0; ++k, --i) {
            chunk = chunk * 10 + static_cast<u64>(a.digit[i]);
            scale *= 10;
        }
        u64 carry = chunk;
        for (int j = 0; j < x.n; ++j) {
            const u128 t = mul_wide(x.w[j], scale) + carry;
            x.w[j] = static_cast<u64>(t);
            carry = static_cast<u64>(t >> 64);
        }
        // Below 10^MAX_DIGITS the value always fits.
        assert(carry == 0 || x.n < MAX_LIMBS);
        if (carry != 0 && x.n < MAX_LIMBS) x.w[x.n++] = carry;
    }
}

// Divides x in place by d < 2^32 and returns the remainder. Each limb is
// taken in two 32-bit halves, so every step is a 64-by-64-bit division.
u32 divide_limbs(Limbs& x, u32 d) {
    u64 r = 0;
    for (int i = x.n - 1; i >= 0; --i) {
        const u64 high = (r << 32) | (x.w[i] >> 32);
        const u64 qh = high / d;
        r = high % d;
        const u64 low = (r << 32) | (x.w[i] & 0xffffffffU);
        const u64 ql = low / d;
        r = low % d;
        x.w[i] = (qh << 32) | ql;
    }
    normalize(x);
    return static_cast<u32>(r);
}

void store_word(u64 v, DigitArray& a) {
    // Division by the constant 10 is a multiplication.
    int count = 0;
    do {
        a.digit[count++] = static_cast<std::int32_t>(v % 10);
        v /= 10;
    } while (v != 0);
    digit_count = count;
}

void store_digits(Limbs x, DigitArray& a) {
    int count = 0;
    if (x.n == 1) {
        store_word(x.w[0], a);
        return;
    }
    // Nine digits a division: 10^9 is the largest power of ten below 2^32.
    constexpr int DIGITS_PER_DIVISION = 9;
    constexpr u32 DIVISION_BASE = 1000000000;
    for (;;) {
        u32 r = divide_limbs(x, DIVISION_BASE);
        const bool last = x.n == 1 && x.w[0] == 0;
        for (int k = 0; k < DIGITS_PER_DIVISION && count < MAX_DIGITS && (!last || r != 0 || count == 0); ++k) {
            a.digit[count++] = static_cast<std::int32_t>(r % 10);
            r /= 10;
        }
        if (last) break;
    }
    digit_count = count;
}

void divide_out(Limbs& x, u32 p, FactorList& found) {
    int k = 0;
    for (Limbs t = x; divide_limbs(t, p) == 0; t = x) {
        x = t;
        ++k;
    }
    if (k > 0) add_factor(found, p, k);
}

void divide_out_twos(Limbs& x, FactorList& found) {
    int words = 0;
    while (words + 1 < x.n && x.w[words] == 0) ++words;
    const int bits = std::countr_zero(x.w[words]);
    if (words == 0 && bits == 0) return;
    for (int i = 0; i + words < x.n; ++i) x.w[i] = x.w[i + words];
    x.n -= words;
    if (bits != 0) {
        for (int i = 0; i < x.n; ++i) {
            x.w[i] >>= bits;
            if (i + 1 < x.n) x.w[i] |= x.w[i + 1] << (64 - bits);
        }
    }
    normalize(x);
    add_factor(found, 2, 64 * words + bits);
}

/* Divisibility of N = sum l_j 2^(64 j) by the three primes of one group.

   With the powers c_j = 2^(64 j) mod M precomputed, T = l_0 + sum c_j l_j is
   congruent to N mod M. Montgomery's reduction (Montgomery 1985) brings T to
   one word without any division: with q = (T mod 2^64) * M^-1 mod 2^64, the
   product q M agrees with T in its low word, so T - q M is an exact multiple
   of 2^64 and

       a = floor(T / 2^64) - floor(q M / 2^64) + M  ==  T 2^-64  (mod M).

   The bounds: M < 2^60 (three primes below 2^20, asserted with the tables),
   so each c_j < 2^60 and, with at most five terms besides l_0,
   T < 2^64 + 5 * 2^64 * 2^60 < 2^127: the sum fits 128 bits. Then
   floor(T / 2^64) < 1 + 5 * 2^60 and 0 <= floor(q M / 2^64) < M, so
   0 < a < 1 + 5 * 2^60 + 2^60 < 2^63: a is positive and fits one word. A
   prime p of M divides N exactly when it divides a, since 2 is invertible
   mod p.

   The test of p | a is the multiply-and-compare of Granlund and Montgomery
   (1994): multiplication by the odd p is a bijection on the words mod 2^64,
   mapping the multiples a = p i (0 <= i <= (2^64 - 1) / p) onto the i
   themselves; so p divides a exactly when a p^-1 mod 2^64 <=
   floor((2^64 - 1) / p). The group compares all three products with the
   bound of its smallest prime, which is the largest of the three bounds: a
   divisor is never missed, and the rare false alarm (a p^-1 between the
   bounds) costs one division that finds nothing, as every hit is confirmed
   by dividing.

   A group thus costs n - 1 wide products, two for the reduction and three
   short ones for the tests, with no dependency between groups. */
template <int N>
bool group_divides(const u64* row, const u64* l) {
    u64 a;
    if constexpr (N == 1) {
        a = l[0];
    } else {
        u128 t = l[0];
        for (int j = 1; j < N; ++j) t += mul_wide(l[j], row[POWER + j - 1]);
        const u64 q = static_cast<u64>(t) * row[MODULUS_INV];
        const u64 h = static_cast<u64>(mul_wide(q, row[MODULUS]) >> 64);
        a = static_cast<u64>(t >> 64) + row[MODULUS] - h;
    }
    const u64 bound = row[BOUND];
    return (a * row[PRIME_INV] <= bound) | (a * row[PRIME_INV + 1] <= bound) | (a * row[PRIME_INV + 2] <= bound);
}

// First group from g on, before end, that divides the value, else end.
template <int N>
int scan_groups(const GroupRow* groups, const u64* l, int g, int end) {
    for (; g < end; ++g) {
        if (group_divides<N>(groups[g].w, l)) return g;
    }
    return end;
}

// The multi-limb scan: the first group from g on that divides x (of two or
// more limbs), else the group count.
int scan(const TrialTables& tables, const Limbs& x, int g) {
    const GroupRow* groups = tables.groups;
    const int end = tables.group_count;
    switch (x.n) {
        case 2: return scan_groups<2>(groups, x.w, g, end);
        case 3: return scan_groups<3>(groups, x.w, g, end);
        case 4: return scan_groups<4>(groups, x.w, g, end);
        case 5: return scan_groups<5>(groups, x.w, g, end);
        default: return scan_groups<6>(groups, x.w, g, end);
    }
}

// The portable kernel: the scans above over the group tables.
constexpr int GROUP_COUNT = (ODD_PRIME_COUNT + PRIMES_PER_GROUP - 1) / PRIMES_PER_GROUP;

u32 group_prime(int i) {
    return i < GROUP_COUNT * PRIMES_PER_GROUP ? trial_tables().primes[i / PRIMES_PER_GROUP].p[i % PRIMES_PER_GROUP] : 0;
}
// A group reports its three primes, to be confirmed by dividing.
constexpr unsigned GROUP_LANES = (1U << PRIMES_PER_GROUP) - 1;

int scan_limbs(const Limbs& x, int g, unsigned& lanes) {
    lanes = GROUP_LANES;
    return scan(trial_tables(), x, g);
}
int scan_groups_word(u64 x, int g, int end, unsigned& lanes) {
    lanes = GROUP_LANES;
    return scan_groups<1>(trial_tables().groups, &x, g, end);
}
bool always_supported() { return true; }

constexpr ScanKernel PORTABLE_SCAN_KERNEL = {
    "portable",  PRIMES_PER_GROUP, GROUP_COUNT,      false,   always_supported,
    group_prime, scan_limbs,       scan_groups_word, nullptr,
};

#ifdef PRIMORA_AVX2_SCAN
constexpr const ScanKernel* KERNELS[] = {&PORTABLE_SCAN_KERNEL, &AVX2_SCAN_KERNEL};
#else
constexpr const ScanKernel* KERNELS[] = {&PORTABLE_SCAN_KERNEL};
#endif

// The kernel of every trial division, chosen once, at the first: the last
// of the table that the processor supports.
const ScanKernel& chosen_kernel() {
    static const ScanKernel* const chosen = [] {
        const ScanKernel* k = KERNELS[0];
        for (const ScanKernel* c : KERNELS) {
            if (c->supported()) k = c;
        }
        return k;
    }();
    return *chosen;
}

}  // namespace

std::span<const ScanKernel* const> scan_kernels() { return KERNELS; }

void trial_divide_with(const ScanKernel& kernel, DigitArray& a, FactorList& found) {
    found.count = 0;
    if (digit_count <= WORD_DIGITS) {
        // One word from the start: its value, its twos, and the finish.
        u64 v = 0;
        for (int i = digit_count - 1; i >= 0; --i) v = v * 10 + static_cast<u64>(a.digit[i]);
        if (v == 0) return;
        // The item of 2 is written always and kept when 2 divides.
        const int twos = std::countr_zero(v);
        found.item[0] = {2, twos};
        found.count = twos > 0 ? 1 : 0;
        v = finish_word(kernel, v >> twos, 0, found);
        if (found.count > 0) store_word(v, a);
        return;
    }
    if (number_is_zero(a) != 0) return;
    Limbs x{};
    load_limbs(a, x);
    divide_out_twos(x, found);
    int b = 0;
    unsigned lanes = 0;
    while (x.n > 1) {
        b = kernel.scan(x, b, lanes);
        if (b >= kernel.block_count) break;
        for (; lanes != 0; lanes &= lanes - 1) {
            const u32 p = kernel.prime(b * kernel.block_primes + std::countr_zero(lanes));
            if (p != 0) divide_out(x, p, found);
        }
        ++b;
    }
    if (x.n == 1) x.w[0] = finish_word(kernel, x.w[0], b, found);
    if (found.count > 0) store_digits(x, a);
}

void trial_divide(DigitArray& a, FactorList& found) {
    if (!trial_divide_short(a, found)) trial_divide_with(chosen_kernel(), a, found);
}

// Choosing the kernel reaches its table, and computes it where the build
// asks for that.
void prepare_trial_tables() {
    static_cast<void>(chosen_kernel().prime(0));
    static_cast<void>(small_factor_table());
}

}  // namespace primora
