// Running the judged program for one case: its own process group, limits set
// between fork and exec, one poll loop over its pipes, and no process left
// behind. POSIX; the browser page leaves this unit out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace primora {

// What is kept of each output stream of a case.
constexpr std::size_t OUTPUT_CAP = std::size_t{16} << 20;

struct RunLimits {
    double timeout_seconds;
    long memory_mib;     // address-space limit; 0 for none
    bool boxed = false;  // in a box of its own (judge/sandbox/box.h)
};

struct RunOutcome {
    std::string out;
    std::string err;
    bool out_too_long = false;  // the program wrote more than OUTPUT_CAP there
    bool err_too_long = false;
    bool timed_out = false;
    int wait_status = 0;  // as waitpid reports it
    double seconds = 0;
    long peak_kib = 0;    // peak resident memory (wait4's ru_maxrss), KiB
    int start_error = 0;  // errno value when the program could not be started
    int box_error = 0;    // errno value when its box could not be set up
    int keep_error = 0;   // errno value when the kept file could not be moved
};

// A file that a boxed run leaves in its box's folder, moved to destination
// before the folder is removed.
struct KeptFile {
    std::string name;
    std::string destination;
};

// Finds program as execvp does: a name with a slash as it is, any other in
// the folders of PATH. Returns 0 and sets path, or an errno value.
int find_program(const std::string& program, std::string& path);

// Runs path with args (args[0] becomes argv[0]), input on its standard
// input, until it ends, it times out or an output exceeds OUTPUT_CAP; then
// kills its process group, or its box. With keep, a boxed run's file is
// taken out of its folder. An empty path is the judge's trial box, which
// runs no program. May be called from several threads at once.
RunOutcome run_program(const std::string& path, const std::vector<std::string>& args, std::string_view input,
                       const RunLimits& limits, const KeptFile* keep = nullptr);

}  // namespace primora
