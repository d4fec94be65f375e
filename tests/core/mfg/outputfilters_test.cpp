// Output filter texts become item filters (a bad one lets everything
// through), chains are cut at a point, doubled rules of an output are
// reported once, and item pieces run between two distances.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "../model/designfixture.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/outputfilters.h"
#include "core/mfg/outputrecords.h"
#include "core/model/itemlist.h"
#include "core/model/selfilter.h"

namespace {

class OutputFilters : public DesignTest {};

int firstblockkind(const zseldata& f) { return f.blocks != nullptr ? f.blocks->kind : -1; }

TEST_F(OutputFilters, TextsParseIntoItemFilters) {
  zoutputtooling tooling{};
  EXPECT_EQ(parseoutputfilters(&tooling), 1);  // no filters
  zoutputfilter filters[3] = {};
  std::strcpy(filters[0].text, "TYP 1");
  std::strcpy(filters[1].text, "TYPES 1");
  std::strcpy(filters[2].text, "TYPES ((");
  tooling.filtercount = 3;
  tooling.filters = filters;
  EXPECT_EQ(parseoutputfilters(&tooling), 0);
  EXPECT_EQ(code()[0], ' ');  // blank: success
  EXPECT_EQ(firstblockkind(filters[0].filter), SELK_GENTYPES);
  EXPECT_EQ(firstblockkind(filters[1].filter), SELK_TYPES);
  // The rejected text accepts everything.
  EXPECT_EQ(filters[2].filter.blocks, nullptr);
  EXPECT_TRUE(seldataallkinds(&filters[2].filter));
  for (zoutputfilter& f : filters) idelseldata_impl(&f.filter);
}

TEST_F(OutputFilters, ChainsAreCutAtThePoint) {
  auto chain = [] {
    zitem* c = nullptr;
    appenditem(&c, line(0, 0, 0, 4, 0));
    appenditem(&c, line(0, 4, 0, 4, 3));
    return c;
  };
  zitem* c = chain();
  EXPECT_EQ(cutchainintwo(&c, {0, 0}), nullptr);  // at the start
  EXPECT_EQ(countlist(c), 2);
  EXPECT_EQ(cutchainintwo(&c, {4, 3}), nullptr);  // at the end
  EXPECT_EQ(countlist(c), 2);
  zitem* rest = cutchainintwo(&c, {4, 0});  // at a joint
  EXPECT_EQ(countlist(c), 1);
  EXPECT_EQ(countlist(rest), 1);
  idelitemlist_impl(&rest);
  idelitemlist_impl(&c);
  c = chain();
  rest = cutchainintwo(&c, {2.5f, 0});
  ASSERT_EQ(countlist(c), 1);
  ASSERT_EQ(countlist(rest), 2);
  EXPECT_FLOAT_EQ(asline(c)->geom.endx, 2.5f);
  EXPECT_FLOAT_EQ(asline(rest)->geom.startx, 2.5f);
  EXPECT_FLOAT_EQ(asline(c)->geom.length, 2.5f);
  EXPECT_FLOAT_EQ(asline(rest)->geom.length, 1.5f);
  idelitemlist_impl(&rest);
  idelitemlist_impl(&c);
}

TEST_F(OutputFilters, DoubledCutRulesAreReportedOnce) {
  zitemtree* out = addsection(doc.rootsection, "TEMPOUTPUT", 100);
  addline(out, 100, 0, 0, 10, 0);
  addline(out, 110, 0, 0, 10, 0);
  // Two dimension-like lines on one another are not rules of the check.
  additemnode(&doc, line(120, 0, 5, 10, 5, 11), out, nullptr);
  additemnode(&doc, line(130, 0, 5, 10, 5, 11), out, nullptr);
  zlaserprocesserrors report;
  initlaserprocesserrors(&report);
  zenviron e;
  initenviron(&doc, out, &e);
  checkoutputdoublelines(&e, &report);
  ASSERT_EQ(laserreportcount(&report), 1);
  EXPECT_EQ(laserreportcode(&report, 0), 16);
  const zitem* chain = laserreportchain(&report, 0);
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && asline(i)->typecode == 11) ADD_FAILURE() << "a rule outside the set was reported";
  freelaserprocesserrors(&report);
}

zitem* curve(zcoord_tag a, zcoord_tag b, zcoord_tag c, zcoord_tag d, int code) {
  zitem* bz = nullptr;
  allocitem(&bz, ITEM_BEZIER);
  zcoord_tag* p = asbezier(bz)->p;
  p[0] = a;
  p[1] = b;
  p[2] = c;
  p[3] = d;
  asbezier(bz)->typecode = static_cast<int16_t>(code);
  ashdr(bz)->itemnum = 200;
  return bz;
}

TEST_F(OutputFilters, CurvedRulesAreCheckedToo) {
  struct Case {
    const char* what;
    bool withline;  // a cut line 0..10 along y = 0
    float bend;     // the curve's inner control points lie this far off y = 0
    bool reported;
  };
  const Case cases[] = {
      {"a straight curve on a line", true, 0.0f, true},
      {"a bow that leaves the line", true, 6.0f, false},
      {"a curve on its own", false, 0.0f, false},
      {"a bent curve on its own", false, 6.0f, false},
  };
  int number = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    number += 100;
    zitemtree* out = addsection(doc.rootsection, ("OUT" + std::to_string(number)).c_str(), number);
    if (c.withline) addline(out, 100, 0, 0, 10, 0);
    additemnode(&doc, curve({0, 0}, {3, c.bend}, {7, c.bend}, {10, 0}, 1), out, nullptr);
    zlaserprocesserrors report;
    initlaserprocesserrors(&report);
    zenviron e;
    initenviron(&doc, out, &e);
    checkoutputdoublelines(&e, &report);
    ASSERT_EQ(laserreportcount(&report), c.reported ? 1 : 0);
    if (c.reported) {
      EXPECT_EQ(laserreportcode(&report, 0), 16);
      // The curve itself, once, not the pieces it was checked by.
      int curves = 0, lines = 0;
      for (const zitem* i = laserreportchain(&report, 0); i != nullptr; i = i->next) {
        if (i->type == ITEM_BEZIER) ++curves;
        if (i->type == ITEM_LINE && getitemnumber(i) > 0 && std::fabs(asline(i)->geom.starty) < 0.01f &&
            std::fabs(asline(i)->geom.endy) < 0.01f)
          ++lines;
      }
      EXPECT_EQ(curves, 1);
      EXPECT_EQ(lines, 1);
    }
    freelaserprocesserrors(&report);
  }
}

TEST_F(OutputFilters, PiecesBetweenTwoDistances) {
  zitem* l = line(0, 0, 0, 10, 0);
  zitem* p = subitem(l, 2, 5);
  EXPECT_FLOAT_EQ(asline(p)->geom.startx, 2.0f);
  EXPECT_FLOAT_EQ(asline(p)->geom.endx, 5.0f);
  EXPECT_FLOAT_EQ(asline(p)->geom.length, 3.0f);
  idelitemlist_impl(&p);
  idelitemlist_impl(&l);
}

}  // namespace
