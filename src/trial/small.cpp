// The one-word start of trial division: the factoring of values below 2^16
// from the table of smallest prime factors, and the scalar scan of the
// first odd primes.

#include "trial/small.h"

#include <bit>

#include "trial/word.h"

namespace primora {

namespace {

using u64 = std::uint64_t;

constexpr u64 power_of_ten(int n) { return n == 0 ? 1 : 10 * power_of_ten(n - 1); }
static_assert(power_of_ten(SHORT_DIGITS) <= SMALL_TABLE_LIMIT && power_of_ten(SHORT_DIGITS) <= TRIAL_LIMIT,
              "a short number is below the table's limit, and so are its primes");

}  // namespace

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
