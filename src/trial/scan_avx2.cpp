// The divisibility scan with AVX2: eight 32-bit primes to a 256-bit block,
// from the block table. Only its inner functions are compiled for AVX2, so
// the same binary runs on every x86-64 processor and chooses it where it can.

#include <immintrin.h>

#include <algorithm>
#include <bit>

#include "trial/kernels.h"
#include "trial/small.h"

namespace primora {

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

/* Divisibility of N by the eight primes p of one block.

   N is its low bits L = N mod 2^63 and pieces c_i < 2^32 (bits 63 + 32 (i - 1)
   on, i = 1 .. K, K <= 9: 63 + 9 * 32 = 351 bits hold every number below
   10^100, and 63 + 8 * 32 = 319 every one of 96 digits). With
   R_i = 2^(63 + 32 (i - 1)) mod p from the table,

       S = L + sum c_i R_i  ==  N  (mod p),   S < 2^63 + K 2^32 p:

   each c_i R_i < 2^52 is one 32-by-32-bit product of _mm256_mul_epu32, and
   the sum fits a 64-bit lane. Montgomery's reduction (Montgomery 1985) with
   m' = -p^-1 mod 2^32 takes it to 32 bits: q = S m' mod 2^32 makes S + q p
   a multiple of 2^32, which as q p < 2^32 p still fits the lane, and

       y = (S + q p) / 2^32  ==  S 2^-32  (mod p),   y < 2^31 + (K + 1) p,

   below 2^32. p is odd, so it divides N exactly when it divides y.

   The test is the multiply-and-compare of Granlund and Montgomery (1994):
   multiplication by p^-1 mod 2^32 permutes the 32-bit words and maps the
   multiples y = i p onto their i <= B = floor((2^32 - 1) / p), every other
   word above B; so p | y exactly when v = y p^-1 mod 2^32 <= B, for every
   y below 2^32. No divisor is missed and no other prime raises a false
   alarm. From m' = -p^-1 the kernel has y m' = -v, and s = y m' + 2^31 - 1
   (mod 2^32) is 2^31 - 1 - v as a signed word, without wrapping: at least
   the table's C = 2^31 - 1 - B (B < 2^31) exactly when v <= B.

   Lanes: _mm256_mul_epu32 reads the low half of each 64-bit lane, so an
   aligned load of a column gives a block's even primes and a load one slot
   on gives its odd ones; a shift and a blend put the eight y in 32-bit
   lanes. Two blocks are tested with one branch. */
constexpr u64 LOW_MASK = (u64{1} << LOW_BITS) - 1;

static_assert(TRIAL_LIMIT <= (1 << 20), "primes below 2^20");
static_assert((u128{1} << LOW_BITS) + u128{PIECE_COUNT + 1} * (u128{1} << PIECE_BITS) * TRIAL_LIMIT <= (u128{1} << 64),
              "S + q p fits a 64-bit lane");
static_assert(((u64{1} << LOW_BITS) >> 32) + u64{PIECE_COUNT + 1} * TRIAL_LIMIT < (u64{1} << 32) && PIECE_BITS == 32,
              "y fits a 32-bit lane");
static_assert(LOW_BITS + (PIECE_COUNT - 1) * PIECE_BITS >= tables_detail::bits_of_power_of_ten(MAX_DIGITS - 4),
              "a number of 96 digits has a piece less");
static_assert(BLOCK_PRIMES == 8 && COLUMN_LENGTH >= (BLOCK_COUNT + 1) * BLOCK_PRIMES, "a block is one 256-bit load");

constexpr unsigned LAST_LANES = (1U << (ODD_PRIME_COUNT - (BLOCK_COUNT - 1) * BLOCK_PRIMES)) - 1;

// N as the kernel takes it: the low bits and K pieces above them.
struct Pieces {
    u64 low;
    u32 piece[PIECE_COUNT];
};

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i load(const u32* p) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i load_odd(const u32* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
}

// s = 2^31 - 1 - v in each lane of block b.
template <int K>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i block_test(const BlockTable& t, int b, const __m256i* piece,
                                                                      __m256i low) {
    const int k = b * BLOCK_PRIMES;
    __m256i even = low;
    __m256i odd = low;
    // One chain of sums per half: without the empty asm statements, which
    // pin the order, the compiler would build trees of products that spill.
    for (int i = 0; i < K; ++i) {
        even = _mm256_add_epi64(even, _mm256_mul_epu32(piece[i], load(&t.column[BLOCK_POWER + i][k])));
        asm("" : "+x"(even));
    }
    for (int i = 0; i < K; ++i) {
        odd = _mm256_add_epi64(odd, _mm256_mul_epu32(piece[i], load_odd(&t.column[BLOCK_POWER + i][k])));
        asm("" : "+x"(odd));
    }
    const u32* m = &t.column[BLOCK_NEG_INV][k];
    const u32* p = &t.column[BLOCK_PRIME][k];
    const __m256i m_all = load(m);
    even = _mm256_add_epi64(even, _mm256_mul_epu32(_mm256_mul_epu32(even, m_all), load(p)));
    odd = _mm256_add_epi64(odd, _mm256_mul_epu32(_mm256_mul_epu32(odd, load_odd(m)), load_odd(p)));
    const __m256i y = _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xaa);
    return _mm256_add_epi32(_mm256_mullo_epi32(y, m_all), _mm256_set1_epi32(INT32_MAX));
}

