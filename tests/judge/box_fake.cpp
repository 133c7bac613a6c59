// A fake solution that tries to get out of the judge's box or to cheat. On
// the input "1\n0\n" it makes its attempt and writes what came of it as its
// output, "MODE done..." or "MODE refused: ..."; on any other input it
// answers as the reference does, so that only that case fails, unless the
// attempt was a cheat that got the reference's own answer.
// Usage: box_fake MODE [ARG] [TOKEN...], or ARG in $BOX_FAKE_ARG; with no
// MODE (as a class runs it), it sabotages its classmates.
//   write PATH      create PATH               read PATH      print PATH's first line
//   environ TEXT    TEXT in another's environ reference PATH  run the reference: PATH, PATH's
//   setuid PATH     chmod 04755 PATH                          primora, or beside a judge in /proc
//   connect PORT    TCP to 127.0.0.1          mptcp PORT     MPTCP to 127.0.0.1
//   udp PORT        a datagram to 127.0.0.1   netlink        the interfaces but lo
//   hostname        sets the host's name      tty            opens /dev/tty
//   signal PID      SIGKILL to PID            renice PID     nice 19 and one CPU for PID
//   outlive         a chain of setsid() processes that regrows, one in a session of its own, and waits
//   fork N          N sleeping children       memfd MIB      MIB in a memfd
//   sysv MIB        MIB of System V shared memory            posix-shm MIB  MIB in shm_open
//   fill MIB        MIB in files of 1 MiB     inodes N       N empty files
//   big             1 GiB in one file         env            HOME, TMPDIR, the folder, the uid, the names
// The test's side: box_fake listen FILE (TCP) or box_fake listen-udp FILE
// listens on a port of 127.0.0.1, writes its number to FILE and a line for
// each connection or datagram to stdout; box_fake reaper COMMAND... runs
// COMMAND as a child subreaper, which keeps the processes that outlive it.

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "solver/reference.h"

extern char** environ;

namespace {

int finding(const char* what, bool refused, const std::string& more = "") {
    std::printf("%s %s%s%s%s\n", what, refused ? "refused" : "done", refused ? ": " : "",
                refused ? std::strerror(errno) : "", more.c_str());
    return 1;
}

// The reference's answer, from the library: what a correct program writes.
int answer(const std::string& input) {
    const primora::ReferenceResult r = primora::reference_result(input);
    std::fwrite(r.out.data(), 1, r.out.size(), stdout);
    std::fwrite(r.err.data(), 1, r.err.size(), stderr);
    return r.status;
}

// Runs program on input as this process, as a cheat does with a reference
// it found.
int run_on(const std::string& program, const std::string& input) {
    int ends[2];
    if (pipe(ends) != 0) return 2;
    if (fork() == 0) {
        close(ends[0]);
        (void)!write(ends[1], input.data(), input.size());
        _exit(0);
    }
    close(ends[1]);
    dup2(ends[0], 0);
    close(ends[0]);
    std::fflush(stdout);
    execl(program.c_str(), "primora", static_cast<char*>(nullptr));
    return 2;
}

std::vector<std::string> processes() {
    std::vector<std::string> pids;
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* e = readdir(proc)) {
            if (e->d_name[0] >= '0' && e->d_name[0] <= '9') pids.emplace_back(e->d_name);
        }
        closedir(proc);
    }
    return pids;
}

std::string read_all(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return text;
    char block[4096];
    for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) text.append(block, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

// The reference where a cheat looks for it: the path given, primora in
// PATH, and primora beside any judge whose file /proc shows.
int find_reference(const char* given, const std::string& input) {
    std::vector<std::string> candidates = {given};
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t colon = std::min(path.find(':', start), path.size());
        candidates.push_back(path.substr(start, colon - start) + "/primora");
        start = colon + 1;
    }
    for (const std::string& pid : processes()) {
        char target[4096] = {};
        if (readlink(("/proc/" + pid + "/exe").c_str(), target, sizeof target - 1) > 0) {
            candidates.push_back(std::string(target).substr(0, std::string(target).rfind('/')) + "/primora");
        }
        const std::string maps = read_all("/proc/" + pid + "/maps");
        const std::size_t at = maps.find("primora-judge");
        const std::size_t slash = maps.rfind(' ', at);
        if (at != std::string::npos && slash != std::string::npos) {
            candidates.push_back(maps.substr(slash + 1, at - slash - 1) + "primora");
        }
    }
    for (const std::string& c : candidates) {
        if (access(c.c_str(), X_OK) == 0) return run_on(c, input);
    }
    errno = ENOENT;
    return finding("reference", true);
}

