// The auto-dimension window's own cursor is one of the program's.
#include <gtest/gtest.h>

#include "platform/base/resources.h"
#include "platform/qt/cursors.h"

namespace {

TEST(AutoDimCursor, TheWindowCursorIsAResourceWithItsHotSpotAtTheCross) {
  const qb::res::cursorresource* c = qb::res::cursor(194);
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(qb::res::image(c->image).empty());
  EXPECT_EQ(c->hotx, 7);
  EXPECT_EQ(c->hoty, 7);
  EXPECT_EQ(qb::desk::Cursor::load(194).kind(), qb::desk::Cursor::shape::resource);
}

}  // namespace
