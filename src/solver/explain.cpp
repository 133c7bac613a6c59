// The explanation runs the solver's own reader over the input, without
// solving, and describes the byte at which the reader stopped: the sentence
// cannot disagree with the reference on where or whether an input is wrong.

#include "solver/explain.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "assignment.h"
#include "digits/digits.h"
#include "file.h"
#include "ordinal.h"
#include "solver/input_stream.h"
#include "solver/solver.h"

namespace primora {

namespace {

// Where the reader stopped: the line (from 1), the offset of that line's
// first byte, and the offset of the byte it stopped at (the input's size when
// it ran out of input).
struct Stop {
    long line = 1;
    std::size_t line_start = 0;
    std::size_t at = 0;
    bool at_end = false;
    bool wrong = false;
};

// The reader keeps its digit count in the one process-wide digit_count, so
// explanations asked for at once (by the judge's threads) take turns.
std::mutex reader_turn;

Stop find_stop(std::string_view input) {
    const std::lock_guard<std::mutex> turn(reader_turn);
    Stop stop;
    InputCursor cursor{input};
    const File in = open_input(cursor);
    MemoryOutput message;  // the reader's message, not wanted here
    if (in == nullptr || message.file() == nullptr) return stop;
    DigitArray a;
    for (;;) {
        const int status = read_number(a, in.get(), message.file());
        if (status == RESULT_ZERO) return stop;
        const long position = std::ftell(in.get());
        if (status != RESULT_OK) {
            stop.wrong = true;
            stop.at_end = std::feof(in.get()) != 0;
            // The reader has taken the byte it stopped at.
            stop.at = stop.at_end ? input.size() : static_cast<std::size_t>(position) - 1;
            return stop;
        }
        ++stop.line;
        stop.line_start = static_cast<std::size_t>(position);
    }
}

bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string hex_byte(unsigned char c) {
    const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[c >> 4] + digits[c & 15];
}

// A printable character in quotes, so that "." or "," stands out from the
// sentence around it: '.', and "'" for the apostrophe.
std::string quoted(unsigned char c) {
    const char quote = c == '\'' ? '"' : '\'';
    return std::string{quote, static_cast<char>(c), quote};
}

// The stopping byte and what to do about it.
std::string describe_byte(std::string_view input, std::size_t at) {
    const auto c = static_cast<unsigned char>(input[at]);
    const char* digits_only = " A line holds the digits 0 to 9 only, one number per line.";
    if (c == '\r') {
        return "a carriage return (CR). Only LF may end a line; files saved on Windows end lines with CR LF, and "
               "those of classic Mac OS with CR alone.";
    }
    if (at == 0 && input.substr(0, 3) == "\xEF\xBB\xBF") {
        return "a byte order mark (BOM), which some editors put at the start of a file. Save it as UTF-8 without "
               "BOM, or as plain ASCII.";
    }
    if (c == ' ') return "a space. A line holds digits only, with no space before, between or after them.";
    if (c == '\t') return "a tab. A line holds digits only, with no tab before, between or after them.";
    if (c == '+' || c == '-')
        return std::string("a sign (") + static_cast<char>(c) + "). Numbers are written without one.";
    if (c == 0) return std::string("a NUL byte (0x00), which no text line holds.") + digits_only;
    if (is_letter(c)) return "the letter " + quoted(c) + "." + digits_only;
    if (c > ' ' && c < 0x7F) return "the character " + quoted(c) + "." + digits_only;
    if (c >= 0x80) return "the byte " + hex_byte(c) + ", part of a character outside ASCII." + digits_only;
    return "the control character " + hex_byte(c) + "." + digits_only;
}

}  // namespace

std::string explain_wrong_input(std::string_view input) {
    const Stop stop = find_stop(input);
    if (!stop.wrong) return "";
    const std::string line = std::to_string(stop.line);
    const std::string_view rest = input.substr(stop.line_start);
    if (stop.at_end) {
        if (input.empty()) return "The input is empty: it must end with the line 0.";
        if (rest.empty()) return "The input ends without the line 0.";
        if (rest.find_first_not_of('0') == std::string_view::npos) {
            return "The last line has no line end: press Enter after the 0.";
        }
        return "Line " + line + ", the last one, has no line end, and the input ends without the line 0.";
    }
    if (stop.at == stop.line_start && input[stop.at] == '\n') {
        return "Line " + line + " is empty: each line must hold one number.";
    }
    const char c = input[stop.at];
    if (c >= '0' && c <= '9') {
        // Only a digit past the last one a line may hold stops the reader.
        const std::size_t digits = rest.find_first_not_of("0123456789");
        const std::string count = std::to_string(digits == std::string_view::npos ? rest.size() : digits);
        return "Line " + line + " has " + count + " digits; at most " + std::to_string(MAX_DIGITS) + " are allowed.";
    }
    return "Line " + line + " is wrong at its " + ordinal(stop.at - stop.line_start + 1) +
           " byte: " + describe_byte(input, stop.at);
}

}  // namespace primora
