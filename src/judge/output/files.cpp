// Whole files in and out, with errors as errno values.

#include "judge/output/files.h"

#include <cerrno>

namespace primora {

int read_stream(std::FILE* f, std::string& bytes) {
    if (std::fflush(f) != 0 || std::fseek(f, 0, SEEK_SET) != 0) return errno != 0 ? errno : EIO;
    char block[65536];
    errno = 0;
    for (;;) {
        const std::size_t n = std::fread(block, 1, sizeof block, f);
        bytes.append(block, n);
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

}  // namespace primora
