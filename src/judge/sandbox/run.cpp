// One case's run of the judged program: its pipes and its fork (the child's
// side is in run_child.cpp), then one poll loop that feeds the input,
// collects both outputs up to their cap, notices the end of the program and
// enforces the timeout.

#include "judge/sandbox/run.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>

#include "judge/sandbox/box.h"
#include "judge/sandbox/helper.h"
#include "judge/sandbox/reap.h"
#include "judge/sandbox/run_child.h"

namespace primora {

namespace {

using Clock = std::chrono::steady_clock;

// How often the loop looks whether the program has ended while its outputs
// are still open, where the system cannot tell it, and how long it drains
// them once it has.
constexpr auto LEADER_CHECK = std::chrono::milliseconds(50);
constexpr auto DRAIN_LIMIT = std::chrono::seconds(2);
constexpr std::size_t PIPE_BLOCK_BYTES = 65536;  // read or written at once

// A file descriptor closed by its owner.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    bool open() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

// A running case's process group, led by the program: killed, and its
// leader reaped and unregistered, by its owner on every way out. Killing
// before reaping is safe: an unreaped leader keeps the group's id taken.
class CaseGroup {
  public:
    CaseGroup() = default;
    CaseGroup(const CaseGroup&) = delete;
    CaseGroup& operator=(const CaseGroup&) = delete;
    ~CaseGroup() { finish(); }
    void adopt(pid_t leader) {
        leader_ = leader;
        register_running(leader);
    }
    pid_t leader() const { return leader_; }
    void kill_all() const {
        if (leader_ > 0) kill(-leader_, SIGKILL);
    }
    // Kills the group and returns the leader's wait status.
    int finish() {
        if (leader_ > 0) {
            kill_all();
            rusage usage{};
            while (wait4(leader_, &status_, 0, &usage) < 0 && errno == EINTR) {
            }
            peak_kib_ = usage.ru_maxrss;
            unregister_running(leader_);
            leader_ = -1;
        }
        return status_;
    }
    // The leader's peak resident size, with its reaped children's, in KiB.
    long peak_kib() const { return peak_kib_; }

