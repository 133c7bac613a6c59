// The run-wide box: the run folder, what a trial box showed can be had, the
// files handed in, and each run's box, either bubblewrap's command line with
// the helper or the Landlock layer alone entered between fork and exec.

#include "judge/sandbox/box.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "file.h"
#include "judge/sandbox/box_state.h"
#include "judge/sandbox/folders.h"
#include "judge/sandbox/helper.h"
#include "judge/sandbox/landlock.h"
#include "judge/sandbox/mounts.h"
#include "judge/sandbox/run.h"
#include "judge/sandbox/seccomp.h"
#include "judge/sandbox/slots.h"

#ifndef __linux__
extern char** environ;  // glibc and musl declare it in unistd.h
#endif

namespace primora {

BoxState box;

namespace {

// The Landlock layer alone: processes each run may start, above those the
// user had at the start.
constexpr long PROCESS_MARGIN_PER_JOB = 128;
constexpr long PROCESS_MARGIN = 128;
constexpr const char* BOX_PATH = "PATH=/usr/local/bin:/usr/bin:/bin";

// Lowers a limit in the parent's terms: never above the current hard limit.
rlimit capped(int resource, rlim_t value) {
    rlimit current{};
    getrlimit(resource, &current);
    if (current.rlim_max != RLIM_INFINITY) value = std::min(value, current.rlim_max);
    return {value, value};
}

// The tasks (threads, as RLIMIT_NPROC counts them) of uid, or -1.
long count_user_tasks(uid_t uid) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return -1;
    long count = 0;
    while (const dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const File status(std::fopen((std::string("/proc/") + entry->d_name + "/status").c_str(), "r"));
        if (!status) continue;
        char line[256];
        long owner = -1;
        long threads = 1;
        while (std::fgets(line, sizeof line, status.get()) != nullptr) {
            std::sscanf(line, "Uid: %ld", &owner);
            std::sscanf(line, "Threads: %ld", &threads);
        }
        if (owner == static_cast<long>(uid)) count += threads;
    }
    closedir(proc);
    return count;
}

// The Landlock layer alone has no user of its own: the limit is the user's.
void set_user_process_limit(int jobs) {
    const uid_t uid = getuid();
    if (uid == 0) {
        box.process_note = "no process limit (the kernel ignores RLIMIT_NPROC for root)";
        return;
    }
    const long tasks = count_user_tasks(uid);
    if (tasks < 0) {
        box.process_note = "no process limit (cannot count the user's processes)";
        return;
    }
    const long margin = PROCESS_MARGIN + PROCESS_MARGIN_PER_JOB * std::max(jobs, 1) + jobs;
    box.nproc = true;
    box.process_limit = capped(RLIMIT_NPROC, static_cast<rlim_t>(tasks + margin));
}

// The Landlock layer alone: the rights by the kernel's ABI version, tried
// once, so that a ruleset the kernel refuses ends the run before any case.
int set_landlock(std::string& error) {
    box.abi = landlock_abi(box.no_landlock);
    if (box.abi == 0) return 0;
    box.root_fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    box.null_fd = open("/dev/null", O_PATH | O_CLOEXEC);
    const int fd =
        box.root_fd >= 0 && box.null_fd >= 0 ? make_landlock_ruleset(box.abi, box.root_fd, &box.null_fd, 1, -1) : -1;
    if (fd < 0) {
        const int failed = errno;
        error = "cannot set up the box: Landlock ABI " + std::to_string(box.abi) + ": " + std::strerror(failed);
        return failed;
    }
    close(fd);
    return 0;
}

// The first line of text, without its newline.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// Makes the trial box, which tells whether bubblewrap and the kernel give a
// box of their own here, and why not.
bool try_whole_box() {
    if (find_bwrap(box.bwrap) != 0) {
        box.missing = "bubblewrap is not installed (install the package bubblewrap)";
        return false;
    }
    box.exe_fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (box.exe_fd < 0) {
        box.missing = std::string("cannot open the judge's own file: ") + std::strerror(errno);
        return false;
    }
    box.as_root = geteuid() == 0;
    box.base = box_base_command(box.as_root, box.run_folder, box.masked);
    box.whole = true;
    const RunOutcome trial = run_program("", {}, "", RunLimits{10, 0, true});
    box.whole = trial.box_error == 0 && trial.start_error == 0 && WIFEXITED(trial.wait_status) &&
                WEXITSTATUS(trial.wait_status) == 0;
    if (box.whole) return true;
    std::string said = first_line(box.failure.empty() ? trial.err : box.failure);
    if (said.empty() && trial.box_error != 0) said = std::strerror(trial.box_error);
    box.missing = "bubblewrap cannot make a box here: " + said;
    if (said.find("ermission") != std::string::npos || said.find("namespace") != std::string::npos) {
        box.missing += " (unprivileged user namespaces are off or restricted: see the README)";
    }
    box.failure.clear();
    return false;
}

}  // namespace

