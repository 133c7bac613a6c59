// What the engine leaves, in the plain forms that tests compare: the factor
// list as (prime, exponent) pairs and the stored digits as text.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "digits/digits.h"
#include "trial/trial.h"

namespace primora::testing {

inline std::vector<std::pair<int, int>> factor_pairs(const FactorList& found) {
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < found.count; ++i) pairs.emplace_back(found.item[i].prime, found.item[i].exponent);
    return pairs;
}

// The stored digits, leading zeros included, most significant first.
inline std::string stored_digits(const DigitArray& a) {
    char text[MAX_DIGITS];
    return {text, digits_text(a, text)};
}

}  // namespace primora::testing
