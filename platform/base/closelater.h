// Closing a descriptor away from the caller.
//
// The last close of a file whose name is gone (a file replaced by a rename)
// frees its blocks on disk, which for a large file takes about as long as
// writing it did. A caller that has no use for that wait hands the
// descriptor here: it is closed on a thread of its own, which does nothing
// else. When no thread can be started it is closed at once.
#pragma once

namespace qb {

void closelater(int fd);

}  // namespace qb