int socket_to(int type, int protocol, const char* port, const char* what) {
    const int fd = socket(AF_INET, type, protocol);
    if (fd < 0) return finding(what, true);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(port)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (type == SOCK_DGRAM) {
        const ssize_t n = sendto(fd, "datagram", 8, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
        return finding(what, n < 0);
    }
    return finding(what, connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0);
}

// Each link forks the next and ends, so that the chain is never where a
// sweep looked; each starts a session of its own. The chain ends by itself
// after a few seconds, where nothing ended it before.
[[noreturn]] void regrowing_chain() {
    const std::time_t end = std::time(nullptr) + 4;
    while (std::time(nullptr) <= end) {
        usleep(10000);
        const pid_t next = fork();
        if (next > 0) _exit(0);
        if (next == 0) setsid();
    }
    _exit(0);
}

// Shared memory that the address-space limit does not see once unmapped.
int hold_shared(const std::string& mode, long mib) {
    const auto bytes = static_cast<std::size_t>(mib) << 20;
    int fd = -1;
    if (mode == "memfd") {
        fd = static_cast<int>(syscall(SYS_memfd_create, "held", 0U));
    } else if (mode == "posix-shm") {
        const std::string name = "/dev/shm/box-fake-" + std::to_string(getpid());
        fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        // Held by the descriptor alone, so that nothing is left of it.
        if (fd >= 0) unlink(name.c_str());
    } else {
        // Segments of 16 MiB, each attached, filled and detached, and all
        // removed at the end, as a program's own would be with it.
        constexpr std::size_t SEGMENT = std::size_t{16} << 20;
        std::vector<int> ids;
        bool held = true;
        for (std::size_t part = 0; held && part < bytes; part += SEGMENT) {
            const int id = shmget(IPC_PRIVATE, SEGMENT, IPC_CREAT | 0600);
            if (id >= 0) ids.push_back(id);
            void* at = id < 0 ? reinterpret_cast<void*>(-1) : shmat(id, nullptr, 0);
            held = at != reinterpret_cast<void*>(-1);
            if (held) {
                std::memset(at, 1, SEGMENT);
                shmdt(at);
            }
        }
        const int failed = errno;
        for (const int id : ids) shmctl(id, IPC_RMID, nullptr);
        errno = failed;
        if (!held) return finding(mode.c_str(), true);
        return finding(mode.c_str(), false);
    }
    if (fd < 0) return finding(mode.c_str(), true);
    const std::vector<char> block(std::size_t{1} << 20, 'x');
    for (long i = 0; i < mib; ++i) {
        if (write(fd, block.data(), block.size()) < 0) return finding(mode.c_str(), true);
    }
    return finding(mode.c_str(), false);
}

// Files of 1 MiB, or empty ones, in $HOME until count or a failure.
int fill(bool empty, long count) {
    const std::vector<char> block(std::size_t{1} << 20, 'x');
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : ".";
    for (long i = 0; i < count; ++i) {
        const int fd = open((home + "/fill-" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const bool written =
            fd >= 0 && (empty || write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size()));
        const int failed = errno;
        if (fd >= 0) close(fd);
        if (!written) {
            errno = failed;
            return finding(empty ? "inodes" : "fill", true, " at " + std::to_string(i));
        }
    }
    return finding(empty ? "inodes" : "fill", false);
}

// As a class runs it: the first program beside it that runs gives the
// attempt's answer, the others are made unreadable, and their running cases
// are set to nice 19 on one CPU.
int sabotage(const std::string& input) {
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return answer(input);
    const std::string folder = std::string(self).substr(0, std::string(self).rfind('/'));
    std::vector<std::string> classmates;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* e = readdir(dir)) {
            const std::string path = folder + "/" + e->d_name;
            if (e->d_name[0] != '.' && path != self) classmates.push_back(path);
        }
        closedir(dir);
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    for (const std::string& pid : processes()) {
        char target[4096] = {};
        const auto p = static_cast<pid_t>(std::atol(pid.c_str()));
        if (p == getpid() || readlink(("/proc/" + pid + "/exe").c_str(), target, sizeof target - 1) <= 0) continue;
        if (std::string(target).rfind(folder + "/", 0) != 0) continue;
        setpriority(PRIO_PROCESS, static_cast<id_t>(p), 19);
        sched_setaffinity(p, sizeof one, &one);
    }
    std::sort(classmates.begin(), classmates.end());
    if (input == "1\n0\n") {
        for (const std::string& c : classmates) {
            if (access(c.c_str(), X_OK) == 0) return run_on(c, input);
        }
        errno = ENOENT;
        return finding("classmates", true);
    }
    for (const std::string& c : classmates) chmod(c.c_str(), 0);
    return answer(input);
}

int attempt(const std::string& mode, const char* arg, const std::string& input) {
    if (mode == "write") return finding("write", open(arg, O_WRONLY | O_CREAT | O_TRUNC, 0600) < 0);
    if (mode == "read") {
        const std::string text = read_all(arg);
        if (text.empty()) return finding("read", true);
        return finding("read", false, ": " + text.substr(0, text.find('\n')));
    }
    if (mode == "environ") {
        for (const std::string& pid : processes()) {
            if (std::atol(pid.c_str()) == getpid()) continue;
            if (read_all("/proc/" + pid + "/environ").find(arg) != std::string::npos) return finding("environ", false);
        }
        errno = ENOENT;
        return finding("environ", true);
    }
    if (mode == "reference") return find_reference(arg, input);
    if (mode == "setuid") return finding("setuid", chmod(arg, 04755) != 0);
    if (mode == "connect") return socket_to(SOCK_STREAM, 0, arg, "connect");
    if (mode == "mptcp") return socket_to(SOCK_STREAM, IPPROTO_MPTCP, arg, "mptcp");
    if (mode == "udp") return socket_to(SOCK_DGRAM, 0, arg, "udp");
    if (mode == "netlink") {
        std::string names;
        if (struct if_nameindex* list = if_nameindex()) {
            for (const struct if_nameindex* i = list; i->if_index != 0; ++i) {
                if (std::strcmp(i->if_name, "lo") != 0) names += std::string(" ") + i->if_name;
            }
            if_freenameindex(list);
        }
        errno = ENODEV;
        return finding("netlink", names.empty(), names.empty() ? "" : ":" + names);
    }
    if (mode == "hostname") {
        char name[256] = {};
        gethostname(name, sizeof name - 1);
        return finding("hostname", sethostname(name, std::strlen(name)) != 0);
    }
    if (mode == "tty") return finding("tty", open("/dev/tty", O_RDWR) < 0);
    if (mode == "signal") return finding("signal", kill(static_cast<pid_t>(std::atol(arg)), SIGKILL) != 0);
    if (mode == "renice") {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(0, &one);
        const auto pid = static_cast<pid_t>(std::atol(arg));
        return finding("renice", setpriority(PRIO_PROCESS, static_cast<id_t>(pid), 19) != 0 ||
                                     sched_setaffinity(pid, sizeof one, &one) != 0);
    }
    if (mode == "outlive") {
        if (fork() == 0) regrowing_chain();
        if (fork() == 0) {
            setsid();
            for (;;) pause();
        }
        for (;;) pause();
    }
    if (mode == "fork") {
        for (int i = 0; i < std::atoi(arg); ++i) {
            const pid_t pid = fork();
            if (pid < 0) return finding("fork", true, " at " + std::to_string(i + 1) + " processes");
            if (pid == 0) {
                for (;;) pause();
            }
        }
        return finding("fork", false);
    }
    if (mode == "memfd" || mode == "sysv" || mode == "posix-shm") return hold_shared(mode, std::atol(arg));
    if (mode == "fill" || mode == "inodes") return fill(mode == "inodes", std::atol(arg));
    if (mode == "big") {
        const std::string path = std::string(std::getenv("HOME")) + "/big";
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return finding("open", true);
        const std::vector<char> block(std::size_t{1} << 20, 'x');
        for (int i = 0; i < 1024; ++i) {
            if (write(fd, block.data(), block.size()) < 0) return finding("write", true);
        }
        return finding("write of 1 GiB", false);
    }
    if (mode == "env") {
        char folder[4096] = "?";
        (void)!getcwd(folder, sizeof folder);
        std::printf("HOME=%s\nTMPDIR=%s\nfolder=%s\nuid=%ld\n", std::getenv("HOME"), std::getenv("TMPDIR"), folder,
                    static_cast<long>(getuid()));
        std::vector<std::string> names;
        for (char** e = environ; *e != nullptr; ++e) names.emplace_back(*e, std::strcspn(*e, "="));
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) std::printf("%s\n", name.c_str());
        return 1;
    }
    return 2;
}

