// The strip command record pool and the release of import attribute blocks.
#include "core/mfg/resultitems.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/exchange/importtuning.h"
#include "core/geom/primitives.h"

namespace {

TEST(ResultItems, StripCommandRecordsComeBackZeroed) {
  // The pool outlives a single test, so it is emptied first; otherwise records left by other tests
  // would spoil the exact counts below.
  freestripcompool();
  zstripcom* list = nullptr;
  for (int k = 0; k < 3; ++k) {
    zstripcom* r = newstripcom();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->blocks, nullptr);
    EXPECT_EQ(r->items, nullptr);
    // Two chained blocks and an item.
    void** b1 = static_cast<void**>(std::malloc(16));
    // Blocks are chained through a pointer at their own start, so the first word of each must be
    // set before the record is released.
    void** b2 = static_cast<void**>(std::malloc(16));
    *b1 = b2;
    *b2 = nullptr;
    r->blocks = b1;
    r->items = newlinexy(0, 0, 1, 0);
    r->next = list;
    list = r;
  }
  freestripcoms(&list);
  EXPECT_EQ(list, nullptr);
  // Released records go to the pool and newstripcom takes from it, so the count goes from 3 to 2
  // with the next request.
  EXPECT_EQ(pooledstripcoms(), 3);
  zstripcom* again = newstripcom();
  EXPECT_EQ(again->items, nullptr) << "reused records are cleared";
  EXPECT_EQ(pooledstripcoms(), 2);
  freestripcoms(&again);
  freestripcompool();
  EXPECT_EQ(pooledstripcoms(), 0);
  freestripcoms(nullptr);
}

TEST(ResultItems, ImportAttributesReleased) {
  iFreeImpAttrs_impl(nullptr);
  zimpattrlist list;
  // The braces zero both records, so the release meets no stray pointers in them.
  list.records = new zimpattr[2]{};
  list.count = 2;
  iFreeImpAttrs_impl(&list);
  EXPECT_EQ(list.count, 0);
}

}  // namespace

#include "../model/designfixture.h"

namespace {

class TempDims : public DesignTest {};

TEST_F(TempDims, FirstMakesTheSectionNextFollows) {
  // Cleared beforehand so that the 1 below can only come from the call.
  view.plot.tempdims = 0;
  // The result is the new item's number: 100 for the first in the section, then 110. A null item
  // gives 0 instead.
  EXPECT_EQ(puttempdim(&doc, line(0, 0, 0, 10, 0)), 100);
  EXPECT_EQ(view.plot.tempdims, 1) << "the view shows the new dimension";
  zitemtree* t = sec(":TEMPDIMS");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->firstnum, 29300);
  EXPECT_EQ(t->header->classcode, 99);
  EXPECT_EQ(puttempdim(&doc, line(0, 0, 5, 10, 5)), 110);
  EXPECT_EQ(numbers(sec(":TEMPDIMS")), (std::vector<int>{100, 110}));
  EXPECT_EQ(puttempdim(&doc, nullptr), 0);
}

}  // namespace
