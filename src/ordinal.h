// English ordinals for the sentences that name a byte of a line, such as
// "the 4th byte of line 1": the page's explanation and the judge's report
// count the same way. Header-only, as the two live in libraries apart.
#pragma once

#include <cstddef>
#include <string>

namespace primora {

// n followed by its suffix: 1st, 2nd, 3rd, 4th, 11th, 12th, 13th, 21st, 101st.
inline std::string ordinal(std::size_t n) {
    const std::size_t tens = n % 100;
    const std::size_t ones = n % 10;
    const char* suffix = (tens >= 11 && tens <= 13) || ones > 3 || ones == 0 ? "th"
                         : ones == 1                                         ? "st"
                         : ones == 2                                         ? "nd"
                                                                             : "rd";
    return std::to_string(n) + suffix;
}

}  // namespace primora
