// The explanation of a wrong input: its sentences, and its agreement with the
// solver on whether an input is wrong and on the line and byte where the
// solver's reader stopped, over the golden inputs and random bytes.

#include "solver/explain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "assignment.h"
#include "solver/solver.h"
#include "support/streams.h"

namespace primora {
namespace {

struct Solved {
    int status;
    std::string out;
};

Solved solve(const std::string& input) {
    auto in = testing::input_file(input);
    auto out = testing::output_file();
    auto err = testing::output_file();
    const int status = solve_stream(in.get(), out.get(), err.get()).status;
    return {status, testing::contents(out.get())};
}

// The offset of the first byte of line (from 1).
std::size_t line_start(const std::string& input, long line) {
    std::size_t at = 0;
    for (long i = 1; i < line; ++i) at = input.find('\n', at) + 1;
    return at;
}

// The offset of the byte a sentence names (the input's size for its end),
// and its line; line 0 for a sentence about the end of the input.
struct Named {
    long line = 0;
    std::size_t at = 0;
};

Named named_stop(const std::string& input, const std::string& why) {
    std::smatch m;
    if (std::regex_search(why, m, std::regex("^Line ([0-9]+) is wrong at its ([0-9]+)(st|nd|rd|th) byte:"))) {
        const long line = std::stol(m[1]);
        return {line, line_start(input, line) + std::stoul(m[2]) - 1};
    }
    if (std::regex_search(why, m, std::regex("^Line ([0-9]+) is empty"))) {
        const long line = std::stol(m[1]);
        return {line, line_start(input, line)};
    }
    if (std::regex_search(why, m, std::regex("^Line ([0-9]+) has ([0-9]+) digits"))) {
        const long line = std::stol(m[1]);
        return {line, line_start(input, line) + MAX_DIGITS};
    }
    if (std::regex_search(why, m, std::regex("^Line ([0-9]+), the last one"))) {
        return {std::stol(m[1]), input.size()};
    }
    return {0, input.size()};
}

// The prefix made whole: a line end if it stops inside a line, then the zero line.
std::string completed(const std::string& prefix) {
    return prefix + (prefix.empty() || prefix.back() == '\n' ? "0\n" : "\n0\n");
}

// The solver decides that the input is wrong at the byte the sentence names:
// the bytes before it can still be completed to an accepted input, the bytes
// up to it cannot, and the reports before it are one fewer than its line.
void expect_agrees(const std::string& input) {
    SCOPED_TRACE(::testing::PrintToString(input));
    const Solved solved = solve(input);
    const std::string why = explain_wrong_input(input);
    ASSERT_EQ(why.empty(), solved.status != RESULT_BAD_INPUT) << why;
    if (why.empty()) return;
    const Named stop = named_stop(input, why);
    EXPECT_EQ(solve(completed(input.substr(0, stop.at))).status, RESULT_OK) << why;
    if (stop.at < input.size()) {
        const std::string upto = input.substr(0, stop.at + 1);
        EXPECT_EQ(solve(upto + "0\n").status, RESULT_BAD_INPUT) << why;
        EXPECT_EQ(solve(upto + "\n0\n").status, RESULT_BAD_INPUT) << why;
    }
    std::size_t reports = 0;
    for (std::size_t at = 0; (at = solved.out.find(" je:\n", at)) != std::string::npos; ++at) ++reports;
    if (stop.line > 0) {
        EXPECT_EQ(static_cast<long>(reports) + 1, stop.line) << why;
    }
}

TEST(ExplainWrongInput, OneSentencePerKindOfFault) {
    const std::string digits101(101, '1');
    const struct {
        std::string input;
        std::string sentence;
    } cases[] = {
        {"12\n1000000\n007\r\n0\n",
         "Line 3 is wrong at its 4th byte: a carriage return (CR). Only LF may end a line; files saved on Windows end "
         "lines with CR LF, and those of classic Mac OS with CR alone."},
        {"360\r0\r",
         "Line 1 is wrong at its 4th byte: a carriage return (CR). Only LF may end a line; files saved on Windows end "
         "lines with CR LF, and those of classic Mac OS with CR alone."},
        {"12\n", "The input ends without the line 0."},
        {"12\n0", "The last line has no line end: press Enter after the 0."},
        {"12\n000", "The last line has no line end: press Enter after the 0."},
        {"12\n7", "Line 2, the last one, has no line end, and the input ends without the line 0."},
        {"", "The input is empty: it must end with the line 0."},
        {"1\n2\n3\n4\n" + digits101 + "\n0\n", "Line 5 has 101 digits; at most 100 are allowed."},
        {std::string(150, '9') + "x\n0\n", "Line 1 has 150 digits; at most 100 are allowed."},
        {"12\n\n0\n", "Line 2 is empty: each line must hold one number."},
        {"12 \n0\n",
         "Line 1 is wrong at its 3rd byte: a space. A line holds digits only, with no space before, between or after "
         "them."},
        {"\t7\n0\n",
         "Line 1 is wrong at its 1st byte: a tab. A line holds digits only, with no tab before, between or after "
         "them."},
        {"-5\n0\n", "Line 1 is wrong at its 1st byte: a sign (-). Numbers are written without one."},
        {"12a\n0\n",
         "Line 1 is wrong at its 3rd byte: the letter 'a'. A line holds the digits 0 to 9 only, one number per line."},
        {std::string("5\0\n0\n", 5),
         "Line 1 is wrong at its 2nd byte: a NUL byte (0x00), which no text line holds. A line holds the digits 0 to 9 "
         "only, one number per line."},
        {"\xEF\xBB\xBF"
         "360\n0\n",
         "Line 1 is wrong at its 1st byte: a byte order mark (BOM), which some editors put at the start of a file. "
         "Save "
         "it as UTF-8 without BOM, or as plain ASCII."},
        {"1,5\n0\n",
         "Line 1 is wrong at its 2nd byte: the character ','. A line holds the digits 0 to 9 only, one number per "
         "line."},
        {"3.5\n0\n",
         "Line 1 is wrong at its 2nd byte: the character '.'. A line holds the digits 0 to 9 only, one number per "
         "line."},
        {"7'5\n0\n",
         "Line 1 is wrong at its 2nd byte: the character \"'\". A line holds the digits 0 to 9 only, one number per "
         "line."},
        {"4\n\xC3\xA9\n0\n",
         "Line 2 is wrong at its 1st byte: the byte 0xC3, part of a character outside ASCII. A line holds the digits 0 "
         "to 9 "
         "only, one number per line."},
        {"12\n0\n", ""},
        {"0\nrubbish", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(explain_wrong_input(c.input), c.sentence) << ::testing::PrintToString(c.input);
        expect_agrees(c.input);
    }
}

// Every input of the golden command-line cases, and the judge's edge cases.
TEST(ExplainWrongInput, AgreesWithTheSolverOnTheGoldenInputs) {
    const std::string inputs[] = {"12\n0\n",
                                  "1\n0\n",
                                  "0\n",
                                  "00\n",
                                  "0\nrubbish",
                                  "360\n7\n0\n",
                                  "007\n0\n",
                                  "1000000\n0\n",
                                  "12\n",
                                  "",
                                  "0",
                                  "12 \n0\n",
                                  " 12\n0\n",
                                  "12\r\n0\n",
                                  "-5\n0\n",
                                  "12a\n0\n",
                                  "\n0\n",
                                  "4\nx\n5\n0\n",
                                  "4\nx\n",
                                  std::string(100, '1') + "\n0\n",
                                  std::string(101, '1') + "\n0\n",
                                  "12\r\n0\r\n",
                                  "12\n0",
                                  "360\n7\n12x\n0\n",
                                  std::string(100000, '7') + "\n0\n",
                                  "+7\n0\n",
                                  "12\n0\r\n",
                                  "\r\n"};
    for (const std::string& input : inputs) expect_agrees(input);
}

// Random short inputs from the bytes that matter to the reader.
TEST(ExplainWrongInput, AgreesWithTheSolverOnRandomBytes) {
    std::mt19937 rng(19);
    const std::string alphabet("0123456789\n\n\n\r -+a\0\t\xEF\xBB\xBF", 22);
    for (int round = 0; round < 1500; ++round) {
        std::string input;
        const int length = static_cast<int>(rng() % 24);
        for (int i = 0; i < length; ++i) input += alphabet[rng() % alphabet.size()];
        // A digit run over the limit now and then.
        if (rng() % 8 == 0) input.insert(rng() % (input.size() + 1), std::string(99 + rng() % 4, '3'));
        expect_agrees(input);
    }
}

// The judge asks from several threads at once: each gets its own answer,
// though the reader's digit count is one for the process.
TEST(ExplainWrongInput, GivesEachThreadItsOwnAnswer) {
    const std::string inputs[] = {std::string(101, '1') + "\n0\n", "12\n\n0\n", std::string(100, '2') + "x\n0\n",
                                  "5\n" + std::string(99, '3') + "\n0"};
    std::vector<std::string> expected;
    for (const std::string& input : inputs) expected.push_back(explain_wrong_input(input));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < 3000; ++k) {
                const int i = (t + k) % 4;
                if (explain_wrong_input(inputs[i]) != expected[static_cast<std::size_t>(i)]) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace primora
