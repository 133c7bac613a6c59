// The box: the run folder and each run's folder in it, the environment, the
// limits, and the Landlock ruleset chosen by the kernel's ABI version. The
// child only enters what the parent made, with async-signal-safe calls.

#include "judge/sandbox/box.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif
#if defined(__linux__) && defined(SYS_landlock_create_ruleset) && __has_include(<linux/landlock.h>)
#include <linux/landlock.h>
#define PRIMORA_LANDLOCK 1
#endif

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "judge/output/files.h"

#ifndef __linux__
extern char** environ;  // glibc and musl declare it in unistd.h
#endif

#ifdef PRIMORA_LANDLOCK
// Debian's linux-libc-dev has the uapi header of Linux 6.1, which stops at
// Landlock ABI 2. The later rights are defined here as the kernel documents
// them (Documentation/userspace-api/landlock.rst, include/uapi/linux/landlock.h).
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)  // ABI 3
#endif
#ifndef LANDLOCK_ACCESS_NET_BIND_TCP
#define LANDLOCK_ACCESS_NET_BIND_TCP (1ULL << 0)  // ABI 4
#define LANDLOCK_ACCESS_NET_CONNECT_TCP (1ULL << 1)
#endif
#ifndef LANDLOCK_ACCESS_FS_IOCTL_DEV
#define LANDLOCK_ACCESS_FS_IOCTL_DEV (1ULL << 15)  // ABI 5
#endif
#ifndef LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET
#define LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET (1ULL << 0)  // ABI 6
#define LANDLOCK_SCOPE_SIGNAL (1ULL << 1)
#endif
#ifndef LANDLOCK_ACCESS_FS_RESOLVE_UNIX
#define LANDLOCK_ACCESS_FS_RESOLVE_UNIX (1ULL << 16)  // ABI 9
#endif
#endif

