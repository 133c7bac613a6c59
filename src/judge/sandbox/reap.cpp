// Leaving no process behind: the registry of running cases' process groups,
// the judge as child subreaper, and the one kill of the judge's children
// behind both the sweep of processes that escaped their group and the
// judge's end by a signal.

#include "judge/sandbox/reap.h"

#include <dirent.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace primora {

namespace {

constexpr int MAX_RUNNING = MAX_JOBS;

// Leaders of the running cases' process groups, 0 for a free slot. Read by
// the termination thread, so plain atomics; changed under fork_mutex().
std::atomic<pid_t> running[MAX_RUNNING];

void kill_running_groups() {
    for (auto& slot : running) {
        const pid_t leader = slot.load();
        if (leader > 0) kill(-leader, SIGKILL);
    }
}

bool is_running_leader(pid_t pid) {
    for (const auto& slot : running) {
        if (slot.load() == pid) return true;
    }
    return false;
}

#ifdef __linux__
// The judge's children: every thread's "children" list, or, on kernels
// without it, every process whose parent is the judge.
std::vector<pid_t> list_children() {
    std::vector<pid_t> children;
    const pid_t self = getpid();
    bool listed = false;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* task = readdir(tasks)) {
            if (task->d_name[0] == '.') continue;
            const std::string name = std::string("/proc/self/task/") + task->d_name + "/children";
            std::FILE* file = std::fopen(name.c_str(), "r");
            if (file == nullptr) continue;
            listed = true;
            for (long pid = 0; std::fscanf(file, "%ld", &pid) == 1;) children.push_back(static_cast<pid_t>(pid));
            std::fclose(file);
        }
        closedir(tasks);
    }
    if (listed) return children;
    if (DIR* processes = opendir("/proc")) {
        while (const dirent* entry = readdir(processes)) {
            const long pid = std::strtol(entry->d_name, nullptr, 10);
            if (pid <= 0) continue;
            const std::string name = std::string("/proc/") + entry->d_name + "/stat";
            std::FILE* file = std::fopen(name.c_str(), "r");
            if (file == nullptr) continue;
            char line[1024];
            const bool read = std::fgets(line, sizeof line, file) != nullptr;
            std::fclose(file);
            const std::string text = read ? line : "";
            const std::size_t close = text.rfind(')');
            long parent = 0;
            if (close != std::string::npos && std::sscanf(text.c_str() + close + 1, " %*c %ld", &parent) == 1 &&
                parent == self) {
                children.push_back(static_cast<pid_t>(pid));
            }
        }
        closedir(processes);
    }
    return children;
}

// Kills every child of the judge that spared() keeps not, with the group it
// leads, and reaps them. A killed process hands its own children to the
// judge, so this goes on in rounds until one kills nothing; a bounded number
// of them. With picking, each round picks its victims holding that mutex.
void kill_children(bool (*spared)(pid_t), std::mutex* picking) {
    for (int round = 0; round < 64; ++round) {
        std::vector<pid_t> killed;
        {
            std::unique_lock<std::mutex> lock;
            if (picking != nullptr) lock = std::unique_lock<std::mutex>(*picking);
            for (const pid_t child : list_children()) {
                if (spared(child)) continue;
                if (getpgid(child) == child) kill(-child, SIGKILL);
                kill(child, SIGKILL);
                killed.push_back(child);
            }
        }
        if (killed.empty()) return;
        for (const pid_t child : killed) waitpid(child, nullptr, 0);
    }
}

// A running case's leader or a member of its group: that case's to end.
bool in_running_case(pid_t child) {
    if (is_running_leader(child)) return true;
    const pid_t group = getpgid(child);
    return group != child && is_running_leader(group);
}
#endif

// Whether escaped processes come back to the judge, to be swept.
std::atomic<bool> subreaper{false};

}  // namespace

std::mutex& fork_mutex() {
    static std::mutex mutex;
    return mutex;
}

void register_running(pid_t leader) {
    for (auto& slot : running) {
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, leader)) return;
    }
}

void unregister_running(pid_t leader) {
    for (auto& slot : running) {
        pid_t expected = leader;
        if (slot.compare_exchange_strong(expected, 0)) return;
    }
}

void become_subreaper() {
#ifdef __linux__
    subreaper = prctl(PR_SET_CHILD_SUBREAPER, 1L, 0L, 0L, 0L) == 0;
#endif
}

void kill_everything() {
    kill_running_groups();
#ifdef __linux__
    kill_children([](pid_t) { return false; }, nullptr);
#endif
}

void sweep_orphans() {
#ifdef __linux__
    if (subreaper) kill_children(in_running_case, &fork_mutex());
#endif
}

}  // namespace primora
