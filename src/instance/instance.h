// Random instances of the assignment: candidates are drawn digit by digit
// and kept when every prime factor lies below TRIAL_LIMIT.
#pragma once

#include <cstdio>

namespace primora {

// Classifies the leading digits of a text by what trial division below
// TRIAL_LIMIT leaves of them: RESULT_OK (the rest is at most REST_LIMIT),
// RESULT_ZERO, RESULT_BAD_INPUT (no leading digit), RESULT_REST_TOO_LONG or
// RESULT_REST_TOO_LARGE. Writes nothing.
int check_candidate(const char* text);

// A source of non-negative pseudo-random draws: draw(state) is called once
// per draw, in generator mode's order, and reduced with the remainder operator.
struct RandomSource {
    int (*draw)(void* state);
    void* state;
};

// Writes one instance drawn from random to out, and the progress line to err.
void generate_instance(std::FILE* out, std::FILE* err, RandomSource random);

// generate_instance drawing from the C library's rand().
void generate_instance(std::FILE* out, std::FILE* err);

// Writes generator mode's banner line, which names the assignment, to err.
void write_generator_banner(std::FILE* err);

// Generator mode: seeds rand() from the clock, writes the banner to err and
// generates one instance.
void run_generator(std::FILE* out, std::FILE* err);

}  // namespace primora