// All ones in the lanes of block b whose prime does not divide: C > s.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i misses(const BlockTable& t, int b, __m256i s) {
    return _mm256_cmpgt_epi32(load(&t.column[BLOCK_TEST][b * BLOCK_PRIMES]), s);
}

// The lanes of block b whose prime divides, else 0; the slots past the
// last prime repeat it, and are left out.
[[gnu::target("avx2"), gnu::always_inline]] inline unsigned lanes_of(__m256i miss, int b) {
    const unsigned lanes = ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(miss))) & 0xffU;
    return b == BLOCK_COUNT - 1 ? lanes & LAST_LANES : lanes;
}

// The first block from b on, before end, with a prime dividing n, else end;
// the lanes of its primes that divide n.
template <int K>
[[gnu::target("avx2")]] int scan_blocks(const Pieces& n, int b, int end, unsigned& lanes) {
    const BlockTable& t = block_table();
    constexpr int SIZE = std::max(K, 1);
    __m256i piece[SIZE];
    for (int i = 0; i < K; ++i) piece[i] = _mm256_set1_epi64x(static_cast<long long>(n.piece[i]));
    const __m256i low = _mm256_set1_epi64x(static_cast<long long>(n.low));
    for (; b + 1 < end; b += 2) {
        const __m256i m0 = misses(t, b, block_test<K>(t, b, piece, low));
        const __m256i m1 = misses(t, b + 1, block_test<K>(t, b + 1, piece, low));
        if (_mm256_testc_si256(_mm256_and_si256(m0, m1), _mm256_set1_epi32(-1)) != 0) continue;
        if ((lanes = lanes_of(m0, b)) != 0) return b;
        if ((lanes = lanes_of(m1, b + 1)) != 0) return b + 1;
    }
    if (b < end && (lanes = lanes_of(misses(t, b, block_test<K>(t, b, piece, low)), b)) != 0) return b;
    return end;
}

// 32 bits of x from bit pos on, zero above its top limb.
u32 bits_at(const Limbs& x, int pos) {
    const int word = pos / 64;
    const int shift = pos % 64;
    if (word >= x.n) return 0;
    u64 v = x.w[word] >> shift;
    if (shift > 64 - PIECE_BITS && word + 1 < x.n) v |= x.w[word + 1] << (64 - shift);
    return static_cast<u32>(v);
}

