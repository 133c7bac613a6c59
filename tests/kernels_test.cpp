// Every scan kernel of the build, called explicitly through the kernel table,
// on the same numbers: each prime of the table found in its block at every
// length, the first divisor found from the start, and the whole engine with
// each kernel against known factorisations and against the portable kernel.
// A kernel that this processor cannot run is skipped with a message.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/decimal_text.h"
#include "support/every_integer.h"
#include "support/plain_division.h"
#include "support/primes.h"
#include "support/random_numbers.h"
#include "support/results.h"
#include "trial/kernels.h"
#include "trial/small.h"
#include "trial/word.h"

namespace primora {
namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

const std::vector<u32>& odd_primes() {
    static const std::vector<u32> odd(testing::trial_primes().begin() + 1, testing::trial_primes().end());
    return odd;
}

u32 odd_prime(int i) { return odd_primes()[static_cast<std::size_t>(i)]; }

// The first primes above TRIAL_LIMIT (all below 2^20): factors that no
// kernel may report.
const std::vector<u32>& rough_primes() {
    static const std::vector<u32> rough = [] {
        std::vector<u32> out;
        for (u32 n = TRIAL_LIMIT + 1; out.size() < 16; n += 2) {
            bool prime = true;
            for (const u32 p : testing::trial_primes()) {
                if (p * p > n) break;
                if (n % p == 0) prime = false;
            }
            if (prime) out.push_back(n);
        }
        return out;
    }();
    return rough;
}

void multiply(Limbs& x, u32 m) {
    u64 carry = 0;
    for (int i = 0; i < x.n; ++i) {
        const u128 t = static_cast<u128>(x.w[i]) * m + carry;
        x.w[i] = static_cast<u64>(t);
        carry = static_cast<u64>(t >> 64);
    }
    if (carry != 0) x.w[x.n++] = carry;
}

// p times the first k rough primes.
Limbs rough_times(int k, u32 p) {
    Limbs x{};
    x.w[0] = p;
    x.n = 1;
    for (int i = 0; i < k; ++i) multiply(x, rough_primes()[static_cast<std::size_t>(i)]);
    return x;
}

// The same as decimal text, for the engine.
std::string rough_text(int k) {
    std::string text = "1";
    for (int i = 0; i < k; ++i) text = testing::decimal_times(text, rough_primes()[static_cast<std::size_t>(i)]);
    return text;
}

class KernelTest : public ::testing::TestWithParam<const ScanKernel*> {
  protected:
    void SetUp() override {
        if (!GetParam()->supported()) GTEST_SKIP() << "this processor cannot run the " << GetParam()->name << " kernel";
    }
    const ScanKernel& kernel() const { return *GetParam(); }
    int block_of(int i) const { return i / kernel().block_primes; }
    unsigned lane_of(int i) const { return 1U << (i % kernel().block_primes); }
};

std::string kernel_name(const ::testing::TestParamInfo<const ScanKernel*>& info) { return info.param->name; }

INSTANTIATE_TEST_SUITE_P(Kernels, KernelTest, ::testing::ValuesIn(scan_kernels().begin(), scan_kernels().end()),
                         kernel_name);

TEST_P(KernelTest, ListsTheOddPrimesInOrder) {
    for (int i = 0; i < kernel().block_count * kernel().block_primes; ++i) {
        const u32 expected = i < ODD_PRIME_COUNT ? odd_prime(i) : 0;
        ASSERT_EQ(kernel().prime(i), expected) << i;
    }
}

// Every prime of the table times rough numbers of 3 to 15 primes (2 to 6
// limbs, every count of pieces), scanned from its own block and, for an
// exact kernel, from the block before: the block, and the prime's lane.
TEST_P(KernelTest, FindsEveryPrimeInItsBlockAtEveryLength) {
    for (int k = 3; k <= 15; ++k) {
        SCOPED_TRACE(k);
        for (int i = 0; i < ODD_PRIME_COUNT; ++i) {
            const Limbs x = rough_times(k, odd_prime(i));
            if (x.n < 2) continue;
            const int b = block_of(i);
            unsigned lanes = 0;
            const int from = kernel().exact ? std::max(b - 1, 0) : b;
            ASSERT_EQ(kernel().scan(x, from, lanes), b) << odd_prime(i);
            ASSERT_TRUE((lanes & lane_of(i)) != 0) << odd_prime(i);
            if (kernel().exact) {
                ASSERT_EQ(lanes, lane_of(i)) << odd_prime(i);
            }
        }
    }
}

// The same for one word: below 2^63 (no piece), for every prime, and from
// 2^63 on (one piece), for every 97th and the last, times a prime above the
// limit.
TEST_P(KernelTest, FindsEveryPrimeInItsBlockInAWord) {
    std::vector<std::pair<int, u64>> words;
    for (int k = 1; k <= 2; ++k) {
        for (int i = 0; i < ODD_PRIME_COUNT; ++i) words.emplace_back(i, rough_times(k, odd_prime(i)).w[0]);
    }
    std::vector<int> sample = {ODD_PRIME_COUNT - 1};
    for (int i = 0; i < ODD_PRIME_COUNT; i += 97) sample.push_back(i);
    for (const int i : sample) {
        const u64 p = odd_prime(i);
        u64 q = ((u64{1} << 63) + p - 1) / p;
        while (!is_prime_word(q)) ++q;
        ASSERT_TRUE(q > static_cast<u64>(TRIAL_LIMIT) && q <= UINT64_MAX / p);
        words.emplace_back(i, p * q);
    }
    for (const auto& [i, x] : words) {
        const int b = block_of(i);
        unsigned lanes = 0;
        const int from = kernel().exact ? std::max(b - 1, 0) : b;
        ASSERT_EQ(kernel().scan_word(x, from, kernel().block_count, lanes), b) << x;
        ASSERT_TRUE((lanes & lane_of(i)) != 0) << x;
        if (kernel().exact) {
            ASSERT_EQ(lanes, lane_of(i)) << x;
        }
    }
}

// The primes at the edges: of the table (3, 5, 999,983), and the first and
// last of blocks of either size.
std::vector<int> edge_indices() {
    std::vector<int> out = {0, 1, ODD_PRIME_COUNT - 1};
    for (const int size : {PRIMES_PER_GROUP, BLOCK_PRIMES}) {
        for (const int b : {0, 1, 2, 777, 4000, ODD_PRIME_COUNT / size - 1}) {
            out.push_back(b * size);
            out.push_back(b * size + size - 1);
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// From the start, with one divisor at an edge: no block past its own, and
// there its lane; an exact kernel stops nowhere else, then finds nothing.
TEST_P(KernelTest, FindsTheFirstDivisorFromTheStart) {
    for (const int k : {3, 8, 15}) {
        for (const int i : edge_indices()) {
            SCOPED_TRACE(::testing::Message() << k << " rough primes times " << odd_prime(i));
            const Limbs x = rough_times(k, odd_prime(i));
            unsigned lanes = 0;
            int b = -1;
            do {
                b = kernel().scan(x, b + 1, lanes);
                ASSERT_TRUE(!kernel().exact || b == block_of(i));
            } while (b < block_of(i));
            ASSERT_EQ(b, block_of(i));
            ASSERT_TRUE((lanes & lane_of(i)) != 0);
            if (kernel().exact) {
                ASSERT_EQ(kernel().scan(x, b + 1, lanes), kernel().block_count);
            }
        }
    }
}

// Two primes of one block, and the last of a block with the first of the
// next: both lanes, in both blocks.
TEST_P(KernelTest, ReportsEveryDivisorOfABlock) {
    const int n = kernel().block_primes;
    for (const int b : {0, 1, 500, kernel().block_count - 2}) {
        const int first = b * n;
        const int last = first + n - 1;
        Limbs x = rough_times(8, odd_prime(first));
        multiply(x, odd_prime(last));
        multiply(x, odd_prime(last + 1));
        unsigned lanes = 0;
        ASSERT_EQ(kernel().scan(x, b, lanes), b);
        ASSERT_EQ(lanes & (lane_of(first) | lane_of(last)), lane_of(first) | lane_of(last));
        if (kernel().exact) {
            ASSERT_EQ(lanes, lane_of(first) | lane_of(last));
        }
        ASSERT_EQ(kernel().scan(x, b + 1, lanes), b + 1);
        ASSERT_TRUE((lanes & lane_of(last + 1)) != 0);
    }
}

struct Outcome {
    std::vector<std::pair<int, int>> factors;
    std::string digits;
    int count;
    bool operator==(const Outcome&) const = default;
};

Outcome divide_with(void (*divide)(const ScanKernel&, DigitArray&, FactorList&), const ScanKernel& kernel,
                    const std::string& text) {
    DigitArray a{};
    EXPECT_EQ(parse_number_text(text.c_str(), a), RESULT_OK) << text;
    FactorList found;
    divide(kernel, a, found);
    return {testing::factor_pairs(found), testing::stored_digits(a), digit_count};
}

Outcome engine(const ScanKernel& kernel, const std::string& text) {
    return divide_with(trial_divide_with, kernel, text);
}

// A number of known factors (increasing primes with exponents) times a
// rough rest of k primes, and what the engine must make of it.
struct Known {
    std::string text;
    Outcome expected;
};

Known known(const std::vector<std::pair<int, int>>& factors, int k) {
    std::string text = rough_text(k);
    const std::string rest = text;
    for (const auto& [p, e] : factors) {
        for (int j = 0; j < e; ++j) text = testing::decimal_times(text, static_cast<u64>(p));
    }
    return {text, {factors, rest, static_cast<int>(rest.size())}};
}

TEST_P(KernelTest, EngineFindsKnownFactorisations) {
    const auto p = [](int i) { return static_cast<int>(odd_prime(i)); };
    std::vector<Known> cases;
    for (const int k : {0, 1, 2, 4, 10}) {  // rests of up to 61 digits
        for (const int i : edge_indices()) {
            cases.push_back(known({{p(i), 1}}, k));
            cases.push_back(known({{2, 3}, {p(i), 2}}, k));
        }
        cases.push_back(known({{3, 20}, {5, 9}, {p(ODD_PRIME_COUNT - 1), 2}}, k));
        std::vector<std::pair<int, int>> block;  // every prime of a block and one beyond
        for (int i = 800; i <= 808; ++i) block.emplace_back(p(i), 1);
        cases.push_back(known(block, k));
    }
    for (const Known& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(engine(kernel(), c.text), c.expected);
    }
}

// Random numbers of 1 to 100 digits and smooth ones, against the portable
// kernel; the portable kernel itself against the every-integer loop.
TEST_P(KernelTest, EngineMatchesThePortableKernel) {
    const ScanKernel& portable = *scan_kernels()[0];
    const bool reference_row = &kernel() == &portable;
    std::mt19937_64 rng(21);
    const auto& primes = testing::trial_primes();
    for (int round = 0; round < (reference_row ? 2 : 400); ++round) {
        std::string text = testing::random_digits(rng, 1 + static_cast<int>(rng() % 100));
        if (round % 2 == 1) {
            // A smooth part, from small primes or from near the limit.
            text = "1";
            const std::size_t lo = round % 4 == 1 ? 0 : primes.size() - 3000;
            for (;;) {
                const std::string next = testing::decimal_times(text, primes[lo + rng() % (primes.size() - lo)]);
                if (next.size() > 100) break;
                text = next;
            }
        }
        SCOPED_TRACE(text);
        if (reference_row) {
            EXPECT_EQ(engine(kernel(), text), divide_with([](const ScanKernel&, DigitArray& a,
                                                             FactorList& f) { testing::every_integer_divide(a, f); },
                                                          kernel(), text));
        } else {
            EXPECT_EQ(engine(kernel(), text), engine(portable, text));
        }
    }
}

// A kernel's small scan of a word against the
// portable scalar one, each finished by the table where it left a word below
// its limit: the same primes and exponents and the same word left, and a
// stop before the end only where that word is 1 or a prime, from several
// starts, on words of every length with small primes to every power,
// with the largest small prime, and with primes just above the small ones.
TEST_P(KernelTest, SmallWordScanMatchesTheScalarScan) {
    if (kernel().scan_small_word == nullptr) GTEST_SKIP() << kernel().name << " has no small scan of its own";
    std::mt19937_64 rng(22);
    const u64 top = UINT64_MAX;
    std::vector<u64> words = {1,
                              3,
                              65537,
                              3803,
                              u64{3803} * 3803,
                              u64{3803} * 3821,
                              u64{3821} * 3823,
                              u64{3} * 5 * 7 * 11 * 13 * 17 * 19 * 23 * 29,
                              2147483647,
                              4294967291,
                              4294967295,
                              4294967297,
                              u64{3803} * 3803 * 3803 * 15,
                              top,
                              top - 2,
                              u64{4294967291} * 255};
    for (int round = 0; round < 20000; ++round) {
        // Below 2^32, 2^40 and 2^64 in turn.
        const u64 bound = round % 6 < 2 ? UINT32_MAX : round % 6 < 4 ? (u64{1} << 40) - 1 : top;
        u64 w = (rng() % bound) | 1;
        if (round % 2 == 1) {
            // A product of small primes, to a random power, and a rest.
            w = 1;
            for (int k = 0; k < 8; ++k) {
                const u64 q = odd_prime(static_cast<int>(rng() % 528));
                if (w > bound / q) break;
                w *= q;
            }
            const u64 rest = (rng() % (bound / w)) | 1;
            w *= rest > bound / w ? rest - 2 : rest;
        }
        words.push_back(w);
    }
    for (const u64 w : words) {
        for (const int from : {0, 8, 16, 24, 264, 512}) {
            SCOPED_TRACE(::testing::Message() << w << " from " << from);
            FactorList plain{};
            FactorList fast{};
            // The primes before the start are out of the word already.
            u64 x = w;
            for (int i = 0; i < from; ++i) {
                while (x % odd_prime(i) == 0) x /= odd_prime(i);
            }
            u64 plain_x = x;
            scan_small(plain_x, from, 528, plain);
            u64 fast_x = x;
            const bool fast_settled = kernel().scan_small_word(fast_x, from, 528, fast) < 528;
            // Either scan may stop once the word is below the table's limit,
            // after batches of its own length; the table then finishes it.
            const bool fast_below = fast_x < SMALL_TABLE_LIMIT;
            if (plain_x < SMALL_TABLE_LIMIT) factor_by_table(std::exchange(plain_x, 1), plain);
            if (fast_below) factor_by_table(std::exchange(fast_x, 1), fast);
            ASSERT_EQ(testing::factor_pairs(fast), testing::factor_pairs(plain));
            ASSERT_EQ(fast_x, plain_x);
            // A stop before the end says the word is 1 or a prime, unless the
            // word fell below the small-value table's limit.
            if (fast_settled && !fast_below) {
                ASSERT_TRUE(fast_x == 1 || testing::prime_by_division(fast_x));
            }
        }
    }
}

}  // namespace
}  // namespace primora
