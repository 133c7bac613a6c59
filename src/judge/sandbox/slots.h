// The unprivileged users of the boxes of a judge run as root: one for each
// box that runs at the same time, as isolate has, from a fixed range, each
// held by a lock so that judges running at once take different ones.
#pragma once

#include <string>

namespace primora {

// The range: uids and gids BOX_FIRST_UID to BOX_FIRST_UID + BOX_UIDS - 1.
constexpr long BOX_FIRST_UID = 60000;
constexpr long BOX_UIDS = 5000;

// Takes count users of the range that no other judge holds. Returns 0, or
// an errno value with the reason in error.
int take_box_users(int count, std::string& error);

// One of the users taken and not in use, marked in use, waiting for one
// where all are in use; -1 when none was taken.
long acquire_box_user();

// Marks the user free again.
void release_box_user(long uid);

}  // namespace primora
