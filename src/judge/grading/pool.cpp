// The pool of case threads and the progress line.

#include "judge/grading/pool.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace primora {

namespace {

struct Results {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Digest> digests;
    std::vector<bool> finished;
    int done = 0;
    int start_error = 0;
    bool box_failed = false;  // start_error is the box's
};

}  // namespace

Progress::Progress(int total) : total_(total), shown_(isatty(STDERR_FILENO) != 0) {}

void Progress::show(int done) const {
    if (shown_) std::fprintf(stderr, "\r\033[K%d/%d cases done", done, total_);
}

void Progress::show(const char* what) const {
    if (shown_) std::fprintf(stderr, "\r\033[K%s", what);
}

void Progress::clear() const {
    if (shown_) std::fputs("\r\033[K", stderr);
}

int run_cases(const std::vector<Case>& cases, const RunRequest& request, int jobs,
              const std::function<Digest(int, const RunOutcome&)>& digest, bool& box_failed,
              const std::function<bool(Digest&)>& report) {
    const int total = static_cast<int>(cases.size());
    Results results;
    results.digests.resize(cases.size());
    results.finished.assign(cases.size(), false);
    std::atomic<int> next{0};
    const auto worker = [&] {
        for (;;) {
            const int i = next++;
            if (i >= total) return;
            const RunOutcome outcome =
                run_program(request.path, request.args, cases[static_cast<std::size_t>(i)].input, request.limits);
            const int failed = outcome.start_error != 0 ? outcome.start_error : outcome.box_error;
            Digest d = failed == 0 ? digest(i, outcome) : Digest{};
            const std::lock_guard<std::mutex> lock(results.mutex);
            if (failed != 0 && results.start_error == 0) {
                results.start_error = failed;
                results.box_failed = outcome.box_error != 0;
                next = total;
            }
            results.digests[static_cast<std::size_t>(i)] = std::move(d);
            results.finished[static_cast<std::size_t>(i)] = true;
            ++results.done;
            results.changed.notify_all();
        }
    };
    std::vector<std::thread> threads(static_cast<std::size_t>(std::min(jobs, total)));
    for (std::thread& t : threads) t = std::thread(worker);

    const Progress progress(total);
    for (int reported = 0; reported < total;) {
        std::vector<Digest> ready;
        int done = 0;
        {
            std::unique_lock<std::mutex> lock(results.mutex);
            results.changed.wait(
                lock, [&] { return results.start_error != 0 || results.finished[static_cast<std::size_t>(reported)]; });
            if (results.start_error != 0) break;
            for (auto k = static_cast<std::size_t>(reported); k < cases.size() && results.finished[k]; ++k) {
                ready.push_back(std::move(results.digests[k]));
            }
            done = results.done;
        }
        progress.clear();
        bool go_on = true;
        for (Digest& d : ready) {
            ++reported;
            go_on = go_on && report(d);
        }
        if (!go_on) {
            next = total;
            break;
        }
        progress.show(done);
    }
    for (std::thread& t : threads) t.join();
    progress.clear();
    box_failed = results.box_failed;
    return results.start_error;
}

}  // namespace primora
