// The judge's helper mode inside a box: started by bubblewrap once the box's
// namespaces and mounts are made, it mounts the box's folder and the masks
// over the references, starts the program under the limits, seccomp and
// Landlock, which forbids mounting and so comes last, and reports the
// program's end to the judge. The judge's
// file is handed in as a descriptor, closed at once, so that no path inside
// the box leads to it.
#pragma once

#include <string>
#include <vector>

namespace primora {

// argv[0] of the helper, by which the judge knows that it runs as one.
constexpr const char* BOX_HELPER_NAME = "primora-box";

// The box's folder inside the box: the program's working folder, HOME and
// TMPDIR; /tmp is the same folder.
constexpr const char* BOX_FOLDER = "/box";

// What the helper tells the judge through its report pipe, in this order:
// STARTED once the program runs, then DONE with its end; or one of the
// failures.
enum HelperEvent : int { HELPER_STARTED = 1, HELPER_BOX_FAILED, HELPER_EXEC_FAILED, HELPER_DONE };

struct HelperReport {
    int event = 0;
    int value = 0;       // the errno value of a failure, or the wait status
    long peak_kib = 0;   // the program's ru_maxrss
    int keep_error = 0;  // errno value of a kept file that could not be copied out
};

// What the helper is told by the judge.
struct HelperRequest {
    int report_fd = -1;
    int exe_fd = -1;   // the judge's own file, closed at once
    int keep_fd = -1;  // where the kept file is copied, or -1
    std::string keep_name;
    long uid = -1;  // the unprivileged user to become, or -1 to stay
    long gid = -1;
    long processes = 0;  // RLIMIT_NPROC of the program, 0 for none
    long long folder_bytes = 0;
    long long folder_inodes = 0;
    long long file_bytes = 0;    // RLIMIT_FSIZE, 0 for none
    long long memory_bytes = 0;  // RLIMIT_AS, 0 for none
    long cpu_seconds = 0;
    std::vector<std::string> masked;  // paths to mask where they are still there
    std::string path;                 // the program; empty for the judge's trial box
    std::vector<std::string> argv;
};

// The helper's arguments after argv[0], for the judge's command line.
std::vector<std::string> helper_arguments(const HelperRequest& request);

// Runs as the helper; never returns where the arguments are good.
int box_helper_main(int argc, char** argv);

}  // namespace primora
