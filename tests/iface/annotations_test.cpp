// The dimension preview export as a placing tool calls it: the lines and
// their extent, or nothing with the layout's code in the interface buffer.
#include <gtest/gtest.h>

#include <string>

#include "core/lang/message.h"
#include "core/model/itemlist.h"
#include "iface/annotations.h"
#include "iface/frame.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

class DimensionPreviewExport : public CmdTest {};

TEST_F(DimensionPreviewExport, LinesOrNothingAndNeverAMessage) {
  doc_.unitscale = 1.0f;
  zsize_tag extent{};
  zitem* lines = nullptr;
  igetdimlines(&extent, &doc_, &view_, {0, 0}, {50, 0}, {0, 0}, {0, 0}, 25, 10, ITEM_DIM1, 1, false, 2.0f, &lines);
  EXPECT_NE(lines, nullptr);
  EXPECT_LE(extent.xmin, extent.xmax);
  EXPECT_EQ(igetlasterror()[0], ' ');
  idelitemlist_impl(&lines);

  // A radius anchored on its own centre has no layout: no lines, and the
  // tool is not told of a failure (the next cursor position may fit).
  igetdimlines(&extent, &doc_, &view_, {0, 0}, {10, 0}, {0, 0}, {0, 0}, 0, 0, ITEM_DIM3, 0, false, 2.0f, &lines);
  EXPECT_EQ(lines, nullptr);
  EXPECT_EQ(igetlasterror()[0], ' ');
  EXPECT_TRUE(msgok());
}

}  // namespace