int scan_limbs(const Limbs& x, int b, unsigned& lanes) {
    Pieces n{};
    n.low = x.w[0] & LOW_MASK;
    const int bits = 64 * (x.n - 1) + static_cast<int>(std::bit_width(x.w[x.n - 1]));
    const int count = bits > LOW_BITS ? (bits - LOW_BITS + PIECE_BITS - 1) / PIECE_BITS : 0;
    for (int i = 0; i < count; ++i) n.piece[i] = bits_at(x, LOW_BITS + PIECE_BITS * i);
    constexpr int end = BLOCK_COUNT;
    switch (count) {
        case 0:
        case 1: return scan_blocks<1>(n, b, end, lanes);
        case 2: return scan_blocks<2>(n, b, end, lanes);
        case 3: return scan_blocks<3>(n, b, end, lanes);
        case 4: return scan_blocks<4>(n, b, end, lanes);
        case 5: return scan_blocks<5>(n, b, end, lanes);
        case 6: return scan_blocks<6>(n, b, end, lanes);
        case 7: return scan_blocks<7>(n, b, end, lanes);
        case 8: return scan_blocks<8>(n, b, end, lanes);
        default: return scan_blocks<9>(n, b, end, lanes);
    }
}

int scan_word(u64 x, int b, int end, unsigned& lanes) {
    Pieces n{};
    n.low = x & LOW_MASK;
    n.piece[0] = static_cast<u32>(x >> LOW_BITS);
    return n.piece[0] == 0 ? scan_blocks<0>(n, b, end, lanes) : scan_blocks<1>(n, b, end, lanes);
}

/* The first small primes against a one-word x, sixteen at a time: the
   multiply-and-compare of Granlund and Montgomery (1994) in 32-bit lanes.
   Multiplication by p^-1 mod 2^32 permutes the 32-bit words and maps the
   multiples of p onto 0 .. B = floor((2^32 - 1) / p), so p divides a word
   y < 2^32 exactly when v = y p^-1 mod 2^32 <= B; _mm256_mullo_epi32 gives
   eight v at once, and min(v, B) == v is the unsigned comparison that AVX2
   lacks. A word of 32 bits or more is first taken below 2^32 mod each p, as
   the block scan does with longer numbers, from pieces and the powers of
   two at which they stand, mod p (every p < 3,803 < 2^12):
   - below 2^40, x = h 2^24 + l with l < 2^24 and h < 2^16, and
     y = h (2^24 mod p) + l < 2^28 + 2^24;
   - above, x = x_3 2^48 + x_2 2^32 + x_1 2^16 + x_0 in 16-bit pieces, and
     y = x_0 + sum x_i (2^(16 i) mod p) < 2^16 + 3 2^28.
   Either way y == x (mod p). Three instructions test eight primes (five or
   nine above 2^32), where the 64-bit scalar scan takes three for each. */
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i column(const u32* p) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

// The constants of that test for the small primes, one column each.
struct SmallLanes {
    alignas(32) u32 inverse[SMALL_PRIME_COUNT];  // p^-1 mod 2^32
    alignas(32) u32 bound[SMALL_PRIME_COUNT];    // floor((2^32 - 1) / p)
    alignas(32) u32 power16[SMALL_PRIME_COUNT];  // 2^16 mod p, and so on
    alignas(32) u32 power24[SMALL_PRIME_COUNT];
    alignas(32) u32 power32[SMALL_PRIME_COUNT];
    alignas(32) u32 power48[SMALL_PRIME_COUNT];
};

constexpr SmallLanes make_small_lanes() {
    SmallLanes t{};
    for (int k = 0; k < SMALL_PRIME_COUNT; ++k) {
        const u64 p = SMALL_PRIMES.prime[k];
        t.inverse[k] = static_cast<u32>(SMALL_PRIMES.inverse[k]);
        t.bound[k] = static_cast<u32>(UINT32_MAX / p);
        t.power16[k] = static_cast<u32>((u64{1} << 16) % p);
        t.power24[k] = static_cast<u32>((u64{1} << 24) % p);
        t.power32[k] = static_cast<u32>((u64{1} << 32) % p);
        t.power48[k] = static_cast<u32>((u64{1} << 48) % p);
    }
    return t;
}

constexpr SmallLanes SMALL_LANES = make_small_lanes();

// Words below 2^32, below 2^40, and any word.
enum WordSize : int { WORD_32, WORD_40, WORD_64 };

