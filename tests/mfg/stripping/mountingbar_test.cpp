// The mounting bar: strip rules where the bar crosses the waste (all pieces
// or only those at the bar's ends), runs already laid not laid again, the
// bar line trimmed to the outer one-ups, and the texts and heights refused.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/mfg/stripservices.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/itemextent.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"
#include "tests/mfg/stripping/stripfixture.h"

namespace {

class MountingBar : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    doc.docmode = 3;
    zdoc_tag* design = addembeddoc(&doc, "BOX.QRD");
    design->loaded = 1;
    design->rootsection = newnamedtreenode("");
    initenviron(design, design->rootsection, &design->workenv);
    int n = 100;
    for (zitem* i = makerectitems(0, 0, 40, 40, 1); i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      static_cast<zitemhdr*>(i)->itemnum = static_cast<uint16_t>(n);
      n += 100;
      additemnode(design, i, design->rootsection, nullptr);
      i = next;
    }
    // Two one-ups side by side on a sheet with a margin of 20 round them.
    zitemtree* l1 = make(":L1");
    for (int k = 0; k < 2; ++k) {
      const ztransform_tag shift{k * 60.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
      zitemtree* oneup = newtreenode();
      oneup->kind = TREE_INCLUDE;
      makeincludeplacement(oneup, "BOX.QRD", &shift, &doc);
      oneup->firstnum = oneup->lastnum = static_cast<int16_t>(100 * (k + 1));
      includeextent(design, oneup, oneup->header->placement);
      ijointree_impl(oneup, l1);
    }
    box(make(":SHEET"), -20, -20, 120, 60, 14);
    make(":STRIP");
  }
  void TearDown() override {
    isetcurrdocview(nullptr, nullptr);
    StripTest::TearDown();
  }
  int bar(const char* text) {
    const int r = makeLowerMountingBar(&doc, &view, text);
    if (doc.undo.stepopen != 0) endundostep(&doc);
    return r;
  }
  // Copies of the line items below the section.
  zitem* lines(const char* path) {
    zitemtree* s = sec(path);
    return s != nullptr ? sectiontreelines(s) : nullptr;
  }
  // The strip rules laid: their runs' extents.
  std::vector<zsize_tag> runs() {
    std::vector<zsize_tag> out;
    zitemtree* geom = sec(":STRIP:GEOM");
    if (geom == nullptr) return out;
    zitem* all = sectiontreelines(geom);
    zcoord_tag end{1e30f, 1e30f};
    for (zitem* i = all; i != nullptr; i = i->next) {
      EXPECT_EQ(asline(i)->typecode, 93);
      zcoord_tag s{};
      itemstartpt(i, &s);
      zsize_tag e{};
      zgeomextent(i, &e);
      if (out.empty() || std::hypot(s.x - end.x, s.y - end.y) > 0.005f) out.push_back(e);
      else grow(&out.back(), e);
      itemendpt(i, &end);
    }
    idelitemlist_impl(&all);
    return out;
  }
  static void zgeomextent(const zitem* i, zsize_tag* e) {
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    itemlistextent(c, e);
    idelitemlist_impl(&c);
  }
  static void grow(zsize_tag* a, const zsize_tag& b) {
    a->xmin = std::fmin(a->xmin, b.xmin);
    a->xmax = std::fmax(a->xmax, b.xmax);
    a->ymin = std::fmin(a->ymin, b.ymin);
    a->ymax = std::fmax(a->ymax, b.ymax);
  }
};

