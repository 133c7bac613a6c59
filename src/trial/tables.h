// Layout of the trial-division tables, shared by the engine, the build-time
// tool that writes them out and the start-up builder that computes them in
// place: the odd primes below TRIAL_LIMIT, three to a group, with per-group
// constants for the divisibility scan.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assignment.h"
#include "digits/digits.h"
#include "trial/word.h"

namespace primora {

constexpr int PRIMES_PER_GROUP = 3;
constexpr int POWER_COUNT = 5;  // 2^64 .. 2^320 modulo each group's modulus
constexpr int MAX_LIMBS = 6;    // 10^100 < 2^333 fits six 64-bit limbs
constexpr int ROW_WORDS = POWER_COUNT + 6;

// Columns of a group row, for the group's modulus M = p0 * p1 * p2.
enum Column : int {
    POWER = 0,                             // 2^(64 j) mod M for j = 1 .. POWER_COUNT
    MODULUS = POWER_COUNT,                 // M
    MODULUS_INV = MODULUS + 1,             // M^-1 mod 2^64
    PRIME_INV = MODULUS + 2,               // p_s^-1 mod 2^64 (an empty slot repeats p_0's)
    BOUND = PRIME_INV + PRIMES_PER_GROUP,  // floor((2^64 - 1) / p_0)
};
static_assert(BOUND + 1 == ROW_WORDS, "every column of a row is named");
static_assert(POWER_COUNT == MAX_LIMBS - 1, "a power for every limb above the lowest");

namespace tables_detail {

constexpr u128 cube(u128 x) { return x * x * x; }

constexpr bool is_small_prime(int n) {
    for (int d = 2; d * d <= n; ++d) {
        if (n % d == 0) return false;
    }
    return n >= 2;
}

// How many distinct primes a number of MAX_DIGITS digits can have: the
// longest run of smallest primes whose product stays below 10^MAX_DIGITS,
// counted on the decimal length of the product (carried as a mantissa and an
// exponent, so nothing overflows).
constexpr int max_distinct_primes() {
    double mantissa = 1.0;
    int exponent = 0;
    int count = 0;
    for (int p = 2;; ++p) {
        if (!is_small_prime(p)) continue;
        mantissa *= p;
        while (mantissa >= 10.0) {
            mantissa /= 10.0;
            ++exponent;
        }
        if (exponent >= MAX_DIGITS) return count;
        ++count;
    }
}

}  // namespace tables_detail

// Three primes below TRIAL_LIMIT make a modulus below 2^60: the reduced
// value a = T / 2^64 - q M / 2^64 + M of the scan then stays below 2^64, and
// the power columns and the sum l_0 + sum c_j l_j below 2^124 + 2^64 * 5.
static_assert(tables_detail::cube(TRIAL_LIMIT - 1) < (u128{1} << 60),
              "three primes of a group fit a modulus below 2^60");
static_assert(TRIAL_LIMIT % 2 == 0 && TRIAL_LIMIT < (1 << 30), "primes and bounds fit 32 bits");

struct PrimeRow {
    std::uint32_t p[PRIMES_PER_GROUP];
};
struct GroupRow {
    std::uint64_t w[ROW_WORDS];
};

// The tables as the engine sees them: group_count rows of both arrays; the
// primes in increasing order, a missing third prime of the last group 0.
struct TrialTables {
    int odd_prime_count;  // odd primes below TRIAL_LIMIT (78,497: all but 2)
    int group_count;
    const PrimeRow* primes;
    const GroupRow* groups;
};

/* The block scan's table (the AVX2 kernel): the same odd primes in blocks of
   BLOCK_PRIMES, one 32-bit lane each, and every constant in a column of its
   own over all blocks, so that a short number reads only the columns it
   needs. BLOCK_PRIME holds p, BLOCK_NEG_INV m' = -p^-1 mod 2^32,
   BLOCK_TEST 2^31 - 1 - floor((2^32 - 1) / p), and BLOCK_POWER + i - 1 holds 2^(LOW_BITS + PIECE_BITS (i - 1)) mod p
   for i = 1 .. PIECE_COUNT: a number is its low LOW_BITS bits and PIECE_COUNT pieces of PIECE_BITS above them. Slots
   past the last prime repeat its constants, and each column ends with one block more, so that a load of a block from
   its second slot on stays inside the column. */
constexpr int ODD_PRIME_COUNT = 78497;  // the odd primes below TRIAL_LIMIT, checked by the builder
constexpr int BLOCK_PRIMES = 8;
constexpr int LOW_BITS = 63;
constexpr int PIECE_BITS = 32;
constexpr int PIECE_COUNT = 9;
constexpr int BLOCK_COUNT = (ODD_PRIME_COUNT + BLOCK_PRIMES - 1) / BLOCK_PRIMES;
constexpr int COLUMN_LENGTH = (BLOCK_COUNT + 1) * BLOCK_PRIMES;
enum BlockColumn : int {
    BLOCK_PRIME = 0,
    BLOCK_NEG_INV = 1,
    BLOCK_TEST = 2,
    BLOCK_POWER = 3,
    BLOCK_COLUMNS = BLOCK_POWER + PIECE_COUNT,
};

namespace tables_detail {

// The bit length of 10^digits, from its binary mantissa and exponent.
constexpr int bits_of_power_of_ten(int digits) {
    double mantissa = 1.0;
    int exponent = 0;
    for (int i = 0; i < digits; ++i) {
        mantissa *= 10.0;
        while (mantissa >= 2.0) {
            mantissa /= 2.0;
            ++exponent;
        }
    }
    return exponent + 1;
}

}  // namespace tables_detail

static_assert(LOW_BITS + PIECE_COUNT * PIECE_BITS >= tables_detail::bits_of_power_of_ten(MAX_DIGITS),
              "the low bits and the pieces cover every number below 10^MAX_DIGITS");

struct BlockTable {
    alignas(64) std::uint32_t column[BLOCK_COLUMNS][COLUMN_LENGTH];
};

/* The small-value table: for each odd n below SMALL_TABLE_LIMIT, entry n / 2
   is 0 when n is 1 or a prime, else i + 1 for the smallest prime factor of
   n, the i-th odd prime (from 0: 3 is the 0th). A composite below 2^16 has a
   prime factor below 2^8, and there are SMALL_TABLE_PRIMES odd primes below
   2^8, so every entry fits a byte. The limit is kept low on purpose: the
   table's 32 KiB stay in the first-level cache, where a larger table costs
   a process more in first touches of its lines than it saves. */
constexpr std::uint32_t SMALL_TABLE_LIMIT = std::uint32_t{1} << 16;
constexpr int SMALL_TABLE_PRIMES = 53;  // the odd primes below 2^8, up to 251
static_assert(SMALL_TABLE_PRIMES < 256 && SMALL_TABLE_LIMIT <= static_cast<std::uint32_t>(TRIAL_LIMIT),
              "an entry is a byte, and every prime of the table's values lies below the limit");

struct SmallFactorTable {
    std::uint8_t index[SMALL_TABLE_LIMIT / 2];
};

/* The factor lines of the numbers 2 .. FACTOR_TEXT_LIMIT - 1 as the solver
   writes them, line end included ("2^2 x 3\n" for 12): the line of n is
   text[start[n] .. start[n + 1]). FACTOR_TEXT_SLACK bytes follow the last
   line, and no line is longer, so a copy of that many bytes from the start
   of any line stays inside the text. */
constexpr int FACTOR_TEXT_LIMIT = 10000;
constexpr int FACTOR_TEXT_SLACK = 32;
static_assert(FACTOR_TEXT_LIMIT <= static_cast<int>(SMALL_TABLE_LIMIT), "the small-value table factors every line");

struct FactorTexts {
    const std::uint32_t* start;  // FACTOR_TEXT_LIMIT + 1 offsets; those of 0 and 1 are 0
    const char* text;
};

// The one way to reach the tables: written out at build time, or computed
// once at first use where the build asks for it (PRIMORA_RUNTIME_TABLES).
const TrialTables& trial_tables();

// The block table, reached the same way; only builds with the block scan
// (PRIMORA_AVX2_SCAN) have it.
const BlockTable& block_table();

// The same tables computed in memory at the first call, with the builder
// below; what trial_tables() returns under PRIMORA_RUNTIME_TABLES.
const TrialTables& computed_trial_tables();

// The small-value table, reached the same way (32 KiB).
const SmallFactorTable& small_factor_table();

// The small-value table computed in memory at the first call.
const SmallFactorTable& computed_small_factor_table();

// The small-value table from the odd primes (at least those below 2^8),
// in increasing order.
void build_small_factor_table(const std::vector<std::uint32_t>& odd, SmallFactorTable& table);

// The factor lines, reached the same way (about 150 KiB).
const FactorTexts& factor_texts();

// The factor lines computed in memory at the first call.
const FactorTexts& computed_factor_texts();

// The factor lines from the small-value table: the offsets (start) and the
// text, slack included.
void build_factor_texts(const SmallFactorTable& table, std::vector<std::uint32_t>& start, std::string& text);

// The odd primes below limit, in increasing order (a sieve of Eratosthenes).
std::vector<std::uint32_t> odd_primes_below(int limit);

// The constants of one group of n (1 to PRIMES_PER_GROUP) increasing odd
// primes below TRIAL_LIMIT, in the columns above.
void build_group_row(const std::uint32_t* primes, int n, GroupRow& row);

// The block table of the odd primes below TRIAL_LIMIT, in increasing order.
void build_block_table(const std::vector<std::uint32_t>& odd, BlockTable& table);

// The block table computed in memory at the first call (3.77 MB).
const BlockTable& computed_block_table();

}  // namespace primora
