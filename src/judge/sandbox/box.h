// The box every run of an untrusted program is shut in. Where bubblewrap
// can make one, a box of its own for each run: private mount, process,
// network, IPC and host-name namespaces with a new root, its own user,
// limits on processes, memory and files, no terminal, and Landlock and
// seccomp inside. Elsewhere the Landlock layer alone, with the limits, in a
// folder of its own.
#pragma once

#include <string>
#include <vector>

namespace primora {

struct RunLimits;
struct KeptFile;

struct BoxSettings {
    bool isolation = true;         // false: --no-isolation, no box at all
    long file_size_mib = 64;       // the box's files in all, and each file; 0 for no limit
    std::vector<std::string> env;  // NAME=VALUE added to the box's environment
    int jobs = 1;                  // runs at once: the box users taken as root
    long processes = 64;           // processes and threads of one box (--processes); 0 for no limit
    bool whole_required = false;   // a class: a box of its own, or --no-isolation
};

// Sets the box up for the whole run, once and before any run: a run folder
// under $TMPDIR (or /tmp), which --no-isolation keeps for the compiles, and
// a trial box, which tells what can be had.
// Returns 0, or an errno value with the reason in error.
int open_box(const BoxSettings& settings, std::string& error);

// Removes the run folder and all that is left in it.
void close_box();

// Removes what is in the run folder, and the folder, leaving the box open
// for the runs still ending: for a judge that a signal ends.
void remove_box_folder();

// Whether runs go in a box (open_box succeeded without --no-isolation).
bool box_enabled();

// Whether each run has a box of its own, not the Landlock layer alone.
bool box_whole();

// The run folder, where the compiled programs are kept.
const std::string& box_folder();

// What is in effect, for the header: "isolated: ...", "partly isolated:
// ...; no box of its own: ..." with what is missing and how to get it, or
// "not isolated: --no-isolation".
std::string box_summary();

// The text of a box that could not be set up for a run.
std::string box_error_text(int error);

// Where a file handed into a box is seen inside it: at its own path, but
// under /in where the box's own folders would hide it.
std::string path_in_box(const std::string& file);

// Remembers what bubblewrap said when it could not make a box.
void note_box_failure(const std::string& message);

// One run's box, made in the parent before fork and removed with everything
// in it by the destructor. A box of its own is bubblewrap's command line,
// which the child executes; the Landlock layer alone is a folder and a
// ruleset that the child enters before it executes the program. With
// --no-isolation it is the folder alone, for a compile.
class RunBox {
  public:
    RunBox() = default;
    RunBox(const RunBox&) = delete;
    RunBox& operator=(const RunBox&) = delete;
    ~RunBox();

    // Sets the run up for path with args; with keep, the file of that name
    // is taken out of the box's folder at the end. Returns 0 or an errno
    // value, and sets program_failed when it was the program's file that
    // could not be read.
    int make(const std::string& path, const std::vector<std::string>& args, const RunLimits& limits,
             const KeptFile* keep, bool& program_failed);
    // Whether the run goes through bubblewrap and the helper.
    bool whole() const { return whole_; }
    // A box of its own: completes the command line with the helper's report
    // pipe and returns it, for execve; helper_fds() are inherited.
    char* const* command(int report_fd);
    const char* command_path() const;
    // The descriptors the helper inherits, -1 for none.
    int exe_fd() const;
    int keep_fd() const { return keep_fd_; }
    // The Landlock layer alone, in the child, async-signal-safe: enters the
    // folder, sets the limits and restricts itself. Returns 0 or an errno value.
    int enter() const;
    // The environment to exec with.
    char* const* envp() const;
    // Ends the kept file: moved out of the folder, or, from a box of its own,
    // removed where the helper could not copy it (error). Returns 0 or an
    // errno value.
    int take(int error) const;

  private:
    bool whole_ = false;
    std::string name_;  // in the run folder
    std::string folder_;
    int folder_fd_ = -1;
    int ruleset_fd_ = -1;
    int keep_fd_ = -1;
    long uid_ = -1;
    std::string keep_name_;
    std::string keep_destination_;
    std::vector<std::string> command_;
    std::vector<std::string> helper_;  // the helper's arguments
    std::vector<char*> argv_;
    std::vector<std::string> env_;
    std::vector<char*> envp_;
};

}  // namespace primora
