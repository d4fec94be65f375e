/*
 * Sorts errno values into a small set of causes and fetches the message text of a cause from the
 * string resources. Several errors share one cause, so the errno cannot be recovered from it.
 */
#include "platform/base/fileerrors.h"

#include <cerrno>

#include "platform/base/resources.h"

namespace qb {

filecause filecausefromerrno(int err) {
  switch (err) {
    case 0: return kFileNone;
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL: return kFileBadPath;
    case EMFILE:
    case ENFILE: return kFileTooManyOpen;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST: return kFileAccessDenied;
    case EBADF: return kFileInvalid;
    case EBUSY: return kFileRemoveCurrentDir;
    case EMLINK: return kFileDirectoryFull;
    case ESPIPE:
    case EOVERFLOW: return kFileBadSeek;
    case EIO: return kFileHardIO;
    case ETXTBSY: return kFileSharingViolation;
    case EAGAIN:
    case EDEADLK:
    case ENOLCK: return kFileLockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kFileDiskFull;
    default: return kFileGeneric;
  }
}

std::string filecausetext(int cause) {
  if (cause < kFileGeneric || cause > kFileEndOfFile) return std::string();
  // Cause 1 gives text 22299 and cause 14 gives 22312; the range check above keeps any other
  // number from reaching an unrelated text.
  return std::string(res::string(22298u + static_cast<unsigned>(cause)));
}

}  // namespace qb
