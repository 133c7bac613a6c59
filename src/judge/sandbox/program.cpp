// The judged program's file: found, told apart by its first bytes and its
// name, and started as the system would; with a message for each way it
// cannot be.

#include "judge/sandbox/program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "judge/output/files.h"
#include "judge/sandbox/run.h"

namespace primora {

namespace {

// Judged by content alone: a Python file without a #! line is OTHER, and so is an empty or
// unreadable file.
enum class Format { BINARY, SCRIPT, OTHER };

// The file's first line, up to 256 bytes.
std::string first_line(const std::string& path) {
    const File file(std::fopen(path.c_str(), "rb"));
    char head[256];
    // A file that cannot be opened counts as zero bytes, so callers see an empty line and not an
    // error.
    const std::size_t n = file ? std::fread(head, 1, sizeof head, file.get()) : 0;
    const std::string text(head, n);
    // Without a newline, find gives npos and substr keeps everything read. The cut cannot hide a
    // binary, as none of the magics in format_of has a newline byte.
    return text.substr(0, text.find('\n'));
}

// ELF, Mach-O (either byte order, or universal), or a #! line.
Format format_of(const std::string& head) {
    if (head.size() >= 2 && head[0] == '#' && head[1] == '!') return Format::SCRIPT;
    // Unsigned, since values such as 0xFE do not fit a signed char in braces.
    const unsigned char magics[][4] = {{0x7F, 'E', 'L', 'F'},    {0xFE, 0xED, 0xFA, 0xCE}, {0xFE, 0xED, 0xFA, 0xCF},
                                       {0xCE, 0xFA, 0xED, 0xFE}, {0xCF, 0xFA, 0xED, 0xFE}, {0xCA, 0xFE, 0xBA, 0xBE}};
    for (const auto& magic : magics) {
        // The size check keeps memcmp from reading past the end of a very short file.
        if (head.size() >= 4 && std::memcmp(head.data(), magic, 4) == 0) return Format::BINARY;
    }
    return Format::OTHER;
}

// Gives the text after the last dot of the file name: "a/b.tar.gz" gives "gz", while "dir.d/prog"
// and "prog." give "".
std::string extension_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size()) return "";
    if (dot == (slash == std::string::npos ? 0 : slash + 1)) return "";  // a hidden file's name
    return path.substr(dot + 1);
}

// The #! line's interpreter and its one argument, as the kernel splits it.
void split_shebang(const std::string& line, std::string& interpreter, std::string& argument) {
    // Starts at 2 to pass the "#!", which the caller has already checked. A line with nothing more
    // leaves both outputs empty.
    std::size_t start = line.find_first_not_of(" \t", 2);
    if (start == std::string::npos) return;
    std::size_t stop = line.find_first_of(" \t", start);
    interpreter = line.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
    if (stop == std::string::npos) return;
    start = line.find_first_not_of(" \t", stop);
    if (start == std::string::npos) return;
    stop = line.find_last_not_of(" \t\r");
    // All the rest is one argument, inner blanks included: "#!/usr/bin/env -S python3 -u" gives
    // "/usr/bin/env" and "-S python3 -u".
    argument = line.substr(start, stop + 1 - start);
}

}  // namespace

int locate_program(const std::string& program, std::string& path, std::string& message) {
    const std::string start = "cannot start " + program + ": ";
    struct stat st {};
    // As in a shell, a slash makes program a path, and a bare name is looked up in PATH.
    const bool has_slash = program.find('/') != std::string::npos;
    if (has_slash && stat(program.c_str(), &st) == 0) {
        path = program;
        return 0;
    }
    const int error = find_program(program, path);
    if (error == 0) return 0;
    message = start + std::strerror(error);
    // A bare name is not looked up in the current folder, so a file there gets the hint: "sol"
    // adds "did you mean ./sol?".
    if (!has_slash && stat(program.c_str(), &st) == 0) message += "; did you mean ./" + program + "?";
    return 2;
}

bool looks_like_program(const std::string& path) {
    const Format format = format_of(first_line(path));
    // These need no executable bit, because launch_file can pass them to an interpreter. A binary
    // does need it.
    if (format == Format::SCRIPT || extension_of(path) == "py") return true;
    return format == Format::BINARY && access(path.c_str(), X_OK) == 0;
}

// The content is tried before the extension, so a *.py file with a #! line runs by that line.
// launch is written only on success, message only on failure.
int launch_file(const std::string& path, const std::string& name, Launch& launch, std::string& message) {
    const std::string head = first_line(path);
    const Format format = format_of(head);
    const bool executable = access(path.c_str(), X_OK) == 0;
    const std::string extension = extension_of(path);
    const std::string start = "cannot start " + name + ": ";
    if (format == Format::BINARY) {
        if (!executable) {
            message = start + "it is not executable: give it the executable bit with chmod +x " + path;
            return 3;
        }
        // The program sees the name as shown for argv[0], while path is what gets executed.
        launch = Launch{path, {name}};
        return 0;
    }
    if (format == Format::SCRIPT) {
        std::string interpreter;
        std::string argument;
        split_shebang(head, interpreter, argument);
        // Checked here because exec would report a missing interpreter as if the script itself
        // were missing.
        if (interpreter.empty() || access(interpreter.c_str(), X_OK) != 0) {
            // Keeps the part after the last slash for the hint: "/opt/bin/python3.9" suggests
            // "#!/usr/bin/env python3.9". Without a slash, npos + 1 wraps to 0 and the whole name
            // stays.
            const std::string base = interpreter.substr(interpreter.rfind('/') + 1);
            message = start + "its #! line names " + (interpreter.empty() ? "no interpreter" : interpreter) +
                      ", which is not there: begin " + path + " with #!/usr/bin/env " +
                      (base.empty() ? "python3" : base);
            return 3;
        }
        if (executable) {
            launch = Launch{path, {name}};
        } else {
            // The kernel will not execute a file without the bit, so this builds the argv it would
            // have made: "#!/usr/bin/env python3" in /w/a gives "/usr/bin/env", "python3", "/w/a".
            launch = Launch{interpreter, {interpreter}};
            if (!argument.empty()) launch.args.push_back(argument);
            // The path goes last, since the program's own arguments follow it.
            launch.args.push_back(path);
        }
        return 0;
    }
    if (extension == "py") {
        // The system's own where there is one: the box has /usr.
        std::string python = "/usr/bin/python3";
        // PATH is searched only when the system's python3 cannot be executed.
        if (access(python.c_str(), X_OK) != 0 && find_program("python3", python) != 0) {
            message = start + "no python3 in PATH to run it with";
            return 3;
        }
        launch = Launch{python, {"python3", path}};
        return 0;
    }
    // A shell script or a file without an extension most likely lacks its #! line, so the hint is
    // about that and not about compiling.
    if (extension == "sh" || extension.empty()) {
        message = start + "not a binary and no #! line: begin " + path +
                  " with the line of its interpreter, such as #!/bin/sh or #!/usr/bin/env python3";
    } else {
        // For "a.cpp" the hint ends with --compile cpp='CMD -o {out} {src}'.
        message = start + "a source file (." + extension + ") with no compile command for it: compile it first, " +
                  "or name the command, as in --compile " + extension + "='CMD -o {out} {src}'";
    }
    return 3;
}

}  // namespace primora
