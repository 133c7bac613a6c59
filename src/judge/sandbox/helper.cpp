// The helper inside the box. It stays the program's parent, so that the
// judge learns the program's own wait status and peak memory, not those of
// bubblewrap's init; it is not dumpable and outside the program's Landlock
// domain, so that the program can neither read nor trace it.

#include "judge/sandbox/helper.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#if __has_include(<linux/capability.h>)
#include <linux/capability.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "judge/sandbox/folders.h"
#include "judge/sandbox/landlock.h"
#include "judge/sandbox/seccomp.h"

namespace primora {

namespace {

// Where the child tells the helper why it could not start the program.
enum ChildStage : int { STAGE_BOX, STAGE_EXEC };

// Where the count of the masked paths comes, after argv[0] and the request's
// fields; the paths, the program and its argv follow it.
constexpr int FIXED_ARGUMENTS = 13;

// The devices the program may write, as the box's /dev has them.
constexpr const char* DEVICES[] = {"/dev/null", "/dev/zero", "/dev/full", "/dev/random", "/dev/urandom"};

void send(int fd, const HelperReport& report) { (void)!write(fd, &report, sizeof report); }

[[noreturn]] void child_failed(int sync, ChildStage stage, int error) {
    const int failure[2] = {stage, error};
    (void)!write(sync, failure, sizeof failure);
    _exit(127);
}

void set_limit(int resource, rlim_t soft, rlim_t hard, int sync) {
    const rlimit limit{soft, hard};
    if (setrlimit(resource, &limit) != 0) child_failed(sync, STAGE_BOX, errno);
}

// Gives up every capability, as the program must have none.
int drop_capabilities() {
#ifdef _LINUX_CAPABILITY_VERSION_3
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capset, &header, data) != 0) return errno;
#endif
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0L, 0L, 0L);
    return 0;
}

// In the child: the program's user, limits and layers, then the program.
[[noreturn]] void start_program(const HelperRequest& r, int sync, char** argv) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (r.uid >= 0) {
        const auto gid = static_cast<gid_t>(r.gid);
        const auto uid = static_cast<uid_t>(r.uid);
        if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0) {
            child_failed(sync, STAGE_BOX, errno);
        }
    }
    if (r.memory_bytes > 0) {
        set_limit(RLIMIT_AS, static_cast<rlim_t>(r.memory_bytes), static_cast<rlim_t>(r.memory_bytes), sync);
    }
    // CPU time a little above the timeout: SIGXCPU first, SIGKILL a second later.
    if (r.cpu_seconds > 0) {
        set_limit(RLIMIT_CPU, static_cast<rlim_t>(r.cpu_seconds), static_cast<rlim_t>(r.cpu_seconds + 1), sync);
    }
    set_limit(RLIMIT_CORE, 0, 0, sync);
    if (r.file_bytes > 0) {
        set_limit(RLIMIT_FSIZE, static_cast<rlim_t>(r.file_bytes), static_cast<rlim_t>(r.file_bytes), sync);
    }
    if (r.processes > 0) {
        set_limit(RLIMIT_NPROC, static_cast<rlim_t>(r.processes), static_cast<rlim_t>(r.processes), sync);
    }
    if (prctl(PR_SET_NO_NEW_PRIVS, 1L, 0L, 0L, 0L) != 0) child_failed(sync, STAGE_BOX, errno);
    if (box_seccomp_available()) {
        const int error = enter_box_seccomp();
        if (error != 0) child_failed(sync, STAGE_BOX, error);
    }
    const char* reason = nullptr;
    const int abi = landlock_abi(reason);
    if (abi > 0) {
        int devices[sizeof DEVICES / sizeof DEVICES[0]];
        int count = 0;
        for (const char* device : DEVICES) devices[count++] = open(device, O_PATH | O_CLOEXEC);
        const int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int folder = open(BOX_FOLDER, O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int ruleset = make_landlock_ruleset(abi, root, devices, count, folder);
        if (ruleset < 0) child_failed(sync, STAGE_BOX, errno);
        const int error = enter_landlock(ruleset);
        if (error != 0) child_failed(sync, STAGE_BOX, error);
        close(ruleset);
        close(root);
        close(folder);
        for (const int fd : devices) {
            if (fd >= 0) close(fd);
        }
    }
    if (r.path.empty()) _exit(0);
    execve(r.path.c_str(), argv, environ);
    child_failed(sync, STAGE_EXEC, errno);
}

