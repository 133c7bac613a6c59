// The random cases, made in parallel: the reference's code keeps
// process-wide state, so each worker is a forked process that makes its share
// of the instances and random numbers with their expected results, and sends
// them back through a pipe.

#include <errno.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "instance/seeded.h"
#include "judge/cases/cases.h"
#include "judge/output/files.h"

namespace primora {

namespace {

// The run's random cases: first its instances, then its random numbers,
// numbered together from 0.
struct Plan {
    std::uint32_t run_seed;
    int instances;
    int total;
};

// The index-th case's name, group and input; the expected results are left
// to the caller.
Case plan_case(const Plan& plan, int index) {
    if (index < plan.instances) {
        const std::uint32_t seed = instance_seed(plan.run_seed, index);
        return Case{random_case_name(index, seed), {}, Group::INSTANCES, {}};
    }
    const std::uint32_t seed = instance_seed(plan.run_seed, index - plan.instances);
    return Case{random_numbers_name(index - plan.instances, seed), {}, Group::RANDOM_NUMBERS, {}};
}

Case make_random_case(const Plan& plan, int index) {
    Case c = plan_case(plan, index);
    if (c.group == Group::RANDOM_NUMBERS) {
        c.input = random_numbers_input(instance_seed(plan.run_seed, index - plan.instances));
    } else {
        const File out(std::tmpfile());
        const File progress(std::tmpfile());
        if (out && progress) {
            generate_seeded_instance(instance_seed(plan.run_seed, index), out.get(), progress.get());
            if (read_stream(out.get(), c.input) != 0) c.input.clear();
        }
    }
    c.expected = c.input.empty() ? Expected{{}, {}, -1, 0} : reference_result(c.input);
    return c;
}

// A record: index, status, the reference's time in microseconds, then three
// length-prefixed byte strings.
void put_number(std::string& record, std::uint64_t value) {
    record.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void put_bytes(std::string& record, const std::string& bytes) {
    put_number(record, bytes.size());
    record += bytes;
}

bool get_number(std::string_view& data, std::uint64_t& value) {
    if (data.size() < sizeof value) return false;
    std::memcpy(&value, data.data(), sizeof value);
    data.remove_prefix(sizeof value);
    return true;
}

bool get_bytes(std::string_view& data, std::string& bytes) {
    std::uint64_t size = 0;
    if (!get_number(data, size) || data.size() < size) return false;
    bytes.assign(data.data(), size);
    data.remove_prefix(size);
    return true;
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

[[noreturn]] void run_worker(const Plan& plan, int first, int step, int fd) {
    for (int index = first; index < plan.total; index += step) {
        const Case c = make_random_case(plan, index);
        std::string record;
        put_number(record, static_cast<std::uint64_t>(index));
        put_number(record, static_cast<std::uint64_t>(static_cast<std::int64_t>(c.expected.status)));
        put_number(record, static_cast<std::uint64_t>(c.expected.seconds * 1e6));
        put_bytes(record, c.input);
        put_bytes(record, c.expected.out);
        put_bytes(record, c.expected.err);
        if (!write_all(fd, record)) _exit(1);
    }
    _exit(0);
}

// Reads every worker's records into its slot; an index left without one is
// made afterwards in this process.
void collect(const Plan& plan, std::vector<int>& fds, std::vector<Case>& made, std::vector<bool>& done) {
    std::vector<std::string> data(fds.size());
    for (;;) {
        std::vector<pollfd> watched;
        for (const int fd : fds) {
            if (fd >= 0) watched.push_back(pollfd{fd, POLLIN, 0});
        }
        if (watched.empty()) break;
        if (poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) {
            // The workers still writing get EPIPE and end; what they had
            // not delivered is made here.
            for (int& fd : fds) {
                if (fd >= 0) close(fd);
                fd = -1;
            }
            break;
        }
        for (const pollfd& p : watched) {
            if (p.revents == 0) continue;
            const auto slot = static_cast<std::size_t>(std::find(fds.begin(), fds.end(), p.fd) - fds.begin());
            char block[65536];
            const ssize_t n = read(p.fd, block, sizeof block);
            if (n > 0) {
                data[slot].append(block, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(p.fd);
                fds[slot] = -1;
            }
        }
    }
    for (const std::string& bytes : data) {
        std::string_view rest(bytes);
        for (;;) {
            std::uint64_t index = 0;
            std::uint64_t status = 0;
            std::uint64_t microseconds = 0;
            Expected expected;
            std::string input;
            if (!get_number(rest, index) || !get_number(rest, status) || !get_number(rest, microseconds) ||
                !get_bytes(rest, input) || !get_bytes(rest, expected.out) || !get_bytes(rest, expected.err) ||
                index >= made.size()) {
                break;
            }
            expected.status = static_cast<int>(static_cast<std::int64_t>(status));
            expected.seconds = static_cast<double>(microseconds) / 1e6;
            Case c = plan_case(plan, static_cast<int>(index));
            c.input = std::move(input);
            c.expected = std::move(expected);
            made[index] = std::move(c);
            done[index] = true;
        }
    }
}

}  // namespace

void add_random_cases(std::uint32_t run_seed, int instances, int numbers, int workers, std::vector<Case>& cases) {
    const Plan plan{run_seed, instances, instances + numbers};
    const int count = plan.total;
    if (count <= 0) return;
    std::vector<Case> made(static_cast<std::size_t>(count));
    std::vector<bool> done(made.size(), false);
    std::vector<int> fds;
    std::vector<pid_t> pids;
    if (workers > 1) {
        std::fflush(nullptr);
        for (int w = 0; w < std::min(workers, count); ++w) {
            int ends[2];
            if (pipe(ends) != 0) break;
            const pid_t pid = fork();
            if (pid == 0) {
                close(ends[0]);
                for (const int fd : fds) close(fd);
                run_worker(plan, w, std::min(workers, count), ends[1]);
            }
            close(ends[1]);
            if (pid < 0) {
                close(ends[0]);
                break;
            }
            fds.push_back(ends[0]);
            pids.push_back(pid);
        }
        // With fewer workers than planned, the missing ones' shares are made below.
        collect(plan, fds, made, done);
        for (const pid_t pid : pids) waitpid(pid, nullptr, 0);
    }
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (!done[i]) made[i] = make_random_case(plan, static_cast<int>(i));
    }
    for (Case& c : made) cases.push_back(std::move(c));
}

namespace {

// Reads "random N (seed S)" or "random numbers N (seed S)". Returns false
// for any other name.
bool parse_random_name(const std::string& name, bool& numbers, int& index, std::uint32_t& seed) {
    unsigned long n = 0;
    unsigned long long s = 0;
    int used = 0;
    numbers = name.rfind("random numbers ", 0) == 0;
    const char* format = numbers ? "random numbers %lu (seed %llu)%n" : "random %lu (seed %llu)%n";
    if (std::sscanf(name.c_str(), format, &n, &s, &used) != 2 || used != static_cast<int>(name.size())) return false;
    if (n < 1 || n > 1000000 || s > 0xFFFFFFFFULL) return false;
    index = static_cast<int>(n) - 1;
    seed = static_cast<std::uint32_t>(s);
    // Only the name as the report writes it.
    return (numbers ? random_numbers_name(index, seed) : random_case_name(index, seed)) == name;
}

}  // namespace

int select_cases(const std::vector<std::string>& names, std::vector<Case>& cases, std::string& unknown) {
    std::vector<Case> chosen;
    for (const std::string& name : names) {
        const auto named = [&](const Case& c) { return c.name == name; };
        if (std::any_of(chosen.begin(), chosen.end(), named)) continue;
        const auto found = std::find_if(cases.begin(), cases.end(), named);
        if (found != cases.end()) {
            chosen.push_back(*found);
            continue;
        }
        bool numbers = false;
        int index = 0;
        std::uint32_t seed = 0;
        if (!parse_random_name(name, numbers, index, seed)) {
            unknown = name;
            return 2;
        }
        // The plan whose case index has this seed: instance_seed of the
        // run's seed and index 0 is the run's seed itself.
        const Plan plan{seed, numbers ? 0 : 1, 1};
        Case c = make_random_case(plan, 0);
        c.name = numbers ? random_numbers_name(index, seed) : random_case_name(index, seed);
        chosen.push_back(std::move(c));
    }
    // In the order of the groups, as a whole run has them.
    std::stable_sort(chosen.begin(), chosen.end(), [](const Case& a, const Case& b) { return a.group < b.group; });
    cases = std::move(chosen);
    return 0;
}

}  // namespace primora
