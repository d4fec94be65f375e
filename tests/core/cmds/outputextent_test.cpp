// The extent of what an output takes.
#include "core/cmds/outputselect.h"

#include <gtest/gtest.h>

#include "core/geom/geomtypes.h"
#include "core/model/selfilter.h"
#include "tests/core/model/designfixture.h"

namespace {

using OutputExtentTest = DesignTest;

struct Box {
  float xmin, xmax, ymin, ymax;
};
void expectbox(const zsize_tag& e, Box b, const char* what) {
  EXPECT_NEAR(e.xmin, b.xmin, 1e-3f) << what;
  EXPECT_NEAR(e.xmax, b.xmax, 1e-3f) << what;
  EXPECT_NEAR(e.ymin, b.ymin, 1e-3f) << what;
  EXPECT_NEAR(e.ymax, b.ymax, 1e-3f) << what;
}

TEST_F(OutputExtentTest, WhatTheFilterPassesWidensTheExtent) {
  addline(doc.rootsection, 100, 0, 0, 10, 5);
  addsection(doc.rootsection, "A", 200);
  addline(sec("A"), 100, 20, -3, 30, 40);
  zseldata filter;
  iinitseldata_impl(&filter);
  zsize_tag e{};
  outputextent(&doc.workenv, &filter, &e);
  expectbox(e, {0, 30, -3, 40}, "everything");
  outputextent(&doc.workenv, nullptr, &e);
  expectbox(e, {0, 30, -3, 40}, "no filter");
  idelseldata_impl(&filter);
  // Nothing passes: the empty extent.
  zitemtree* empty = addsection(doc.rootsection, "E", 300);
  zenviron env;
  initenviron(&doc, sec("E"), &env);
  (void)empty;
  outputextent(&env, nullptr, &e);
  EXPECT_GE(e.xmin, 1e10f);
  EXPECT_LE(e.xmax, -1e10f);
  EXPECT_TRUE(msgok());
}

TEST_F(OutputExtentTest, ALayoutsOneUpLayerCountsByItsOneUps) {
  doc.docmode = 3;
  addsection(doc.rootsection, "L1", 100);
  addsection(sec("L1"), "O1", 100);
  addline(sec("L1:O1"), 100, 0, 0, 50, 40);
  addsection(sec("L1"), "O2", 200);
  addline(sec("L1:O2"), 100, 60, 0, 110, 40);
  // A knife line on the layer itself is not a one-up.
  addline(sec("L1"), 300, -20, -20, 200, 90);
  addsection(doc.rootsection, "S", 200);
  addline(sec("S"), 100, -5, -5, 0, 0);
  zsize_tag e{};
  outputextent(&doc.workenv, nullptr, &e);
  expectbox(e, {-5, 110, -5, 40}, "layout");
  // Temporary output measures the layer as it stands.
  addsection(doc.rootsection, "TEMPOUTPUT", 300);
  zitemtree* temp = sec("TEMPOUTPUT");
  ASSERT_NE(temp, nullptr);
  addsection(temp, "L1", 100);
  addline(sec("TEMPOUTPUT:L1"), 100, -20, -20, 200, 90);
  zenviron env;
  initenviron(&doc, sec("TEMPOUTPUT"), &env);
  outputextent(&env, nullptr, &e);
  expectbox(e, {-20, 200, -20, 90}, "temporary output");
  doc.docmode = 1;
  outputextent(&doc.workenv, nullptr, &e);
  expectbox(e, {-20, 200, -20, 90}, "a design measures every item");
}

}  // namespace

#include <string>
#include <utility>
#include <vector>

#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"

namespace {

using Ranges = std::vector<std::pair<int, int>>;
Ranges rangesof(const zseldata& f, int kind) {
  Ranges out;
  for (const zselblock* b = findselblock(&f, kind); b != nullptr; b = b->nextrange)
    out.emplace_back(b->u.i.rangefrom, b->u.i.rangeto);
  return out;
}

TEST_F(OutputExtentTest, TheOutputFilterOfAKindAPrintItemAndRanges) {
  addline(doc.rootsection, 100, 0, 0, 10, 5);
  zseldata f;
  iinitseldata_impl(&f);
  // A drawing: classes of kind 0, no texts, masks, dimensions or
  // construction lines, two levels deep.
  outputfilter(0, -1, "", &f, &doc.workenv, 0);
  EXPECT_EQ(rangesof(f, SELK_CLASSES), (Ranges{{0, 0}, {1, 2}, {100, 32767}}));
  EXPECT_EQ(f.kindflags[SELF_TEXT], 0);
  EXPECT_EQ(f.kindflags[SELF_MASK], 0);
  EXPECT_EQ(f.kindflags[SELF_DIMENSION], 0);
  EXPECT_EQ(f.kindflags[SELF_CONSTRUCT], 0);
  EXPECT_EQ(f.kindflags[SELF_STRAIGHT], 1);
  EXPECT_EQ(f.level, 2);
  // Kept construction lines; a range text in hundredths.
  outputfilter(0, -1, "1,3..5,10..", &f, &doc.workenv, 1);
  EXPECT_EQ(f.kindflags[SELF_CONSTRUCT], 1);
  EXPECT_EQ(rangesof(f, SELK_ITEMS), (Ranges{{100, 100}, {300, 500}, {1000, 32767}}));

  // A print item listing overlays 2 and 5 takes their layers, no classes.
  for (const char* record : {"TYPES.", "TYPES.I1."}) definevarbyname(&doc, record);
  setrealvarbyname(&doc, "TYPES.NITEMS", 1.0f);
  setrealvarbyname(&doc, "TYPES.I1.ID", 3.0f);
  settextvarbyname(&doc, "TYPES.I1.OV$", "2 5");
  addsection(doc.rootsection, "O2", 200);
  addline(sec("O2"), 100, 0, 0, 5, 5);
  outputfilter(2, 3, "", &f, &doc.workenv, 0);
  EXPECT_EQ(rangesof(f, SELK_ITEMS), (Ranges{{200, 200}, {500, 500}}));
  EXPECT_TRUE(rangesof(f, SELK_CLASSES).empty());

  // Nothing selected: the first overlay with something on it.
  outputfilter(1, -1, "7", &f, &doc.workenv, 0);
  EXPECT_EQ(rangesof(f, SELK_ITEMS), (Ranges{{200, 200}}));
  EXPECT_TRUE(msgok());
  idelseldata_impl(&f);
  setmsg("      ");
}

// At the top of either kind of layout the output takes the layers and the
// rubber layers; a design takes no ranges of its own.
TEST_F(OutputExtentTest, ALayoutsOutputTakesItsLayersAndRubberLayers) {
  addline(doc.rootsection, 100, 0, 0, 10, 5);
  addsection(doc.rootsection, "RUBBER", 12000);
  addsection(doc.rootsection, "RCOVER", 12100);
  const struct {
    int docmode;
    Ranges ranges;
  } cases[] = {{3, {{100, 10100}, {12000, 12000}, {12100, 12100}}},
               {6, {{100, 10100}, {12000, 12000}, {12100, 12100}}},
               {1, {}}};
  for (const auto& c : cases) {
    doc.docmode = c.docmode;
    zseldata f;
    iinitseldata_impl(&f);
    outputfilter(5, -1, "", &f, &doc.workenv, 0);
    EXPECT_EQ(rangesof(f, SELK_ITEMS), c.ranges) << c.docmode;
    idelseldata_impl(&f);
  }
}

}  // namespace
