/*
 * Checks how errno values map to file error causes, and the text each cause gives.
 */
#include "platform/base/fileerrors.h"

#include <gtest/gtest.h>

#include <cerrno>

// Several errno values may share a cause, as EACCES and EROFS do, and ENOMEM gets the generic one.
TEST(FileErrors, CausesAndTheirTexts) {
  const struct {
    int err;
    int cause;
  } table[] = {{0, qb::kFileNone},          {ENOENT, qb::kFileNotFound},    {ENOTDIR, qb::kFileBadPath},
               {EMFILE, qb::kFileTooManyOpen}, {EACCES, qb::kFileAccessDenied}, {EROFS, qb::kFileAccessDenied},
               {EBADF, qb::kFileInvalid},   {ESPIPE, qb::kFileBadSeek},     {EIO, qb::kFileHardIO},
               {ENOLCK, qb::kFileLockViolation}, {ENOSPC, qb::kFileDiskFull}, {ENOMEM, qb::kFileGeneric}};
  for (const auto& row : table) EXPECT_EQ(qb::filecausefromerrno(row.err), row.cause) << row.err;
  EXPECT_EQ(qb::filecausetext(qb::kFileGeneric), "一个未指定的错误出现.");
  EXPECT_EQ(qb::filecausetext(qb::kFileEndOfFile), "文件已到达结束点.");
  // Causes 1 to 14 must have a text; 0 and 15, just outside, give an empty one.
  for (int cause = 1; cause <= 14; ++cause) EXPECT_FALSE(qb::filecausetext(cause).empty()) << cause;
  EXPECT_EQ(qb::filecausetext(0), "");
  EXPECT_EQ(qb::filecausetext(15), "");
}
