// The Landlock layer of the box: reading anywhere, writing only in the box's
// folder and a few devices, no TCP, and no signals or abstract unix sockets
// out of the box, with the rights this kernel's ABI version has.
#pragma once

namespace primora {

// The kernel's Landlock ABI version, 0 where it has none; reason tells why.
int landlock_abi(const char*& reason);

// A ruleset for this ABI that reads anywhere under root_fd, writes the
// devices of device_fds (count of them, -1 ends them early) and, with
// folder_fd, everything but device nodes in that folder. Returns its
// descriptor, or -1 with errno set.
int make_landlock_ruleset(int abi, int root_fd, const int* device_fds, int count, int folder_fd);

// Restricts the calling thread by the ruleset; async-signal-safe. Needs
// no_new_privs or CAP_SYS_ADMIN. Returns 0 or an errno value.
int enter_landlock(int ruleset_fd);

}  // namespace primora