  private:
    pid_t leader_ = -1;
    int status_ = 0;
    long peak_kib_ = 0;
};

struct Pipe {
    Fd read;
    Fd write;
};

// Both ends close on exec; the child's ends lose the flag through dup2.
int make_pipe(Pipe& p) {
    int fds[2];
#ifdef __linux__
    if (pipe2(fds, O_CLOEXEC) != 0) return errno;
#else
    if (pipe(fds) != 0) return errno;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
#endif
    p.read.reset(fds[0]);
    p.write.reset(fds[1]);
    return 0;
}

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Appends what one read gives; closes the stream at its end or error and
// reports whether it went over the cap.
bool read_some(Fd& fd, std::string& kept) {
    char block[PIPE_BLOCK_BYTES];
    const ssize_t n = read(fd.get(), block, sizeof block);
    if (n > 0) {
        const std::size_t room = OUTPUT_CAP - kept.size();
        const auto got = static_cast<std::size_t>(n);
        kept.append(block, std::min(room, got));
        return got > room;
    }
    if (n == 0 || (errno != EAGAIN && errno != EINTR && errno != EWOULDBLOCK)) fd.reset();
    return false;
}

// Writes what the pipe takes; closes it when all is written or the program
// has closed its end.
void write_some(Fd& fd, std::string_view input, std::size_t& written) {
    const std::size_t size = std::min(input.size() - written, PIPE_BLOCK_BYTES);
    const ssize_t n = write(fd.get(), input.data() + written, size);
    if (n > 0) written += static_cast<std::size_t>(n);
    if ((n < 0 && errno != EAGAIN && errno != EINTR && errno != EWOULDBLOCK) || written == input.size()) fd.reset();
}

// Whether the leader has ended, leaving it unreaped: its pid, and so its
// group's id, stays taken until the group is killed.
bool has_ended(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// A descriptor that becomes readable when pid ends, where the system has
// them (Linux 5.3 on); without one the loop looks at the program now and then.
Fd exit_descriptor(pid_t pid) {
#if defined(__linux__) && defined(SYS_pidfd_open)
    return Fd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
#else
    static_cast<void>(pid);
    return Fd();
#endif
}

}  // namespace

int find_program(const std::string& program, std::string& path) {
    if (program.empty()) return ENOENT;
    const auto usable = [](const std::string& candidate) {
        struct stat st {};
        if (stat(candidate.c_str(), &st) != 0) return errno;
        if (!S_ISREG(st.st_mode)) return EACCES;
        return access(candidate.c_str(), X_OK) == 0 ? 0 : errno;
    };
    if (program.find('/') != std::string::npos) {
        path = program;
        return usable(program);
    }
    const char* env = std::getenv("PATH");
    const std::string folders = env != nullptr ? env : "/bin:/usr/bin";
    int error = ENOENT;
    for (std::size_t start = 0;;) {
        const std::size_t colon = folders.find(':', start);
        const std::string folder = folders.substr(start, colon == std::string::npos ? colon : colon - start);
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        const int result = usable(candidate);
        if (result == 0) {
            path = candidate;
            return 0;
        }
        if (result == EACCES) error = EACCES;
        if (colon == std::string::npos) return error;
        start = colon + 1;
    }
}

namespace {

// Reads one report whole. Returns false at the end of the pipe.
bool read_report(int fd, HelperReport& report) {
    ssize_t n = 0;
    while ((n = read(fd, &report, sizeof report)) < 0 && errno == EINTR) {
    }
    return n == static_cast<ssize_t>(sizeof report);
}

// What bubblewrap wrote before it gave up: the rest of err, for a short while.
void collect_failure(Fd& err, std::string& kept) {
    const Clock::time_point end = Clock::now() + std::chrono::seconds(2);
    while (err.open() && Clock::now() < end) {
        pollfd fd{err.get(), POLLIN, 0};
        if (poll(&fd, 1, 100) > 0) read_some(err, kept);
    }
}

}  // namespace

RunOutcome run_program(const std::string& path, const std::vector<std::string>& args, std::string_view input,
                       const RunLimits& limits, const KeptFile* keep) {
    RunOutcome outcome;
    std::vector<char*> argv(args.size() + 1, nullptr);
    for (std::size_t i = 0; i < args.size(); ++i) argv[i] = const_cast<char*>(args[i].c_str());
    const ChildLimits child = child_limits(limits);

    // Made before the group, so that it is removed after the group is killed.
    RunBox box;
    if (limits.boxed) {
        bool program_failed = false;
        const int error = box.make(path, args, limits, keep, program_failed);
        (program_failed ? outcome.start_error : outcome.box_error) = error;
        if (error != 0) return outcome;
    }
    const bool whole = limits.boxed && box.whole();
    Pipe in;
    Pipe out;
    Pipe err;
    Pipe report;
    CaseGroup group;
    Clock::time_point start = Clock::now();
    {
        const std::lock_guard<std::mutex> lock(fork_mutex());
        int error = make_pipe(in);
        if (error == 0) error = make_pipe(out);
        if (error == 0) error = make_pipe(err);
        if (error == 0) error = make_pipe(report);
        char* const* command = whole && error == 0 ? box.command(report.write.get()) : nullptr;
        pid_t pid = -1;
        if (error == 0) {
            pid = fork();
            if (pid < 0) error = errno;
        }
        if (error != 0) {
            outcome.start_error = error;
            return outcome;
        }
        if (pid == 0) {
            exec_child(path.c_str(), argv.data(), in.read.get(), out.write.get(), err.write.get(), report.write.get(),
                       child, limits.boxed ? &box : nullptr, command);
        }
        setpgid(pid, pid);
        group.adopt(pid);
    }
    const pid_t pid = group.leader();
    in.read.reset();
    out.write.reset();
    err.write.reset();
    report.write.reset();
    HelperReport first;
    if (read_report(report.read.get(), first) && first.event != HELPER_STARTED) {
        (first.event == HELPER_BOX_FAILED ? outcome.box_error : outcome.start_error) = first.value;
        return outcome;
    }
    if (whole) {
        if (first.event != HELPER_STARTED) {
            // bubblewrap gave up before the helper ran.
            collect_failure(err.read, outcome.err);
            note_box_failure(outcome.err);
            outcome.box_error = EPERM;
            return outcome;
        }
        start = Clock::now();
    } else {
        report.read.reset();
    }

    set_nonblocking(in.write.get());
    set_nonblocking(out.read.get());
    set_nonblocking(err.read.get());
    if (input.empty()) in.write.reset();
    std::size_t written = 0;
    const Clock::time_point deadline =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits.timeout_seconds));
    Clock::time_point drain_deadline = deadline;
    bool ended = false;
    bool too_long = false;
    auto idle = std::chrono::milliseconds(1);
    // In a box of its own, the helper tells the program's end.
    Fd exit_fd = whole ? std::move(report.read) : exit_descriptor(pid);
    HelperReport done;
    bool end_reported = false;

