// Why a file operation failed, in the fourteen causes the program's
// messages know (texts 22299..22312), from the operating system's error.
#pragma once

#include <string>

namespace qb {

enum filecause : int {
  kFileNone = 0,
  kFileGeneric = 1,
  kFileNotFound = 2,
  kFileBadPath = 3,
  kFileTooManyOpen = 4,
  kFileAccessDenied = 5,
  kFileInvalid = 6,
  kFileRemoveCurrentDir = 7,
  kFileDirectoryFull = 8,
  kFileBadSeek = 9,
  kFileHardIO = 10,
  kFileSharingViolation = 11,
  kFileLockViolation = 12,
  kFileDiskFull = 13,
  kFileEndOfFile = 14,
};

// The cause of an errno value; 0 for 0, generic for errors without a cause
// of their own.
filecause filecausefromerrno(int err);
// The message text of a cause, as the string resources hold it; empty
// outside 1..14.
std::string filecausetext(int cause);

}  // namespace qb
