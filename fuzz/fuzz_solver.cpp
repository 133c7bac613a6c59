// Fuzz target: the solver's line reading and report writing on arbitrary
// bytes, and check_candidate on the same bytes as a text. Every report is
// checked with independent decimal arithmetic: the factors, raised to their
// exponents, times the rest must give the number read; a short number gets
// the line that plain trial division in words makes; and every scan
// kernel that the processor runs must divide each number alike.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "digits/digits.h"
#include "instance/instance.h"
#include "solver/explain.h"
#include "solver/reference.h"
#include "support/decimal_text.h"
#include "support/plain_division.h"
#include "support/primes.h"
#include "support/results.h"
#include "trial/kernels.h"

namespace {

using namespace primora;
using testing::decimal_mod;
using testing::decimal_product;
using testing::decimal_times;

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "invariant broken: %s: %s\n", what, detail.c_str());
    std::abort();
}

void expect(bool holds, const char* what, const std::string& detail = "") {
    if (!holds) fail(what, detail);
}

std::string without_leading_zeros(const std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

// A spot check that trial division missed nothing: the primes below 100,
// a few at a time through their products (each below 2^57, so the running
// remainder times 10 stays below 2^64).
bool no_small_divisor(const std::string& text) {
    static const std::vector<std::vector<std::uint64_t>> chunks = [] {
        std::vector<std::vector<std::uint64_t>> out(1);
        std::uint64_t product = 1;
        for (const std::uint64_t p : testing::primes_below(100)) {
            if (product > (std::uint64_t{1} << 57) / p) {
                out.emplace_back();
                product = 1;
            }
            product *= p;
            out.back().push_back(p);
        }
        return out;
    }();
    for (const auto& primes : chunks) {
        std::uint64_t product = 1;
        for (const std::uint64_t p : primes) product *= p;
        const std::uint64_t r = decimal_mod(text, product);
        for (const std::uint64_t p : primes) {
            if (r % p == 0) return false;
        }
    }
    return true;
}

bool all_digits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// One factor line against the number it reports on. Returns the rest as
// written, or "" when there is none.
std::string check_factor_line(const std::string& number, const std::string& line) {
    if (number == "1") {
        expect(line == "1", "the number 1 has the line 1", line);
        return "";
    }
    std::string product = "1";
    std::string rest;
    std::int64_t previous = 1;
    std::size_t pos = 0;
    while (pos <= line.size()) {
        std::size_t end = line.find(" x ", pos);
        if (end == std::string::npos) end = line.size();
        const std::string item = line.substr(pos, end - pos);
        pos = end + 3;
        if (item == "1") {
            // "1 x R": the rest closes the line.
            rest = line.substr(pos);
            expect(all_digits(rest), "the rest is digits", line);
            break;
        }
        const std::size_t caret = item.find('^');
        const std::string base = item.substr(0, caret);
        const std::string power = caret == std::string::npos ? "1" : item.substr(caret + 1);
        expect(all_digits(base) && all_digits(power) && base[0] != '0' && power[0] != '0' && base.size() <= 6 &&
                   power.size() <= 3,
               "a factor item is p or p^k", line);
        const std::int64_t p = std::stoll(base);
        const int k = std::stoi(power);
        expect(p > previous && p < TRIAL_LIMIT, "factors increase and lie below the limit", line);
        expect(caret == std::string::npos || k >= 2, "an exponent is written from 2 on", line);
        for (int i = 0; i < k; ++i) product = decimal_times(product, static_cast<std::uint64_t>(p));
        previous = p;
    }
    expect(rest.empty() || previous == 1 || rest[0] != '0', "a rest after factors has no leading zero", line);
    if (!rest.empty()) expect(no_small_divisor(rest), "the rest has no divisor below 100", line);
    const std::string value = rest.empty() ? product : decimal_product(product, rest);
    expect(without_leading_zeros(value) == without_leading_zeros(number), "the factors multiply to the number",
           number + " -> " + line);
    return rest;
}

// Every kernel that this processor runs leaves the same factors and digits.
void check_kernels_agree(const std::string& number) {
    std::string first;
    for (const ScanKernel* kernel : scan_kernels()) {
        if (!kernel->supported()) continue;
        DigitArray a;
        parse_number_text(number.c_str(), a);
        FactorList found;
        trial_divide_with(*kernel, a, found);
        std::string outcome = testing::stored_digits(a);
        for (const auto& [p, e] : testing::factor_pairs(found))
            outcome += " " + std::to_string(p) + "^" + std::to_string(e);
        if (first.empty()) first = outcome;
        expect(outcome == first, "every kernel divides alike", number + ": " + first + " / " + outcome);
    }
}

// Up to this length a number's line is also checked against plain trial
// division in words: the table paths and the one-word scans, with at most
// a few thousand divisions a number (fuzz_word covers the longer words).
constexpr std::size_t PLAIN_DIGITS = 9;

// A factor line of a short number, as plain trial division in words makes
// it.
std::string plain_factor_line(const std::string& number) {
    if (number == "1") return "1";
    const auto plain = testing::divide_plainly(static_cast<std::uint64_t>(std::stoull(number)));
    std::string line;
    for (const auto& [p, k] : plain.factors) {
        if (!line.empty()) line += " x ";
        line += std::to_string(p);
        if (k > 1) line += '^' + std::to_string(k);
    }
    // Where nothing divides, the digits stay as read.
    if (plain.factors.empty()) return "1 x " + number;
    if (plain.rest != 1) line += " x 1 x " + std::to_string(plain.rest);
    return line;
}

// The candidate check's verdict follows from the rest the solver reports.
void check_candidate_agrees(const std::string& number, const std::string& rest, const char* text) {
    int expected = RESULT_OK;
    if (without_leading_zeros(number) == "0") {
        expected = RESULT_ZERO;
    } else if (!rest.empty()) {
        if (static_cast<int>(rest.size()) > REST_MAX_DIGITS) {
            expected = RESULT_REST_TOO_LONG;
        } else if (std::stoll(rest) > REST_LIMIT) {
            expected = RESULT_REST_TOO_LARGE;
        }
    }
    expect(check_candidate(text) == expected, "check_candidate agrees with the report", number);
}

void run(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const ReferenceResult result = reference_result(input);
    expect(result.status >= 0, "streams open");
    const int status = result.status;
    const std::string& report = result.out;
    const std::string& message = result.err;

    // Walk the input as the solver must: numbered lines until zero or a wrong line.
    // The explanation names the wrong line, or the end of the input.
    const std::string why = explain_wrong_input(input);
    std::size_t in_pos = 0;
    std::size_t out_pos = 0;
    for (long number = 1;; ++number) {
        const std::size_t nl = input.find('\n', in_pos);
        const std::string line = nl == std::string::npos ? "" : input.substr(in_pos, nl - in_pos);
        const bool valid = nl != std::string::npos && all_digits(line) && line.size() <= MAX_DIGITS;
        if (!valid) {
            expect(status == RESULT_BAD_INPUT && message == MSG_BAD_INPUT, "a wrong line gives the message and 100",
                   line);
            const std::string named = "Line " + std::to_string(number);
            const bool names_line = why.rfind(named, 0) == 0 && (why[named.size()] == ' ' || why[named.size()] == ',');
            expect(names_line || (nl == std::string::npos && why.rfind("The ", 0) == 0),
                   "the explanation names the wrong line", why);
            break;
        }
        if (without_leading_zeros(line) == "0") {
            expect(status == RESULT_OK && message.empty() && why.empty(), "the zero line ends with 0", message + why);
            break;
        }
        const std::string header = "Prvociselny rozklad cisla " + line + " je:\n";
        expect(report.compare(out_pos, header.size(), header) == 0, "the header holds the digits as read", line);
        out_pos += header.size();
        const std::size_t end = report.find('\n', out_pos);
        expect(end != std::string::npos, "the factor line is ended", line);
        const std::string factor_line = report.substr(out_pos, end - out_pos);
        const std::string rest = check_factor_line(line, factor_line);
        if (line.size() <= PLAIN_DIGITS) {
            expect(factor_line == plain_factor_line(line), "a short number's line is plain division's", line);
        }
        out_pos = end + 1;
        check_candidate_agrees(line, rest, line.c_str());
        check_kernels_agree(line);
        in_pos = nl + 1;
    }
    expect(out_pos == report.size(), "nothing follows the last report", report.substr(out_pos));

    // The bytes as one text: the check reads its leading digits only.
    const std::string text(input.c_str());
    const std::size_t digits = text.find_first_not_of("0123456789");
    const std::string lead = text.substr(0, digits);
    if (lead.empty() || lead.size() > MAX_DIGITS) {
        expect(check_candidate(text.c_str()) == RESULT_BAD_INPUT, "no number in the text gives 100", lead);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    run(data, size);
    return 0;
}