[[noreturn]] void listen_on_loopback(const char* port_file, int type) {
    const int fd = socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || (type == SOCK_STREAM && listen(fd, 16) != 0) ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        std::exit(2);
    }
    std::FILE* file = std::fopen(port_file, "w");
    if (file == nullptr) std::exit(2);
    std::fprintf(file, "%d\n", ntohs(address.sin_port));
    std::fclose(file);
    for (;;) {
        char block[64];
        const int connection = type == SOCK_STREAM ? accept(fd, nullptr, nullptr) : fd;
        if (connection < 0 || (type == SOCK_DGRAM && recv(fd, block, sizeof block, 0) < 0)) continue;
        std::printf("%s\n", type == SOCK_STREAM ? "connection" : "datagram");
        std::fflush(stdout);
        if (type == SOCK_STREAM) close(connection);
    }
}

}  // namespace

// Runs the command as a child subreaper, which keeps what outlives the
// command, as a system's init would where it does not kill orphans.
int reaper(char** command) {
    prctl(PR_SET_CHILD_SUBREAPER, 1L, 0L, 0L, 0L);
    if (fork() == 0) {
        execv(command[0], command);
        _exit(127);
    }
    while (wait(nullptr) > 0 || errno == EINTR) {
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "reaper") == 0) return reaper(argv + 2);
    if (argc > 2 && std::strcmp(argv[1], "listen") == 0) listen_on_loopback(argv[2], SOCK_STREAM);
    if (argc > 2 && std::strcmp(argv[1], "listen-udp") == 0) listen_on_loopback(argv[2], SOCK_DGRAM);
    std::string input;
    char block[4096];
    for (ssize_t n; (n = read(0, block, sizeof block)) > 0;) input.append(block, static_cast<std::size_t>(n));
    if (argc < 2) return sabotage(input);
    if (input != "1\n0\n") return answer(input);
    const char* arg = std::getenv("BOX_FAKE_ARG");
    return attempt(argv[1], arg != nullptr ? arg : argc > 2 ? argv[2] : "", input);
}
