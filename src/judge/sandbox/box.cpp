// The run-wide box: the run folder, what a trial box showed can be had, the
// files handed in, and each run's box, either bubblewrap's command line with
// the helper or the Landlock layer alone entered between fork and exec.

#include "judge/sandbox/box.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

namespace {

// The Landlock layer alone: processes each run may start, above those the
// user had at the start.
constexpr long PROCESS_MARGIN_PER_JOB = 128;
constexpr long PROCESS_MARGIN = 128;
// The box's folder has an inode for each this many bytes of it.
constexpr long long BYTES_PER_INODE = 16384;
constexpr long long MIN_INODES = 1024;
// The processes of a box of its own that are not the program's: in a user
// namespace, bubblewrap's init and the helper count under the same user.
constexpr long BOX_OVERHEAD_PROCESSES = 2;
constexpr const char* BOX_PATH = "PATH=/usr/local/bin:/usr/bin:/bin";

struct Box {
    bool open = false;
    bool isolation = true;
    std::string run_folder;
    int run_fd = -1;
    std::vector<std::string> env;  // PATH, LC_ALL and the user's, in order
    std::atomic<unsigned> next{0};
    long file_size_mib = 0;
    long processes = 0;
    // A box of its own.
    bool whole = false;
    std::string missing;  // why there is none
    bool as_root = false;
    std::string bwrap;
    std::vector<std::string> base;
    std::vector<std::string> masked;
    int exe_fd = -1;
    std::mutex files_mutex;
    std::map<std::string, std::string> handed;  // a file's path, and its copy's
    std::mutex failure_mutex;
    std::string failure;  // what bubblewrap said
    // The Landlock layer alone.
    int abi = 0;
    const char* no_landlock = "";
    bool file_size = false;
    rlimit file_size_limit{};
    bool nproc = false;
    rlimit process_limit{};
    std::string process_note;
    int root_fd = -1;
    int null_fd = -1;
};

Box box;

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
    const int fd = box.root_fd >= 0 && box.null_fd >= 0 ? make_landlock_ruleset(box.abi, box.root_fd, &box.null_fd, 1, -1)
                                                         : -1;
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
    const std::string empty_file = box.run_folder + "/empty";
    const std::string empty_folder = box.run_folder + "/empty-folder";
    const int fd = open(empty_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (fd >= 0) close(fd);
    if (fd < 0 || mkdir(empty_folder.c_str(), 0555) != 0) {
        box.missing = std::string("cannot make the masks: ") + std::strerror(errno);
        return false;
    }
    box.as_root = geteuid() == 0;
    box.base = box_base_command(box.as_root, empty_file, empty_folder, box.masked);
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

RunBox::~RunBox() {
    if (keep_fd_ >= 0) close(keep_fd_);
    if (ruleset_fd_ >= 0) close(ruleset_fd_);
    if (folder_fd_ >= 0) close(folder_fd_);
    if (!name_.empty()) remove_folder(box.run_fd, name_.c_str());
    if (uid_ >= 0) release_box_user(uid_);
}

namespace {

// Lowers a limit in bytes to the judge's own hard limit, as the helper sets
// both; 0 stays none.
long long within_hard_limit(int resource, long long bytes) {
    rlimit current{};
    getrlimit(resource, &current);
    if (bytes > 0 && current.rlim_max != RLIM_INFINITY) bytes = std::min<long long>(bytes, current.rlim_max);
    return bytes;
}

bool under(const std::string& path, const char* folder) {
    const std::size_t n = std::strlen(folder);
    return path.compare(0, n, folder) == 0 && (path.size() == n || path[n] == '/');
}

// The copy of a file handed into the boxes, made once. Returns 0 or an errno value.
int handed_copy(const std::string& file, std::string& copy) {
    const std::lock_guard<std::mutex> lock(box.files_mutex);
    const auto found = box.handed.find(file);
    if (found != box.handed.end()) {
        copy = found->second;
        return 0;
    }
    const std::string name = "in-" + std::to_string(box.handed.size());
    const int error = copy_file(file, box.run_fd, name);
    if (error != 0) return error;
    copy = box.run_folder + "/" + name;
    box.handed[file] = copy;
    return 0;
}

// The environment of a run: the box's, HOME and TMPDIR its folder, and the
// user's variables, which replace the box's of the same name.
void make_environment(const std::string& folder, std::vector<std::string>& env, std::vector<char*>& envp) {
    env = {box.env[0], "HOME=" + folder, "TMPDIR=" + folder};
    env.insert(env.end(), box.env.begin() + 1, box.env.end());
    for (std::size_t i = env.size(); i-- > 0;) {
        if (env[i].empty()) continue;
        const std::size_t length = env[i].find('=') + 1;
        for (std::size_t k = 0; k < i; ++k) {
            if (env[k].compare(0, length, env[i], 0, length) == 0) env[k].clear();
        }
    }
    env.erase(std::remove(env.begin(), env.end(), std::string()), env.end());
    envp.clear();
    for (std::string& variable : env) envp.push_back(variable.data());
    envp.push_back(nullptr);
}

}  // namespace

int RunBox::make(const std::string& path, const std::vector<std::string>& args, const RunLimits& limits,
                 const KeptFile* keep, bool& program_failed) {
    program_failed = false;
    if (box.isolation && box.whole) {
        whole_ = true;
        if (box.as_root && (uid_ = acquire_box_user()) < 0) return EAGAIN;
        command_ = {box.bwrap};
        command_.insert(command_.end(), box.base.begin(), box.base.end());
        HelperRequest r;
        // A file is seen at its own path, but where the box's folders or
        // its own /dev and /proc would hide it.
        const auto hand_in = [&](const std::string& file, std::string& inside) {
            inside = file;
            if (seen_in_box(file, box.masked)) return 0;
            std::string copy;
            const int error = handed_copy(file, copy);
            if (error != 0) return error;
            if (file[0] != '/' || under(file, "/tmp") || under(file, BOX_FOLDER) || under(file, "/dev") ||
                under(file, "/proc")) {
                inside = "/in/" + copy.substr(copy.rfind('-') + 1) + "/" + file.substr(file.rfind('/') + 1);
            }
            // bubblewrap would make the folders above it for root alone.
            for (std::size_t slash = inside.find('/', 1); slash != std::string::npos;
                 slash = inside.find('/', slash + 1)) {
                const std::string folder = inside.substr(0, slash);
                if (under(folder, "/usr")) break;
                command_.insert(command_.end(), {"--perms", "0755", "--dir", folder});
            }
            command_.insert(command_.end(), {"--ro-bind", copy, inside});
            return 0;
        };
        if (!path.empty()) {
            const int error = hand_in(path, r.path);
            if (error != 0) {
                program_failed = true;
                return error;
            }
        }
        r.argv = args;
        for (std::size_t i = 1; i < args.size(); ++i) {
            struct stat st {};
            if (!args[i].empty() && args[i][0] == '/' && stat(args[i].c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                hand_in(args[i], r.argv[i]) != 0) {
                r.argv[i] = args[i];
            }
        }
        command_.insert(command_.end(), {"--remount-ro", "/", "--chdir", "/", "--argv0", BOX_HELPER_NAME, "--",
                                         "/proc/self/fd/" + std::to_string(box.exe_fd)});
        if (keep != nullptr) {
            keep_fd_ = open(keep->destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
            if (keep_fd_ < 0) return errno;
            keep_name_ = keep->name;
            keep_destination_ = keep->destination;
        }
        r.exe_fd = box.exe_fd;
        r.keep_fd = keep_fd_;
        r.keep_name = keep_name_;
        r.uid = uid_;
        r.gid = uid_;
        if (box.processes > 0) r.processes = box.processes + (box.as_root ? 0 : BOX_OVERHEAD_PROCESSES);
        const long long files = within_hard_limit(RLIMIT_FSIZE, static_cast<long long>(box.file_size_mib) << 20);
        r.folder_bytes = static_cast<long long>(box.file_size_mib) << 20;
        r.folder_inodes = r.folder_bytes > 0 ? std::max(MIN_INODES, r.folder_bytes / BYTES_PER_INODE) : 0;
        r.file_bytes = files;
        r.memory_bytes = within_hard_limit(RLIMIT_AS, static_cast<long long>(limits.memory_mib) << 20);
        r.cpu_seconds = static_cast<long>(limits.timeout_seconds + 0.999) + 1;
        helper_ = helper_arguments(r);
        make_environment(BOX_FOLDER, env_, envp_);
        return 0;
    }
    name_ = "run-" + std::to_string(box.next++);
    if (mkdirat(box.run_fd, name_.c_str(), 0700) != 0) {
        const int failed = errno;
        name_.clear();
        return failed;
    }
    folder_ = box.run_folder + "/" + name_;
#ifdef O_PATH
    folder_fd_ = openat(box.run_fd, name_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
    folder_fd_ = openat(box.run_fd, name_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
    if (folder_fd_ < 0) return errno;
    if (keep != nullptr) {
        keep_name_ = keep->name;
        keep_destination_ = keep->destination;
    }
    if (!box.isolation) return 0;
    if (box.abi > 0) {
        ruleset_fd_ = make_landlock_ruleset(box.abi, box.root_fd, &box.null_fd, 1, folder_fd_);
        if (ruleset_fd_ < 0) return errno;
    }
    make_environment(folder_, env_, envp_);
    return 0;
}

char* const* RunBox::command(int report_fd) {
    // The report pipe's number comes first among the helper's arguments.
    helper_[0] = std::to_string(report_fd);
    argv_.clear();
    for (std::string& word : command_) argv_.push_back(word.data());
    for (std::string& word : helper_) argv_.push_back(word.data());
    argv_.push_back(nullptr);
    return argv_.data();
}

const char* RunBox::command_path() const { return box.bwrap.c_str(); }

int RunBox::exe_fd() const { return box.exe_fd; }

char* const* RunBox::envp() const { return envp_.empty() ? environ : envp_.data(); }

int RunBox::enter() const {
    if (fchdir(folder_fd_) != 0) return errno;
    if (!box.isolation) return 0;
    if (box.file_size && setrlimit(RLIMIT_FSIZE, &box.file_size_limit) != 0) return errno;
    if (box.nproc && setrlimit(RLIMIT_NPROC, &box.process_limit) != 0) return errno;
#ifdef __linux__
    // No set-user-ID gains inside, as unprivileged Landlock and seccomp require.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1L, 0L, 0L, 0L) != 0) return errno;
#endif
    if (box_seccomp_available()) {
        const int error = enter_box_seccomp();
        if (error != 0) return error;
    }
    if (ruleset_fd_ >= 0) return enter_landlock(ruleset_fd_);
    return 0;
}

int RunBox::take(int error) const {
    if (keep_destination_.empty()) return 0;
    if (!whole_) {
        if (error == 0 && renameat(folder_fd_, keep_name_.c_str(), AT_FDCWD, keep_destination_.c_str()) != 0) {
            error = errno;
        }
        return error;
    }
    if (error != 0) unlink(keep_destination_.c_str());
    return error;
}

}  // namespace primora