    for (;;) {
        if (!ended && (whole ? !exit_fd.open() : has_ended(pid))) {
            ended = true;
            outcome.seconds = seconds_since(start);
            group.kill_all();
            // Its children came to the judge; those that left the group may
            // still hold the pipes.
            sweep_orphans();
            in.write.reset();
            exit_fd.reset();
            drain_deadline = std::min(deadline, Clock::now() + DRAIN_LIMIT);
        }
        if (ended && !out.read.open() && !err.read.open()) break;
        const Clock::time_point now = Clock::now();
        if (now >= (ended ? drain_deadline : deadline)) {
            outcome.timed_out = !ended;
            break;
        }
        pollfd fds[4];  // standard input, output, error, and the program's end
        nfds_t count = 0;
        const auto watch = [&](const Fd& fd, short events) {
            if (fd.open()) fds[count++] = pollfd{fd.get(), events, 0};
        };
        watch(in.write, POLLOUT);
        watch(out.read, POLLIN);
        watch(err.read, POLLIN);
        const nfds_t streams = count;
        watch(exit_fd, POLLIN);
        Clock::duration wait = (ended ? drain_deadline : deadline) - now;
        if (!ended && !exit_fd.open()) wait = std::min<Clock::duration>(wait, count > 0 ? LEADER_CHECK : idle);
        // Nothing left to watch but the program's end: look again soon, then
        // less and less often.
        if (count == 0) idle = std::min<std::chrono::milliseconds>(idle * 2, LEADER_CHECK);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count() + 1;
        if (poll(fds, count, static_cast<int>(ms)) <= 0) continue;
        if (whole && count > streams && fds[streams].revents != 0) {
            end_reported = read_report(exit_fd.get(), done) && done.event == HELPER_DONE;
            exit_fd.reset();
        }
        for (nfds_t i = 0; i < streams; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == in.write.get()) {
                write_some(in.write, input, written);
            } else if (fds[i].fd == out.read.get()) {
                if (read_some(out.read, outcome.out)) too_long = outcome.out_too_long = true;
            } else if (read_some(err.read, outcome.err)) {
                too_long = outcome.err_too_long = true;
            }
        }
        if (too_long) break;
    }
    if (!ended) outcome.seconds = seconds_since(start);
    const int status = group.finish();
    sweep_orphans();
    outcome.wait_status = status;
    outcome.peak_kib = group.peak_kib();
    if (whole) {
        // A helper killed before its report: the box was, with the program.
        outcome.wait_status = end_reported ? done.value : SIGKILL;
        outcome.peak_kib = end_reported ? done.peak_kib : 0;
    }
    if (keep != nullptr && limits.boxed) {
        outcome.keep_error = box.take(!whole ? 0 : end_reported ? done.keep_error : ENOENT);
    }
    return outcome;
}

}  // namespace primora
