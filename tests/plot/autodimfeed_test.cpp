// The automatic dimensioning feed: items that complete nothing leave the
// results; a completed outline appends its dimensions after those there; the
// release frees the working lists and keeps the results.
#include "plot/autodimfeed.h"

#include <cmath>

#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "plotfixture.h"

namespace {

// The caller owns the item returned and must delete it. The first geometry value is the length
// computed from the two ends, so (0, 0) to (10, 0) stores 10.
zitem* edge(float x0, float y0, float x1, float y1) {
  zitem* i = nullptr;
  allocitem(&i, ITEM_LINE);
  zlineitem* l = asline(i);
  l->typecode = 1;
  l->geom = zgeomline{std::hypot(x1 - x0, y1 - y0), -1, x0, y0, x1, y1, 0, 0, 0};
  return i;
}

// An empty (null) list counts as 0.
int length(const zitem* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

class AutoDimFeedTest : public PlotTest {
 protected:
  // One rectangle as a section: head, four edges, end.
  void feedrectangle(zautodimwork* w, float x, float y) {
    // Every item here is deleted as soon as it has been fed, so the feed has to take what it needs
    // from an item during the call.
    zitem* head = newsectionitem();
    autodimfeeditem(&doc, w, head);
    ideleteitem_impl(&head);
    // The first corner is repeated as the fifth point, so that edge i runs from p[i] to p[i + 1]
    // and the fourth edge closes the outline.
    const float p[5][2] = {{x, y}, {x + 100, y}, {x + 100, y + 50}, {x, y + 50}, {x, y}};
    for (int i = 0; i < 4; ++i) {
      zitem* e = edge(p[i][0], p[i][1], p[i + 1][0], p[i + 1][1]);
      autodimfeeditem(&doc, w, e);
      ideleteitem_impl(&e);
    }
    zitem* end = nullptr;
    allocitem(&end, ITEM_SECEND);
    autodimfeeditem(&doc, w, end);
    ideleteitem_impl(&end);
  }
};

TEST_F(AutoDimFeedTest, CompletedOutlinesAppendTheirDimensionsAndOthersNothing) {
  // The zeroed work record makes the results start out null, which the first expectation relies
  // on.
  zautodimwork w{};
  initautodimtarget(&doc, &w.accumulator);
  zitem* head = newsectionitem();
  autodimfeeditem(&doc, &w, head);
  ideleteitem_impl(&head);
  EXPECT_EQ(w.results, nullptr) << "an open section completes nothing";
  autodimfree(&w);

  initautodimtarget(&doc, &w.accumulator);
  feedrectangle(&w, 0, 0);
  const int first = length(w.results);
  // The head of the list is kept to compare with later: the same pointer means that nothing was
  // put before the old results and that they were not replaced.
  zitem* kept = w.results;
  autodimfree(&w);
  initautodimtarget(&doc, &w.accumulator);
  zitem* e = edge(0, 0, 10, 0);
  autodimfeeditem(&doc, &w, e);
  ideleteitem_impl(&e);
  EXPECT_EQ(w.results, kept);
  EXPECT_EQ(length(w.results), first) << "a feed that completes nothing leaves the results";
  autodimfree(&w);
  initautodimtarget(&doc, &w.accumulator);
  feedrectangle(&w, 300, 0);
  EXPECT_EQ(w.results, kept) << "new dimensions go after the old";
  EXPECT_GE(length(w.results), first);
  autodimfree(&w);
  EXPECT_EQ(w.accumulator.xlist, nullptr);
  EXPECT_EQ(w.accumulator.ylist, nullptr);
  EXPECT_EQ(w.accumulator.groups, nullptr);
  // The release leaves the results alone, so the test deletes them itself.
  idelitemlist_impl(&w.results);
  EXPECT_TRUE(msgok()) << code();
}

}  // namespace
