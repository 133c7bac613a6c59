// The box's mounts as bubblewrap options. The references are found by name
// and by file: every entry of the program folders under /usr whose name
// starts with "primora", every file that is one of those or the judge
// itself, and so every link to them, such as generate.

#include "judge/sandbox/mounts.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "judge/sandbox/folders.h"
#include "judge/sandbox/helper.h"

namespace primora {

namespace {

// What the loader and the interpreters read of /etc: names, and starts of names.
constexpr const char* ETC_NAMES[] = {"alternatives", "ld.so.cache", "ld.so.conf", "ld.so.conf.d", "localtime"};
constexpr const char* ETC_PREFIXES[] = {"python3", "perl", "java-"};
// The top-level links of a merged /usr, or the folders of an unmerged one.
constexpr const char* TOP_FOLDERS[] = {"bin", "sbin", "lib", "lib32", "lib64", "libx32"};
constexpr const char* DEVICES[] = {"null", "zero", "full", "random", "urandom"};
constexpr const char* PROGRAM_FOLDERS[] = {"/usr/bin",        "/usr/sbin",  "/usr/local/bin",
                                           "/usr/local/sbin", "/usr/games", "/usr/local/games"};

bool starts_with(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

bool under_usr(const std::string& path) { return starts_with(path, "/usr/"); }

std::string real_path(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return "";
    std::string text = resolved;
    std::free(resolved);
    return text;
}

// The program folders to look in: the usual ones and those of PATH under /usr.
std::vector<std::string> program_folders() {
    std::vector<std::string> folders(std::begin(PROGRAM_FOLDERS), std::end(PROGRAM_FOLDERS));
    const char* path = std::getenv("PATH");
    const std::string text = path != nullptr ? path : "";
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t colon = std::min(text.find(':', start), text.size());
        const std::string folder = real_path(text.substr(start, colon - start));
        if (under_usr(folder)) folders.push_back(folder);
        start = colon + 1;
    }
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    return folders;
}

// The real paths of the references and judges under /usr.
std::vector<std::string> references() {
    std::set<std::pair<dev_t, ino_t>> files;
    struct stat st {};
    if (stat("/proc/self/exe", &st) == 0) files.insert({st.st_dev, st.st_ino});
    std::vector<std::pair<std::string, std::pair<dev_t, ino_t>>> entries;
    for (const std::string& folder : program_folders()) {
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr) continue;
        while (const dirent* entry = readdir(dir)) {
            const std::string path = folder + "/" + entry->d_name;
            if (entry->d_name[0] == '.' || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            if (starts_with(entry->d_name, "primora")) files.insert({st.st_dev, st.st_ino});
            entries.push_back({path, {st.st_dev, st.st_ino}});
        }
        closedir(dir);
    }
    std::vector<std::string> found;
    for (const auto& [path, file] : entries) {
        if (files.count(file) == 0) continue;
        const std::string real = real_path(path);
        if (under_usr(real)) found.push_back(real);
    }
    const std::string judge = real_path("/proc/self/exe");
    if (under_usr(judge)) found.push_back(judge);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

void add(std::vector<std::string>& args, std::initializer_list<std::string> words) {
    args.insert(args.end(), words.begin(), words.end());
}

// Copies what the loader and interpreters read of /etc into the folder
// target: files that all may read, links as links, folders as folders.
int copy_entry(const std::string& source, const std::string& target) {
    struct stat st {};
    if (lstat(source.c_str(), &st) != 0) return errno;
    if (S_ISLNK(st.st_mode)) {
        std::string link(4096, '\0');
        const ssize_t n = readlink(source.c_str(), link.data(), link.size());
        if (n <= 0) return errno;
        link.resize(static_cast<std::size_t>(n));
        return symlink(link.c_str(), target.c_str()) == 0 ? 0 : errno;
    }
    if (S_ISREG(st.st_mode)) {
        if ((st.st_mode & S_IROTH) == 0) return 0;
        const std::size_t slash = target.rfind('/');
        const int folder_fd = open(target.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder_fd < 0) return errno;
        const int error = copy_file(source, folder_fd, target.substr(slash + 1));
        close(folder_fd);
        return error;
    }
    if (!S_ISDIR(st.st_mode) || (st.st_mode & S_IXOTH) == 0) return 0;
    if (mkdir(target.c_str(), 0755) != 0) return errno;
    DIR* dir = opendir(source.c_str());
    if (dir == nullptr) return errno;
    int error = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string from = source;
        std::string to = target;
        from += '/';
        from += name;
        to += '/';
        to += name;
        if (error == 0) error = copy_entry(from, to);
    }
    closedir(dir);
    return error;
}

int make_etc(const std::string& target) {
    if (mkdir(target.c_str(), 0755) != 0) return errno;
    DIR* etc = opendir("/etc");
    if (etc == nullptr) return errno;
    int error = 0;
    while (const dirent* entry = readdir(etc)) {
        const std::string name = entry->d_name;
        bool wanted = false;
        for (const char* n : ETC_NAMES) wanted = wanted || name == n;
        for (const char* p : ETC_PREFIXES) wanted = wanted || starts_with(name, p);
        // The zone file, not the link to it, which leads out of /etc.
        const std::string source = name == "localtime" ? real_path("/etc/localtime") : "/etc/" + name;
        std::string to = target;
        to += '/';
        to += name;
        if (wanted && error == 0 && !source.empty()) error = copy_entry(source, to);
    }
    closedir(etc);
    return error;
}

}  // namespace

int find_bwrap(std::string& path) {
    const char* env = std::getenv("PATH");
    std::string folders = env != nullptr ? env : "";
    folders += ":/usr/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t colon = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, colon - start);
        start = colon + 1;
        if (folder.empty() || folder[0] != '/') continue;
        const std::string candidate = folder + "/bwrap";
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
            path = candidate;
            return 0;
        }
    }
    return ENOENT;
}