TEST_F(MountingBar, RefusedWithoutChange) {
  const std::string before = state();
  // Texts that do not evaluate, and heights on or outside the sheet's edge.
  for (const char* text : {"(1,", "abc", "", "(0,-19.996)", "(0,59.996)", "(0,-40)", "(0,80)"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(bar(text), 0);
    clearmsg();
    EXPECT_EQ(state(), before);
  }
  EXPECT_EQ(makeLowerMountingBar(&doc, &view, nullptr), 0);
  // No one-ups: no waste to cut.
  deletedocsection(&doc, ":L1");
  const std::string nooneups = state();
  EXPECT_EQ(bar("(0,20)"), 0);
  EXPECT_EQ(state(), nooneups);
  // No sheet: nothing either.
  deletedocsection(&doc, ":SHEET");
  const std::string nosheet = state();
  EXPECT_EQ(bar("(0,20)"), 0);
  EXPECT_EQ(state(), nosheet);
  clearmsg();
}

TEST_F(MountingBar, StripRulesAtTheEndsOrInEveryPiece) {
  struct Case {
    float all;
    std::vector<std::pair<float, float>> spans;
  } cases[] = {{0, {{-20, 0}, {100, 120}}}, {1, {{-20, 0}, {40, 60}, {100, 120}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.all);
    TearDown();
    SetUp();
    real("STRIP.MBAR", c.all);
    const std::string before = state();
    ASSERT_EQ(bar("(0,20)"), 1);
    EXPECT_TRUE(msgok()) << code();
    std::vector<std::pair<float, float>> spans;
    for (const zsize_tag& e : runs()) {
      EXPECT_FLOAT_EQ(e.ymin, 20);
      EXPECT_FLOAT_EQ(e.ymax, 20);
      spans.emplace_back(std::round(e.xmin * 100) / 100, std::round(e.xmax * 100) / 100);
    }
    std::sort(spans.begin(), spans.end());
    EXPECT_EQ(spans, c.spans);
    // Without a mounting section the bar itself is not kept.
    EXPECT_EQ(sec(":FSTRIP"), nullptr);
    // The caller's one undo step takes it all back.
    undosteps(&doc, false);
    EXPECT_EQ(state(), before);
  }
}

TEST_F(MountingBar, BarLineTrimmedToTheOneUpsAndRulesNotLaidTwice) {
  zitemtree* mount = make(":FSTRIP:STRIPOUT:MOUNT");
  real("STRIP.POI", 1.5f);
  ASSERT_EQ(bar("(0,20)"), 1);
  zitem* kept = lines(":FSTRIP:STRIPOUT:MOUNT");
  ASSERT_EQ(countlist(kept), 1);
  EXPECT_EQ(asline(kept)->typecode, 0);
  zsize_tag e{};
  itemlistextent(kept, &e);
  idelitemlist_impl(&kept);
  EXPECT_FLOAT_EQ(e.xmin, 0);
  EXPECT_FLOAT_EQ(e.xmax, 100);
  EXPECT_FLOAT_EQ(e.ymin, 20);
  EXPECT_EQ(lastitemnum(mount), lastitemnum(sec(":FSTRIP:STRIPOUT:MOUNT")));
  zitem* rules = lines(":STRIP:GEOM");
  ASSERT_NE(rules, nullptr);
  for (const zitem* i = rules; i != nullptr; i = i->next) EXPECT_EQ(asline(i)->pointage, 255);
  idelitemlist_impl(&rules);
  // Again at the same height: the rules there are not laid a second time,
  // but the bar is stored again.
  const size_t first = runs().size();
  ASSERT_EQ(first, 2u);
  ASSERT_EQ(bar("(50,20)"), 1);
  EXPECT_EQ(runs().size(), first);
  kept = lines(":FSTRIP:STRIPOUT:MOUNT");
  EXPECT_EQ(countlist(kept), 2);
  idelitemlist_impl(&kept);
  // A little lower the rules are new; a pointage of 2.7 counts 2.
  real("STRIP.POI", 2.7f);
  ASSERT_EQ(bar("(0,30)"), 1);
  EXPECT_EQ(runs().size(), first + 2);
  rules = lines(":STRIP:GEOM");
  int two = 0;
  for (const zitem* i = rules; i != nullptr; i = i->next) two += asline(i)->pointage == 2 ? 1 : 0;
  EXPECT_GT(two, 0);
  idelitemlist_impl(&rules);
  EXPECT_TRUE(msgok()) << code();
}

}  // namespace
