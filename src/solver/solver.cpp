// Reference solver: one header line and one factor line per number, such as
// "Prvociselny rozklad cisla 360 je:" and "2^3 x 3^2 x 5".

#include "solver/solver.h"

#include <charconv>

#include "digits/digits.h"
#include "trial/trial.h"

namespace primora {

namespace {

// Longest factor line: 53 items of at most "999983^332 x ", then the rest.
constexpr int LINE_CAPACITY = MAX_FACTORS * 16 + MAX_DIGITS + 16;

struct Line {
    char text[LINE_CAPACITY];
    char* end = text;

    void put(const char* s) {
        while (*s != '\0') *end++ = *s++;
    }
    void put(int v) { end = std::to_chars(end, text + LINE_CAPACITY, v).ptr; }
};

bool holds_rest(const DigitArray& a) { return digit_count > 1 || a.digit[0] > 1; }

void write_report(DigitArray& a, std::FILE* out) {
    std::fputs("Prvociselny rozklad cisla ", out);
    print_number(a, out);
    std::fputs(" je:\n", out);
    if (digit_count == 1 && a.digit[0] == 1) {
        std::fputs("1\n", out);
        return;
    }
    FactorList found;
    trial_divide(a, found);
    Line line;
    for (int i = 0; i < found.count; ++i) {
        if (i > 0) line.put(" x ");
        line.put(found.item[i].prime);
        if (found.item[i].exponent > 1) {
            line.put("^");
            line.put(found.item[i].exponent);
        }
    }
    if (holds_rest(a)) {
        // The rest has no factor below the limit. It is written as "1 x R",
        // after a separator when factors precede, so that its digits never
        // run into the last factor's.
        line.put(found.count > 0 ? " x 1 x " : "1 x ");
        std::fwrite(line.text, 1, static_cast<std::size_t>(line.end - line.text), out);
        print_number(a, out);
        std::fputc('\n', out);
        return;
    }
    line.put("\n");
    std::fwrite(line.text, 1, static_cast<std::size_t>(line.end - line.text), out);
}

}  // namespace

int solve_stream(std::FILE* in, std::FILE* out, std::FILE* err) {
    const DigitBuffer buffer = allocate_digit_array();
    DigitArray& a = *buffer;
    for (;;) {
        const int status = load_number_line(a, in, err);
        if (status != RESULT_OK) return status;
        if (digit_count <= 0 || number_is_zero(a) != 0) return RESULT_OK;
        write_report(a, out);
        if (std::ferror(out) != 0) return RESULT_WRITE_ERROR;
    }
}

int solve_input() { return solve_stream(stdin, stdout, stderr); }

}  // namespace primora
