// A fake solution that is right but leaks 5 MB per number: it hands its
// input on to the reference ($PRIMORA) and keeps, and uses, 5 MB for every
// line it passes, so that only a long input takes it over the memory limit.
// It dies as an unchecked program does when an allocation fails. Its first
// argument, where given, is the KiB it keeps per line instead, and its
// second the reference, which the judge then hands into its box.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    const std::size_t kept_per_line = argc > 1 ? std::strtoul(argv[1], nullptr, 10) << 10 : std::size_t{5} << 20;
    const char* primora = argc > 2 ? argv[2] : std::getenv("PRIMORA");
    int ends[2];
    if (primora == nullptr || pipe(ends) != 0) return 2;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(ends[0], 0);
        close(ends[0]);
        close(ends[1]);
        execl(primora, primora, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[0]);
    signal(SIGPIPE, SIG_IGN);
    std::vector<char*> kept;
    char block[4096];
    for (ssize_t n; (n = read(0, block, sizeof block)) > 0;) {
        for (ssize_t i = 0; i < n; ++i) {
            if (block[i] != '\n') continue;
            auto* leak = static_cast<char*>(std::malloc(kept_per_line));
            if (leak == nullptr) std::abort();
            std::memset(leak, 1, kept_per_line);
            kept.push_back(leak);
        }
        if (write(ends[1], block, static_cast<std::size_t>(n)) != n) break;
    }
    close(ends[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
