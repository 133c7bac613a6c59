// A classic BPF program for seccomp (Documentation/userspace-api/seccomp_filter.rst):
// a process of another architecture, such as a 32-bit program on x86-64, is
// killed at its first system call, since its numbers mean other calls;
// clone3 says ENOSYS, so that the C library falls back on clone, whose flags
// a filter can read; memfd_create, memfd_secret, shmget and io_uring_setup
// fail with EPERM, as do clone and unshare with CLONE_NEWUSER.

#include "judge/sandbox/seccomp.h"

#include <errno.h>

#include <cstddef>
#include <vector>

#if defined(__linux__) && __has_include(<linux/seccomp.h>) && __has_include(<linux/filter.h>)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#if defined(__x86_64__)
#define PRIMORA_SECCOMP_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define PRIMORA_SECCOMP_ARCH AUDIT_ARCH_AARCH64
#endif
#endif

namespace primora {

#ifdef PRIMORA_SECCOMP_ARCH
namespace {

// The x32 ABI's calls on x86-64: the same architecture, numbers with this bit.
constexpr unsigned X32_SYSCALL_BIT = 0x40000000U;

std::vector<sock_filter> filter;
sock_fprog program{};

sock_filter statement(unsigned short code, unsigned k) { return BPF_STMT(code, k); }
sock_filter jump(unsigned short code, unsigned k, unsigned char yes, unsigned char no) {
    return BPF_JUMP(code, k, yes, no);
}

// Returns errno_value for the call number, else goes on.
void refuse(long number, int errno_value) {
    filter.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 1));
    filter.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(errno_value)));
}

// Refuses the call number when its first argument has CLONE_NEWUSER.
void refuse_new_user(long number) {
    filter.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 4));
    filter.push_back(statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])));
    filter.push_back(jump(BPF_JMP | BPF_JSET | BPF_K, CLONE_NEWUSER, 0, 1));
    filter.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
    filter.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
}

}  // namespace
#endif

bool box_seccomp_available() {
#ifdef PRIMORA_SECCOMP_ARCH
    return true;
#else
    return false;
#endif
}

void prepare_box_seccomp() {
#ifdef PRIMORA_SECCOMP_ARCH
    if (!filter.empty()) return;
    filter.push_back(statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    filter.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, PRIMORA_SECCOMP_ARCH, 1, 0));
    filter.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    filter.push_back(statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
#ifdef __x86_64__
    filter.push_back(jump(BPF_JMP | BPF_JGE | BPF_K, X32_SYSCALL_BIT, 0, 1));
    filter.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS));
#endif
#ifdef SYS_clone3
    refuse(SYS_clone3, ENOSYS);
#endif
    refuse(SYS_memfd_create, EPERM);
#ifdef SYS_memfd_secret
    refuse(SYS_memfd_secret, EPERM);
#endif
    refuse(SYS_shmget, EPERM);
#ifdef SYS_io_uring_setup
    refuse(SYS_io_uring_setup, EPERM);
#endif
    // Each of these two blocks ends in returns, the accumulator no longer
    // holding the number.
    refuse_new_user(SYS_unshare);
    refuse_new_user(SYS_clone);
    filter.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.len = static_cast<unsigned short>(filter.size());
    program.filter = filter.data();
#endif
}

int enter_box_seccomp() {
#ifdef PRIMORA_SECCOMP_ARCH
    if (program.len == 0) return EINVAL;
    return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0L, 0L) == 0 ? 0 : errno;
#else
    return ENOSYS;
#endif
}

}  // namespace primora
