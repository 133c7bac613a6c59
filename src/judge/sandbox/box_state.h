// The run-wide state of the box, shared by its set-up (box.cpp) and each
// run's box (run_box.cpp): set once by open_box before any run, then read.
#pragma once

#include <sys/resource.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace primora {

struct BoxState {
    // The run folder, and what every box has.
    std::string run_folder;
    std::vector<std::string> env;  // PATH, LC_ALL and the user's, in order
    long file_size_mib = 0;
    long processes = 0;
    // A box of its own: bubblewrap, its options for every run, the masked
    // references, and the copies of the files handed in.
    std::string missing;  // why there is none
    std::string bwrap;
    std::vector<std::string> base;
    std::vector<std::string> masked;
    std::map<std::string, std::string> handed;  // a file's path, and its copy's
    std::string failure;                        // what bubblewrap said
    std::mutex files_mutex;
    std::mutex failure_mutex;
    // The Landlock layer alone.
    rlimit file_size_limit{};
    rlimit process_limit{};
    std::string process_note;
    const char* no_landlock = "";
    std::atomic<unsigned> next{0};  // the number of the next run's folder
    int run_fd = -1;
    int exe_fd = -1;  // the judge's own file, for the helper
    int abi = 0;
    int root_fd = -1;
    int null_fd = -1;
    bool open = false;
    bool isolation = true;
    bool whole = false;
    bool as_root = false;
    bool file_size = false;
    bool nproc = false;
};

extern BoxState box;

}  // namespace primora
