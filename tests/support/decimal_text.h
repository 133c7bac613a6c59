// Schoolbook arithmetic on decimal texts, independent of the digit arrays and
// of the engine: for building test numbers and for checking reports.
#pragma once

#include <cstdint>
#include <string>

namespace primora::testing {

// text * factor, for a factor below 2^32.
inline std::string decimal_times(const std::string& text, std::uint64_t factor) {
    std::string out(text.size(), '0');
    std::uint64_t carry = 0;
    for (std::size_t i = text.size(); i-- > 0;) {
        carry += static_cast<std::uint64_t>(text[i] - '0') * factor;
        out[i] = static_cast<char>('0' + carry % 10);
        carry /= 10;
    }
    for (; carry > 0; carry /= 10) out.insert(out.begin(), static_cast<char>('0' + carry % 10));
    return out;
}

inline std::string decimal_plus(std::string a, std::string b) {
    if (a.size() < b.size()) a.swap(b);
    b.insert(b.begin(), a.size() - b.size(), '0');
    int carry = 0;
    for (std::size_t i = a.size(); i-- > 0;) {
        const int d = (a[i] - '0') + (b[i] - '0') + carry;
        a[i] = static_cast<char>('0' + d % 10);
        carry = d / 10;
    }
    if (carry > 0) a.insert(a.begin(), '1');
    return a;
}

inline std::uint64_t decimal_mod(const std::string& text, std::uint64_t d) {
    std::uint64_t r = 0;
    for (const char c : text) r = (r * 10 + static_cast<std::uint64_t>(c - '0')) % d;
    return r;
}

// a * b by long multiplication over the digits of b.
inline std::string decimal_product(const std::string& a, const std::string& b) {
    std::string sum = "0";
    for (const char c : b)
        sum = decimal_plus(decimal_times(sum, 10), decimal_times(a, static_cast<std::uint64_t>(c - '0')));
    return sum;
}

}  // namespace primora::testing
