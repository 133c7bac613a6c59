// Whole files read and written at once, through streams owned by their
// holder: the judge's temporary files, the user's inputs, the saved cases,
// and the reports, which are replaced whole.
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

// Replaces the file at path with bytes at once: written to a temporary file
// beside it, then renamed, so that path never holds half of them, nothing,
// or an earlier run's. Returns 0 or an errno value.
int replace_file(const std::string& path, const std::string& bytes);

// Whether replace_file can write path: its folder takes a new file and path
// is no folder. Changes nothing. Returns 0 or an errno value.
int check_replaceable(const std::string& path);

}  // namespace primora
