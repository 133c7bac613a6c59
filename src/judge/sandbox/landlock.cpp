// Landlock rulesets chosen by the kernel's ABI version. Debian's
// linux-libc-dev has the uapi header of Linux 6.1, which stops at ABI 2:
// the later rights are defined here as the kernel documents them
// (Documentation/userspace-api/landlock.rst, include/uapi/linux/landlock.h).

#include "judge/sandbox/landlock.h"

#include <errno.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif

#include <cstddef>
#include <cstdint>

#if defined(__linux__) && defined(SYS_landlock_create_ruleset) && __has_include(<linux/landlock.h>)
#include <linux/landlock.h>
// Defined only where the syscall number and the kernel header both exist at build time. Elsewhere
// the functions below still compile, but report ABI 0 or ENOSYS.
#define PRIMORA_LANDLOCK 1
#endif

#ifdef PRIMORA_LANDLOCK
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)  // ABI 3
#endif
#ifndef LANDLOCK_ACCESS_NET_BIND_TCP
#define LANDLOCK_ACCESS_NET_BIND_TCP (1ULL << 0)  // ABI 4
#define LANDLOCK_ACCESS_NET_CONNECT_TCP (1ULL << 1)
#endif
#ifndef LANDLOCK_ACCESS_FS_IOCTL_DEV
#define LANDLOCK_ACCESS_FS_IOCTL_DEV (1ULL << 15)  // ABI 5
#endif
#ifndef LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET
#define LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET (1ULL << 0)  // ABI 6
#define LANDLOCK_SCOPE_SIGNAL (1ULL << 1)
#endif
#ifndef LANDLOCK_ACCESS_FS_RESOLVE_UNIX
#define LANDLOCK_ACCESS_FS_RESOLVE_UNIX (1ULL << 16)  // ABI 9
#endif
#endif

namespace primora {

#ifdef PRIMORA_LANDLOCK
namespace {

// struct landlock_ruleset_attr as it grew: handled_access_net came with ABI
// 4 and scoped with ABI 6. The kernel takes the size of the fields it knows.
struct RulesetAttr {
    // Field order is part of the kernel interface: make_landlock_ruleset passes older kernels just
    // the leading fields.
    std::uint64_t handled_access_fs;
    std::uint64_t handled_access_net;
    std::uint64_t scoped;
};

constexpr std::uint64_t READ_ANYWHERE =
    LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
// Holds rights newer than ABI 1, so it must be masked with the handled set before use: the kernel
// refuses a rule that allows a right its ruleset does not handle.
constexpr std::uint64_t DEVICE_FILE = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_WRITE_FILE |
                                      LANDLOCK_ACCESS_FS_TRUNCATE | LANDLOCK_ACCESS_FS_IOCTL_DEV;
// Never in the folder: a device node made there would open the device.
constexpr std::uint64_t MAKE_DEVICE = LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_BLOCK;

// Returns the errno value itself, so the caller can close the ruleset first and set errno
// afterwards.
int add_path_rule(int ruleset, int parent, std::uint64_t allowed) {
    landlock_path_beneath_attr rule{};
    rule.allowed_access = allowed;
    rule.parent_fd = parent;
    return syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0 ? 0 : errno;
}

}  // namespace
#endif

int landlock_abi(const char*& reason) {
#ifdef PRIMORA_LANDLOCK
    // With a null attribute, size 0 and the version flag, this call creates no ruleset and returns
    // the ABI number instead of a descriptor.
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi >= 1) return static_cast<int>(abi);
    // EOPNOTSUPP means Landlock was built in but is turned off. reason is written only on failure.
    reason = errno == EOPNOTSUPP ? "Landlock is disabled in this kernel" : "this kernel has no Landlock";
#else
    reason = "this system has no Landlock";
#endif
    return 0;
}

int make_landlock_ruleset(int abi, int root_fd, const int* device_fds, int count, int folder_fd) {
#ifdef PRIMORA_LANDLOCK
    // MAKE_SYM is bit 12, the highest right of ABI 1, so this sets bits 0 to 12, or 0x1FFF.
    std::uint64_t fs = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;  // every right of ABI 1
    // Each later right is added only from the ABI that brought it, because an older kernel rejects
    // a ruleset with unknown bits.
    if (abi >= 2) fs |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3) fs |= LANDLOCK_ACCESS_FS_TRUNCATE;
    if (abi >= 5) fs |= LANDLOCK_ACCESS_FS_IOCTL_DEV;
    if (abi >= 9) fs |= LANDLOCK_ACCESS_FS_RESOLVE_UNIX;
    // No rule below grants a TCP port, so handling these two rights denies every TCP bind and
    // connect.
    const std::uint64_t net = abi >= 4 ? LANDLOCK_ACCESS_NET_BIND_TCP | LANDLOCK_ACCESS_NET_CONNECT_TCP : 0;
    const std::uint64_t scoped = abi >= 6 ? LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET | LANDLOCK_SCOPE_SIGNAL : 0;
    // The size ends after the last field this ABI knows: 8 bytes for ABI 1 to 3, 16 for 4 and 5,
    // 24 from 6 on.
    const std::size_t size = abi >= 6   ? sizeof(RulesetAttr)
                             : abi >= 4 ? offsetof(RulesetAttr, scoped)
                                        : offsetof(RulesetAttr, handled_access_net);
    const RulesetAttr attr{fs, net, scoped};
    const int fd = static_cast<int>(syscall(SYS_landlock_create_ruleset, &attr, size, 0));
    if (fd < 0) return -1;
    // Rights of rules add up along a path, so the device and folder rules below extend this one.
    int error = add_path_rule(fd, root_fd, READ_ANYWHERE & fs);
    for (int i = 0; error == 0 && i < count && device_fds[i] >= 0; ++i) {
        error = add_path_rule(fd, device_fds[i], DEVICE_FILE & fs);
    }
    // A negative folder_fd adds no rule, which leaves no folder writable.
    if (error == 0 && folder_fd >= 0) error = add_path_rule(fd, folder_fd, fs & ~MAKE_DEVICE);
    if (error != 0) {
        close(fd);
        // Set after close, which may change errno itself.
        errno = error;
        return -1;
    }
    // The caller owns this descriptor and closes it.
    return fd;
#else
    static_cast<void>(abi);
    static_cast<void>(root_fd);
    static_cast<void>(device_fds);
    static_cast<void>(count);
    static_cast<void>(folder_fd);
    errno = ENOSYS;
    return -1;
#endif
}

int enter_landlock(int ruleset_fd) {
#ifdef PRIMORA_LANDLOCK
    // The restriction cannot be lifted again, and processes forked later inherit it. The
    // descriptor stays open.
    return syscall(SYS_landlock_restrict_self, ruleset_fd, 0) == 0 ? 0 : errno;
#else
    static_cast<void>(ruleset_fd);
    return ENOSYS;
#endif
}

}  // namespace primora
