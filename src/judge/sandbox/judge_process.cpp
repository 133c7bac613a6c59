// The judge's process set up for running cases, and the thread that ends
// every case when the judge is ended by a signal.

#include "judge/sandbox/judge_process.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "judge/sandbox/reap.h"

namespace primora {

namespace {

std::atomic<bool> ending_by_signal{false};
std::atomic<void (*)(int)> termination_report{nullptr};
// What the judge removes before a signal ends it.
std::atomic<void (*)()> termination_cleanup{nullptr};

// Waits for SIGINT, SIGTERM or SIGHUP, which every other thread blocks, and
// ends the judge by it once no process of a case is left. Unlike a signal
// handler, it may read /proc to find the escaped ones.
void wait_for_termination(sigset_t signals) {
    int signal_number = 0;
    if (sigwait(&signals, &signal_number) != 0) return;
    // No case starts any more.
    fork_mutex().lock();
    ending_by_signal = true;
    kill_everything();
    if (const auto cleanup = termination_cleanup.load()) cleanup();
    if (const auto report = termination_report.load()) report(signal_number);
    end_by_signal(signal_number);
}

}  // namespace

void end_by_signal(int signal_number) {
    signal(signal_number, SIG_DFL);
    sigset_t this_one;
    sigemptyset(&this_one);
    sigaddset(&this_one, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &this_one, nullptr);
    raise(signal_number);
    std::_Exit(128 + signal_number);
}

void prepare_judge_process() {
    // A closed standard stream would let a case's pipe take its number, and
    // the program would lose that stream at exec.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) < 0) open("/dev/null", O_RDWR);
    }
    signal(SIGPIPE, SIG_IGN);
    // Blocked here, before any other thread exists, so that every thread
    // inherits the mask and only the termination thread takes them; the
    // programs get an empty mask before exec.
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        // One ignored from the start, as under nohup, stays ignored.
        struct sigaction inherited {};
        sigaction(signal_number, nullptr, &inherited);
        if (inherited.sa_handler != SIG_IGN) sigaddset(&signals, signal_number);
    }
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(wait_for_termination, signals).detach();
    become_subreaper();
}

bool terminating() { return ending_by_signal; }

void on_termination(void (*report)(int signal_number)) { termination_report = report; }

void set_termination_cleanup(void (*cleanup)()) { termination_cleanup = cleanup; }

}  // namespace primora
