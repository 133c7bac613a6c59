// The judged program's file: found, and checked to be startable, with a
// message for each way it is not.

#include "judge/sandbox/program.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "judge/output/files.h"
#include "judge/sandbox/run.h"

namespace primora {

namespace {

// Whether the file starts as a program the system runs directly: ELF,
// Mach-O (either byte order, or universal), or a #! line.
bool startable_format(const std::string& path) {
    const File file(std::fopen(path.c_str(), "rb"));
    unsigned char head[4] = {0, 0, 0, 0};
    if (!file || std::fread(head, 1, sizeof head, file.get()) < 2) return false;
    if (head[0] == '#' && head[1] == '!') return true;
    const unsigned char magics[][4] = {{0x7F, 'E', 'L', 'F'},    {0xFE, 0xED, 0xFA, 0xCE}, {0xFE, 0xED, 0xFA, 0xCF},
                                       {0xCE, 0xFA, 0xED, 0xFE}, {0xCF, 0xFA, 0xED, 0xFE}, {0xCA, 0xFE, 0xBA, 0xBE}};
    for (const auto& magic : magics) {
        if (std::memcmp(head, magic, sizeof head) == 0) return true;
    }
    return false;
}

}  // namespace

int locate_program(const std::string& program, std::string& path, std::string& message) {
    const std::string start = "cannot start " + program + ": ";
    struct stat st {};
    const bool has_slash = program.find('/') != std::string::npos;
    if (has_slash && stat(program.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        message = start + "is a directory";
        return 2;
    }
    const int error = find_program(program, path);
    if (error != 0) {
        message = start + std::strerror(error);
        if (!has_slash && stat(program.c_str(), &st) == 0) message += "; did you mean ./" + program + "?";
        return 2;
    }
    if (!startable_format(path)) {
        message =
            start + "not a binary and no #! line: run it through its interpreter, e.g. primora-judge python3 prog.py";
        return 2;
    }
    return 0;
}

}  // namespace primora