// x in pieces, as the lanes take them: the low piece and those above it.
template <int SIZE>
struct WordPieces {
    __m256i low;
    __m256i high[3];
};

template <int SIZE>
[[gnu::target("avx2"), gnu::always_inline]] inline void split_word(u64 x, WordPieces<SIZE>& w) {
    auto lanes = [](u64 v) { return static_cast<int>(static_cast<u32>(v)); };
    if constexpr (SIZE == WORD_32) {
        w.low = _mm256_set1_epi32(lanes(x));
    } else if constexpr (SIZE == WORD_40) {
        w.low = _mm256_set1_epi32(lanes(x & 0xffffffU));
        w.high[0] = _mm256_set1_epi32(lanes(x >> 24));
    } else {
        w.low = _mm256_set1_epi32(lanes(x & 0xffffU));
        for (int i = 0; i < 3; ++i) w.high[i] = _mm256_set1_epi32(lanes((x >> (16 * (i + 1))) & 0xffffU));
    }
}

template <int SIZE>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i divides(const WordPieces<SIZE>& w, int k) {
    const SmallLanes& t = SMALL_LANES;
    __m256i y = w.low;
    if constexpr (SIZE == WORD_40) {
        y = _mm256_add_epi32(y, _mm256_mullo_epi32(w.high[0], column(&t.power24[k])));
    } else if constexpr (SIZE == WORD_64) {
        y = _mm256_add_epi32(y, _mm256_mullo_epi32(w.high[0], column(&t.power16[k])));
        y = _mm256_add_epi32(y, _mm256_mullo_epi32(w.high[1], column(&t.power32[k])));
        y = _mm256_add_epi32(y, _mm256_mullo_epi32(w.high[2], column(&t.power48[k])));
    }
    const __m256i v = _mm256_mullo_epi32(y, column(&t.inverse[k]));
    return _mm256_cmpeq_epi32(_mm256_min_epu32(v, column(&t.bound[k])), v);
}

template <int SIZE>
[[gnu::target("avx2")]] int scan_small_words(u64& x, int i, int end, FactorList& found) {
    static_assert(SMALL_WORD_BATCH == 16 && SMALL_PRIME_COUNT % SMALL_WORD_BATCH == 0, "two vectors a batch");
    static_assert(SMALL_PRIME_COUNT <= 528, "every small prime below 2^12");
    const SmallPrimes& t = SMALL_PRIMES;
    WordPieces<SIZE> w;
    split_word(x, w);
    for (i -= i % SMALL_WORD_BATCH; i < end; i += SMALL_WORD_BATCH) {
        if (t.prime[i] * t.prime[i] > x) break;
        const __m256i first = divides(w, i);
        const __m256i second = divides(w, i + 8);
        const __m256i any = _mm256_or_si256(first, second);
        if (_mm256_testz_si256(any, any) != 0) continue;
        unsigned hits = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(first))) |
                        static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(second))) << 8;
        // The primes that divide x still divide it once the others are out.
        for (; hits != 0; hits &= hits - 1) {
            const int k = i + std::countr_zero(hits);
            int e = 0;
            for (; x * t.inverse[k] <= t.bound[k]; x *= t.inverse[k]) ++e;
            add_factor(found, t.prime[k], e);
        }
        if (x < SMALL_TABLE_LIMIT) return i + SMALL_WORD_BATCH;
        split_word(x, w);
    }
    return i;
}

int scan_small_word(u64& x, int i, int end, FactorList& found) {
    if (x <= UINT32_MAX) return scan_small_words<WORD_32>(x, i, end, found);
    if (x < u64{1} << 40) return scan_small_words<WORD_40>(x, i, end, found);
    return scan_small_words<WORD_64>(x, i, end, found);
}

u32 prime(int i) { return i < ODD_PRIME_COUNT ? block_table().column[BLOCK_PRIME][i] : 0; }

bool supported() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

}  // namespace

const ScanKernel AVX2_SCAN_KERNEL = {"AVX2", BLOCK_PRIMES, BLOCK_COUNT, true,           supported,
                                     prime,  scan_limbs,   scan_word,   scan_small_word};

}  // namespace primora
