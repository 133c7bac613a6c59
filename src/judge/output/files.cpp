// Whole files in and out, with errors as errno values.

#include "judge/output/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace primora {

// Moves whole files between disk and strings and hands failures back as errno numbers, with 0 for
// success. Reading goes through a rewound stream and appends to the caller's string without
// clearing it. Writing has two forms: one overwrites the target in place, the other fills a
// temporary file in the same folder and renames it over the target. The advance check creates and
// removes such a temporary file to learn whether the folder allows it.
int read_stream(std::FILE* f, std::string& bytes) {
    if (std::fflush(f) != 0 || std::fseek(f, 0, SEEK_SET) != 0) return errno != 0 ? errno : EIO;
    char block[65536];
    errno = 0;
    for (;;) {
        const std::size_t n = std::fread(block, 1, sizeof block, f);
        bytes.append(block, n);
        // A short count means end of file or an error, and ferror tells which. A file of exactly
        // 65536 bytes takes a second read that returns 0.
        if (n < sizeof block) return std::ferror(f) == 0 ? 0 : errno != 0 ? errno : EIO;
    }
}

int read_file(const std::string& path, std::string& bytes) {
    const File file(std::fopen(path.c_str(), "rb"));
    if (!file) return errno;
    return read_stream(file.get(), bytes);
}

int write_file(const std::string& path, const std::string& bytes) {
    const File file(std::fopen(path.c_str(), "wb"));
    if (!file) return errno;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fflush(file.get()) != 0) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

namespace {

// A new temporary file beside path, open for writing. Returns its descriptor
// and sets temporary, or -1 with errno set.
int temporary_beside(const std::string& path, std::string& temporary) {
    const std::size_t slash = path.rfind('/');
    // Staying in the target's folder keeps the rename on one file system: "out/a.csv" gives
    // "out/.primora-judge-XXXXXX". mkostemp then overwrites the X's in this string.
    temporary = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + ".primora-judge-XXXXXX";
    return mkostemp(temporary.data(), O_CLOEXEC);
}

}  // namespace

int replace_file(const std::string& path, const std::string& bytes) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
    std::string temporary;
    const int fd = temporary_beside(path, temporary);
    if (fd < 0) return errno;
    // The mode a new file gets, as fopen gives it.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size() && error == 0) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) error = errno;
        // write may take only part of the bytes, so the next turn goes on from done; EINTR just
        // tries again.
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    // After a failure the temporary file goes and path keeps what it held.
    if (error != 0) unlink(temporary.c_str());
    return error;
}

int check_replaceable(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
    std::string temporary;
    const int fd = temporary_beside(path, temporary);
    if (fd < 0) return errno;
    close(fd);
    unlink(temporary.c_str());
    return 0;
}

}  // namespace primora
