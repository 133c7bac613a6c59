// Removal that descends a bounded depth and moves what lies deeper up to
// the top, so that a deep tree costs neither stack nor descriptors; and a
// plain copy through a buffer.

#include "judge/sandbox/folders.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace primora {

namespace {

// How deep removal descends before it moves a subfolder up to the top.
constexpr int REMOVAL_DEPTH = 16;

// Empties the folder at dir_fd. Below REMOVAL_DEPTH a subfolder is moved up
// into top_fd instead, and moved reports it; the caller empties top_fd again.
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

}  // namespace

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

int copy_stream(int in, int out) {
    char block[65536];
    for (ssize_t n; (n = read(in, block, sizeof block)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(out, block + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno != EINTR) return errno;
            if (w > 0) done += w;
        }
    }
    return 0;
}

int copy_file(const std::string& source, int folder_fd, const std::string& name) {
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    struct stat st {};
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int failed = S_ISREG(st.st_mode) ? errno : EACCES;
        close(in);
        return failed;
    }
    const mode_t mode = (st.st_mode & 0111) != 0 ? 0555 : 0444;
    const int out = openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    int error = out < 0 ? errno : copy_stream(in, out);
    close(in);
    if (out >= 0 && close(out) != 0 && error == 0) error = errno;
    return error;
}

}  // namespace primora
