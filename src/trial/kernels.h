// The divisibility scan's kernels behind one interface: the portable one on
// groups of three primes, and, where the build has it, one with AVX2 on
// blocks of eight. The engine chooses one once and the tests call each.
#pragma once

#include <cstdint>
#include <span>

#include "digits/digits.h"
#include "trial/tables.h"
#include "trial/trial.h"

namespace primora {

// A value of n limbs, least significant first; the top limb is non-zero
// unless the value is 0 or 1 limb long.
struct Limbs {
    std::uint64_t w[MAX_LIMBS];
    int n;
};

// A scan of the odd primes below TRIAL_LIMIT in increasing order, a block
// of block_primes at a time: block b holds primes b * block_primes on. A
// scan reports the first block whose test fires, never one past the first
// block with a divisor, and in lanes (bit s for prime s of the block) the
// primes that may divide, never fewer than do; an exact kernel reports the
// first block with a divisor and exactly its primes that divide. Every
// prime reported is confirmed by dividing.
struct ScanKernel {
    const char* name;
    int block_primes;
    int block_count;
    bool exact;
    // Whether this processor can run the kernel.
    bool (*supported)();
    // Prime i of the scan's order, 0 past the last one.
    std::uint32_t (*prime)(int i);
    // The scan of x (of two or more limbs, below 10^MAX_DIGITS) from block
    // b on; block_count when no test fires.
    int (*scan)(const Limbs& x, int b, unsigned& lanes);
    // The scan of the one-word x from block b on, before end; end when no
    // test fires.
    int (*scan_word)(std::uint64_t x, int b, int end, unsigned& lanes);
    // Where the kernel has it (else null), scan_small of trial/small.h, with
    // end a multiple of SMALL_WORD_BATCH.
    int (*scan_small_word)(std::uint64_t& x, int i, int end, FactorList& found);
};

// The batch of the kernels' scan_small_word: two vectors of eight primes.
constexpr int SMALL_WORD_BATCH = 16;

// Every kernel of this build, the portable one first.
std::span<const ScanKernel* const> scan_kernels();

// trial_divide with the given kernel, which the processor must support.
void trial_divide_with(const ScanKernel& kernel, DigitArray& a, FactorList& found);

#ifdef PRIMORA_AVX2_SCAN
extern const ScanKernel AVX2_SCAN_KERNEL;
#endif

}  // namespace primora
