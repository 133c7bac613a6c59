// Each run's box: bubblewrap's command line with the files handed in and
// the helper's request, or the Landlock layer alone, which the child enters
// between fork and exec.

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cstring>

#include "judge/sandbox/box.h"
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

namespace {

// The box's folder has an inode for each this many bytes of it.
constexpr long long BYTES_PER_INODE = 16384;
constexpr long long MIN_INODES = 1024;
// The processes of a box of its own that are not the program's: in a user
// namespace, bubblewrap's init and the helper count under the same user.
constexpr long BOX_OVERHEAD_PROCESSES = 2;
// Lowers a limit in bytes to the judge's own hard limit, as the helper sets
// both; 0 stays none.
long long within_hard_limit(int resource, long long bytes) {
    rlimit current{};
    getrlimit(resource, &current);
    if (bytes > 0 && current.rlim_max != RLIM_INFINITY)
        bytes = std::min(bytes, static_cast<long long>(current.rlim_max));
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

std::string path_in_box(const std::string& file) {
    // Where the box's folders or its own /dev and /proc would hide it.
    const bool hidden = file.empty() || file[0] != '/' || under(file, "/tmp") || under(file, BOX_FOLDER) ||
                        under(file, "/dev") || under(file, "/proc");
    return hidden ? "/in" + std::string(file.empty() || file[0] != '/' ? "/" : "") + file : file;
}

RunBox::~RunBox() {
    if (keep_fd_ >= 0) close(keep_fd_);
    if (ruleset_fd_ >= 0) close(ruleset_fd_);
    if (folder_fd_ >= 0) close(folder_fd_);
    if (!name_.empty()) remove_folder(box.run_fd, name_.c_str());
    if (uid_ >= 0) release_box_user(uid_);
}

int RunBox::make(const std::string& path, const std::vector<std::string>& args, const RunLimits& limits,
                 const KeptFile* keep, bool& program_failed) {
    program_failed = false;
    if (box.isolation && box.whole) {
        whole_ = true;
        if (box.as_root && (uid_ = acquire_box_user()) < 0) return EAGAIN;
        command_ = {box.bwrap};
        command_.insert(command_.end(), box.base.begin(), box.base.end());
        HelperRequest r;
        const auto hand_in = [&](const std::string& file, std::string& inside) {
            inside = file;
            if (seen_in_box(file, box.masked)) return 0;
            std::string copy;
            const int error = handed_copy(file, copy);
            if (error != 0) return error;
            inside = path_in_box(file);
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
        // A tool found by its name in the caller's PATH, outside /usr, is the
        // box's own where /usr has one: a shim would need its folders.
        std::string program = path;
        if (!path.empty() && !args.empty() && args[0].find('/') == std::string::npos &&
            !seen_in_box(path, box.masked)) {
            for (const char* folder : {"/usr/local/bin/", "/usr/bin/"}) {
                const std::string own = folder + args[0];
                if (access(own.c_str(), X_OK) == 0 && seen_in_box(own, box.masked)) {
                    program = own;
                    break;
                }
            }
        }
        if (!program.empty()) {
            const int error = hand_in(program, r.path);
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
        r.masked = box.masked;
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
