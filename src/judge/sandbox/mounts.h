// What a box holds, as bubblewrap's command line: the namespaces, a new root
// with the system's /usr read-only and its merged-/usr links, the little of
// /etc that the loader and interpreters read, a /proc and a /dev of its own,
// and the files handed in; and the references and judges installed under
// /usr, which the helper masks.
#pragma once

#include <string>
#include <vector>

namespace primora {

// Finds bwrap in PATH, or in /usr/bin. Returns 0 and sets path, or ENOENT.
int find_bwrap(std::string& path);

// The command line from bwrap's options on, for every box of the run.
// as_root: the judge runs as root, and makes no user namespace. folder is
// the run folder, which gets the box's /etc; the paths to mask, found once,
// are added to masked, for the helper.
std::vector<std::string> box_base_command(bool as_root, const std::string& folder, std::vector<std::string>& masked);

// Whether path is inside the box as it is: under /usr, and not masked.
bool seen_in_box(const std::string& path, const std::vector<std::string>& masked);

}  // namespace primora