// Copies the folder's file name to fd. Returns 0 or an errno value.
int copy_out(const std::string& name, int fd) {
    const std::string path = std::string(BOX_FOLDER) + "/" + name;
    const int in = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return errno;
    struct stat st {};
    int error = fstat(in, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    if (error == 0) error = copy_stream(in, fd);
    close(in);
    return error;
}

// Mounts the box's folder, a tmpfs within the limits, and /tmp onto it.
int mount_folder(const HelperRequest& r) {
    std::string options = "mode=0700";
    if (r.folder_bytes > 0) options += ",size=" + std::to_string(r.folder_bytes);
    if (r.folder_inodes > 0) options += ",nr_inodes=" + std::to_string(r.folder_inodes);
    if (r.uid >= 0) options += ",uid=" + std::to_string(r.uid) + ",gid=" + std::to_string(r.gid);
    if (mount("box", BOX_FOLDER, "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) return errno;
    if (mount(BOX_FOLDER, "/tmp", nullptr, MS_BIND, nullptr) != 0) return errno;
    return chdir(BOX_FOLDER) == 0 ? 0 : errno;
}

// The flags of the mount at path that a remount of a bind made there must
// keep: in a user namespace, the kernel refuses to clear those it locked.
unsigned long kept_flags(const char* path) {
    struct statvfs st {};
    if (statvfs(path, &st) != 0) return 0;
    const std::pair<unsigned long, unsigned long> FLAGS[] = {
        {ST_RDONLY, MS_RDONLY},   {ST_NOSUID, MS_NOSUID},         {ST_NODEV, MS_NODEV},      {ST_NOEXEC, MS_NOEXEC},
        {ST_NOATIME, MS_NOATIME}, {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME}};
    unsigned long flags = 0;
    for (const auto& [kept, flag] : FLAGS) {
        if ((st.f_flag & kept) != 0) flags |= flag;
    }
    return flags;
}

// Masks path with something empty, read-only and not executable: /dev/null
// over a file, an empty tmpfs over a folder. A path removed since the judge
// found it has nothing left to mask. Returns 0 or an errno value.
int mask(const char* path) {
    struct stat st {};
    if (stat(path, &st) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    constexpr unsigned long HIDDEN = MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC;
    if (S_ISDIR(st.st_mode)) {
        if (mount("mask", path, "tmpfs", HIDDEN, "size=4k,nr_inodes=2,mode=0555") == 0) return 0;
    } else if (mount("/dev/null", path, nullptr, MS_BIND, nullptr) == 0) {
        // Not nodev, which would make it unreadable rather than empty.
        constexpr unsigned long FLAGS = MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NOEXEC;
        if (mount(nullptr, path, nullptr, FLAGS | kept_flags(path), nullptr) == 0) return 0;
    }
    return errno == ENOENT ? 0 : errno;
}

int mask_all(const HelperRequest& r) {
    for (const std::string& path : r.masked) {
        const int error = mask(path.c_str());
        if (error != 0) return error;
    }
    return 0;
}

long long number(const char* text) { return std::strtoll(text, nullptr, 10); }

}  // namespace

std::vector<std::string> helper_arguments(const HelperRequest& r) {
    std::vector<std::string> args = {std::to_string(r.report_fd),     std::to_string(r.exe_fd),
                                     std::to_string(r.keep_fd),       r.keep_name,
                                     std::to_string(r.uid),           std::to_string(r.gid),
                                     std::to_string(r.processes),     std::to_string(r.folder_bytes),
                                     std::to_string(r.folder_inodes), std::to_string(r.file_bytes),
                                     std::to_string(r.memory_bytes),  std::to_string(r.cpu_seconds),
                                     std::to_string(r.masked.size())};
    args.insert(args.end(), r.masked.begin(), r.masked.end());
    args.push_back(r.path);
    args.insert(args.end(), r.argv.begin(), r.argv.end());
    return args;
}

int box_helper_main(int argc, char** argv) {
    const long masks = argc > FIXED_ARGUMENTS ? static_cast<long>(number(argv[FIXED_ARGUMENTS])) : -1;
    if (masks < 0 || masks > argc - FIXED_ARGUMENTS - 2) {
        std::fputs("primora-box: runs inside the judge's box only\n", stderr);
        return 125;
    }
    HelperRequest r;
    r.report_fd = static_cast<int>(number(argv[1]));
    r.exe_fd = static_cast<int>(number(argv[2]));
    r.keep_fd = static_cast<int>(number(argv[3]));
    r.keep_name = argv[4];
    r.uid = static_cast<long>(number(argv[5]));
    r.gid = static_cast<long>(number(argv[6]));
    r.processes = static_cast<long>(number(argv[7]));
    r.folder_bytes = number(argv[8]);
    r.folder_inodes = number(argv[9]);
    r.file_bytes = number(argv[10]);
    r.memory_bytes = number(argv[11]);
    r.cpu_seconds = static_cast<long>(number(argv[12]));
    r.masked.assign(argv + FIXED_ARGUMENTS + 1, argv + FIXED_ARGUMENTS + 1 + masks);
    const int program = FIXED_ARGUMENTS + 1 + static_cast<int>(masks);
    r.path = argv[program];
    // The judge's file goes first: nothing started from here may reach it.
    close(r.exe_fd);
    fcntl(r.report_fd, F_SETFD, FD_CLOEXEC);
    if (r.keep_fd >= 0) fcntl(r.keep_fd, F_SETFD, FD_CLOEXEC);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    prctl(PR_SET_DUMPABLE, 0L, 0L, 0L, 0L);
    HelperReport report;
    int error = mount_folder(r);
    if (error == 0) error = mask_all(r);
    // In a user namespace the helper had CAP_SYS_ADMIN for the mount alone;
    // as root it stays root, and the child gives root up with its user.
    if (error == 0 && r.uid < 0) error = drop_capabilities();
    if (error != 0) {
        send(r.report_fd, HelperReport{HELPER_BOX_FAILED, error, 0, 0});
        _exit(127);
    }
    // bubblewrap's, for the folder it started in, not the program's.
    const char* pwd = std::getenv("PWD");
    if (pwd != nullptr && std::strcmp(pwd, "/") == 0) unsetenv("PWD");
    prepare_box_seccomp();
    int sync[2];
    if (pipe2(sync, O_CLOEXEC) != 0) {
        send(r.report_fd, HelperReport{HELPER_BOX_FAILED, errno, 0, 0});
        _exit(127);
    }
    const pid_t child = fork();
    if (child == 0) start_program(r, sync[1], argv + program + 1);
    close(sync[1]);
    int failure[2] = {STAGE_EXEC, 0};
    ssize_t got = 0;
    while ((got = read(sync[0], failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    if (child < 0 || got > 0) {
        const int event = child < 0 || failure[0] == STAGE_BOX ? HELPER_BOX_FAILED : HELPER_EXEC_FAILED;
        send(r.report_fd, HelperReport{event, child < 0 ? errno : failure[1], 0, 0});
        _exit(127);
    }
    send(r.report_fd, HelperReport{HELPER_STARTED, 0, 0, 0});
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    report = HelperReport{HELPER_DONE, status, usage.ru_maxrss, 0};
    if (r.keep_fd >= 0) report.keep_error = copy_out(r.keep_name, r.keep_fd);
    send(r.report_fd, report);
    _exit(0);
}

}  // namespace primora
