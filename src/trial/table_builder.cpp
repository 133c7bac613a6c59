// Computes the trial-division tables: the sieve of the odd primes and the
// constants of one group row. Shared by the build-time tool that writes the
// tables out and by builds that compute them once at start-up instead.

#include <algorithm>
#include <bit>
#include <cassert>
#include <iterator>
#include <memory>

#include "trial/tables.h"
#include "trial/word.h"

namespace primora {

namespace {

using u64 = std::uint64_t;

// Owns the rows that view points into. Since view holds raw pointers into the two vectors, the
// object has to stay where it was built, and the vectors must not grow once view is set.
struct Computed {
    std::vector<PrimeRow> primes;
    std::vector<GroupRow> groups;
    TrialTables view{};

    Computed() {
        const std::vector<std::uint32_t> odd = odd_primes_below(TRIAL_LIMIT);
        // Rounds up so that a partly filled last group gets a row: 78,497 primes make 26,166
        // groups, the last with two primes.
        const std::size_t count = (odd.size() + PRIMES_PER_GROUP - 1) / PRIMES_PER_GROUP;
        primes.assign(count, PrimeRow{});
        groups.assign(count, GroupRow{});
        for (std::size_t g = 0; g < count; ++g) {
            const std::size_t first = g * PRIMES_PER_GROUP;
            const std::size_t n = std::min<std::size_t>(PRIMES_PER_GROUP, odd.size() - first);
            std::copy_n(&odd[first], n, primes[g].p);
            build_group_row(&odd[first], static_cast<int>(n), groups[g]);
        }
        view = {static_cast<int>(odd.size()), static_cast<int>(count), primes.data(), groups.data()};
    }
};

// Appends the decimal digits of v: the table is computed at start-up in
// some builds, so this is kept cheaper than a string per number.
void put_decimal(std::string& text, std::uint32_t v) {
    char digits[10];
    int n = 0;
    // Digits come out lowest first and are appended in reverse. The do-while makes 0 print as one
    // digit, and ten places hold the largest 32-bit value.
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) text += digits[--n];
}

}  // namespace

std::vector<std::uint32_t> odd_primes_below(int limit) {
    std::vector<bool> composite(static_cast<std::size_t>(limit > 0 ? limit : 0), false);
    std::vector<std::uint32_t> primes;
    for (int i = 3; i < limit; i += 2) {
        if (composite[static_cast<std::size_t>(i)]) continue;
        primes.push_back(static_cast<std::uint32_t>(i));
        // The square is taken in long long because i * i overflows an int from i = 46,341 on. The
        // step of 2 * i passes over even multiples, whose entries are never read.
        for (long long j = static_cast<long long>(i) * i; j < limit; j += 2LL * i)
            composite[static_cast<std::size_t>(j)] = true;
    }
    return primes;
}

void build_group_row(const std::uint32_t* primes, int n, GroupRow& row) {
    assert(n >= 1 && n <= PRIMES_PER_GROUP);
    u64 modulus = 1;
    for (int s = 0; s < PRIMES_PER_GROUP; ++s) {
        // An empty slot repeats the smallest prime's test.
        const std::uint32_t p = s < n ? primes[s] : primes[0];
        assert(p % 2 == 1 && p < static_cast<std::uint32_t>(TRIAL_LIMIT));
        // Only real primes enter the modulus; the repeated prime of an empty slot must not, or M
        // would contain its square.
        if (s < n) modulus *= p;
        row.w[PRIME_INV + s] = inverse_mod_2_64(p);
    }
    // 2^64 needs the wider type. With M below 2^60, each product power * base stays below 2^120,
    // so the loop cannot overflow.
    const u128 base = (u128{1} << 64) % modulus;
    u128 power = base;
    for (int j = 0; j < POWER_COUNT; ++j) {
        row.w[POWER + j] = static_cast<u64>(power);
        power = power * base % modulus;
    }
    row.w[MODULUS] = modulus;
    row.w[MODULUS_INV] = inverse_mod_2_64(modulus);
    // The bound of the group's smallest prime is the largest of the three, so a multiple of any of
    // them passes it. For the larger primes passing is necessary but not sufficient. This relies
    // on primes[0] being the smallest.
    row.w[BOUND] = UINT64_MAX / primes[0];
}

void build_block_table(const std::vector<std::uint32_t>& odd, BlockTable& table) {
    assert(odd.size() == static_cast<std::size_t>(ODD_PRIME_COUNT));
    for (int k = 0; k < COLUMN_LENGTH; ++k) {
        // Slots past the last prime repeat it.
        const u64 p = odd[std::min<std::size_t>(static_cast<std::size_t>(k), odd.size() - 1)];
        table.column[BLOCK_PRIME][k] = static_cast<std::uint32_t>(p);
        // Cutting the negated 64-bit inverse to its low half gives -p^-1 mod 2^32, because 2^32
        // divides 2^64.
        table.column[BLOCK_NEG_INV][k] = static_cast<std::uint32_t>(0 - inverse_mod_2_64(p));
        table.column[BLOCK_TEST][k] = static_cast<std::uint32_t>(INT32_MAX - UINT32_MAX / p);
        // Entry i of the loop gets 2^(63 + 32 i) mod p. Both factors are below p, itself below
        // 2^30, so their product fits 64 bits.
        u64 power = (u64{1} << LOW_BITS) % p;
        const u64 step = (u64{1} << PIECE_BITS) % p;
        for (int i = 0; i < PIECE_COUNT; ++i) {
            table.column[BLOCK_POWER + i][k] = static_cast<std::uint32_t>(power);
            power = power * step % p;
        }
    }
}

