// The solver's ways out that the command-line cases cannot reach: a failed
// allocation, and a failing output stream.

#include "solver/solver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "digits/digits.h"
#include "instance/instance.h"
#include "support/streams.h"

namespace primora {
namespace {

void* refuse(std::size_t) { return nullptr; }

TEST(AllocationFailure, SolverEndsWithStatus255BeforeReading) {
    auto in = testing::input_file("12\n0\n");
    EXPECT_EXIT(
        {
            set_digit_allocator(refuse);
            solve_stream(in.get(), stdout, stderr);
        },
        ::testing::ExitedWithCode(255), "^ERROR: Cannot allocate malloc\\(\\) memory!\n$");
    EXPECT_EQ(std::fgetc(in.get()), '1');
}

TEST(AllocationFailure, CandidateCheckEndsWithStatus255) {
    EXPECT_EXIT(
        {
            set_digit_allocator(refuse);
            check_candidate("12");
        },
        ::testing::ExitedWithCode(255), "^ERROR: Cannot allocate malloc\\(\\) memory!\n$");
}

// The output takes the first report, or part of it, and fails from then on.
// The solver returns at the report whose write failed and reads no line after
// it; the reports before it stay written.
TEST(WriteFailure, SolverStopsAtTheFirstFailedReport) {
    const std::string first = "Prvociselny rozklad cisla 12 je:\n2^2 x 3\n";
    const struct {
        std::size_t capacity;
        const char* unread;  // the input left after the solver
    } cases[] = {{0, "13\n0\n"}, {10, "13\n0\n"}, {first.size(), "0\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        auto in = testing::input_file("12\n13\n0\n");
        testing::Limited sink{c.capacity, "", false};
        auto out = testing::limited_file(sink);
        if (out == nullptr) GTEST_SKIP() << "no limited stream in this C library";
        auto err = testing::output_file();
        EXPECT_EQ(solve_stream(in.get(), out.get(), err.get()), RESULT_WRITE_ERROR);
        EXPECT_EQ(testing::contents(err.get()), "");
        // A prefix of the first report, the whole of it where it fits.
        EXPECT_EQ(sink.taken, c.capacity < first.size() ? first.substr(0, sink.taken.size()) : first);
        std::string rest;
        for (int ch; (ch = std::fgetc(in.get())) != EOF;) rest += static_cast<char>(ch);
        EXPECT_EQ(rest, c.unread);
    }
}

}  // namespace
}  // namespace primora
