// The box every run of an untrusted program is shut in: a fresh empty folder
// of its own, a minimal environment, limits on file size, core dumps and
// processes, and, where the kernel has Landlock, writes only in that folder,
// no TCP and no signals or unix sockets out of the box.
#pragma once

#include <string>
#include <vector>

namespace primora {

struct BoxSettings {
    bool isolation = true;         // false: --no-isolation, no box at all
    long file_size_mib = 64;       // RLIMIT_FSIZE; 0 for none
    std::vector<std::string> env;  // NAME=VALUE added to the box's environment
    int jobs = 1;                  // runs at once, for the process limit's margin
    long processes = 64;           // processes and threads of one box (--processes)
};

// Sets the box up for the whole run, once and before any run: a run folder
// under $TMPDIR (or /tmp), which --no-isolation keeps for the compiles, the
// Landlock ABI and the process limit.
// Returns 0, or an errno value with the reason in error.
int open_box(const BoxSettings& settings, std::string& error);

// Removes the run folder and all that is left in it.
void close_box();

// Removes what is in the run folder, and the folder, leaving the box open
// for the runs still ending: for a judge that a signal ends.
void remove_box_folder();

// Whether runs go in the box (open_box succeeded without --no-isolation).
bool box_enabled();

// The run folder, where the compiled programs are kept.
const std::string& box_folder();

// What is in effect, for the header: "isolated: files, network, signals,
// unix sockets", or "not isolated: ..." with what is missing and why.
std::string box_summary();

// The text of a box that could not be set up for a run.
std::string box_error_text(int error);

// One run's box: its folder, Landlock ruleset and environment, made in the
// parent before fork, entered by the child between fork and exec, and
// removed with everything in it by the destructor. With --no-isolation it
// is the folder alone, for a compile.
class RunBox {
  public:
    RunBox() = default;
    RunBox(const RunBox&) = delete;
    RunBox& operator=(const RunBox&) = delete;
    ~RunBox();

    // Creates the folder and the ruleset. Returns 0 or an errno value.
    int make();
    // In the child, async-signal-safe: enters the folder, sets the limits
    // and restricts itself. Returns 0 or an errno value.
    int enter() const;
    // The environment to exec with.
    char* const* envp() const;
    // The folder's path while the box exists.
    const std::string& folder() const { return folder_; }
    // Moves the file name in the folder to destination, which must be on
    // the same file system as $TMPDIR. Returns 0 or an errno value.
    int take(const std::string& name, const std::string& destination) const;

  private:
    std::string name_;  // in the run folder
    std::string folder_;
    int folder_fd_ = -1;
    int ruleset_fd_ = -1;
    std::vector<std::string> env_;
    std::vector<char*> envp_;
};

}  // namespace primora
