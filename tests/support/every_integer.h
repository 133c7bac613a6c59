// The plain trial division the engine must agree with: every integer from
// 2 to TRIAL_LIMIT - 1, one remainder pass over the digits each, composites
// included. Slow on purpose; for tests and benchmarks only.
#pragma once

#include "digits/digits.h"
#include "trial/trial.h"

namespace primora::testing {

inline void every_integer_divide(DigitArray& a, FactorList& found) {
    found.count = 0;
    if (number_is_zero(a) != 0) return;
    for (int d = 2; d < TRIAL_LIMIT; ++d) {
        int k = 0;
        while (number_mod(a, d) == 0) {
            number_divide(a, d);
            ++k;
        }
        if (k > 0 && found.count < MAX_FACTORS) found.item[found.count++] = {d, k};
    }
}

}  // namespace primora::testing
