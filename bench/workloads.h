// The inputs that the benchmark and the whole-process timings run on, drawn
// from fixed seeds: what users type, what the generator makes, and the worst
// 100-digit shapes. Each is a list of decimal lines without the zero line.
#pragma once

#include <string>
#include <vector>

namespace primora::bench {

// Like generated instances: 12 to 32 digits drawn as the generator draws
// them, kept when every prime factor lies below TRIAL_LIMIT.
std::vector<std::string> generated_like(int count);

// Values uniform below 10^L, for a length L uniform from 1 to max_digits.
std::vector<std::string> short_numbers(int count, int max_digits);

// Values uniform from 1 to below - 1.
std::vector<std::string> small_numbers(int count, int below);

// 100-digit numbers that no prime below TRIAL_LIMIT divides.
std::vector<std::string> rough_100_digits(int count);

// 96-digit products of sixteen primes between 900,000 and 999,999.
std::vector<std::string> smooth_96_digits(int count);

}  // namespace primora::bench
