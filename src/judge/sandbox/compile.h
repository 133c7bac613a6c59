// Compiling a program's sources with its language's command: split
// into words once, {src} and {out} put in as whole arguments, no shell; the
// compiler runs in a box of its own with a time limit of its own, and the
// program it writes is taken out of the box's folder before that goes.
#pragma once

#include <string>
#include <vector>

#include "judge/sandbox/run.h"

namespace primora {

// The name {out} stands for: a file in the compiler's working folder, its
// box's.
constexpr const char* COMPILED_NAME = "program";

// The smallest address-space limit of a compiler, in MiB.
constexpr long COMPILE_MEMORY_MIB = 4096;

// Splits text into words as a shell splits a line that has no expansions:
// at blanks, with '...', "..." and backslash quoting. {src} and {out} must
// each be a word of their own, and both must be there. Returns 0, or 2 with
// the reason in error.
int split_compile_command(const std::string& text, std::vector<std::string>& words, std::string& error);

struct Compiled {
    bool ok = false;
    std::string problem;  // the compiler's messages, or why it failed
    int box_error = 0;    // errno value of a box that could not be set up
};

// Compiles the sources (full paths), which {src} stands for, with the
// command's words, whose first is found in PATH as compiler_path, and moves
// the program to destination.
Compiled compile_source(const std::vector<std::string>& words, const std::string& compiler_path,
                        const std::vector<std::string>& sources, const std::string& destination,
                        const RunLimits& limits);

}  // namespace primora
