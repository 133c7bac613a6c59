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

// The output takes what fits in its capacity and fails from the first write
// that does not fit. The solver returns RESULT_WRITE_ERROR without reading
// another line after that write, long before the zero line, and what the
// output took is the start of the reports.
TEST(WriteFailure, SolverStopsAtTheFirstFailedReport) {
    constexpr int LINES = 2000;  // far more reports than any buffer holds
    std::string input;
    std::string reports;
    for (int i = 0; i < LINES; ++i) {
        input += "12\n";
        reports += "Prvociselny rozklad cisla 12 je:\n2^2 x 3\n";
    }
    input += "0\n";
    for (const std::size_t capacity : {std::size_t{0}, std::size_t{10}, std::size_t{41}, reports.size() / 2}) {
        SCOPED_TRACE(capacity);
        auto in = testing::input_file(input);
        testing::Limited sink(capacity, in.get());
        auto out = testing::limited_file(sink);
        if (out == nullptr) GTEST_SKIP() << "no limited stream in this C library";
        auto err = testing::output_file();
        EXPECT_EQ(solve_stream(in.get(), out.get(), err.get()), RESULT_WRITE_ERROR);
        EXPECT_EQ(testing::contents(err.get()), "");
        ASSERT_TRUE(sink.failed);
        EXPECT_EQ(std::ftell(in.get()), sink.watched_at_failure) << "input read after the failed write";
        EXPECT_LT(sink.watched_at_failure, static_cast<long>(input.size()) - 2);
        EXPECT_EQ(reports.compare(0, sink.taken.size(), sink.taken), 0) << sink.taken;
    }
}

}  // namespace
}  // namespace primora
