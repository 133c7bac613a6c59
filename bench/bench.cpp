// Speed of the trial-division engine per number, of the candidate check per
// attempt, and of the plain every-integer loop beside them for the ratio.
// Inputs are drawn from a fixed seed, so every run measures the same numbers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "digits/digits.h"
#include "instance/instance.h"
#include "support/decimal_text.h"
#include "support/every_integer.h"
#include "support/primes.h"
#include "support/random_numbers.h"
#include "trial/trial.h"

namespace {

using namespace primora;
using testing::random_digits;

struct Number {
    DigitArray digits;
    std::int32_t count;
};

Number parse(const std::string& text) {
    Number n{};
    parse_number_text(text.c_str(), n.digits);
    n.count = digit_count;
    return n;
}

// 100-digit numbers that no prime below TRIAL_LIMIT divides.
std::vector<Number> rough_numbers() {
    std::mt19937 rng(1);
    std::vector<Number> numbers;
    while (numbers.size() < 16) {
        Number n = parse(random_digits(rng, 100));
        Number copy = n;
        FactorList found;
        digit_count = copy.count;
        trial_divide(copy.digits, found);
        if (found.count == 0) numbers.push_back(n);
    }
    return numbers;
}

// 96-digit products of sixteen primes between 900,000 and 999,999.
std::vector<Number> smooth_numbers() {
    const auto& all = testing::trial_primes();
    const std::vector<std::uint32_t> primes(std::lower_bound(all.begin(), all.end(), 900000U), all.end());
    std::mt19937 rng(2);
    std::vector<Number> numbers;
    while (numbers.size() < 16) {
        std::string text = "1";
        for (int i = 0; i < 16; ++i) text = testing::decimal_times(text, primes[rng() % primes.size()]);
        if (text.size() == 96) numbers.push_back(parse(text));
    }
    return numbers;
}

// Runs one trial division per iteration on a fresh copy of the next number.
void run_divide(benchmark::State& state, const std::vector<Number>& numbers, void (*divide)(DigitArray&, FactorList&)) {
    std::size_t i = 0;
    FactorList found;
    for (auto _ : state) {
        Number n = numbers[i++ % numbers.size()];
        digit_count = n.count;
        divide(n.digits, found);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(n.digits);
    }
}

void BM_engine_100_digits_no_factor(benchmark::State& state) {
    static const std::vector<Number> numbers = rough_numbers();
    run_divide(state, numbers, trial_divide);
}
BENCHMARK(BM_engine_100_digits_no_factor)->Unit(benchmark::kMicrosecond);

void BM_engine_96_digits_smooth(benchmark::State& state) {
    static const std::vector<Number> numbers = smooth_numbers();
    run_divide(state, numbers, trial_divide);
}
BENCHMARK(BM_engine_96_digits_smooth)->Unit(benchmark::kMicrosecond);

// One generator attempt: a random candidate of the given length.
void BM_check_candidate(benchmark::State& state) {
    std::mt19937 rng(3);
    std::vector<std::string> candidates;
    for (int i = 0; i < 64; ++i) candidates.push_back(random_digits(rng, static_cast<int>(state.range(0))));
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(check_candidate(candidates[i++ % candidates.size()].c_str()));
}
BENCHMARK(BM_check_candidate)->Arg(12)->Arg(55)->Arg(98)->Unit(benchmark::kMicrosecond);

// The plain loop, for the ratio: about a third of a second per number.
void BM_every_integer_100_digits_no_factor(benchmark::State& state) {
    static const std::vector<Number> numbers = rough_numbers();
    run_divide(state, numbers, testing::every_integer_divide);
}
BENCHMARK(BM_every_integer_100_digits_no_factor)->Unit(benchmark::kMicrosecond)->Iterations(2);

void BM_every_integer_96_digits_smooth(benchmark::State& state) {
    static const std::vector<Number> numbers = smooth_numbers();
    run_divide(state, numbers, testing::every_integer_divide);
}
BENCHMARK(BM_every_integer_96_digits_smooth)->Unit(benchmark::kMicrosecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
