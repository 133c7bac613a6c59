// Decimal digit arrays: schoolbook arithmetic one digit at a time. Divisors
// stay below one million, so every intermediate fits in 32 bits.

#include "digits/digits.h"

#include <algorithm>
#include <cassert>

namespace primora {

std::int32_t digit_count = 0;

namespace {

void* (*digit_allocator)(std::size_t) = nullptr;

bool is_digit(int c) { return c >= '0' && c <= '9'; }

void reverse_digits(DigitArray& a) { std::reverse(a.digit, a.digit + digit_count); }

}  // namespace

void set_digit_allocator(void* (*allocator)(std::size_t)) { digit_allocator = allocator; }

DigitBuffer allocate_digit_array() {
    const std::size_t size = sizeof(DigitArray);
    void* block = digit_allocator != nullptr ? digit_allocator(size) : std::malloc(size);
    if (block == nullptr) {
        std::fputs(MSG_NO_MEMORY, stderr);
        std::exit(-1);
    }
    return DigitBuffer(static_cast<DigitArray*>(block));
}

int load_number_line(DigitArray& a, std::FILE* in, std::FILE* err) {
    // The digits go to a local array and their count to a local: neither can
    // alias the stream, whose read position so stays in a register. The last
    // eight digits are also kept in the bytes of a word, the last one lowest,
    // which a short line stores as they are, least significant first.
    std::int32_t read[MAX_DIGITS];
    std::uint64_t last_eight = 0;
    int n = 0;
    int c = getc_unlocked(in);
    while (is_digit(c)) {
        if (n == MAX_DIGITS) {
            // A 101st digit: the line cannot be stored, so it is wrong as it
            // stands, and nothing more of it is read.
            c = EOF;
            break;
        }
        read[n++] = c - '0';
        last_eight = last_eight << 8 | static_cast<std::uint64_t>(c - '0');
        c = getc_unlocked(in);
    }
    digit_count = n;
    if (c != '\n' || n == 0) {
        std::copy_n(read, n, a.digit);  // the digits stored so far
        std::fputs(MSG_BAD_INPUT, err);
        return RESULT_BAD_INPUT;
    }
    if (n <= 8) {
        for (int i = 0; i < 8; ++i) a.digit[i] = static_cast<std::int32_t>((last_eight >> (8 * i)) & 0xff);
    } else {
        for (int i = 0; i < n; ++i) a.digit[i] = read[n - 1 - i];
    }
    return RESULT_OK;
}

int parse_number_text(const char* text, DigitArray& a) {
    digit_count = 0;
    if (!is_digit(static_cast<unsigned char>(text[0]))) return RESULT_BAD_INPUT;
    for (const char* p = text; is_digit(static_cast<unsigned char>(*p)); ++p) {
        if (digit_count == MAX_DIGITS) {
            digit_count = 0;
            return RESULT_BAD_INPUT;
        }
        a.digit[digit_count++] = *p - '0';
    }
    reverse_digits(a);
    return RESULT_OK;
}

char* digits_text(const DigitArray& a, char* out) {
    assert(digit_count <= MAX_DIGITS);
    for (int i = digit_count - 1; i >= 0; --i) *out++ = static_cast<char>('0' + a.digit[i]);
    return out;
}

void print_number(const DigitArray& a, std::FILE* out) {
    char text[MAX_DIGITS];
    const char* end = digits_text(a, text);
    std::fwrite(text, 1, static_cast<std::size_t>(end - text), out);
}

int number_mod(const DigitArray& a, int d) {
    assert(digit_count <= MAX_DIGITS && d >= 2 && d < TRIAL_LIMIT);
    int r = 0;
    for (int i = digit_count - 1; i >= 0; --i) r = (r * 10 + a.digit[i]) % d;
    return r;
}

void number_divide(DigitArray& a, int d) {
    assert(digit_count <= MAX_DIGITS && d >= 2 && d < TRIAL_LIMIT);
    if (digit_count <= 0) {
        digit_count = 1;
        return;
    }
    int r = 0;
    int top = 0;
    for (int i = digit_count - 1; i >= 0; --i) {
        const int v = a.digit[i] + r * 10;
        a.digit[i] = v / d;
        r = v % d;
        if (a.digit[i] != 0 && i > top) top = i;
    }
    digit_count = top + 1;
}

int number_is_zero(const DigitArray& a) {
    assert(digit_count <= MAX_DIGITS);
    if (digit_count <= 0) return 1;
    if (a.digit[0] != 0) return 0;
    for (int i = 1; i < digit_count; ++i) {
        if (a.digit[i] != 0) return 0;
    }
    return 1;
}

int number_is_one(const DigitArray& a) {
    assert(digit_count <= MAX_DIGITS);
    return digit_count == 1 && a.digit[0] == 1 ? 1 : 0;
}

int rest_within_limit(const DigitArray& a) {
    assert(digit_count <= MAX_DIGITS);
    if (digit_count > REST_MAX_DIGITS) return RESULT_REST_TOO_LONG;
    int v = 0;
    for (int i = digit_count - 1; i >= 0; --i) {
        v = v * 10 + a.digit[i];
        if (v > REST_LIMIT) return RESULT_REST_TOO_LARGE;
    }
    return RESULT_OK;
}

}  // namespace primora
