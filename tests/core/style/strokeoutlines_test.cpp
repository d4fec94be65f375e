// Stroke outlines of graphic groups: what stays untouched, and a failing
// offset service leaving the group as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/strokeoutlines.h"

namespace {

// A group coloured 1001 with the stroke style and width around one line.
zitem* group(int style, float width) {
  zitem* start = nullptr;
  allocitem(&start, ITEM_SECTION);
  zsectionitem* s = assection(start);
  s->typecode = 1001;
  std::memcpy(s->name, "G1        ", 10);
  s->u.sub.strokecode = static_cast<int16_t>(style);
  s->u.sub.strokewidth = width;
  zlineitem* line = newlinexy(0, 0, 10, 0);
  line->typecode = 1;
  zitem* end = nullptr;
  allocitem(&end, ITEM_SECEND);
  start->next = line;
  line->next = end;
  return start;
}

TEST(StrokeOutlines, UnstrokedGroupsStayAsTheyAre) {
  clearmsg();
  zitem* list = group(10, 1.0f);
  outlinestrokes(list);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(countlist(list), 3);
  EXPECT_EQ(assection(list)->u.sub.strokecode, 10);
  idelitemlist_impl(&list);
}

TEST(StrokeOutlines, WithoutOffsetsTheGroupIsLeftWhole) {
  for (int style : {1, 11}) {
    clearmsg();
    zitem* list = group(style, 0.00005f);
    zitem* first = list;
    outlinestrokes(list);
    // The chain offsets are not there yet: nothing changes.
    if (!msgok()) {
      EXPECT_TRUE(msgis("NOTIMP"));
      EXPECT_EQ(list, first);
      EXPECT_EQ(countlist(list), 3);
      EXPECT_EQ(assection(list)->u.sub.strokecode, style);
      EXPECT_FLOAT_EQ(assection(list)->u.sub.strokewidth, 0.00005f);
      EXPECT_FLOAT_EQ(asline(list->next)->geom.endx, 10.0f);
    }
    clearmsg();
    idelitemlist_impl(&list);
  }
}

}  // namespace
