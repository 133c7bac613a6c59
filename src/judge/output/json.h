// The JSON summary for scripts, one shape for one program and a class: the
// versions, the options, the box, whether the run was interrupted, and one
// record per program with one record per case.
#pragma once

#include <string>

#include "judge/grading/session.h"

namespace primora {

// One JSON object for the case, without a line end.
std::string json_record(const CaseRecord& record);

// The whole document.
std::string session_json(const Session& s);

}  // namespace primora