void build_small_factor_table(const std::vector<std::uint32_t>& odd, SmallFactorTable& table) {
    std::fill(std::begin(table.index), std::end(table.index), std::uint8_t{0});
    // Each odd prime marks its odd multiples from its square on, in
    // increasing order, so the first mark of an entry is its smallest prime.
    for (std::size_t i = 0; i < odd.size(); ++i) {
        const u64 p = odd[i];
        // A composite below the limit has a prime factor no larger than its square root, so the
        // walk ends at 257 (257^2 = 66,049) and a longer prime list does no harm.
        if (p * p >= SMALL_TABLE_LIMIT) break;
        assert(i < static_cast<std::size_t>(SMALL_TABLE_PRIMES));
        for (u64 m = p * p; m < SMALL_TABLE_LIMIT; m += 2 * p) {
            // The stored value is i + 1 because 0 means unmarked. For example 45, at index 22,
            // gets 1 from the prime 3, and the later pass of 5 leaves it alone.
            if (table.index[m / 2] == 0) table.index[m / 2] = static_cast<std::uint8_t>(i + 1);
        }
    }
}

void build_factor_texts(const SmallFactorTable& table, std::vector<std::uint32_t>& start, std::string& text) {
    start.assign(FACTOR_TEXT_LIMIT + 1, 0);
    text.clear();
    text.reserve(static_cast<std::size_t>(FACTOR_TEXT_LIMIT) * 12);
    // The list must number the primes as the table's builder did, since entry - 1 indexes it.
    const std::vector<std::uint32_t> odd = odd_primes_below(1 << 8);
    for (std::uint32_t n = 2; n < static_cast<std::uint32_t>(FACTOR_TEXT_LIMIT); ++n) {
        start[n] = static_cast<std::uint32_t>(text.size());
        auto item = [&](std::uint32_t p, int k) {
            // The line's start offset doubles as the test for its first item, so start[n] has to
            // be set before item is called.
            if (start[n] != text.size()) text += " x ";
            put_decimal(text, p);
            if (k > 1) {
                text += '^';
                put_decimal(text, static_cast<std::uint32_t>(k));
            }
        };
        const int twos = std::countr_zero(n);
        if (twos > 0) item(2, twos);
        // Then each odd prime from the smallest, as the table names them.
        for (std::uint32_t x = n >> twos; x > 1;) {
            const std::uint8_t entry = table.index[x / 2];
            // Entry 0 with x > 1 means x itself is prime. For 360, the twos leave 45; entry 1
            // gives 3^2, then 5 has entry 0 and ends the line as "2^3 x 3^2 x 5".
            const std::uint32_t p = entry != 0 ? odd[entry - 1] : x;
            int k = 0;
            for (; x % p == 0; x /= p) ++k;
            item(p, k);
        }
        text += '\n';
        assert(text.size() - start[n] <= static_cast<std::size_t>(FACTOR_TEXT_SLACK));
    }
    // This closing offset ends the line of 9,999 and is taken before the slack is appended, so the
    // padding belongs to no line.
    start[FACTOR_TEXT_LIMIT] = static_cast<std::uint32_t>(text.size());
    text.append(FACTOR_TEXT_SLACK, '\0');
}

const FactorTexts& computed_factor_texts() {
    static const struct Computed {
        std::vector<std::uint32_t> start;
        std::string text;
        FactorTexts view{};
        Computed() {
            build_factor_texts(computed_small_factor_table(), start, text);
            view = {start.data(), text.data()};
        }
    } computed;
    return computed.view;
}

const SmallFactorTable& computed_small_factor_table() {
    static const std::unique_ptr<SmallFactorTable> table = [] {
        auto t = std::make_unique<SmallFactorTable>();
        build_small_factor_table(odd_primes_below(1 << 8), *t);
        return t;
    }();
    return *table;
}

const BlockTable& computed_block_table() {
    // The function-local static is built once, even if several threads make the first call
    // together. The table lives on the heap because it is too large to build comfortably on a
    // stack.
    static const std::unique_ptr<BlockTable> table = [] {
        auto t = std::make_unique<BlockTable>();
        build_block_table(odd_primes_below(TRIAL_LIMIT), *t);
        return t;
    }();
    return *table;
}

const TrialTables& computed_trial_tables() {
    static const Computed computed;
    return computed.view;
}

#ifdef PRIMORA_RUNTIME_TABLES
const TrialTables& trial_tables() { return computed_trial_tables(); }
const SmallFactorTable& small_factor_table() { return computed_small_factor_table(); }
const FactorTexts& factor_texts() { return computed_factor_texts(); }
#ifdef PRIMORA_AVX2_SCAN
const BlockTable& block_table() { return computed_block_table(); }
#endif
#endif

}  // namespace primora
