// The gap lines between rules that almost meet, within the caller's filter.
#include <gtest/gtest.h>

#include "core/lang/message.h"
#include "core/mfg/loopform.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/selfilter.h"
#include "tests/core/model/designfixture.h"

namespace {

class GapLines : public DesignTest {};

TEST_F(GapLines, TheCallersFilterNarrowsTheRulesLookedAt) {
  // Two creases half a unit apart, and a lone cut far off.
  additemnode(&doc, line(100, 0, 0, 10, 0, 2), doc.rootsection, nullptr);
  additemnode(&doc, line(200, 10.5f, 0, 20, 0, 2), doc.rootsection, nullptr);
  zitem* all = igetgaplines_impl(&doc, nullptr, 1.0f);
  EXPECT_NE(all, nullptr) << "the creases' gap";
  idelitemlist_impl(&all);
  // Only cuts: the creases' gap is not looked for.
  zseldata cuts;
  parsetypeset(&cuts, "0..2,1000..", "1");
  EXPECT_EQ(igetgaplines_impl(&doc, &cuts, 1.0f), nullptr);
  idelseldata_impl(&cuts);
  clearmsg();
}

}  // namespace
