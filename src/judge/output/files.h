// Whole files read and written at once, through streams owned by their
// holder: the judge's temporary files, the user's inputs and the saved cases.
#pragma once

#include <cstdio>
#include <string>

#include "file.h"

namespace primora {

// Everything from f's start to its end. Returns 0 or an errno value.
int read_stream(std::FILE* f, std::string& bytes);

// The file at path, whole. Returns 0 or an errno value.
int read_file(const std::string& path, std::string& bytes);

// Replaces the file at path with bytes. Returns 0 or an errno value.
int write_file(const std::string& path, const std::string& bytes);

}  // namespace primora
