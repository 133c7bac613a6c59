// Writes the benchmark's workloads as input files into a directory: NAME.txt
// for primora (ended by the zero line) and NAME.factor.txt for GNU factor.
// Usage: primora_workloads DIRECTORY

#include <cstdio>
#include <string>
#include <vector>

#include "workloads.h"

namespace {

bool write_lines(const std::string& path, const std::vector<std::string>& lines, bool zero_line) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    for (const std::string& line : lines) std::fprintf(f, "%s\n", line.c_str());
    if (zero_line) std::fputs("0\n", f);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argc > 0 ? argv[0] : "primora_workloads");
        return 2;
    }
    namespace b = primora::bench;
    const std::string dir = argv[1];
    const struct {
        const char* name;
        std::vector<std::string> lines;
    } workloads[] = {
        {"generated", b::generated_like(9440)},     {"short", b::short_numbers(100000, 12)},
        {"small", b::small_numbers(100000, 10000)}, {"rough100", b::rough_100_digits(5)},
        {"smooth96", b::smooth_96_digits(200)},
    };
    for (const auto& w : workloads) {
        if (!write_lines(dir + "/" + w.name + ".txt", w.lines, true) ||
            !write_lines(dir + "/" + w.name + ".factor.txt", w.lines, false))
            return 1;
    }
    return 0;
}
