// Reference solver: one header line and one factor line per number, such as
// "Prvociselny rozklad cisla 360 je:" and "2^3 x 3^2 x 5".

#include "solver/solver.h"

#include <unistd.h>

#include <bit>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "assignment.h"
#include "digits/digits.h"
#include "trial/tables.h"
#include "trial/trial.h"

namespace primora {

namespace {

// Longest report: the header with 100 digits, then 53 items of at most
// "999983^332 x " and the rest item; and the bytes that a number's text
// may store past its end, after a '^'.
constexpr int REPORT_CAPACITY = 26 + MAX_DIGITS + 5 + MAX_FACTORS * 13 + 7 + MAX_DIGITS + 1 + 16;
constexpr int BLOCK_SIZE = 32768;
static_assert(BLOCK_SIZE >= 2 * REPORT_CAPACITY, "a block holds several reports");
static_assert(MAX_DIGITS * 10 / 3 < 1000 && TRIAL_LIMIT <= 1000000,
              "an exponent has at most three digits (2^1000 > 10^MAX_DIGITS), a prime at most six");

// Reports are written into one block and handed to the stream whole, when
// the block is full and when the solver returns. On a terminal each report
// is handed over at once, so that it shows before the next line is typed.
struct ReportBlock {
    std::FILE* out;
    bool each_report;
    const FactorTexts* texts;
    std::size_t used = 0;
    int write_errno = 0;  // of the write that failed
    char text[BLOCK_SIZE];

    // False when the stream has failed.
    bool hand_over() {
        if (used > 0 && std::fwrite(text, 1, used, out) != used) {
            write_errno = errno;
            return false;
        }
        used = 0;
        return std::ferror(out) == 0;
    }
    SolveResult failed() const { return {RESULT_WRITE_ERROR, write_errno}; }
};

template <std::size_t N>
char* put(char* p, const char (&s)[N]) {
    std::memcpy(p, s, N - 1);
    return p + N - 1;
}

/* Decimal texts of the numbers below 1,000, made by the compiler: the text
   of v in the bytes of word v, first character lowest, up to three. Every
   exponent and the most frequent primes are written with one load and one
   store of the word, and no division; the length takes two comparisons.
   Larger numbers take the three pairs of their six digits from a table of
   the hundred pairs "00" .. "99" (as in Alexandrescu's "Three Optimization
   Tips for C++", 2012) into one word, which a shift by the leading zeros
   takes to the front. Either way eight bytes are stored; the caller has
   room for them. */
constexpr std::uint32_t SHORT_TEXTS = 1000;
constexpr std::uint32_t DECIMAL_LIMIT = 1000000;
static_assert(MAX_DIGITS * 10 / 3 < static_cast<int>(SHORT_TEXTS), "every exponent has a short text");
static_assert(static_cast<std::uint32_t>(TRIAL_LIMIT) <= DECIMAL_LIMIT, "every prime has a decimal text");

struct ShortTexts {
    std::uint32_t word[SHORT_TEXTS];
};

constexpr ShortTexts make_short_texts() {
    ShortTexts t{};
    for (std::uint32_t v = 0; v < SHORT_TEXTS; ++v) {
        std::uint32_t text = 0;
        for (std::uint32_t rest = v;; rest /= 10) {
            // The next digit in front of those so far.
            text = text << 8 | ('0' + rest % 10);
            if (rest < 10) break;
        }
        t.word[v] = text;
    }
    return t;
}

constexpr ShortTexts SHORT_TEXT = make_short_texts();
static_assert(SHORT_TEXT.word[987] == ('9' | '8' << 8 | '7' << 16), "first character lowest");

// The length of the text of v < SHORT_TEXTS.
int short_length(std::uint32_t v) { return 1 + static_cast<int>(v >= 10) + static_cast<int>(v >= 100); }

constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The pair of v < 100 as a number: first character lowest.
std::uint64_t digit_pair(std::uint32_t v) {
    return static_cast<std::uint64_t>(static_cast<unsigned char>(DIGIT_PAIRS[2 * v])) |
           static_cast<std::uint64_t>(static_cast<unsigned char>(DIGIT_PAIRS[2 * v + 1])) << 8;
}

// Stores the eight bytes of word at p, first byte lowest.
void store_word(char* p, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &word, 8);
    } else {
        for (int i = 0; i < 8; ++i) p[i] = static_cast<char>(word >> (8 * i));
    }
}

