// C streams owned by their holder, and whole files read and written at once:
// the judge's temporary files, the user's inputs and the saved cases.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace primora {

struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Everything from f's start to its end. Returns 0 or an errno value.
int read_stream(std::FILE* f, std::string& bytes);

// The file at path, whole. Returns 0 or an errno value.
int read_file(const std::string& path, std::string& bytes);

// Replaces the file at path with bytes. Returns 0 or an errno value.
int write_file(const std::string& path, const std::string& bytes);

}  // namespace primora
