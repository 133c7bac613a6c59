// Why the reference rejects an input: one sentence that names the line and
// the byte at which its reader stopped, for a student who sees only the
// reference's "wrong input" message.
#pragma once

#include <string>
#include <string_view>

namespace primora {

// For an input that the solver rejects with RESULT_BAD_INPUT, one sentence on
// where its reader stopped and why; empty when the solver accepts the input.
// Lines and the bytes of a line are counted from 1 ("Line 3 is wrong at its
// 4th byte"). Several threads may ask at once, while no solver runs in the
// process.
std::string explain_wrong_input(std::string_view input);

}  // namespace primora
