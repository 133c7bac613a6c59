// The solver's ways out that the command-line cases cannot reach: a failed
// allocation, and a failing output stream.

#include "solver/solver.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

TEST(WriteFailure, SolverStopsAtTheFirstFailedReport) {
    auto in = testing::input_file("12\n13\n0\n");
    testing::File read_only(std::fopen("/dev/null", "r"));  // writes to it fail
    auto err = testing::output_file();
    std::setvbuf(read_only.get(), nullptr, _IONBF, 0);
    EXPECT_EQ(solve_stream(in.get(), read_only.get(), err.get()), RESULT_WRITE_ERROR);
    EXPECT_EQ(testing::contents(err.get()), "");
}

}  // namespace
}  // namespace primora