char* put_decimal(char* p, std::uint32_t v) {
    assert(v < DECIMAL_LIMIT);
    if (v < SHORT_TEXTS) {
        store_word(p, SHORT_TEXT.word[v]);
        return p + short_length(v);
    }
    const int length = 4 + static_cast<int>(v >= 10000) + static_cast<int>(v >= 100000);
    store_word(
        p, (digit_pair(v / 10000) | digit_pair(v / 100 % 100) << 16 | digit_pair(v % 100) << 32) >> (8 * (6 - length)));
    return p + length;
}

// Numbers of up to four digits, below FACTOR_TEXT_LIMIT, have their factor
// lines written out in the factor-line table.
constexpr int TEXT_DIGITS = 4;
static_assert(FACTOR_TEXT_LIMIT >= 10000 && FACTOR_TEXT_SLACK <= REPORT_CAPACITY - 26 - TEXT_DIGITS - 5,
              "every number of up to four digits has its line, and a report has room for the copy");

// Writes the header and the factor line of the number at p; returns the end.
char* write_report(DigitArray& a, char* p, const FactorTexts& texts) {
    p = put(p, "Prvociselny rozklad cisla ");
    p = digits_text(a, p);
    p = put(p, " je:\n");
    if (digit_count <= TEXT_DIGITS) {
        // Its line from the table; 1 and the ones with leading zeros ("01")
        // take the way below.
        std::uint32_t v = 0;
        for (int i = digit_count - 1; i >= 0; --i) v = v * 10 + static_cast<std::uint32_t>(a.digit[i]);
        if (v >= 2) {
            const std::uint32_t from = texts.start[v];
            std::memcpy(p, texts.text + from, FACTOR_TEXT_SLACK);
            return p + (texts.start[v + 1] - from);
        }
    }
    if (number_is_one(a) != 0) return put(p, "1\n");
    FactorList found;
    trial_divide(a, found);
    for (int i = 0; i < found.count; ++i) {
        if (i > 0) p = put(p, " x ");
        p = put_decimal(p, static_cast<std::uint32_t>(found.item[i].prime));
        // "^k" is written always and kept from k = 2 on.
        const auto exponent = static_cast<std::uint32_t>(found.item[i].exponent);
        *p = '^';
        store_word(p + 1, SHORT_TEXT.word[exponent]);
        p += exponent > 1 ? 1 + short_length(exponent) : 0;
    }
    if (number_is_one(a) == 0) {
        // The rest has no factor below the limit. It is written as "1 x R",
        // after a separator when factors precede, so that its digits never
        // run into the last factor's.
        p = found.count > 0 ? put(p, " x 1 x ") : put(p, "1 x ");
        p = digits_text(a, p);
    }
    *p++ = '\n';
    return p;
}

}  // namespace

int read_number(DigitArray& a, std::FILE* in, std::FILE* err) {
    const int status = load_number_line(a, in, err);
    if (status != RESULT_OK) return status;
    return number_is_zero(a) != 0 ? RESULT_ZERO : RESULT_OK;
}

SolveResult solve_stream(std::FILE* in, std::FILE* out, std::FILE* err) {
    const DigitBuffer buffer = allocate_digit_array();
    DigitArray& a = *buffer;
    static ReportBlock block;
    block.out = out;
    // A stream without a descriptor, such as a memory stream, is no terminal.
    const int fd = fileno(out);
    block.each_report = fd >= 0 && isatty(fd) != 0;
    block.texts = &factor_texts();
    block.used = 0;
    block.write_errno = 0;
    for (;;) {
        const int status = read_number(a, in, err);
        if (status != RESULT_OK) {
            // A wrong line's message is out already; a failed stream now
            // outweighs it.
            if (!block.hand_over()) return block.failed();
            return {status == RESULT_ZERO ? RESULT_OK : status, 0};
        }
        if (BLOCK_SIZE - block.used < static_cast<std::size_t>(REPORT_CAPACITY) && !block.hand_over())
            return block.failed();
        block.used = static_cast<std::size_t>(write_report(a, block.text + block.used, *block.texts) - block.text);
        if (block.each_report && !block.hand_over()) return block.failed();
    }
}

SolveResult solve_input() { return solve_stream(stdin, stdout, stderr); }

}  // namespace primora
