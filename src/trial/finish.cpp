// The one-word finish of trial division: the small primes, the primality
// test, rho for a composite and the kernel's scan where rho gives up, for a
// cofactor that fits 64 bits.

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

// Divides every power of p out of the one-word x and lists it.
u64 divide_out_word(u64 x, u64 p, FactorList& found) {
    int k = 0;
    for (; x % p == 0; x /= p) ++k;
    if (k > 0) add_factor(found, p, k);
    return x;
}

// Three limits of the one-word finish, tuned on numbers of 1 to 12 digits and
// on generated-like ones:
// - SMALL_SCAN_END: how far a one-word cofactor is scanned against the small
//   primes before the primality test takes over (a batch of eight primes
//   costs eight multiplications, the test some 40 to 60 per base in
//   Montgomery form, with the bases in lockstep);
// - SCAN_RATHER_PRIMES: up to how many primes still to scan, up to the
//   square root, the scan is cheaper than rho for a composite (a rho step
//   costs about what twelve primes cost; with the AVX2 kernel's cheaper
//   scan, 9,000 to 48,000 primes give the same speed within 2%, a scan to
//   the end 14% less);
// - RHO_BUDGET: the rho steps allowed per cofactor before the scan takes
//   over again.
constexpr int SMALL_SCAN_END = SMALL_PRIME_COUNT;
constexpr int SCAN_RATHER_PRIMES = 9000;
constexpr int RHO_BUDGET = 4096;
static_assert(SMALL_SCAN_END % (PRIMES_PER_BATCH * PRIMES_PER_GROUP) == 0 && SMALL_SCAN_END % BLOCK_PRIMES == 0 &&
                  SMALL_SCAN_END % SMALL_WORD_BATCH == 0 && SMALL_SCAN_END <= SMALL_PRIME_COUNT,
              "the small scan ends at a group and at a block");

// Every part that split_word keeps has no prime below the small scan's end,
// of 12 bits, so a word holds at most five of its primes: five parts at once.
constexpr int PART_CAPACITY = 8;
static_assert(SMALL_SCAN_END == SMALL_PRIME_COUNT && 64 / 12 + 1 <= PART_CAPACITY,
              "the parts of a word fit (the last small prime, 3,803, has 12 bits)");
static_assert(static_cast<u64>(TRIAL_LIMIT) * TRIAL_LIMIT < (u64{1} << 40), "p * p of a trial prime fits a word");

// The first block whose smallest prime p has p * p > x, or the block count.
int stop_block(const ScanKernel& kernel, u64 x) {
    int lo = 0;
    int hi = kernel.block_count;
    if (x >= static_cast<u64>(TRIAL_LIMIT) * TRIAL_LIMIT) return hi;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const u64 p = kernel.prime(mid * kernel.block_primes);
        if (p * p > x) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

// Whether at most SCAN_RATHER_PRIMES primes are left to scan from block b,
// (stop_block(kernel, x) - b) * block_primes <= SCAN_RATHER_PRIMES: the
// stop, the first block whose smallest prime p has p * p > x, comes at
// block b + SCAN_RATHER_PRIMES / block_primes at the latest, which one
// prime tells.
bool scan_is_short(const ScanKernel& kernel, u64 x, int b) {
    const int last = b + SCAN_RATHER_PRIMES / kernel.block_primes;
    if (last >= kernel.block_count || x >= static_cast<u64>(TRIAL_LIMIT) * TRIAL_LIMIT)
        return last >= kernel.block_count;
    const u64 p = kernel.prime(last * kernel.block_primes);
    return p * p > x;
}

// Scans the one-word x from block b on, dividing out and listing the primes
// of each block that divides it, up to the first block whose smallest prime
// p has p * p > x (x is then 1 or a prime).
void scan_word(const ScanKernel& kernel, u64& x, int b, FactorList& found) {
    unsigned lanes = 0;
    for (int end = stop_block(kernel, x); (b = kernel.scan_word(x, b, end, lanes)) < end; ++b) {
        for (; lanes != 0; lanes &= lanes - 1) {
            const u32 q = kernel.prime(b * kernel.block_primes + std::countr_zero(lanes));
            if (q != 0) x = divide_out_word(x, q, found);
        }
        end = stop_block(kernel, x);
    }
}

// Splits the composite one-word x, which no prime below p divides, into
// primes with rho; divides those below TRIAL_LIMIT out of x and lists them,
// in any order. Returns false when the steps ran out first.
bool split_word(u64& x, u64 p, FactorList& found) {
    u64 part[PART_CAPACITY];
    int parts = 0;
    part[parts++] = x;
    int budget = RHO_BUDGET;
    // x itself is known to be composite; of the parts, those above p^2 are
    // mostly composite too, and base 2 alone tells most composites.
    for (bool composite = true; parts > 0; composite = false) {
        const u64 m = part[--parts];
        if (!composite && (m < p * p || (!is_composite_to_base_2(m) && is_prime_word(m)))) {
            if (m < static_cast<u64>(TRIAL_LIMIT) && x % m == 0) x = divide_out_word(x, m, found);
            continue;
        }
        const u64 d = rho_factor(m, budget);
        if (d == 0) return false;
        assert(parts + 2 <= PART_CAPACITY);
        part[parts++] = d;
        part[parts++] = m / d;
    }
    return true;
}

}  // namespace

u64 finish_word(const ScanKernel& kernel, u64 x, int b, FactorList& found) {
    const int count = kernel.block_count;
    bool settled = false;  // x is 1 or a prime
    if (x >= SMALL_TABLE_LIMIT && b * kernel.block_primes < SMALL_SCAN_END) {
        int stop = 0;
        if (kernel.scan_small_word != nullptr) {
            stop = kernel.scan_small_word(x, b * kernel.block_primes, SMALL_SCAN_END, found);
        } else {
            stop = scan_small(x, b * kernel.block_primes, SMALL_SCAN_END, found);
        }
        settled = stop < SMALL_SCAN_END;
        b = SMALL_SCAN_END / kernel.block_primes;
    }
    if (x < SMALL_TABLE_LIMIT) {
        // The table lists the primes of x in increasing order, above those
        // divided out before.
        factor_by_table(x, found);
        return 1;
    }
    const int first = found.count;
    if (!settled && x > 1 && b < count) {
        // No prime below p divides x: below p^2 it is a prime, else the test
        // decides, and a composite is split. Should rho run out of steps,
        // the scan finds what it left, after the primes it found.
        const u64 p = kernel.prime(b * kernel.block_primes);
        if (p * p <= x && !is_prime_word(x)) {
            if (scan_is_short(kernel, x, b) || !split_word(x, p, found)) scan_word(kernel, x, b, found);
        }
    }
    // What is left is 1, a prime, or has no prime factor below the limit.
    if (x > 1 && x < static_cast<u64>(TRIAL_LIMIT)) {
        add_factor(found, x, 1);
        x = 1;
    }
    if (found.count - first > 1) {
        std::sort(found.item + first, found.item + found.count,
                  [](const Factor& l, const Factor& r) { return l.prime < r.prime; });
    }
    return x;
}

}  // namespace primora
