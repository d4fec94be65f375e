// A descriptor handed over is closed, away from the caller.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/base/closelater.h"

TEST(CloseLater, ClosesTheDescriptor) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  qb::closelater(ends[1]);
  // The read waits until the last write end is closed, then sees the end.
  char c = 0;
  EXPECT_EQ(::read(ends[0], &c, 1), 0);
  ::close(ends[0]);
  qb::closelater(-1);  // nothing to close
}
