// The dimension preview export as a placing tool calls it: the lines and
// their extent, or nothing with the layout's code in the interface buffer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/lang/message.h"
#include "core/model/itemlist.h"
#include "iface/annotations.h"
#include "iface/frame.h"
#include "korvid/context.h"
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

// The drag previews work on the caller's pair and leave the default pair
// current afterwards, also when they refuse their input at once.
TEST_F(DimensionPreviewExport, RefusedDragPreviewsStillLeaveTheDefaultPair) {
  zdoc_tag* defdoc = nullptr;
  zview_tag* defview = nullptr;
  const bool hadDefault = defaultdocview(&defdoc, &defview);
  setdefaultdocview(nullptr, nullptr);
  zitem* out = nullptr;
  float angle = 0.0f;
  zcoord_tag textpos{};
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"dimension", [&] { igetupddimdrag(&doc_, &view_, nullptr, {0, 0}, 0, &out, &angle); }},
      {"label", [&] { igetLinetypeLabelDrag(&doc_, &view_, {0, 0}, {1, 1}, nullptr, nullptr, false, &out); }},
      {"label move", [&] { igetupdlabeldrag(nullptr, &view_, nullptr, {0, 0}, {1, 1}, 0.1f, &out, &textpos); }},
  };
  for (const auto& [name, call] : calls) {
    isetcurrdocview(&doc_, &view_);
    call();
    EXPECT_EQ(getcurdoc(), nullptr) << name;
    EXPECT_EQ(out, nullptr) << name;
  }
  if (hadDefault) setdefaultdocview(defdoc, defview);
  isetcurrdocview(&doc_, &view_);
}

}  // namespace