namespace primora {

namespace {

// Processes each run may start, above those the user had at the start.
constexpr long PROCESS_MARGIN_PER_JOB = 128;
constexpr long PROCESS_MARGIN = 128;
// How deep removal descends before it moves a subfolder up to the top.
constexpr int REMOVAL_DEPTH = 16;

#ifdef PRIMORA_LANDLOCK
// struct landlock_ruleset_attr as it grew: handled_access_net came with ABI
// 4 and scoped with ABI 6. The kernel takes the size of the fields it knows.
struct RulesetAttr {
    std::uint64_t handled_access_fs;
    std::uint64_t handled_access_net;
    std::uint64_t scoped;
};

constexpr std::uint64_t READ_ANYWHERE =
    LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
constexpr std::uint64_t DEVICE_FILE = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_WRITE_FILE |
                                      LANDLOCK_ACCESS_FS_TRUNCATE | LANDLOCK_ACCESS_FS_IOCTL_DEV;
// Never in the folder: a device node made there would open the device.
constexpr std::uint64_t MAKE_DEVICE = LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_BLOCK;
#endif

struct Box {
    bool open = false;
    bool isolation = true;
    bool file_size = false;
    rlimit file_size_limit{};
    bool processes = false;
    rlimit process_limit{};
    std::string process_note;
    std::string run_folder;
    int run_fd = -1;
    std::vector<std::string> env;  // PATH, LC_ALL and the user's, in order
    std::atomic<unsigned> next{0};
    int abi = 0;
    std::string no_landlock;  // why the kernel's Landlock is not used
    std::uint64_t handled_fs = 0;
    std::uint64_t handled_net = 0;
    std::uint64_t scoped = 0;
    std::size_t attr_size = 0;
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

void set_process_limit(int jobs) {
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
    box.processes = true;
    box.process_limit = capped(RLIMIT_NPROC, static_cast<rlim_t>(tasks + margin));
}

#ifdef PRIMORA_LANDLOCK
int add_path_rule(int ruleset, int parent, std::uint64_t allowed) {
    landlock_path_beneath_attr rule{};
    rule.allowed_access = allowed;
    rule.parent_fd = parent;
    return syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0 ? 0 : errno;
}

// A ruleset that allows reading anywhere, writing /dev/null and, with
// folder_fd, everything but device nodes in that folder. Returns its
// descriptor, or -1 with errno set.
int make_ruleset(int folder_fd) {
    const RulesetAttr attr{box.handled_fs, box.handled_net, box.scoped};
    const int fd = static_cast<int>(syscall(SYS_landlock_create_ruleset, &attr, box.attr_size, 0));
    if (fd < 0) return -1;
    int error = add_path_rule(fd, box.root_fd, READ_ANYWHERE & box.handled_fs);
    if (error == 0) error = add_path_rule(fd, box.null_fd, DEVICE_FILE & box.handled_fs);
    if (error == 0 && folder_fd >= 0) error = add_path_rule(fd, folder_fd, box.handled_fs & ~MAKE_DEVICE);
    if (error != 0) {
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}
#endif

// Chooses the rights by the kernel's ABI version and tries them once, so
// that a ruleset the kernel refuses ends the run before any case.
int set_landlock(std::string& error) {
#ifdef PRIMORA_LANDLOCK
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) {
        box.no_landlock = errno == EOPNOTSUPP ? "Landlock is disabled in this kernel" : "this kernel has no Landlock";
        return 0;
    }
    box.abi = static_cast<int>(abi);
    box.handled_fs = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;  // every right of ABI 1
    if (abi >= 2) box.handled_fs |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3) box.handled_fs |= LANDLOCK_ACCESS_FS_TRUNCATE;
    if (abi >= 5) box.handled_fs |= LANDLOCK_ACCESS_FS_IOCTL_DEV;
    if (abi >= 9) box.handled_fs |= LANDLOCK_ACCESS_FS_RESOLVE_UNIX;
    if (abi >= 4) box.handled_net = LANDLOCK_ACCESS_NET_BIND_TCP | LANDLOCK_ACCESS_NET_CONNECT_TCP;
    if (abi >= 6) box.scoped = LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET | LANDLOCK_SCOPE_SIGNAL;
    box.attr_size = abi >= 6   ? sizeof(RulesetAttr)
                    : abi >= 4 ? offsetof(RulesetAttr, scoped)
                               : offsetof(RulesetAttr, handled_access_net);
    box.root_fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    box.null_fd = open("/dev/null", O_PATH | O_CLOEXEC);
    const int fd = box.root_fd >= 0 && box.null_fd >= 0 ? make_ruleset(-1) : -1;
    if (fd < 0) {
        const int failed = errno;
        error = "cannot set up the box: Landlock ABI " + std::to_string(abi) + ": " + std::strerror(failed);
        return failed;
    }
    close(fd);
#else
    static_cast<void>(error);
    box.no_landlock = "this system has no Landlock";
#endif
    return 0;
}

// Empties the folder at dir_fd. Below REMOVAL_DEPTH a subfolder is moved up
// into top_fd instead, and moved reports it, so that a deep tree costs
// neither stack nor descriptors; the caller empties top_fd again.
void empty_folder(int dir_fd, int top_fd, int depth, bool& moved) {
    const int listed = dup(dir_fd);
    DIR* dir = listed >= 0 ? fdopendir(listed) : nullptr;
    if (dir == nullptr) {
        if (listed >= 0) close(listed);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (unlinkat(dir_fd, name, 0) == 0 || (errno != EISDIR && errno != EPERM)) continue;
        if (unlinkat(dir_fd, name, AT_REMOVEDIR) == 0) continue;
        if (depth >= REMOVAL_DEPTH) {
            static std::atomic<unsigned> count{0};
            const std::string up = ".deep-" + std::to_string(count++);
            if (renameat(dir_fd, name, top_fd, up.c_str()) == 0) moved = true;
            continue;
        }
        // A folder the program made unreadable is its owner's to open again.
        fchmodat(dir_fd, name, 0700, 0);
        const int sub = openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        empty_folder(sub, top_fd, depth + 1, moved);
        close(sub);
        unlinkat(dir_fd, name, AT_REMOVEDIR);
    }
    closedir(dir);
}

// Removes the folder name in parent_fd and everything in it.
void remove_folder(int parent_fd, const char* name) {
    if (unlinkat(parent_fd, name, AT_REMOVEDIR) == 0) return;
    fchmodat(parent_fd, name, 0700, 0);
    const int top = openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (top < 0) return;
    for (bool moved = true; moved;) {
        moved = false;
        empty_folder(top, top, 0, moved);
    }
    close(top);
    unlinkat(parent_fd, name, AT_REMOVEDIR);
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
    if (settings.file_size_mib > 0) {
        box.file_size = true;
        box.file_size_limit = capped(RLIMIT_FSIZE, static_cast<rlim_t>(settings.file_size_mib) << 20);
    }
    set_process_limit(settings.jobs);
    const char* path = std::getenv("PATH");
    box.env = {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"), "LC_ALL=C"};
    for (const std::string& variable : settings.env) box.env.push_back(variable);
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

const std::string& box_folder() { return box.run_folder; }

std::string box_summary() {
    if (!box.open || !box.isolation) return "not isolated: --no-isolation";
    std::string text;
    if (box.abi == 0) {
        text = "not isolated: files, network (" + box.no_landlock + ")";
    } else {
        std::string in;
        std::string out;
        for (const auto& [abi, what] :
             {std::pair{1, "files"}, std::pair{4, "network"}, std::pair{6, "signals"}, std::pair{9, "unix sockets"}}) {
            std::string& list = box.abi >= abi ? in : out;
            list += (list.empty() ? "" : ", ") + std::string(what);
        }
        text = "isolated: " + in;
        if (!out.empty()) text += "; not isolated: " + out + " (Landlock ABI " + std::to_string(box.abi) + ")";
    }
    if (!box.process_note.empty()) text += "; " + box.process_note;
    return text;
}

std::string box_error_text(int error) { return std::string("cannot set up the box: ") + std::strerror(error); }

RunBox::~RunBox() {
    if (ruleset_fd_ >= 0) close(ruleset_fd_);
    if (folder_fd_ >= 0) close(folder_fd_);
    if (!name_.empty()) remove_folder(box.run_fd, name_.c_str());
}

int RunBox::make() {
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
#ifdef PRIMORA_LANDLOCK
    if (box.abi > 0) {
        ruleset_fd_ = make_ruleset(folder_fd_);
        if (ruleset_fd_ < 0) return errno;
    }
#endif
    if (!box.isolation) return 0;
    // The user's variables replace the box's of the same name.
    env_ = {box.env[0], "HOME=" + folder_, "TMPDIR=" + folder_};
    env_.insert(env_.end(), box.env.begin() + 1, box.env.end());
    for (std::size_t i = env_.size(); i-- > 0;) {
        if (env_[i].empty()) continue;
        const std::size_t length = env_[i].find('=') + 1;
        for (std::size_t k = 0; k < i; ++k) {
            if (env_[k].compare(0, length, env_[i], 0, length) == 0) env_[k].clear();
        }
    }
    env_.erase(std::remove(env_.begin(), env_.end(), std::string()), env_.end());
    envp_.clear();
    for (std::string& variable : env_) envp_.push_back(variable.data());
    envp_.push_back(nullptr);
    return 0;
}

char* const* RunBox::envp() const { return envp_.empty() ? environ : envp_.data(); }

int RunBox::enter() const {
    if (fchdir(folder_fd_) != 0) return errno;
    if (!box.isolation) return 0;
    if (box.file_size && setrlimit(RLIMIT_FSIZE, &box.file_size_limit) != 0) return errno;
    if (box.processes && setrlimit(RLIMIT_NPROC, &box.process_limit) != 0) return errno;
#ifdef __linux__
    // No set-user-ID gains inside, as unprivileged Landlock requires.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1L, 0L, 0L, 0L) != 0) return errno;
#endif
#ifdef PRIMORA_LANDLOCK
    if (ruleset_fd_ >= 0 && syscall(SYS_landlock_restrict_self, ruleset_fd_, 0) != 0) return errno;
#endif
    return 0;
}

int RunBox::take(const std::string& name, const std::string& destination) const {
    return renameat(folder_fd_, name.c_str(), AT_FDCWD, destination.c_str()) == 0 ? 0 : errno;
}

}  // namespace primora
