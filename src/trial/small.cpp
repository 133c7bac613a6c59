// The first odd primes with their inverses for the one-word scan, built by
// the compiler, and the factoring of values below 2^16 from the table of
// smallest prime factors.

#include "trial/small.h"

#include <bit>

#include "trial/word.h"

namespace primora {

namespace {

using u64 = std::uint64_t;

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
    u64 prime[SMALL_PRIME_COUNT];
    u64 inverse[SMALL_PRIME_COUNT];
    u64 bound[SMALL_PRIME_COUNT];
};

constexpr SmallPrimes make_small_primes() {
    SmallPrimes t{};
    bool composite[SMALL_SIEVE_LIMIT] = {};
    int n = 0;
    for (int c = 3; c < SMALL_SIEVE_LIMIT && n < SMALL_PRIME_COUNT; c += 2) {
        if (composite[c]) continue;
        for (int m = c * c; m < SMALL_SIEVE_LIMIT; m += 2 * c) composite[m] = true;
        const auto p = static_cast<u64>(c);
        t.prime[n] = p;
        t.inverse[n] = inverse_mod_2_64(p);
        t.bound[n] = UINT64_MAX / p;
        ++n;
    }
    return t;
}

constexpr SmallPrimes SMALL_PRIMES = make_small_primes();
static_assert(SMALL_PRIMES.prime[SMALL_PRIME_COUNT - 1] == 3803, "the sieve reaches the last small prime");
static_assert(SMALL_PRIMES.prime[SMALL_TABLE_PRIMES - 1] == 251 && SMALL_PRIMES.prime[SMALL_TABLE_PRIMES] > 256,
              "the table's primes are the first small primes");

constexpr u64 power_of_ten(int n) { return n == 0 ? 1 : 10 * power_of_ten(n - 1); }
static_assert(power_of_ten(SHORT_DIGITS) <= SMALL_TABLE_LIMIT && power_of_ten(SHORT_DIGITS) <= TRIAL_LIMIT,
              "a short number is below the table's limit, and so are its primes");

}  // namespace

u64 small_prime(int i) { return SMALL_PRIMES.prime[i]; }

/* Factoring by the table of smallest prime factors (the sieve of
   Eratosthenes keeping, for each number, the first prime that marks it; see
   Knuth, TAOCP vol. 2, 4.5.4): the entry of x names its smallest prime p,
   whose every power is divided out by multiplications with p^-1 and tested
   by the multiply-and-compare above, until the entry says that x is 1 or a
   prime. Each step is one load from the table, which stays in the
   cache for runs of short numbers, and a few multiplications. */
void factor_by_table(u64 x, FactorList& found) {
    assert(x % 2 == 1 && x < SMALL_TABLE_LIMIT);
    const SmallFactorTable& table = small_factor_table();
    for (unsigned entry = table.index[x / 2]; entry != 0; entry = table.index[x / 2]) {
        const int k = static_cast<int>(entry) - 1;
        const u64 inverse = SMALL_PRIMES.inverse[k];
        int e = 0;
        do {
            x *= inverse;
            ++e;
        } while (x * inverse <= SMALL_PRIMES.bound[k]);
        add_factor(found, SMALL_PRIMES.prime[k], e);
    }
    if (x > 1) add_factor(found, x, 1);
}

bool trial_divide_short(DigitArray& a, FactorList& found) {
    if (digit_count > SHORT_DIGITS) return false;
    found.count = 0;
    u64 v = 0;
    for (int i = digit_count - 1; i >= 0; --i) v = v * 10 + static_cast<u64>(a.digit[i]);
    if (v == 0) return true;
    // The item of 2 is written always and kept when 2 divides.
    const int twos = std::countr_zero(v);
    found.item[0] = {2, twos};
    found.count = twos > 0 ? 1 : 0;
    // Every prime of the table's values lies below TRIAL_LIMIT: the rest is 1.
    factor_by_table(v >> twos, found);
    if (found.count > 0) {
        a.digit[0] = 1;
        digit_count = 1;
    }
    return true;
}

int scan_small(u64& x, int i, int end, FactorList& found) {
    const SmallPrimes& t = SMALL_PRIMES;
    for (i -= i % PRIMES_PER_BATCH; i < end; i += PRIMES_PER_BATCH) {
        if (t.prime[i] * t.prime[i] > x) break;
        bool hit = false;
        for (int k = i; k < i + PRIMES_PER_BATCH; ++k) hit |= x * t.inverse[k] <= t.bound[k];
        if (!hit) continue;
        unsigned hits = 0;
        for (int k = 0; k < PRIMES_PER_BATCH; ++k)
            hits |= static_cast<unsigned>(x * t.inverse[i + k] <= t.bound[i + k]) << k;
        // The primes that divide x still divide it once the others are out.
        for (; hits != 0; hits &= hits - 1) {
            const int k = i + std::countr_zero(hits);
            int e = 0;
            for (; x * t.inverse[k] <= t.bound[k]; x *= t.inverse[k]) ++e;
            add_factor(found, t.prime[k], e);
        }
        if (x < SMALL_TABLE_LIMIT) return i + PRIMES_PER_BATCH;
    }
    return i;
}

}  // namespace primora
