// The seccomp layer of the box: the system calls that would let memory
// escape the address-space limit (memfd, System V shared memory), make a
// user namespace, or reach the kernel through io_uring are refused.
#pragma once

namespace primora {

// Whether this build has the filter for the processor it runs on.
bool box_seccomp_available();

// Prepares the filter; call once before any fork.
void prepare_box_seccomp();

// Installs the prepared filter on the calling thread, inherited by its
// children and kept across execve; async-signal-safe. Needs no_new_privs
// or CAP_SYS_ADMIN. Returns 0 or an errno value.
int enter_box_seccomp();

}  // namespace primora
