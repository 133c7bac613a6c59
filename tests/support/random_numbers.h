// Random decimal texts for tests and benchmarks, drawn from a caller's
// seeded engine so that every run sees the same numbers.
#pragma once

#include <string>

namespace primora::testing {

// length >= 1 digits, the first one 1 to 9.
template <class Engine>
std::string random_digits(Engine& rng, int length) {
    std::string text(1, static_cast<char>('1' + rng() % 9));
    while (static_cast<int>(text.size()) < length) text += static_cast<char>('0' + rng() % 10);
    return text;
}

}  // namespace primora::testing
