// Finding the program to judge before any case runs, and saying why it
// cannot be started in words that tell what to do instead.
#pragma once

#include <string>

namespace primora {

// Finds program as execvp does and checks that it can be started: an
// executable regular file in a binary format or with a #! line. Returns 0
// and sets path, or 2 with the message (without "primora-judge: ") in
// message.
int locate_program(const std::string& program, std::string& path, std::string& message);

}  // namespace primora