int open_box(const BoxSettings& settings, std::string& error) {
    box.isolation = settings.isolation;
    box.open = true;
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/primora-judge-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
        const int failed = errno;
        error = "cannot make the box's folder " + folder + ": " + std::strerror(failed);
        return failed;
    }
    box.run_folder = folder;
    box.run_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (box.run_fd < 0) {
        const int failed = errno;
        error = "cannot open the box's folder " + folder + ": " + std::strerror(failed);
        close_box();
        return failed;
    }
    if (!settings.isolation) return 0;
    box.file_size_mib = settings.file_size_mib;
    box.processes = settings.processes;
    prepare_box_seccomp();
    if (geteuid() == 0 && find_bwrap(box.bwrap) == 0) {
        const int failed = take_box_users(std::max(settings.jobs, 1), error);
        if (failed != 0) {
            error = "cannot set up the box: " + error;
            close_box();
            return failed;
        }
    }
    box.env = {BOX_PATH, "LC_ALL=C"};
    for (const std::string& variable : settings.env) box.env.push_back(variable);
    if (try_whole_box()) return 0;
    if (settings.whole_required) {
        error = "--class needs a box of its own for each program, and " + box.missing +
                "; give --no-isolation to grade the class without a box";
        close_box();
        return EPERM;
    }
    // The Landlock layer alone, in the caller's PATH.
    const char* path = std::getenv("PATH");
    box.env[0] = std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin");
    if (settings.file_size_mib > 0) {
        box.file_size = true;
        box.file_size_limit = capped(RLIMIT_FSIZE, static_cast<rlim_t>(settings.file_size_mib) << 20);
    }
    set_user_process_limit(settings.jobs);
    const int failed = set_landlock(error);
    if (failed != 0) close_box();
    return failed;
}

void remove_box_folder() {
    if (box.run_folder.empty()) return;
    const std::size_t slash = box.run_folder.rfind('/');
    const std::string parent = slash == 0 ? "/" : box.run_folder.substr(0, slash);
    const int parent_fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent_fd >= 0) {
        remove_folder(parent_fd, box.run_folder.c_str() + slash + 1);
        close(parent_fd);
    }
}

void close_box() {
    remove_box_folder();
    box.run_folder.clear();
    if (box.run_fd >= 0) {
        close(box.run_fd);
        box.run_fd = -1;
    }
}

bool box_enabled() { return box.open && box.isolation; }

bool box_whole() { return box_enabled() && box.whole; }

const std::string& box_folder() { return box.run_folder; }

std::string box_summary() {
    if (!box.open || !box.isolation) return "not isolated: --no-isolation";
    const std::string landlock = box.abi > 0 ? "Landlock ABI " + std::to_string(box.abi) : "";
    if (box.whole) {
        const char* reason = "";
        const int abi = landlock_abi(reason);
        std::string text = "isolated: own root, processes, network, users, no terminal; ";
        text += box.processes > 0 ? "at most " + std::to_string(box.processes) + " processes" : "no process limit";
        text += box.file_size_mib > 0 ? " and " + std::to_string(box.file_size_mib) + " MiB of files" : "";
        text += abi > 0 ? "; Landlock ABI " + std::to_string(abi) : std::string("; no Landlock (") + reason + ")";
        if (box_seccomp_available()) text += ", seccomp";
        return text;
    }
    std::string text;
    if (box.abi == 0) {
        text = std::string("not isolated: files, network (") + box.no_landlock + ")";
    } else {
        std::string in;
        std::string out;
        for (const auto& [abi, what] :
             {std::pair{1, "files"}, std::pair{4, "network"}, std::pair{6, "signals"}, std::pair{9, "unix sockets"}}) {
            std::string& list = box.abi >= abi ? in : out;
            list += (list.empty() ? "" : ", ") + std::string(what);
        }
        text = "partly isolated: " + in;
        if (!out.empty()) text += "; not isolated: " + out + " (Landlock ABI " + std::to_string(box.abi) + ")";
    }
    if (!box.process_note.empty()) text += "; " + box.process_note;
    return text + "; no box of its own: " + box.missing;
}

std::string box_error_text(int error) {
    const std::lock_guard<std::mutex> lock(box.failure_mutex);
    return "cannot set up the box: " + (box.failure.empty() ? std::string(std::strerror(error)) : box.failure);
}

void note_box_failure(const std::string& message) {
    const std::lock_guard<std::mutex> lock(box.failure_mutex);
    if (box.failure.empty()) box.failure = first_line(message);
}

}  // namespace primora
