// The class table as CSV (RFC 4180), one row per program and per skipped
// entry, each number in a column of its own.
#pragma once

#include <string>

#include "judge/grading/session.h"

namespace primora {

std::string session_csv(const Session& s);

}  // namespace primora
