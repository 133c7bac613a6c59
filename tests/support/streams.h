// In-memory stand-ins for the standard streams: temporary files that a test
// fills or reads back whole.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace primora::testing {

struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

inline File input_file(std::string_view bytes) {
    File f(std::tmpfile());
    std::fwrite(bytes.data(), 1, bytes.size(), f.get());
    std::rewind(f.get());
    return f;
}

inline File output_file() { return File(std::tmpfile()); }

inline std::string contents(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) text.append(block, n);
    return text;
}

}  // namespace primora::testing
