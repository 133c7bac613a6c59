// How a file is started, found before any case runs: a binary as it is, a
// script through its interpreter, with or without the executable bit; and,
// for each kind of file that cannot start, a message that says what to do.
#pragma once

#include <string>
#include <vector>

namespace primora {

struct Launch {
    std::string path;               // the file executed
    std::vector<std::string> args;  // argv up to the program's own arguments
};

// Finds program as execvp does. Returns 0 and sets path, or 2 with the
// message (without "primora-judge: ") in message: no such file, or a
// directory.
int locate_program(const std::string& program, std::string& path, std::string& message);

// How the regular file at path (a full path), shown as name, is started:
// an executable binary as it is; a script with #! as it is where it may be
// executed, else through the interpreter of its #! line; a *.py file
// through python3. Returns 0 and sets launch, or 3 with the message, which
// ends with a hint that has the full path.
int launch_file(const std::string& path, const std::string& name, Launch& launch, std::string& message);

// Whether the file at path looks like a program of its own: an executable
// binary, a #! script or a *.py file.
bool looks_like_program(const std::string& path);

}  // namespace primora
