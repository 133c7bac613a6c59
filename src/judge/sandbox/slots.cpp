// Box users held by locks: a file for each uid in a folder of root's under
// /run, locked with flock for as long as the judge lives, so that the lock
// goes with the judge however it ends.

#include "judge/sandbox/slots.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace primora {

namespace {

constexpr const char* LOCK_FOLDER = "/run/primora-judge";

struct Users {
    std::mutex mutex;
    std::condition_variable released;
    std::vector<long> free;
    std::size_t taken = 0;
};

Users users;

}  // namespace

int take_box_users(int count, std::string& error) {
    if (mkdir(LOCK_FOLDER, 0755) != 0 && errno != EEXIST) {
        const int failed = errno;
        error = std::string("cannot make ") + LOCK_FOLDER + ": " + std::strerror(failed);
        return failed;
    }
    struct stat st {};
    if (lstat(LOCK_FOLDER, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0 || (st.st_mode & 022) != 0) {
        error = std::string(LOCK_FOLDER) + " is not a folder that root alone may write";
        return EPERM;
    }
    const std::lock_guard<std::mutex> lock(users.mutex);
    for (long uid = BOX_FIRST_UID; uid < BOX_FIRST_UID + BOX_UIDS && count > 0; ++uid) {
        const std::string name = std::string(LOCK_FOLDER) + "/uid-" + std::to_string(uid);
        const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) continue;
        // Kept open, and so locked, until the judge ends.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            continue;
        }
        users.free.push_back(uid);
        ++users.taken;
        --count;
    }
    if (count == 0) return 0;
    error = "every box user from " + std::to_string(BOX_FIRST_UID) + " to " +
            std::to_string(BOX_FIRST_UID + BOX_UIDS - 1) + " is taken by other judges";
    return EAGAIN;
}

long acquire_box_user() {
    std::unique_lock<std::mutex> lock(users.mutex);
    if (users.taken == 0) return -1;
    // More boxes at once than jobs wait for one to end.
    users.released.wait(lock, [] { return !users.free.empty(); });
    const long uid = users.free.back();
    users.free.pop_back();
    return uid;
}

void release_box_user(long uid) {
    if (uid < 0) return;
    {
        const std::lock_guard<std::mutex> lock(users.mutex);
        users.free.push_back(uid);
    }
    users.released.notify_one();
}

}  // namespace primora
