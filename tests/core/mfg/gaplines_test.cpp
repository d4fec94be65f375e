// The gap lines between rules that almost meet, within the caller's filter.
#include <gtest/gtest.h>

#include "core/geom/itemends.h"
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

// A square of cuts with an opening of 1.0, and the gap lines found for it
// when only creases pass the filter (the cuts come in through the layers).
class GapLinesOfLayers : public DesignTest {
 protected:
  zitem* gapsof(zitemtree* section) {
    addline(section, 100, 0, 0, 10, 0);
    addline(section, 200, 10, 0, 10, 10);
    addline(section, 300, 10, 10, 0, 10);
    addline(section, 400, 0, 10, 0, 1);
    zseldata creases;
    parsetypeset(&creases, "0..2,1000..", "2");
    zitem* gaps = igetgaplines_impl(&doc, &creases, 2.0f);
    idelseldata_impl(&creases);
    clearmsg();
    return gaps;
  }
};

TEST_F(GapLinesOfLayers, AGroupNumberedHighInsideALayerIsLookedAt) {
  zitemtree* layer = addsection(doc.rootsection, "MAIN", 500);
  zitem* gaps = gapsof(addsection(layer, "GROUP", 20000));
  ASSERT_EQ(countlist(gaps), 1);
  EXPECT_NEAR(itemlength(gaps), 1.0f, 1e-4);
  idelitemlist_impl(&gaps);
}

TEST_F(GapLinesOfLayers, ATopSectionNumberedPastTheLayersIsLeftOut) {
  EXPECT_EQ(gapsof(addsection(doc.rootsection, "EXTRA", 20000)), nullptr);
}

}  // namespace