std::vector<std::string> box_base_command(bool as_root, const std::string& folder, std::vector<std::string>& masked) {
    std::vector<std::string> args;
    // As root, no user namespace: the helper becomes a user of the range.
    if (!as_root) add(args, {"--unshare-user", "--cap-add", "CAP_SYS_ADMIN"});
    add(args, {"--unshare-ipc", "--unshare-pid", "--unshare-net", "--unshare-uts", "--unshare-cgroup-try", "--hostname",
               "box", "--die-with-parent", "--new-session"});
    add(args, {"--ro-bind", "/usr", "/usr"});
    for (const char* name : TOP_FOLDERS) {
        const std::string top = std::string("/") + name;
        struct stat st {};
        if (lstat(top.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            std::string target(4096, '\0');
            const ssize_t n = readlink(top.c_str(), target.data(), target.size());
            if (n <= 0) continue;
            target.resize(static_cast<std::size_t>(n));
            add(args, {"--symlink", target, top});
        } else if (S_ISDIR(st.st_mode)) {
            add(args, {"--ro-bind", top, top});
        }
    }
    // The little of /etc, copied once into one folder: a bind for each entry
    // would cost each box as much again as all the rest.
    if (make_etc(folder + "/etc") == 0) add(args, {"--ro-bind", folder + "/etc", "/etc"});
    add(args, {"--proc", "/proc", "--tmpfs", "/dev"});
    for (const char* device : DEVICES)
        add(args, {"--dev-bind", std::string("/dev/") + device, std::string("/dev/") + device});
    add(args, {"--symlink", "/proc/self/fd", "/dev/fd", "--symlink", "/proc/self/fd/0", "/dev/stdin", "--symlink",
               "/proc/self/fd/1", "/dev/stdout", "--symlink", "/proc/self/fd/2", "/dev/stderr"});
    add(args, {"--remount-ro", "/dev", "--dir", BOX_FOLDER, "--dir", "/tmp"});
    for (const std::string& path : references()) masked.push_back(path);
    return args;
}

bool seen_in_box(const std::string& path, const std::vector<std::string>& masked) {
    const std::string real = real_path(path);
    return under_usr(real) && std::find(masked.begin(), masked.end(), real) == masked.end();
}

}  // namespace primora
