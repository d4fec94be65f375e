// Flat designs turned into 3D designs: pieces, folds from creases, faces
// traced between cut and fold lines, face sections and the board values.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "buildpaths.h"
#include "core/fold/boardtexture.h"
#include "core/fold/designextent.h"
#include "core/graphics/images.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldlinetypes.h"
#include "core/fold/foldnames.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/surfaces3d.h"
#include "core/fold/undo3d.h"
#include "core/fold/unfolded.h"
#include "core/fold/refoldservices.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/style/doccolours.h"
#include "core/style/ruletypes.h"
#include "foldfixture.h"

namespace {

class Unfolded : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    flat_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(flat_);
    flat_->loaded = 1;
    flat_->unitscale = 1.0f;
    if (flat_->rootsection == nullptr) flat_->rootsection = newnamedtreenode("");
    setcurdoc(doc_);
    designs0_ = livefolddesigns();
    faces0_ = livefoldfaces();
    folds0_ = livefolds();
  }
  void TearDown() override {
    idelitemlist_impl(&errors_);
    idelitemlist_impl(&err24_);
    idelitemlist_impl(&err3_);
    freedoc(flat_);
    std::free(flat_);
    FoldDocTest::TearDown();
  }

 public:
  // The flat design emptied for the next case.
  void newflat() {
    freedoc(flat_);
    initdoc(flat_);
    flat_->loaded = 1;
    flat_->unitscale = 1.0f;
    if (flat_->rootsection == nullptr) flat_->rootsection = newnamedtreenode("");
  }
  void rule(float x0, float y0, float x1, float y1, int16_t code = 1) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->typecode = code;
    l->itemnum = static_cast<uint16_t>(next_);
    next_ += 100;
    additemnode(flat_, l, flat_->rootsection, nullptr);
  }
  void box(float x, float y, float w, float h) {
    rule(x, y, x + w, y);
    rule(x + w, y, x + w, y + h);
    rule(x + w, y + h, x, y + h);
    rule(x, y + h, x, y);
  }
  // A strip of panels of the given width, creased between them.
  void strip(int panels, float w, float h, int16_t crease = 2) {
    box(0, 0, panels * w, h);
    for (int k = 1; k < panels; ++k) rule(k * w, 0, k * w, h, crease);
  }
 protected:
  // The showing gap 2 above the fixing gap unless given.
  zfolddesign* convert(int strict = 0, float fixgap = 1.5625f, float showgap = -1.0f) {
    float settings[4] = {fixgap, showgap < 0.0f ? fixgap + 2.0f : showgap, 8.0f, 0.5f};
    zitemtree* saved = nullptr;
    (void)saved;
    return iaddunfolded_impl(doc_, nullptr, nullptr, 1, strict, flat_, 0, 0, 0.0f, settings, &code_, &errors_, &err24_,
                             &err3_, &partflag_, &imageresult_);
  }
  static int count(const zfoldface* f) {
    int n = 0;
    for (; f != nullptr; f = f->next) ++n;
    return n;
  }
  static int count(const zfold* f) {
    int n = 0;
    for (; f != nullptr; f = f->masterlink) ++n;
    return n;
  }
  static int countitems(const zitem* i) {
    int n = 0;
    for (; i != nullptr; i = i->next) ++n;
    return n;
  }
  zdoc_tag* flat_ = nullptr;
  int next_ = 100;
  int code_ = -1;
  zitem* errors_ = nullptr;
  zitem* err24_ = nullptr;
  zitem* err3_ = nullptr;
  char partflag_ = 0;
  int imageresult_ = 0;
  int designs0_ = 0, faces0_ = 0, folds0_ = 0;
};

TEST_F(Unfolded, CartonStripGivesAFacePerPanelAndFoldsBetweenThem) {
  strip(4, 100, 150);
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->next, nullptr);
  EXPECT_EQ(count(d->facelist), 4);
  EXPECT_EQ(count(d->foldlist), 3);
  EXPECT_EQ(d->nofolds, 0);
  float area = 0.0f;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    area += calcchainarea(f->outlineitems);
    EXPECT_EQ(f->multiloop, 1);
    EXPECT_EQ(ashdr(f->outlineitems)->itemnum, 100);
  }
  EXPECT_NEAR(area, 400.0f * 150.0f, 1.0f);
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    EXPECT_NE(f->firstface, nullptr);
    EXPECT_NE(f->secondface, nullptr);
    EXPECT_NE(f->firstface, f->secondface);
    EXPECT_FLOAT_EQ(f->angle, 3.14159265f);
    ASSERT_NE(f->name, nullptr);
    EXPECT_EQ(std::string(f->name).substr(0, 2), "(,");
    EXPECT_GT(f->face1, 0);
    EXPECT_GT(f->face2, 0);
  }
  // The sections of the faces.
  zitemtree* u = findsubsection(doc_->rootsection, "UNFOLDED");
  ASSERT_NE(u, nullptr);
  zitemtree* d1 = findsubsection(u, "D1");
  ASSERT_NE(d1, nullptr);
  EXPECT_EQ(d1->firstnum, 10);
  EXPECT_EQ(d->facesection, d1);
  zitemtree* f2 = findsubsection(d1, "FACE2");
  ASSERT_NE(f2, nullptr);
  EXPECT_EQ(f2->firstnum, 20);
  zitemtree* out = findsubsection(f2, "OUTSIDE");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->firstnum, 100);
  ASSERT_NE(findsubsection(f2, "PRINT"), nullptr);
  EXPECT_EQ(findsubsection(f2, "PRINT")->firstnum, 300);
  EXPECT_EQ(doc_->foldmodel->newdesigns, d);
  EXPECT_EQ(partflag_, 1);  // creases are not cut lines
  EXPECT_EQ(d->designnumber, 1);
}

TEST_F(Unfolded, CreasesStoppingShortOfTheCutStillFold) {
  box(0, 0, 200, 100);
  rule(100, 0.8f, 100, 99.5f, 2);
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(count(d->facelist), 2);
  ASSERT_EQ(count(d->foldlist), 1);
  EXPECT_NE(d->foldlist->firstface, d->foldlist->secondface);
  // 9 short is beyond the crease extension of 8: no fold.
  newflat();
  box(0, 0, 200, 100);
  rule(100, 9, 100, 91, 2);
  d = convert();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->nofolds, 1);
}

TEST_F(Unfolded, ACreaseReachingNoCutIsDrawnOnItsFace) {
  box(0, 0, 200, 100);
  rule(100, 0, 100, 100, 2);
  rule(40, 30, 40, 70, 2);
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(count(d->foldlist), 1);
  // The floating crease is kept with the extra item groups and lies on the
  // left face as a line of the V tear kind.
  int tearv = 0;
  for (const zitemgroup* g = d->extragroups; g != nullptr; g = g->next)
    if (g->items != nullptr && asline(g->items)->pointage == 6) ++tearv;
  EXPECT_EQ(tearv, 1);
  // Once: the face's own print walk draws it as well.
  int drawn = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next)
    for (const zitem* i = f->insidelines; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE && std::fabs(asline(i)->geom.startx - asline(i)->geom.endx) < 0.01f &&
          std::fabs(std::fabs(asline(i)->geom.starty - asline(i)->geom.endy) - 40.0f) < 0.01f)
        ++drawn;
  EXPECT_EQ(drawn, 1);
}

TEST_F(Unfolded, CreaseFreeDesignIsOneBaseFace) {
  box(0, 0, 200, 100);
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->nofolds, 1);
  ASSERT_EQ(count(d->facelist), 1);
  EXPECT_EQ(d->foldlist, nullptr);
  EXPECT_EQ(d->baseface, 1);
  EXPECT_EQ(d->basefacep, d->facelist);
  EXPECT_NEAR(calcchainarea(d->facelist->outlineitems), 20000.0f, 0.5f);
  EXPECT_EQ(partflag_, 0);
  EXPECT_FLOAT_EQ(d->facelist->facetransform.m[8], 1.0f);
}

TEST_F(Unfolded, InsideSideMirrorsAndTurnsACreaseFreeDesign) {
  box(10, 0, 200, 100);
  setrealvarbyname(flat_, "SIDE", -1.0f);
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  zsize_tag e{};
  itemlistextent(d->facelist->outlineitems, &e);
  EXPECT_NEAR(e.xmin, -210.0f, 0.01f);
  EXPECT_NEAR(e.xmax, -10.0f, 0.01f);
  // The normal of the face is the image of (0, 0, -1).
  EXPECT_FLOAT_EQ(-d->facelist->facetransform.m[8], 1.0f);
}

TEST_F(Unfolded, BoardValues) {
  box(0, 0, 50, 50);
  setrealvarbyname(flat_, "CAL", 0.05f);
  setrealvarbyname(flat_, "GRAIN", 1.7f);
  settextvarbyname(flat_, "FLU$", "ABCDEFGHIJKLMNOPQRSTUVWXY");
  zfolddesign* d = convert();
  ASSERT_NE(d, nullptr);
  EXPECT_FLOAT_EQ(d->caliper(), 0.1f);
  EXPECT_FLOAT_EQ(d->allowance(), 0.05f);
  EXPECT_EQ(d->grain, 1);
  EXPECT_EQ(std::string(d->flutecode), "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(d->fluteflag, 1);
  EXPECT_EQ(d->outside.diffuse, 0xA9E6FEu);
  EXPECT_EQ(d->inside.diffuse, 0xA9E6FEu);
}

TEST_F(Unfolded, AFirstDesignGivesTheDocumentItsDefaultLightAndViewAngles) {
  box(0, 0, 50, 50);
  // Without its FOLD record the document gets one.
  ASSERT_EQ(deletevarbyname(doc_, "FOLD."), 1);
  ASSERT_NE(convert(), nullptr);
  const struct {
    const char* name;
    float value;
  } angles[] = {{"FOLD.LANGLE", -10.0f}, {"FOLD.LELEV", 55.0f}, {"FOLD.VANGLE", 30.0f}, {"FOLD.VELEV", 30.0f}};
  for (const auto& a : angles) {
    float v = 0.0f;
    EXPECT_EQ(getrealvarbyname(doc_, a.name, &v), 1) << a.name;
    EXPECT_FLOAT_EQ(v, a.value) << a.name;
  }
  float n = -1.0f;
  EXPECT_EQ(getrealvarbyname(doc_, "TYPES.NTYPE", &n), 1);
}

TEST_F(Unfolded, InsideLossIsCappedAtTheCaliper) {
  box(0, 0, 50, 50);
  setrealvarbyname(flat_, "CAL", 0.4f);
  setrealvarbyname(flat_, "IL", 0.9f);
  definevarbyname(flat_, "BRD.");
  ASSERT_NE(setrealvarbyname(flat_, "BRD.OCOL", 20000000.0f), 0);
  zfolddesign* d = convert();
  ASSERT_NE(d, nullptr);
  EXPECT_FLOAT_EQ(d->caliper(), 0.4f);
  EXPECT_FLOAT_EQ(d->allowance(), 0.4f);
  EXPECT_EQ(d->outside.diffuse, 0xFFFFFFu);
  // The inside colour and the lighting not saved keep the defaults.
  EXPECT_NE(d->inside.diffuse, 0u);
  EXPECT_NE(d->inside.ambient, 0u);
  EXPECT_NE(d->outside.ambient, 0u);
}

TEST_F(Unfolded, PlainBoardColours) {
  box(0, 0, 50, 50);
  zfolddesign* d = convert();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->outside.diffuse, 0xC8C8C8u);
  EXPECT_EQ(d->inside.diffuse, 0xB3BFC6u);
}

TEST_F(Unfolded, TheBoardLookIsRefreshedFromTheVariablesOfTheDesignsSource) {
  box(0, 0, 50, 50);
  zfolddesign* d = convert();
  ASSERT_NE(d, nullptr);
  // A source that keeps no look leaves the design's as it is.
  refreshboardlook(doc_);
  EXPECT_EQ(d->outside.diffuse, 0xC8C8C8u);
  definevarbyname(flat_, "BRD.");
  setrealvarbyname(flat_, "BRD.OCOL", static_cast<float>(0x102030));
  setrealvarbyname(flat_, "BRD.ICOL", static_cast<float>(0x405060));
  setrealvarbyname(flat_, "BRD.OIMH", 25.0f);
  refreshboardlook(doc_);
  EXPECT_EQ(d->outside.diffuse, 0x102030u);
  EXPECT_EQ(d->inside.diffuse, 0x405060u);
  EXPECT_FLOAT_EQ(d->board.outimh, 25.0f);
  // An outside printed with colour 1005 keeps that colour.
  definevarbyname(flat_, "TYPES.");
  definevarbyname(flat_, "TYPES.C5.");
  setrealvarbyname(flat_, "TYPES.C5.CYAN", 100.0f);
  d->printcolours[0] = 1005;
  refreshboardlook(doc_);
  EXPECT_EQ(d->outside.diffuse, printcolourrgb(flat_, 5));
  EXPECT_EQ(d->inside.diffuse, 0x405060u);
  EXPECT_TRUE(msgok());
}

TEST_F(Unfolded, TheFirstDesignsFixingGapIsTheDocumentsDefault) {
  box(0, 0, 100, 100);
  ASSERT_NE(convert(0, 0.75f), nullptr);
  EXPECT_FLOAT_EQ(foldstate(doc_)->fixgap, 0.75f);
  foldstate(doc_)->newdesigns = nullptr;  // accepted
  newflat();
  box(0, 0, 50, 50);
  ASSERT_NE(convert(0, 2.0f), nullptr);
  EXPECT_FLOAT_EQ(foldstate(doc_)->fixgap, 0.75f);
}

// Cut lines come to the faces without their bridges (here a bridged edge
// drawn as a nearly straight arc).
TEST_F(Unfolded, CutLinesReachTheFacesWithoutTheirBridges) {
  rule(0, 0, 100, 0);
  rule(100, 0, 100, 60);
  rule(0, 60, 0, 0);
  {
    zbridgedata rec{};
    rec.kind = 3;
    rec.count = 2;
    rec.centres[0] = 20.0f;
    rec.centres[1] = 40.0f;
    rec.width = 3.0f;
    zlineitem* top = newlinexy(100, 60, 0, 60);
    // Sagged by 0.0045 over its 100.
    const float r = 100.0f * 100.0f / (8 * 0.0045f);
    top->geom.radius = r;
    top->geom.centrex = 50;
    top->geom.centrey = 60 - r;
    top->geom.sweep = 2 * std::asin(50.0f / r);
    top->geom.length = r * top->geom.sweep;
    top->typecode = 1;
    top->itemnum = 900;
    setitembridges(&rec, top);
    top->bridgekind = 3;
    additemnode(flat_, top, flat_->rootsection, nullptr);
  }
  zfolddesign* d = convert();
  ASSERT_NE(d, nullptr) << code_;
  ASSERT_NE(d->facelist, nullptr);
  int arcs = 0, bridged = 0;
  for (const zitem* i = d->facelist->outlineitems; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    if (asline(i)->geom.radius > 0) ++arcs;
    if (asline(i)->bridge != nullptr || asline(i)->bridgekind != 0) ++bridged;
  }
  EXPECT_EQ(arcs, 0);
  EXPECT_EQ(bridged, 0);
}

TEST_F(Unfolded, TwoOutlinesGiveTwoDesigns) {
  box(0, 0, 100, 100);
  box(300, 0, 100, 50);
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->next, nullptr);
  EXPECT_EQ(d->next->next, nullptr);
  zitemtree* u = findsubsection(doc_->rootsection, "UNFOLDED");
  ASSERT_NE(findsubsection(u, "D2"), nullptr);
  EXPECT_EQ(findsubsection(u, "D2")->firstnum, 20);
}

// A cut across the panels that stops a hair short of the far edge meets it
// as one drawn up to it would: within 0.01 of the edge's inside. Farther off
// it is a slit in the last panel.
TEST_F(Unfolded, ACutStoppingJustShortOfAnotherMeetsIt) {
  auto shape = [&](float gap) {
    discardnewdesigns(doc_);
    newflat();
    box(0, 0, 100, 60);
    rule(75, 0, 75, 60, 2);
    rule(0, 30, 100 - gap, 30);
    zfolddesign* d = convert();
    idelitemlist_impl(&errors_);
    EXPECT_EQ(code_, 0);
    std::vector<float> areas;
    int folds = 0;
    for (; d != nullptr; d = d->next) {
      folds += count(d->foldlist);
      for (zfoldface* f = d->facelist; f != nullptr; f = f->next) areas.push_back(calcchainarea(f->outlineitems));
    }
    std::sort(areas.begin(), areas.end());
    return std::make_pair(folds, areas);
  };
  const auto drawn = shape(0.0f);
  const auto near = shape(0.008f);
  EXPECT_EQ(near.first, drawn.first);
  ASSERT_EQ(near.second.size(), drawn.second.size());
  for (size_t k = 0; k < near.second.size(); ++k) EXPECT_NEAR(near.second[k], drawn.second[k], 0.5f);
  const auto slit = shape(0.02f);
  EXPECT_EQ(slit.first, 2);
  ASSERT_EQ(slit.second.size(), 3u);
  EXPECT_NEAR(slit.second[0], 1500.0f, 0.5f);  // the last panel whole
}

TEST_F(Unfolded, AWindowIsAHoleOfItsFace) {
  for (bool creased : {false, true}) {
    next_ = 100;
    newflat();
    box(0, 0, 200, 100);
    box(40, 40, 20, 20);
    if (creased) rule(100, 0, 100, 100, 2);
    zfolddesign* d = convert();
    ASSERT_EQ(code_, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->next, nullptr);
    ASSERT_EQ(count(d->facelist), creased ? 2 : 1);
    zfoldface* f = d->facelist;
    if (creased && countitems(f->outlineitems) < countitems(f->next->outlineitems)) f = f->next;
    EXPECT_EQ(f->multiloop, 2);
    EXPECT_EQ(countitems(f->outlineitems), 8);
    // The hole runs clockwise: the face's area is less by it.
    EXPECT_NEAR(calcchainarea(f->outlineitems), (creased ? 10000.0f : 20000.0f) - 400.0f, 1.0f);
  }
}

TEST_F(Unfolded, ManyHolesAreThinnedOrRefused) {
  box(0, 0, 1300, 1300);
  for (int i = 0; i < 25; ++i)
    for (int j = 0; j < 24; ++j) box(10 + 50.0f * i, 10 + 50.0f * j, 20, 20);
  zfolddesign* d = convert(0);
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  // 600 equal holes are all within 1.3 times the smallest: all go.
  EXPECT_EQ(countitems(d->facelist->outlineitems), 4);
  EXPECT_EQ(convert(1), nullptr);
  EXPECT_EQ(code_, 14);
}

TEST_F(Unfolded, FarDesignsAreMovedToTheOriginOnlyToTheLeft) {
  box(-6050, 0, 100, 100);
  zfolddesign* d = convert();
  ASSERT_NE(d, nullptr);
  zsize_tag e{};
  itemlistextent(d->facelist->outlineitems, &e);
  EXPECT_NEAR(e.xmin, -50.0f, 0.01f);
  discardnewdesigns(doc_);
  newflat();
  box(5950, 0, 100, 100);
  d = convert();
  ASSERT_NE(d, nullptr);
  itemlistextent(d->facelist->outlineitems, &e);
  EXPECT_NEAR(e.xmin, 5950.0f, 0.01f);
}

TEST_F(Unfolded, ErrorListsTakeRulesTwoThenFourAndThree) {
  zitem* all = nullptr;
  for (int rule : {4, 3, 2, 1, 2}) {
    zlineitem* l = newlinexy(float(rule), 0, float(rule) + 1, 0);
    l->typecode = static_cast<int16_t>(rule);
    appenditem(&all, l);
  }
  zitem* r24 = nullptr;
  zitem* r3 = nullptr;
  splitruleerrors(&all, &r24, &r3);
  std::vector<int> got;
  for (zitem* i = r24; i != nullptr; i = i->next) got.push_back(ashdr(i)->typecode);
  EXPECT_EQ(got, (std::vector<int>{2, 2, 4}));
  ASSERT_NE(r3, nullptr);
  EXPECT_EQ(ashdr(r3)->typecode, 3);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(ashdr(all)->typecode, 1);
  EXPECT_EQ(all->next, nullptr);
  idelitemlist_impl(&all);
  idelitemlist_impl(&r24);
  idelitemlist_impl(&r3);
}

TEST_F(Unfolded, TooManyCutItemsOrOutlineItemsAreRefused) {
  for (int k = 0; k < 29901; ++k) rule(float(k), 0, float(k) + 1, 0);
  EXPECT_EQ(convert(), nullptr);
  EXPECT_EQ(code_, 6);
}

TEST_F(Unfolded, AFaceOf16001ItemsIsRefused) {
  const int n = 16001;
  for (int k = 0; k < n; ++k) {
    const float a = 6.2831853f * k / n, b = 6.2831853f * (k + 1) / n;
    rule(2000 * std::cos(a), 2000 * std::sin(a), 2000 * std::cos(b), 2000 * std::sin(b));
  }
  EXPECT_EQ(convert(), nullptr);
  EXPECT_EQ(code_, 14);
  EXPECT_EQ(livefoldfaces(), faces0_);
}

TEST_F(Unfolded, AFaceMetByMoreThan350FoldsIsRefused) {
  // A base panel with a row of flaps along its top edge, each creased on.
  for (const auto& [flaps, want] : {std::pair{350, 0}, std::pair{351, 14}}) {
    next_ = 100;
    newflat();
    const float w = 10.0f * flaps;
    rule(0, 0, w, 0);
    rule(w, 0, w, 20);
    rule(0, 20, 0, 0);
    for (int k = 0; k < flaps; ++k) {
      rule(10.0f * k + 10, 20, 10.0f * k, 20);
      rule(10.0f * k, 10, 10.0f * k + 10, 10, 2);
      if (k > 0) rule(10.0f * k, 10, 10.0f * k, 20);
    }
    zfolddesign* d = convert();
    EXPECT_EQ(code_, want) << flaps;
    if (want == 0) {
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(count(d->foldlist), flaps);
      discardnewdesigns(doc_);
    } else {
      EXPECT_EQ(d, nullptr);
      EXPECT_EQ(livefoldfaces(), faces0_);
    }
  }
}

TEST_F(Unfolded, StraightCurvedCreaseReachesTheSolverAsShapeFive) {
  // The solver rolls a rule-206 fold about its bend; a plain crease folds
  // sharply and keeps shape 0.
  for (int16_t crease : {206, 2}) {
    SCOPED_TRACE(crease);
    newflat();
    next_ = 100;
    strip(2, 100, 100, crease);
    zfolddesign* d = convert();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(code_, 0);
    ASSERT_EQ(count(d->foldlist), 1);
    EXPECT_EQ(d->foldlist->foldkind, crease == 206 ? 5 : 0);
    EXPECT_EQ(d->foldlist->shape, crease == 206 ? 5 : 0);
    // The solver's set-up gives the rule-206 fold a bend, the crease none.
    solverdesignsetup(doc_, d);
    EXPECT_EQ(d->foldlist->bend != nullptr, crease == 206);
    discardnewdesigns(doc_);
  }
}

TEST_F(Unfolded, ReverseCreasesTurnTheOtherWay) {
  for (int16_t crease : {2, 8, 9, 206}) {
    SCOPED_TRACE(crease);
    newflat();
    next_ = 100;
    strip(2, 100, 100, crease);
    zfolddesign* d = convert();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(code_, 0);
    ASSERT_EQ(count(d->foldlist), 1);
    EXPECT_EQ(d->foldlist->reversedangle, crease == 8 || crease == 9 ? 1 : 0);
    discardnewdesigns(doc_);
  }
  // The flute turns the cut-through rules, and a bend against it any fold.
  zfolddesign fluted;
  fluted.fluteflag = 1;
  zfold f;
  const struct {
    int rule;
    const zfolddesign* d;
    float bend;
    int reverse;
  } cases[] = {{4, &fluted, 0, 1}, {9, &fluted, 0, 0}, {2, &fluted, 0, 0}, {2, &fluted, -0.5f, 1},
               {2, nullptr, 0.5f, 1}, {206, &fluted, -0.5f, 0}, {101, nullptr, 0, 0}};
  for (const auto& c : cases) {
    f.cutangle = c.bend;
    setfoldreverse(&f, c.d, c.rule);
    EXPECT_EQ(f.reversedangle, c.reverse) << c.rule << " " << c.bend;
  }
}

TEST_F(Unfolded, CurvedCreasesComeBackWithCodeThirteen) {
  // Drawn straight, a curved crease folds like any other.
  strip(2, 100, 100, 206);
  ASSERT_NE(convert(), nullptr);
  EXPECT_EQ(code_, 0);
  discardnewdesigns(doc_);
  designs0_ = livefolddesigns();
  faces0_ = livefoldfaces();
  folds0_ = livefolds();
  newflat();
  next_ = 100;
  box(0, 0, 200, 100);
  rule(100, 0, 100, 50, 206);
  rule(100, 50, 102, 100, 206);
  EXPECT_EQ(convert(), nullptr);
  EXPECT_EQ(code_, 13);
  ASSERT_NE(errors_, nullptr);
  EXPECT_EQ(ashdr(errors_)->typecode, 206);
  EXPECT_EQ(countitems(errors_), 2);
  EXPECT_EQ(livefolddesigns(), designs0_);
  EXPECT_EQ(livefoldfaces(), faces0_);
  EXPECT_EQ(livefolds(), folds0_);
}

TEST_F(Unfolded, NoCutLinesGiveCodeSix) {
  rule(0, 0, 100, 0, 2);
  EXPECT_EQ(convert(), nullptr);
  EXPECT_EQ(code_, 6);
  EXPECT_EQ(livefolddesigns(), designs0_);
  EXPECT_EQ(livefoldfaces(), faces0_);
  EXPECT_EQ(livefolds(), folds0_);
}

TEST_F(Unfolded, SmallGapIsJoinedAndMarked) {
  // A gap of 1.0 in the bottom edge of a 500 x 300 box.
  rule(0, 0, 200, 0);
  rule(201, 0, 500, 0);
  rule(500, 0, 500, 300);
  rule(500, 300, 0, 300);
  rule(0, 300, 0, 0);
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(err24_, nullptr);
  EXPECT_EQ(ashdr(err24_)->typecode, 2);
  EXPECT_NEAR(asline(err24_)->geom.radius, 7.0f, 1e-4f);
  EXPECT_EQ(err3_, nullptr);
  // The face closes over the gap.
  ASSERT_EQ(count(d->facelist), 1);
  EXPECT_NEAR(calcchainarea(d->facelist->outlineitems), 150000.0f, 1.0f);
}

// Faces as the tracer must give them where a gap or a crease's reach
// decides which outline a fold side has.
TEST_F(Unfolded, FaceTracesAtGapsAndCreaseEnds) {
  struct Case {
    const char* what;
    void (*draw)(Unfolded*);
    int faces, folds, holefaces;
  };
  const Case cases[] = {
      {"a gap in the cut round a crease's end",
       [](Unfolded* t) {
         t->rule(0, 0, 200, 0);
         t->rule(200, 0, 200, 100);
         t->rule(200, 100, 100.5f, 100);
         t->rule(99.5f, 100, 0, 100);
         t->rule(0, 100, 0, 0);
         t->rule(100, 0, 100, 100, 2);
       },
       2, 1, 0},
      {"a crease stopping 1.0 short of the cut",
       [](Unfolded* t) {
         t->strip(1, 200, 100);
         t->rule(100, 0, 100, 99, 2);
       },
       2, 1, 0},
      {"a crease far from every cut: one face round it",
       [](Unfolded* t) {
         t->box(0, 0, 200, 100);
         t->rule(100, 20, 100, 80, 2);
       },
       1, 0, 0},
      {"a panel no fold touches, round a flap hinged inside it",
       [](Unfolded* t) {
         t->box(0, 0, 100, 100);
         t->rule(45, 50, 45, 40);
         t->rule(45, 40, 50, 40);
         t->rule(50, 40, 50, 50);
         t->rule(45, 50, 50, 50, 2);
       },
       2, 1, 0},
  };
  for (const Case& c : cases) {
    newflat();
    c.draw(this);
    zfolddesign* d = convert();
    ASSERT_EQ(code_, 0) << c.what;
    ASSERT_NE(d, nullptr) << c.what;
    EXPECT_EQ(count(d->facelist), c.faces) << c.what;
    EXPECT_EQ(count(d->foldlist), c.folds) << c.what;
    int holes = 0;
    for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) holes += f->hole;
    EXPECT_EQ(holes, c.holefaces) << c.what;
    for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
      EXPECT_NE(f->firstface, nullptr) << c.what;
      EXPECT_NE(f->firstface, f->secondface) << c.what;
    }
  }
}

TEST_F(Unfolded, MarkersOfAFarDesignLieOnIt) {
  rule(-6200, 0, -6100, 0);
  rule(-6099, 0, -6000, 0);
  rule(-6000, 0, -6000, 100);
  rule(-6000, 100, -6200, 100);
  rule(-6200, 100, -6200, 0);
  ASSERT_NE(convert(), nullptr);
  ASSERT_NE(err24_, nullptr);
  EXPECT_NEAR(asline(err24_)->geom.centrex, -6099.5f, 0.01f);
  EXPECT_NEAR(asline(err24_)->geom.centrey, 0.0f, 0.01f);
}

TEST_F(Unfolded, WideGapIsMarkedAndFails) {
  rule(0, 0, 200, 0);
  rule(202.5f, 0, 500, 0);
  rule(500, 0, 500, 300);
  rule(500, 300, 0, 300);
  rule(0, 300, 0, 0);
  EXPECT_EQ(convert(), nullptr);
  EXPECT_EQ(code_, 10);
  ASSERT_NE(err3_, nullptr);
  EXPECT_EQ(ashdr(err3_)->typecode, 3);
  EXPECT_EQ(livefolddesigns(), designs0_);
  EXPECT_EQ(livefoldfaces(), faces0_);
  EXPECT_EQ(livefolds(), folds0_);
}

TEST_F(Unfolded, AShowingGapNoWiderThanTheFixingGapMarksNoGapsToShow) {
  // A gap a hair over the fixing gap and its pairing tolerance: not joined,
  // and with nothing between the two gaps to show, not marked either; the
  // outline stays open.
  rule(0, 0, 200, 0);
  rule(201.57f, 0, 500, 0);
  rule(500, 0, 500, 300);
  rule(500, 300, 0, 300);
  rule(0, 300, 0, 0);
  EXPECT_EQ(convert(0, 1.5625f, 1.5625f), nullptr);
  EXPECT_EQ(code_, 10);
  EXPECT_EQ(err3_, nullptr);
  EXPECT_EQ(err24_, nullptr);
}

TEST_F(Unfolded, GapsWithinTheSearchToleranceOfTheFixingGapAreJoined) {
  // 1.565 is over the fixing gap 1.5625 but within its 0.005 tolerance:
  // joined (rule 2 marker) and, being no shorter than the fixing gap, also
  // shown (rule 3) when the showing gap is wider.
  for (float showgap : {1.5625f, 3.5625f}) {
    newflat();
    rule(0, 0, 200, 0);
    rule(201.565f, 0, 500, 0);
    rule(500, 0, 500, 300);
    rule(500, 300, 0, 300);
    rule(0, 300, 0, 0);
    EXPECT_NE(convert(0, 1.5625f, showgap), nullptr) << showgap;
    EXPECT_EQ(code_, 0) << showgap;
    ASSERT_NE(err24_, nullptr) << showgap;
    EXPECT_EQ(ashdr(err24_)->typecode, 2);
    EXPECT_EQ(err3_ != nullptr, showgap > 2.0f) << showgap;
    idelitemlist_impl(&err24_);
    idelitemlist_impl(&err3_);
    idelitemlist_impl(&errors_);
  }
}

TEST_F(Unfolded, AnOutlineLeftOpenGivesTheGapCodeEvenWhenStrict) {
  // No closed outline at all: the open gap, not the cut lines round it,
  // is what the user is told.
  for (int strict : {0, 1}) {
    newflat();
    rule(0, 0, 200, 0);
    rule(210, 0, 500, 0);
    rule(500, 0, 500, 300);
    rule(500, 300, 0, 300);
    rule(0, 300, 0, 0);
    EXPECT_EQ(convert(strict), nullptr) << strict;
    EXPECT_EQ(code_, 10) << strict;
    idelitemlist_impl(&err24_);
    idelitemlist_impl(&err3_);
    idelitemlist_impl(&errors_);
  }
}

TEST_F(Unfolded, AFloodOfSmallClosedCutsIsThinnedToTwentyChains) {
  // 1500 squares drawn before a large box: the squares go in drawing
  // order until 20 chains are left, the box among them.
  for (int i = 0; i < 1500; ++i) box(1000.0f + float(i % 50) * 30, float(i / 50) * 30, 20, 20);
  box(0, 0, 500, 500);
  zfolddesign* d = convert(0);
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  int designs = 0;
  float largest = 0.0f;
  for (const zfolddesign* x = d; x != nullptr; x = x->next) {
    ++designs;
    for (const zfoldface* f = x->facelist; f != nullptr; f = f->next)
      largest = std::max(largest, std::fabs(calcchainarea(f->outlineitems)));
  }
  EXPECT_EQ(designs, 20);
  EXPECT_NEAR(largest, 250000.0f, 1.0f);
}

TEST_F(Unfolded, ACutHangingOffTheOutlineIsAStray) {
  // 12 of cut hangs outside a 400 outline: over 2 % of it.
  for (int strict : {1, 0}) {
    newflat();
    box(0, 0, 100, 100);
    rule(100, 50, 112, 50);
    zfolddesign* d = convert(strict);
    EXPECT_EQ(code_, strict == 1 ? 11 : 0) << strict;
    EXPECT_EQ(d == nullptr, strict == 1) << strict;
    idelitemlist_impl(&errors_);
  }
  // 4 of it is under 2 %: no code even when strict.
  newflat();
  box(0, 0, 100, 100);
  rule(100, 50, 104, 50);
  EXPECT_NE(convert(1), nullptr);
  EXPECT_EQ(code_, 0);
}

TEST_F(Unfolded, LongStrayCutsFailOnlyWhenStrict) {
  box(0, 0, 100, 100);
  rule(200, 0, 200, 100);
  rule(300, 0, 300, 100);
  EXPECT_EQ(convert(1), nullptr);
  EXPECT_EQ(code_, 11);
  EXPECT_NE(errors_, nullptr);
  idelitemlist_impl(&errors_);
  zfolddesign* d = convert(0);
  EXPECT_EQ(code_, 0);
  EXPECT_NE(d, nullptr);
  EXPECT_EQ(errors_, nullptr);
}

TEST_F(Unfolded, DamagedDesignsGiveACodeOrSoundDesigns) {
  using Fill = void (*)(Unfolded*);
  const std::vector<std::pair<const char*, Fill>> cases = {
      {"bow tie", [](Unfolded* t) {
         t->rule(0, 0, 100, 100);
         t->rule(100, 100, 100, 0);
         t->rule(100, 0, 0, 100);
         t->rule(0, 100, 0, 0);
       }},
      {"doubled outline and crease", [](Unfolded* t) {
         t->strip(2, 50, 50);
         t->strip(2, 50, 50);
       }},
      {"crossing creases", [](Unfolded* t) {
         t->box(0, 0, 100, 100);
         t->rule(0, 0, 100, 100, 2);
         t->rule(100, 0, 0, 100, 2);
       }},
      {"crease ending inside", [](Unfolded* t) {
         t->box(0, 0, 100, 100);
         t->rule(50, 0, 50, 60, 2);
       }},
      {"crease outside", [](Unfolded* t) {
         t->box(0, 0, 100, 100);
         t->rule(200, 0, 200, 60, 2);
       }},
      {"zero and tiny items", [](Unfolded* t) {
         t->box(0, 0, 0.001f, 0.001f);
         t->rule(5, 5, 5, 5);
       }},
  };
  for (const auto& c : cases) {
    next_ = 100;
    newflat();
    c.second(this);
    zfolddesign* d = convert();
    EXPECT_EQ(code_ == 0, d != nullptr) << c.first;
    for (zfolddesign* x = d; x != nullptr; x = x->next) {
      EXPECT_NE(x->facelist, nullptr) << c.first;
      for (zfold* f = x->foldlist; f != nullptr; f = f->masterlink) {
        EXPECT_NE(f->firstface, f->secondface) << c.first;
        EXPECT_GT(f->face1, 0) << c.first;
        EXPECT_GT(f->face2, 0) << c.first;
      }
    }
    idelitemlist_impl(&errors_);
    idelitemlist_impl(&err24_);
    idelitemlist_impl(&err3_);
    discardnewdesigns(doc_);
    EXPECT_EQ(livefolddesigns(), designs0_) << c.first;
    EXPECT_EQ(livefoldfaces(), faces0_) << c.first;
    EXPECT_EQ(livefolds(), folds0_) << c.first;
  }
}

TEST_F(Unfolded, SolidDesignsGoToTheSolidBuilder) {
  box(0, 0, 50, 50);
  zitemtree* n = newnamedtreenode("REV");
  n->firstnum = n->lastnum = 5000;
  n->header->classcode = 19;
  ijointree_impl(n, flat_->rootsection);
  EXPECT_EQ(solidkind(flat_), 1);
  // A square beside the axis is no profile of a body.
  EXPECT_EQ(convert(), nullptr);
  EXPECT_EQ(code_, 3);
  clearmsg();
  // Creases in a solid design: code 7.
  rule(25, 0, 25, 50, 2);
  EXPECT_EQ(convert(), nullptr);
  EXPECT_EQ(code_, 7);
  clearmsg();
}

TEST_F(Unfolded, SliversAreNoPieces) {
  box(0, 0, 100, 100);
  box(200, 0, 100, 8);   // narrower than 10 beside a piece of 10,000
  box(400, 0, 12, 12);
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->next, nullptr);
  EXPECT_EQ(d->next->next, nullptr);
  EXPECT_EQ(errors_, nullptr);
}

TEST_F(Unfolded, OverlappingOutlinesMakeOneDesign) {
  box(0, 0, 100, 100);
  box(50, 50, 100, 100);
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->next, nullptr);
}

TEST_F(Unfolded, OutlinesCrossingThemselves) {
  // A small twist at a corner is cut out; a figure eight of two equal
  // lobes is no piece, beside a sound outline or alone.
  struct Case {
    const char* what;
    std::vector<zcoord_tag> points;
    bool besidebox;
    int designs;
    float area;  // of the first design's face
  };
  const Case cases[] = {
      {"twist", {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {5, -5}}, false, 1, 10000.0f - 0.5f * 100.0f * 100.0f / 21.0f},
      {"figure eight beside a box", {{0, 0}, {100, 100}, {100, 0}, {0, 100}}, true, 1, 10000.0f},
      {"figure eight alone", {{0, 0}, {100, 100}, {100, 0}, {0, 100}}, false, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    discardnewdesigns(doc_);
    idelitemlist_impl(&errors_);
    newflat();
    for (size_t k = 0; k < c.points.size(); ++k) {
      const zcoord_tag a = c.points[k], b = c.points[(k + 1) % c.points.size()];
      rule(a.x, a.y, b.x, b.y);
    }
    if (c.besidebox) box(300, 0, 100, 100);
    zfolddesign* d = convert(0);
    int n = 0;
    for (zfolddesign* x = d; x != nullptr; x = x->next) ++n;
    EXPECT_EQ(n, c.designs);
    if (c.designs == 0) {
      EXPECT_EQ(code_, 6);
      continue;
    }
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(code_, 0);
    EXPECT_NEAR(calcchainarea(d->facelist->outlineitems), c.area, 1.0f);
  }
}

TEST_F(Unfolded, OutlinesMissingMuchOfTheCutGiveTheStrayCode) {
  // One short cut far above the box: too short to be a stray itself, but
  // the outline spans less than 97% of the cut.
  box(0, 0, 100, 100);
  rule(0, 150, 1, 150);
  EXPECT_EQ(convert(1), nullptr);
  EXPECT_EQ(code_, 11);
  EXPECT_NE(convert(0), nullptr);
  EXPECT_EQ(code_, 0);
}

TEST_F(Unfolded, AWholeCircleCutIsCutToItsPieceAndFolds) {
  // Drawn as one item the circle reaches the conversion as two halves.
  const zcoord_tag centre{0, 0};
  zlineitem* c = newcircle(&centre, 100.0f, 1);
  c->itemnum = static_cast<uint16_t>(next_);
  next_ += 100;
  additemnode(flat_, c, flat_->rootsection, nullptr);
  rule(-50, 0, 50, 0, 2);
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->next, nullptr);
  ASSERT_EQ(count(d->foldlist), 1);
  EXPECT_EQ(count(d->facelist), 2);
  EXPECT_NEAR(listlength(d->foldlist->items), 100.0f, 0.5f);
}

TEST_F(Unfolded, AWholeCircleCutContinuesTheSavedDesignItsFoldLiesOn) {
  const zcoord_tag centre{0, 0};
  zlineitem* c = newcircle(&centre, 100.0f, 1);
  c->itemnum = static_cast<uint16_t>(next_);
  next_ += 100;
  additemnode(flat_, c, flat_->rootsection, nullptr);
  rule(-50, 0, 50, 0, 2);  // item 200
  // Only the second saved design has a fold, and it lies on the circle.
  definevarbyname(flat_, "FOLDA.");
  setrealvarbyname(flat_, "FOLDA.NFOLDS", 0.0f);
  definevarbyname(flat_, "FOLDA.D2.");
  setrealvarbyname(flat_, "FOLDA.D2.NFOLDS", 1.0f);
  settextvarbyname(flat_, "FOLDA.D2.I1$", "(,2.00)");
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->next, nullptr);
  EXPECT_EQ(d->partnum, 2);
}

TEST_F(Unfolded, DesignsAddedBesideOthersCanBeTakenBack) {
  z3dstate* s = doc_->foldmodel;
  box(0, 0, 100, 100);
  ASSERT_NE(convert(), nullptr);
  // The first designs of a document make no step.
  EXPECT_EQ(undorecords3d(doc_), 0);
  s->newdesigns = nullptr;  // accepted
  zfolddesign* second = convert();
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(undorecords3d(doc_), 1);
  EXPECT_EQ(s->undohead->added, std::vector<zfolddesign*>{second});
  EXPECT_EQ(s->undoopen, 0);
  // A preview made again replaces its step with the one of the new design.
  zfolddesign* third = convert();
  ASSERT_NE(third, nullptr);
  ASSERT_EQ(undorecords3d(doc_), 1);
  EXPECT_EQ(s->undohead->added, std::vector<zfolddesign*>{third});
  // A call that fails leaves no step of its own.
  s->newdesigns = nullptr;
  newflat();
  rule(0, 0, 10, 0, 2);
  EXPECT_EQ(convert(), nullptr);
  EXPECT_EQ(undorecords3d(doc_), 1);
  EXPECT_EQ(s->undoopen, 0);
}

TEST_F(Unfolded, ACopyAmongTheEarlierDesignsKeepsItsMastersNumber) {
  z3dstate* s = doc_->foldmodel;
  box(0, 0, 100, 100);
  zfolddesign* a = convert();
  ASSERT_NE(a, nullptr);
  s->newdesigns = nullptr;
  zfolddesign* b = convert();
  ASSERT_NE(b, nullptr);
  s->newdesigns = nullptr;
  // b shows a's faces, as a copy of it does.
  b->masterp = a;
  b->designnumber = 1;
  zfolddesign* c = convert();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(a->designnumber, 1);
  EXPECT_EQ(b->designnumber, 1);
  EXPECT_EQ(c->designnumber, 3);
}

TEST_F(Unfolded, DesignsAddedBesideOthersStandClearOfThemOnTheViewersSide) {
  // The old design is 100 x 100; the new one, drawn far off at 60 x 40, is
  // set down beside it: centred on it across the view, on the view's side
  // of it with a gap of a twentieth of both sizes, on the same floor.
  auto extent = [&](zfolddesign* d, float* e) {
    designextent3d(doc_, d, d, true, nullptr, &e[0], &e[1], &e[2], &e[3], &e[4], &e[5]);
  };
  box(0, 0, 100, 100);
  zfolddesign* old = convert();
  ASSERT_NE(old, nullptr);
  foldstate(doc_)->newdesigns = nullptr;
  float o[6];
  extent(old, o);
  // The first design of a document stays where its flat design put it.
  ASSERT_NEAR(o[0], 0.0f, 0.01f);
  ASSERT_NEAR(o[4], 100.0f, 0.01f);
  struct Case {
    float azimuth;
    int along, across;  // the axis the view runs along, the one across it
  };
  for (const Case c : {Case{0.0f, 1, 0}, Case{1.5707964f, 0, 1}}) {
    SCOPED_TRACE(c.azimuth);
    newflat();
    box(500, 700, 60, 40);
    zview_tag* view = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
    view->camera.azimuth = c.azimuth;
    float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
    zfolddesign* d = iaddunfolded_impl(doc_, view, nullptr, 1, 0, flat_, 0, 0, 0.0f, settings, &code_, &errors_,
                                       &err24_, &err3_, nullptr, nullptr);
    std::free(view);
    ASSERT_NE(d, nullptr);
    float e[6];
    extent(d, e);
    const float size = e[3 + c.along] - e[c.along], oldsize = o[3 + c.along] - o[c.along];
    EXPECT_NEAR(o[c.along] - e[3 + c.along], 0.05f * (size + oldsize), 0.01f);
    EXPECT_NEAR(e[c.across] + e[3 + c.across], o[c.across] + o[3 + c.across], 0.01f);
    EXPECT_NEAR(e[2], o[2], 0.01f);
    // The old design stays where it was.
    float again[6];
    extent(old, again);
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(again[k], o[k]);
  }
}

TEST_F(Unfolded, VeryManySeparateChainsAreRefusedWhenStrict) {
  for (int i = 0; i < 1500; ++i) box(float(i % 50) * 3, float(i / 50) * 3, 1, 1);
  EXPECT_EQ(convert(1), nullptr);
  EXPECT_EQ(code_, 14);
}

TEST_F(Unfolded, ATabCutOutOfAPanelIsTracedFromItsCrease) {
  strip(2, 100, 100);
  // A U-shaped cut in the first panel, its mouth creased.
  rule(30, 30, 30, 60);
  rule(30, 60, 70, 60);
  rule(70, 60, 70, 30);
  rule(70, 30, 30, 30, 2);
  zfolddesign* d = convert(0);
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  // The two panels and the tab; the opening it leaves is a hole of the
  // first panel, which the tab now folds against.
  ASSERT_EQ(count(d->facelist), 3);
  int holes = 0, kinds = 0;
  zfoldface* tab = nullptr;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    holes += f->hole;
    if (f->kind == 1) {
      ++kinds;
      EXPECT_EQ(f->multiloop, 2);
    }
    const float a = calcchainarea(f->outlineitems);
    if (std::fabs(a - 1200.0f) < 1.0f) tab = f;
  }
  EXPECT_EQ(holes, 0);
  EXPECT_EQ(kinds, 1);
  ASSERT_NE(tab, nullptr);
  ASSERT_EQ(count(d->foldlist), 2);
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) EXPECT_NE(f->firstface, f->secondface);
  EXPECT_EQ(convert(1), nullptr);
  EXPECT_EQ(code_, 11);
}

TEST_F(Unfolded, DamagedSettingsTakeUsableValues) {
  strip(2, 100, 100);
  const float nan = std::nanf("");
  for (float bad : {nan, -1.0f, 1e30f}) {
    float settings[4] = {bad, bad, bad, bad};
    zfolddesign* d = iaddunfolded_impl(doc_, nullptr, nullptr, 1, 0, flat_, 0, 0, 0.0f, settings, &code_, &errors_,
                                       &err24_, &err3_, &partflag_, &imageresult_);
    EXPECT_EQ(code_, 0) << bad;
    ASSERT_NE(d, nullptr) << bad;
    EXPECT_EQ(count(d->facelist), 2) << bad;
    idelitemlist_impl(&err24_);
    idelitemlist_impl(&err3_);
  }
}

TEST_F(Unfolded, BezierCutsAreTakenAsLines) {
  rule(0, 0, 100, 0);
  rule(100, 0, 100, 50);
  rule(0, 50, 0, 0);
  zbezieritem* b = nullptr;
  allocitem(reinterpret_cast<zitem**>(&b), ITEM_BEZIER);
  b->typecode = 1;
  b->itemnum = 9000;
  b->p[0] = {100, 50};
  b->p[1] = {70, 80};
  b->p[2] = {30, 80};
  b->p[3] = {0, 50};
  additemnode(flat_, b, flat_->rootsection, nullptr);
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->facelist, nullptr);
  EXPECT_GT(countitems(d->facelist->outlineitems), 4);
  EXPECT_GT(calcchainarea(d->facelist->outlineitems), 5000.0f);
}

TEST_F(Unfolded, ACallDiscardsThePendingDesigns) {
  strip(3, 100, 100);
  ASSERT_NE(convert(), nullptr);
  ASSERT_NE(convert(), nullptr);
  EXPECT_EQ(doc_->foldmodel->designlist->next, nullptr);
  zitemtree* u = findsubsection(doc_->rootsection, "UNFOLDED");
  EXPECT_NE(findsubsection(u, "D1"), nullptr);
  EXPECT_EQ(findsubsection(u, "D2"), nullptr);
}

TEST_F(Unfolded, BadItemsGiveACodeWithoutACrash) {
  const float nan = std::nanf("");
  rule(0, 0, 0, 0);
  rule(0, 0, 100, 0);
  rule(0, 0, 100, 0);
  rule(nan, 0, 5, 5);
  rule(1e30f, 0, 5, 5);
  rule(100, 0, 0, 100);
  rule(0, 100, 100, 100);
  rule(100, 100, 0, 0);
  rule(50, 0, 50, 100, 2);
  convert();
  EXPECT_GE(code_, 0);
  idelitemlist_impl(&errors_);
  idelitemlist_impl(&err24_);
  idelitemlist_impl(&err3_);
  doc_->foldmodel->newdesigns = doc_->foldmodel->designlist;
  discardnewdesigns(doc_);
  EXPECT_EQ(livefolddesigns(), designs0_);
  EXPECT_EQ(livefoldfaces(), faces0_);
  EXPECT_EQ(livefolds(), folds0_);
}

TEST_F(Unfolded, FaceNumbersPast30000AreRefused) {
  std::vector<zitem*> squares;
  zfolddesign* d = newfolddesign();
  zfoldface** slot = &d->facelist;
  for (int k = 0; k < 3001; ++k) {
    zfoldface* f = newfoldface();
    f->outlineitems = foldtest::square(float(k), 0, 0.5f);
    *slot = f;
    slot = &f->next;
  }
  appenddesign(doc_->foldmodel, d);
  EXPECT_FALSE(adddessec(doc_, d));
  EXPECT_EQ(d->facesection, nullptr);
  zitemtree* u = findsubsection(doc_->rootsection, "UNFOLDED");
  EXPECT_EQ(findsubsection(u, "D1"), nullptr);
}

TEST_F(Unfolded, DesignNumbersFollowTheStepOfUnfolded) {
  // Children numbered 1, 2, 3 take 4 next.
  zitemtree* u = findsubsection(doc_->rootsection, "UNFOLDED");
  for (int k = 1; k <= 3; ++k) {
    zitemtree* n = newnamedtreenode(("X" + std::to_string(k)).c_str());
    n->firstnum = n->lastnum = static_cast<int16_t>(k);
    ijointree_impl(n, u);
  }
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  ASSERT_TRUE(adddessec(doc_, d));
  EXPECT_EQ(d->facesection->firstnum, 4);
}

TEST_F(Unfolded, ANewLastDesignClearsSectionsNoDesignOwns) {
  zfolddesign* a = design({foldtest::square(0, 0, 10)});
  ASSERT_TRUE(adddessec(doc_, a));
  zitemtree* u = findsubsection(doc_->rootsection, "UNFOLDED");
  // A section left over past the first design, named as the next one.
  zitemtree* stray = newnamedtreenode("D2");
  stray->firstnum = stray->lastnum = 20;
  ijointree_impl(stray, u);
  zfolddesign* b = design({foldtest::square(20, 0, 10)});
  ASSERT_TRUE(adddessec(doc_, b));
  u = findsubsection(doc_->rootsection, "UNFOLDED");
  EXPECT_EQ(findsubsection(u, "D2"), b->facesection);
  EXPECT_EQ(b->facesection->firstnum, 20);
  int children = 0;
  foreachsectionentry(u, [&](zitemtree*) { ++children; });
  EXPECT_EQ(children, 2);
  EXPECT_EQ(findsubsection(u, "D1"), a->facesection);
  ASSERT_NE(a->facelist->facesection, nullptr);
  EXPECT_EQ(findsubsection(a->facesection, "FACE1"), a->facelist->facesection);
  // A section a listed design holds stays, however it is numbered.
  b->facesection->firstnum = b->facesection->lastnum = 70;
  updateancestors(b->facesection);
  zfolddesign* c = design({foldtest::square(40, 0, 10)});
  ASSERT_TRUE(adddessec(doc_, c));
  u = findsubsection(doc_->rootsection, "UNFOLDED");
  EXPECT_EQ(findsubsection(u, "D2"), b->facesection);
  EXPECT_EQ(c->facesection->firstnum, 80);
}

TEST_F(Unfolded, FaceSectionsKeepNoWorkingMarks) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  zfoldface* f = d->facelist;
  asline(f->outlineitems)->bridgeset = 2;
  asline(f->outlineitems)->bridgekind = 1;
  f->insidelines = newlinexy(2, 2, 8, 8);
  asline(f->insidelines)->typecode = 2;
  asline(f->insidelines)->bridgeset = 3;
  ASSERT_TRUE(adddessec(doc_, d));
  for (const char* name : {"OUTSIDE", "INSIDE"}) {
    zitemtree* sec = findsubsection(f->facesection, name);
    ASSERT_NE(sec, nullptr) << name;
    zitem* items = nullptr;
    gettreeitems(sec, &items);
    ASSERT_NE(items, nullptr) << name;
    for (const zitem* i = items; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE) {
        EXPECT_EQ(asline(i)->bridgeset, 0) << name;
        EXPECT_EQ(asline(i)->bridgekind, 0) << name;
      }
  }
  // The face's own outline keeps its marks for the steps still to come.
  EXPECT_EQ(asline(f->outlineitems)->bridgeset, 2);
}

TEST_F(Unfolded, LaidOutFoldsLoseTheirMarksAndRunAsTheirRecordsSay) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  // A record whose ends are stale and whose items run against it.
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 5, 90);
  zlineitem* l = newlinexy(10, 10, 10, 0);
  l->typecode = 2;
  l->bridgeset = 4;
  l->bridgekind = 1;
  f->items = l;
  ASSERT_EQ(d->workingfolds, f);
  ASSERT_TRUE(adddessec(doc_, d));
  EXPECT_EQ(asline(f->items)->bridgeset, 0);
  EXPECT_EQ(asline(f->items)->bridgekind, 0);
  EXPECT_FLOAT_EQ(f->start[1], 0.0f);
  EXPECT_FLOAT_EQ(f->end[1], 10.0f);
  EXPECT_FLOAT_EQ(f->direction[1], 1.0f);
}

TEST_F(Unfolded, ArcsOfFaceOutlinesAreSegmented) {
  // A 40 x 20 slot with round ends, creased across its middle.
  rule(-10, -10, 10, -10);
  rule(10, 10, -10, 10);
  zlineitem* a = newlinexy(10, -10, 10, 10);
  a->geom.radius = 10;
  a->geom.centrex = 10;
  a->geom.centrey = 0;
  a->geom.sweep = 3.14159265f;
  a->geom.length = 10 * 3.14159265f;
  a->typecode = 1;
  a->itemnum = 5000;
  additemnode(flat_, a, flat_->rootsection, nullptr);
  zlineitem* b = newlinexy(-10, 10, -10, -10);
  b->geom.radius = 10;
  b->geom.centrex = -10;
  b->geom.centrey = 0;
  b->geom.sweep = 3.14159265f;
  b->geom.length = 10 * 3.14159265f;
  b->typecode = 1;
  b->itemnum = 5100;
  additemnode(flat_, b, flat_->rootsection, nullptr);
  rule(0, -10, 0, 10, 2);
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(count(d->facelist), 2);
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) EXPECT_LE(asline(i)->geom.radius, 0.0f);
    // Two straight edges, the crease and a half circle of 20 chords
    // (1 + int(1.0 x (3.1623 x 1.3 + 2) x pi)).
    EXPECT_EQ(countitems(f->outlineitems), 3 + 20);
  }
}

TEST(FoldList, ShortCreasesMakeNoFoldAndKindsFollowTheChain) {
  struct Case {
    std::vector<std::array<float, 4>> lines;
    int16_t rule;
    int folds;
    int kind;
  };
  const std::vector<Case> cases = {
      {{{0, 0, 0.5f, 0}}, 2, 0, 0},
      {{{0, 0, 0.7f, 0}}, 2, 1, 0},
      {{{0, 0, 5, 0}, {5, 0, 10, 0}}, 2, 1, 1},
      {{{0, 0, 5, 0}, {5, 0, 5, 5}}, 2, 2, 0},  // a right angle parts the chain
      {{{0, 0, 5, 0}, {5, 0, 9.924f, 0.868f}}, 2, 1, 2},  // 10 degrees do not: a curved fold
      {{{0, 0, 5, 0}}, 206, 1, 5},
  };
  for (const Case& c : cases) {
    std::vector<zitem*> items;
    for (const auto& l : c.lines) {
      zlineitem* i = newlinexy(l[0], l[1], l[2], l[3]);
      i->typecode = c.rule;
      items.push_back(i);
    }
    zfold* f = buildfoldlist(items, {});
    int n = 0;
    for (zfold* x = f; x != nullptr; x = x->masterlink) ++n;
    EXPECT_EQ(n, c.folds);
    if (f != nullptr) {
      EXPECT_EQ(f->foldkind, c.kind);
    }
    freefoldlist(&f);
  }
}

TEST(FoldList, HooksAreDroppedWhenShort) {
  for (float hook : {0.3f, 0.5f}) {
    zlineitem* a = newlinexy(0, 0, 100, 0);
    zlineitem* b = newlinexy(100, 0, 100, hook);
    a->typecode = b->typecode = 2;
    zitem* chain = a;
    a->next = b;
    dropfoldhooks(&chain);
    EXPECT_EQ(countlist(chain), hook < 0.4f ? 1 : 2);
    EXPECT_EQ(foldkindof(chain), hook < 0.4f ? 0 : 2);
    idelitemlist_impl(&chain);
  }
}

TEST_F(Unfolded, FoldsBetweenTheSameFacesShareTheirAngle) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zfoldface* a = d->facelist;
  zfoldface* b = a->next;
  for (auto angles : {std::pair<float, float>{3.14159265f, 1.2f}, std::pair<float, float>{1.0f, 1.2f}}) {
    zfold* f = fold(d, a, b, 10, 0, 10, 5, angles.first);
    zfold* g = fold(d, b, a, 10, 5, 10, 10, angles.second);
    sharefoldangles(d);
    EXPECT_FLOAT_EQ(f->angle, 1.2f);
    EXPECT_FLOAT_EQ(g->angle, 1.2f);
    freefoldlist(&d->foldlist);
  }
}

TEST_F(Unfolded, DefaultFoldRunsAlongTheRightmostEdgeUntilTheFaceIsThere) {
  for (const uint16_t keep : {uint16_t{0}, uint16_t{1}}) {
    // A point at x = 12: the first of the two edges reaching it carries the fold.
    zfolddesign* d = design({foldtest::outline({{0, 0}, {10, 0}, {12, 5}, {10, 10}, {0, 10}})});
    std::vector<zitem*> edges;
    for (zitem* i = d->facelist->outlineitems; i != nullptr; i = i->next) edges.push_back(i);
    makedefaultfold(edges, d);
    ASSERT_NE(d->foldlist, nullptr);
    zfold* f = d->foldlist;
    EXPECT_EQ(d->workingfolds, f);
    EXPECT_EQ(f->masterlink, nullptr);
    EXPECT_FLOAT_EQ(f->start[0], 10.0f);
    EXPECT_FLOAT_EQ(f->start[1], 0.0f);
    EXPECT_FLOAT_EQ(f->end[0], 12.0f);
    EXPECT_FLOAT_EQ(f->end[1], 5.0f);
    EXPECT_FLOAT_EQ(f->mid[0], 11.0f);
    EXPECT_FLOAT_EQ(f->mid[1], 2.5f);
    EXPECT_FLOAT_EQ(f->direction[0], 0.0f);
    EXPECT_FLOAT_EQ(f->direction[1], 1.0f);
    EXPECT_FLOAT_EQ(f->angle, 3.14159265f);
    EXPECT_EQ(f->hidden, 1);
    EXPECT_EQ(f->foldkind, 0);
    ASSERT_NE(f->items, nullptr);
    EXPECT_EQ(asline(f->items)->typecode, 1);
    EXPECT_NE(f->items, edges[1]);  // its own line
    d->keepfolds = keep;
    d->basefacep = nullptr;
    dropdefaultfold(d);
    EXPECT_EQ(d->basefacep, d->facelist);
    if (keep != 0) {
      EXPECT_EQ(d->foldlist, f);
      freefoldlist(&d->foldlist);
      d->workingfolds = nullptr;
    } else {
      EXPECT_EQ(d->foldlist, nullptr);
      EXPECT_EQ(d->workingfolds, nullptr);
      EXPECT_EQ(d->nofolds, 1);
    }
  }
  // Nothing to run along: no fold.
  zfolddesign* e = design({foldtest::square(0, 0, 10)});
  makedefaultfold({}, e);
  EXPECT_EQ(e->foldlist, nullptr);
}

TEST_F(Unfolded, FoldsAreNumberedWithoutRepeats) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10), foldtest::square(20, 0, 10)});
  zfoldface* a = d->facelist;
  zfoldface* b = a->next;
  zfoldface* c = b->next;
  zfold* f1 = fold(d, a, b, 10, 0, 10, 10, 3.14159265f);
  zfold* f2 = fold(d, b, c, 20, 0, 20, 10, 3.14159265f);
  zfold* f3 = fold(d, a, c, 20, 0, 20, 10, 3.14159265f);
  zfold* h = fold(d, a, c, 20, 0, 20, 10, 3.14159265f);
  f1->number = 2;
  f2->number = 2;
  h->hidden = 1;
  numberfolds(doc_);
  EXPECT_EQ(f1->number, 2);
  EXPECT_EQ(f3->number, 3);
  EXPECT_EQ(f2->number, 1);
  EXPECT_EQ(h->number, 0);
}

TEST_F(Unfolded, PrintColoursAndTheCurrentPrintItem) {
  definevarbyname(flat_, "TYPES.");
  definevarbyname(flat_, "TYPES.C5.");
  setrealvarbyname(flat_, "TYPES.C5.CYAN", 100.0f);
  setrealvarbyname(flat_, "TYPES.C5.MAGNTA", 0.0f);
  setrealvarbyname(flat_, "TYPES.C5.YELLOW", 0.0f);
  setrealvarbyname(flat_, "TYPES.C5.BLACK", 0.0f);
  EXPECT_EQ(printcolourrgb(flat_, 1005), printcolourrgb(flat_, 5));
  EXPECT_NE(printcolourrgb(flat_, 5), printcolourrgb(flat_, 6));
  EXPECT_EQ(curprintitem(flat_), 1);
  for (int i = 1; i <= 3; ++i) {
    definevarbyname(flat_, ("TYPES.I" + std::to_string(i) + ".").c_str());
    setrealvarbyname(flat_, ("TYPES.I" + std::to_string(i) + ".ID").c_str(), float(i));
  }
  setrealvarbyname(flat_, "TYPES.NITEMS", 3.0f);
  setrealvarbyname(flat_, "TYPES.CITEM", 3.0f);
  EXPECT_EQ(curprintitem(flat_), 3);
  setrealvarbyname(flat_, "TYPES.CITEM", 4.0f);
  EXPECT_EQ(curprintitem(flat_), 1);
  EXPECT_TRUE(msgok());
}

TEST_F(Unfolded, SavedFoldAnglesAreTakenByName) {
  strip(3, 100, 100);
  zfolddesign* first = convert();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->foldlist, nullptr);
  const std::string name = first->foldlist->name;
  definevarbyname(flat_, "FOLDA.");
  setrealvarbyname(flat_, "FOLDA.NFOLDS", 1.0f);
  settextvarbyname(flat_, "FOLDA.I1$", name.c_str());
  setrealvarbyname(flat_, "FOLDA.A1", 1.25f);
  setrealvarbyname(flat_, "FOLDA.O1", 1.0f);
  zfolddesign* d = convert();
  ASSERT_NE(d, nullptr);
  int restored = 0;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if (name == f->name) {
      EXPECT_FLOAT_EQ(f->angle, 1.25f);
      ++restored;
    } else {
      EXPECT_FLOAT_EQ(f->angle, 3.14159265f);
    }
  EXPECT_EQ(restored, 1);
}

TEST_F(Unfolded, SavedBendEdgesAndTheConnectionSwitchAreTaken) {
  strip(3, 100, 100);
  zfolddesign* first = convert();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->foldlist, nullptr);
  EXPECT_EQ(first->ignoreconnected, 0);
  for (zfoldface* f = first->facelist; f != nullptr; f = f->next) EXPECT_EQ(f->bendrecord, nullptr);
  const std::string name = first->foldlist->name;
  definevarbyname(flat_, "FOLDA.");
  setrealvarbyname(flat_, "FOLDA.NFOLDS", 1.0f);
  settextvarbyname(flat_, "FOLDA.I1$", name.c_str());
  setrealvarbyname(flat_, "FOLDA.A1", 1.25f);
  setrealvarbyname(flat_, "FOLDA.IGNCON", 1.0f);
  settextvarbyname(flat_, "FOLDA.BE1$", "1");
  setrealvarbyname(flat_, "FOLDA.BE1A", 0.5f);
  zfolddesign* d = convert();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->ignoreconnected, 1);
  int bent = 0;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
    if (f->bendrecord != nullptr) {
      EXPECT_FLOAT_EQ(f->bendrecord[2], 0.5f);
      ++bent;
    }
  EXPECT_EQ(bent, 1);
  EXPECT_TRUE(msgok());
}

TEST_F(Unfolded, EachPieceTakesTheBendEdgesOfTheSavedDesignItContinues) {
  // The small box continues saved design 2: its bend edge is saved under
  // that design's prefix; the switch is saved once for the flat design.
  box(0, 0, 100, 100);
  rule(50, 0, 50, 100, 2);
  box(200, 0, 50, 50);
  rule(225, 0, 225, 50, 2);
  definevarbyname(flat_, "FOLDA.");
  setrealvarbyname(flat_, "FOLDA.NFOLDS", 1.0f);
  settextvarbyname(flat_, "FOLDA.I1$", "(,10.00)");
  setrealvarbyname(flat_, "FOLDA.IGNCON", 1.0f);
  definevarbyname(flat_, "FOLDA.D2.");
  setrealvarbyname(flat_, "FOLDA.D2.NFOLDS", 1.0f);
  settextvarbyname(flat_, "FOLDA.D2.I1$", "(,5.00)");
  settextvarbyname(flat_, "FOLDA.D2.BE1$", "1");
  setrealvarbyname(flat_, "FOLDA.D2.BE1A", 0.5f);
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  int designs = 0;
  for (zfolddesign* x = d; x != nullptr; x = x->next) {
    if (x->tearpart > 0) continue;
    ++designs;
    SCOPED_TRACE(x->partnum);
    EXPECT_EQ(x->ignoreconnected, 1);
    int bent = 0;
    for (zfoldface* f = x->facelist; f != nullptr; f = f->next)
      if (f->bendrecord != nullptr) {
        EXPECT_FLOAT_EQ(f->bendrecord[2], 0.5f);
        ++bent;
      }
    EXPECT_EQ(bent, x->partnum == 2 ? 1 : 0);
  }
  EXPECT_EQ(designs, 2);
  EXPECT_TRUE(msgok());
}

TEST_F(Unfolded, PiecesContinueTheSavedDesignsTheirFoldsLieOn) {
  box(0, 0, 100, 100);     // items 100 .. 400
  rule(50, 0, 50, 100, 2);  // 500
  box(200, 0, 50, 50);     // 600 .. 900
  rule(225, 0, 225, 50, 2);  // 1000
  definevarbyname(flat_, "FOLDA.");
  setrealvarbyname(flat_, "FOLDA.NFOLDS", 1.0f);
  settextvarbyname(flat_, "FOLDA.I1$", "(,10.00)");
  definevarbyname(flat_, "FOLDA.D2.");
  setrealvarbyname(flat_, "FOLDA.D2.NFOLDS", 1.0f);
  settextvarbyname(flat_, "FOLDA.D2.I1$", "(,5.00)");
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->next, nullptr);
  EXPECT_EQ(d->partnum, 2);
  EXPECT_EQ(d->partnumraw, 2);
  EXPECT_EQ(d->next->partnum, 1);
  EXPECT_EQ(d->next->partnumraw, 1);
}

TEST_F(Unfolded, ASavedBezierVotesAtItsMiddle) {
  box(0, 0, 100, 100);  // items 100 .. 400
  rule(200, 0, 300, 0);
  rule(300, 0, 300, 50);
  rule(200, 50, 200, 0);  // 700
  zbezieritem* b = nullptr;
  allocitem(reinterpret_cast<zitem**>(&b), ITEM_BEZIER);
  b->typecode = 1;
  b->itemnum = 800;
  b->p[0] = {300, 50};
  b->p[1] = {270, 80};
  b->p[2] = {230, 80};
  b->p[3] = {200, 50};
  additemnode(flat_, b, flat_->rootsection, nullptr);
  definevarbyname(flat_, "FOLDA.");
  setrealvarbyname(flat_, "FOLDA.NLONG", 1.0f);
  settextvarbyname(flat_, "FOLDA.LI1$", "(,1.00)");
  definevarbyname(flat_, "FOLDA.D2.");
  setrealvarbyname(flat_, "FOLDA.D2.NFOLDS", 0.0f);
  setrealvarbyname(flat_, "FOLDA.D2.NLONG", 1.0f);
  settextvarbyname(flat_, "FOLDA.D2.LI1$", "(,8.00)");
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->next, nullptr);
  EXPECT_EQ(d->partnum, 1);
  EXPECT_EQ(d->next->partnum, 2);
}

TEST_F(Unfolded, ManySavedDesignsMayVoteForOnePiece) {
  box(0, 0, 100, 100);
  rule(50, 0, 50, 100, 2);  // 500
  box(200, 0, 50, 50);
  definevarbyname(flat_, "FOLDA.");
  for (int k = 1; k <= 12; ++k) {
    const std::string p = k == 1 ? "FOLDA." : "FOLDA.D" + std::to_string(k) + ".";
    if (k > 1) definevarbyname(flat_, p.c_str());
    setrealvarbyname(flat_, (p + "NFOLDS").c_str(), 1.0f);
    settextvarbyname(flat_, (p + "I1$").c_str(), "(,5.00)");
  }
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  // All twelve vote for the first piece; each round gives it the next one,
  // so it ends with the twelfth: the votes past the tenth were kept.
  EXPECT_EQ(d->partnumraw, 12);
  ASSERT_NE(d->next, nullptr);
  EXPECT_EQ(d->next->partnumraw, 0);
  EXPECT_EQ(partflag_, 1);
}

TEST_F(Unfolded, BoardBuildUp) {
  definevarbyname(flat_, "BRD.");
  for (int i = 1; i <= 2; ++i) {
    const std::string p = "BRD.LIN" + std::to_string(i) + ".";
    definevarbyname(flat_, p.c_str());
    setrealvarbyname(flat_, (p + "CAL").c_str(), 0.2f * i);
    settextvarbyname(flat_, (p + "BRD$").c_str(), ("KRAFT" + std::to_string(i)).c_str());
    setrealvarbyname(flat_, (p + "COLOR").c_str(), 255.0f * i);
  }
  definevarbyname(flat_, "BRD.MED1.");
  setrealvarbyname(flat_, "BRD.MED1.CAL", 3.0f);
  settextvarbyname(flat_, "BRD.MED1.BRD$", "");
  setrealvarbyname(flat_, "BRD.WOPT", 40000.0f);
  setrealvarbyname(flat_, "BRD.OIMH", 0.05f);
  setrealvarbyname(flat_, "WGHARA", 0.1f);
  flat_->unitscale = 25.4f;
  zboardbuild b;
  readboardbuild(flat_, &b);
  EXPECT_EQ(b.nliners, 2);
  EXPECT_EQ(b.liners[1].name, "KRAFT2");
  EXPECT_FLOAT_EQ(b.liners[1].caliper, 0.4f);
  EXPECT_EQ(b.liners[1].colour, 510);
  // A medium with a caliper and an empty name stops the loop, caliper kept.
  EXPECT_EQ(b.nmediums, 0);
  EXPECT_FLOAT_EQ(b.mediums[0].caliper, 3.0f);
  EXPECT_EQ(b.wopt, 0);
  EXPECT_FLOAT_EQ(b.outimh, 0.0f);
  EXPECT_NEAR(b.weight, 488.24277f, 1e-3f);
  zfolddesign d;
  int draw = 1;
  d.reals3[1] = 7.0f;
  EXPECT_TRUE(showflute(&d, &draw));
  EXPECT_EQ(draw, 0);
  d.reals3[1] = 6.5f;
  EXPECT_FALSE(showflute(&d, &draw));
  d.board.nmediums = 1;
  EXPECT_FALSE(showflute(&d, &draw));
  EXPECT_EQ(draw, 1);
}

TEST_F(Unfolded, TheFirstDesignMakesUnfoldedWhenItIsMissing) {
  zitemtree* u = findsubsection(doc_->rootsection, "UNFOLDED");
  unlinktreenode(u);
  ideletetree_impl(&u);
  box(0, 0, 10, 10);
  zfolddesign* d = convert();
  ASSERT_NE(d, nullptr);
  u = findsubsection(doc_->rootsection, "UNFOLDED");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->firstnum, 300);
  EXPECT_EQ(d->facesection->firstnum, 10);
  EXPECT_EQ(findsubsection(d->facesection, "FACE1")->firstnum, 10);
}

TEST_F(Unfolded, SectionLookups) {
  strip(3, 100, 100);
  zfolddesign* d = convert();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(getfacebynumber(d, 0), d->facelist);
  EXPECT_EQ(getfacebynumber(d, 2), d->facelist->next);
  EXPECT_EQ(getfacebynumber(d, 4), nullptr);
  EXPECT_EQ(facefromface(d->facelist, 0), nullptr);
  EXPECT_EQ(facefromface(d->facelist, 1), d->facelist);
  EXPECT_EQ(faceindex(d->facelist, d->facelist->next->next), 3);
  EXPECT_EQ(getfolddesign(doc_, 0), d);
  EXPECT_EQ(getfolddesign(doc_, 2), nullptr);
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) f->facesection = nullptr;
  d->facesection = nullptr;
  findunfoldedsecs(doc_);
  ASSERT_NE(d->facesection, nullptr);
  getfacesec(doc_, d);
  EXPECT_NE(d->facelist->next->facesection, nullptr);
  findfacesecs(doc_, d);
  EXPECT_NE(d->facelist->outlinesection, nullptr);
  EXPECT_NE(d->facelist->printitems, nullptr);
  // A missing face section raises the limit check.
  zitemtree* f2 = d->facelist->next->facesection;
  unlinktreenode(f2);
  ideletetree_impl(&f2);
  EXPECT_THROW(findfacesecs(doc_, d), std::exception);
  EXPECT_NE(d->facelist->facesection, nullptr);
}

TEST_F(Unfolded, AnEmptyDesignSectionShowsAnEarlierOne) {
  zfolddesign* a = design({foldtest::square(0, 0, 10)});
  zfolddesign* b = design({foldtest::square(0, 0, 10)});
  zfolddesign* c = design({foldtest::square(0, 0, 10)});
  ASSERT_TRUE(adddessec(doc_, a));
  ASSERT_TRUE(adddessec(doc_, b));
  ASSERT_TRUE(adddessec(doc_, c));
  // The third design's section emptied: it shows the second's faces.
  zitemtree* face = findsubsection(c->facesection, "FACE1");
  ASSERT_NE(face, nullptr);
  unlinktreenode(face);
  ideletetree_impl(&face);
  c->designnumber = 3;
  EXPECT_EQ(getdessec(doc_, c), b->facesection);
  EXPECT_EQ(c->designnumber, 2);
  trimunfoldedsecs(doc_, 1);
  zitemtree* u = findsubsection(doc_->rootsection, "UNFOLDED");
  EXPECT_NE(findsubsection(u, "D1"), nullptr);
  EXPECT_EQ(findsubsection(u, "D2"), nullptr);
  EXPECT_EQ(findsubsection(u, "D3"), nullptr);
}

TEST(FoldList, LongNamesAreKeptWhole) {
  zlineitem* i = newlinexy(0, 0, 10, 0);
  i->typecode = 2;
  const std::string name(300, 'N');
  zfold* f = buildfoldlist({i}, {name});
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::string(f->name), name);
  freefoldlist(&f);
}

// With the recorded fold lines a chain runs the way the design drew its
// longest line, and is named after the recorded line its naming item lies
// on: the first on a saved fold, or a line drawn under it that continues a
// saved fold when its own does not.
TEST(FoldList, RecordedFoldLinesOrientAndNameTheChains) {
  auto crease = [](float x0, float y0, float x1, float y1) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->typecode = 2;
    return static_cast<zitem*>(l);
  };
  struct Case {
    std::vector<zfoldname> saved;
    bool duplicate;  // a line named "UNDER" lies under the long one
    const char* name;
    int found;
  } cases[] = {
      {{}, false, "N0", 0},
      {{{1, 1, "N1"}}, false, "N1", 1},
      {{{1, 1, "UNDER"}}, true, "UNDER", 1},
      {{{1, 1, "N9"}}, true, "N0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zfoldlinetable table;
    // The short line is drawn leftwards, the long one rightwards.
    zitem* a = crease(3, 0, 0, 0);
    zitem* b = crease(3, 0, 10, 0);
    table.record("N0", a, c.saved);
    table.record("N1", b, c.saved);
    if (c.duplicate) table.record("UNDER", b, c.saved);
    int found = -1;
    zfold* f = buildfoldlist({a, b}, {"N0", "N1"}, nullptr, &c.saved, &table, &found);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->masterlink, nullptr);
    EXPECT_NEAR(f->start[0], 0.0f, 1e-4f);
    EXPECT_NEAR(f->end[0], 10.0f, 1e-4f);
    ASSERT_NE(f->name, nullptr);
    EXPECT_STREQ(f->name, c.name);
    EXPECT_EQ(found, c.found);
    freefoldlist(&f);
  }
  // A longer line drawn under the crease that continues a saved fold names
  // it when the crease's own line does not.
  {
    const std::vector<zfoldname> saved{{1, 1, "UNDER"}};
    zfoldlinetable table;
    zitem* b = crease(3, 0, 10, 0);
    zitem* under = crease(3, 0, 12, 0);
    table.record("N1", b, saved);
    table.record("UNDER", under, saved);
    idelitemlist_impl(&under);
    int found = 0;
    zfold* f = buildfoldlist({b}, {"N1"}, nullptr, &saved, &table, &found);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->name, "UNDER");
    EXPECT_EQ(found, 1);
    freefoldlist(&f);
  }
  // Without the table the chain keeps the way it was joined.
  zfold* f = buildfoldlist({crease(3, 0, 0, 0), crease(3, 0, 10, 0)}, {"N0", "N1"});
  ASSERT_NE(f, nullptr);
  EXPECT_NEAR(f->start[0], 10.0f, 1e-4f);
  freefoldlist(&f);
}

// Arcs of radius r about (cx, cy) from angle a0 on by the sweep.
zitem* arcitem(float cx, float cy, float r, float a0, float sweep, int16_t rule) {
  zlineitem* l = newlinexy(cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a0 + sweep),
                           cy + r * std::sin(a0 + sweep));
  l->geom.radius = r;
  l->geom.centrex = cx;
  l->geom.centrey = cy;
  l->geom.sweep = sweep;
  l->geom.length = r * std::fabs(sweep);
  l->typecode = rule;
  return l;
}

// A crease bending round with tight arcs that closes, or runs on for more
// than three times its radius, with no cut ending on it, rings a hole: it
// is no fold line. A cut ending on it keeps it; a short bend stays a fold.
TEST(FoldList, CreaseRingsThatNoCutEndsOnMakeNoFold) {
  const float q = 1.5707964f;
  struct Case {
    const char* what;
    int quarters;   // quarter arcs of the crease, radius 15 round the origin
    bool slit;      // a cut from the hole out to the crease
    int folds;
  } cases[] = {
      {"ring", 4, false, 0},
      // Kept as a ring a cut ends on, yet bending too far round (its chord
      // is under 0.853 of its length) to fold.
      {"ring with a slit ending on it", 4, true, 0},
      // Split where the slit ends: the half before it goes, the quarter
      // after it folds.
      {"three quarters with a slit", 3, true, 1},
      {"half ring", 2, false, 0}, {"quarter", 1, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<zitem*> creases;
    for (int k = 0; k < c.quarters; ++k) creases.push_back(arcitem(0, 0, 15, k * q, q, 2));
    std::vector<zitem*> cuts;
    for (int k = 0; k < 4; ++k) cuts.push_back(arcitem(0, 0, 10, k * q, q, 1));
    if (c.slit) {
      zlineitem* l = newlinexy(-10, 0, -15, 0);
      l->typecode = 1;
      cuts.push_back(l);
    }
    zfold* f = buildfoldlist(creases, {}, &cuts);
    int n = 0;
    for (zfold* x = f; x != nullptr; x = x->masterlink) ++n;
    EXPECT_EQ(n, c.folds);
    freefoldlist(&f);
    for (zitem* i : cuts) idelitemlist_impl(&i);
  }
}

TEST(FaceOutline, GapMakesItMultiloop) {
  zitem* a = foldtest::square(0, 0, 10);
  EXPECT_EQ(checkfaceoutline(a), 1);
  asline(a)->geom.endx += 0.01f;
  EXPECT_EQ(checkfaceoutline(a), 2);
  idelitemlist_impl(&a);
}

}  // namespace

namespace {

TEST_F(Unfolded, CrossingCreasesBecomeFourNumberedFolds) {
  box(0, 0, 100, 60);
  rule(0, 30, 100, 30, 2);
  rule(50, 0, 50, 60, 2);
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(count(d->facelist), 4);
  ASSERT_EQ(count(d->foldlist), 4);
  std::vector<std::string> names;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    ASSERT_NE(f->name, nullptr);
    names.push_back(f->name);
    EXPECT_NE(f->firstface, f->secondface);
  }
  EXPECT_EQ(names[0], "(,5.00)#1");
  EXPECT_EQ(names[1], "(,5.00)#2");
  EXPECT_EQ(names[2], "(,6.00)#1");
  EXPECT_EQ(names[3], "(,6.00)#2");
}

}  // namespace

namespace {

// A panel of 100 x 60 with one crease across it, listed under a class.
TEST_F(Unfolded, FoldLineClassesDecideWhatFolds) {
  struct Case {
    const char* word;
    bool arc;
    int folds;  // on the panel's crease
  };
  const Case cases[] = {{"KNOCK", false, 0}, {"BREAK", false, 0}, {"TEAR", false, 0},
                        {"TEARV", false, 0}, {"TEARF", false, 1}, {"NORMC", false, 1},
                        {"TEARF", true, 0},  {"OTHER", false, 1}};
  for (const Case& c : cases) {
    discardnewdesigns(doc_);
    newflat();
    next_ = 100;
    box(0, 0, 100, 60);
    if (c.arc) {
      // A shallow arc from (50, 0) to (50, 60) bulging to x = 55.
      zlineitem* l = newlinexy(50, 0, 50, 60);
      const float r = (900.0f + 25.0f) / 10.0f;
      l->geom.radius = r;
      l->geom.centrex = 55 - r;
      l->geom.centrey = 30;
      const float half = std::asin(30.0f / r);
      l->geom.sweep = 2 * half;
      l->geom.length = r * 2 * half;
      l->typecode = 2;
      l->itemnum = 500;
      additemnode(flat_, l, flat_->rootsection, nullptr);
    } else {
      rule(50, 0, 50, 60, 2);
    }
    const std::string word = c.word;
    definevarbyname(flat_, "FOLDA.");
    definevarbyname(flat_, ("FOLDA." + word + ".").c_str());
    setrealvarbyname(flat_, ("FOLDA.N" + word).c_str(), 2.0f);
    settextvarbyname(flat_, ("FOLDA." + word + ".I1$").c_str(), "(,9.00)");
    settextvarbyname(flat_, ("FOLDA." + word + ".I2$").c_str(), "(,5.00)");
    zfolddesign* d = convert();
    ASSERT_NE(d, nullptr) << c.word << code_;
    EXPECT_EQ(count(d->foldlist), c.folds) << c.word;
    if (word == "KNOCK" || word == "TEAR") {
      EXPECT_EQ(count(d->facelist), 1) << c.word;
    }
  }
}

TEST_F(Unfolded, RuleNinetyNineCutsOutsideSkippedSections) {
  rule(0, 0, 100, 0, 99);
  rule(100, 0, 100, 60, 99);
  rule(100, 60, 0, 60, 99);
  rule(0, 60, 0, 0, 99);
  zfolddesign* d = convert();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(count(d->facelist), 1);
  // The same outline inside a section of code 8 is not drawing to fold.
  discardnewdesigns(doc_);
  newflat();
  zitem* sec = newsectionitem();
  std::memcpy(assection(sec)->name, "S         ", 10);
  ashdr(sec)->itemnum = 100;
  ashdr(sec)->typecode = 8;
  zitemtree* node = nullptr;
  additemnode(flat_, sec, flat_->rootsection, &node);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->header, nullptr);
  node->header->classcode = 8;
  for (int k = 0; k < 4; ++k) {
    const float p[5][2] = {{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}};
    zlineitem* l = newlinexy(p[k][0], p[k][1], p[k + 1][0], p[k + 1][1]);
    l->typecode = static_cast<int16_t>(k == 0 ? 99 : 1);
    l->itemnum = static_cast<uint16_t>(100 + k * 100);
    additemnode(flat_, l, node, nullptr);
  }
  EXPECT_EQ(convert(), nullptr);
  EXPECT_EQ(code_, kConvNoOutline);
}

TEST_F(Unfolded, CreasesShortOfTheCutsAndInPiecesFoldAsOne) {
  // 1.0 short at both ends, drawn in two pieces with a gap of 3.
  box(0, 0, 100, 60);
  rule(50, 1, 50, 28.5f, 2);
  rule(50, 31.5f, 50, 59, 2);
  zfolddesign* d = convert();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(count(d->facelist), 2);
  ASSERT_EQ(count(d->foldlist), 1);
  EXPECT_NEAR(listlength(d->foldlist->items), 60.0f, 1e-3);
}

}  // namespace

namespace {

// A rule-type entry of the flat design.
void ruletype(zdoc_tag* d, int i, std::initializer_list<std::pair<const char*, float>> members) {
  deftypesrecord(d);
  const std::string rec = "TYPES.TP" + std::to_string(i) + ".";
  definevarbyname(d, rec.c_str());
  for (const auto& m : members) setrealvarbyname(d, (rec + m.first).c_str(), m.second);
  float n = 0;
  getrealvarbyname(d, "TYPES.NTYPE", &n);
  if (n < static_cast<float>(i)) setrealvarbyname(d, "TYPES.NTYPE", static_cast<float>(i));
  clearmsg();
}

TEST_F(Unfolded, SpecialRulesFoldAsTheRulesTheyDraw) {
  struct Case {
    const char* what;
    bool defined;
    float cut, gap;
    int folds;
  };
  const Case cases[] = {
      {"a perforated crease", true, 4, 1, 1},
      {"damaged lengths", true, 0, 0, -1},
      {"no rule type", false, 4, 1, 0},
  };
  for (const Case& c : cases) {
    discardnewdesigns(doc_);
    newflat();
    next_ = 100;
    if (c.defined) ruletype(flat_, 1, {{"TCODE", 41}, {"GENTP", 2}, {"CUT", c.cut}, {"GAP", c.gap}, {"LAND", 0}});
    box(0, 0, 100, 60);
    rule(50, 0, 50, 60, 41);
    zfolddesign* d = convert();
    ASSERT_NE(d, nullptr) << c.what << " " << code_;
    if (c.folds >= 0) {
      EXPECT_EQ(count(d->foldlist), c.folds) << c.what;
      EXPECT_EQ(count(d->facelist), c.folds + 1) << c.what;
    }
  }
}

}  // namespace

namespace {

TEST_F(Unfolded, CurvedCreasesAreStraightenedOrGetTabs) {
  struct Case {
    const char* what;
    float width;  // of the panel, creased at x = 50
    float sag;    // of the arc crease, into the right face
    int folds, faces, tabs;
    bool straight;
  };
  const Case cases[] = {
      {"nearly straight", 100, 0.45f, 1, 2, 0, true},
      {"curved: a tab on each side", 100, 5, 3, 4, 2, false},
      {"a tab crossing the outline", 58, 5, 1, 2, 0, true},
  };
  for (const Case& c : cases) {
    discardnewdesigns(doc_);
    newflat();
    next_ = 100;
    box(0, 0, c.width, 60);
    zlineitem* l = newlinexy(50, 0, 50, 60);
    const float r = (900.0f + c.sag * c.sag) / (2.0f * c.sag);
    const float half = std::asin(30.0f / r);
    l->geom.radius = r;
    l->geom.centrex = 50 + c.sag - r;
    l->geom.centrey = 30;
    l->geom.sweep = 2 * half;
    l->geom.length = r * 2 * half;
    l->typecode = 2;
    l->itemnum = 500;
    additemnode(flat_, l, flat_->rootsection, nullptr);
    zfolddesign* d = convert();
    ASSERT_NE(d, nullptr) << c.what;
    EXPECT_EQ(count(d->foldlist), c.folds) << c.what;
    EXPECT_EQ(count(d->facelist), c.faces) << c.what;
    float area = 0.0f;
    int tabs = 0;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      area += calcchainarea(f->outlineitems);
      if (f->kind == 2) ++tabs;
    }
    EXPECT_EQ(tabs, c.tabs) << c.what;
    EXPECT_NEAR(area, c.width * 60.0f, 3.0f) << c.what;
    zfold* crease = d->foldlist;
    EXPECT_EQ(asline(crease->items)->geom.radius <= 0.0f && crease->items->next == nullptr, c.straight) << c.what;
    if (c.tabs > 0) {
      // Tabs first in the face list, their folds last, flat.
      EXPECT_EQ(d->facelist->kind, 2);
      EXPECT_EQ(crease->firstface->kind, 2);
      EXPECT_EQ(crease->secondface->kind, 2);
      for (zfold* f = crease->masterlink; f != nullptr; f = f->masterlink) {
        EXPECT_FLOAT_EQ(f->angle, 3.1415927f);
        EXPECT_EQ(ashdr(f->items)->typecode, 101);
        EXPECT_NE(f->firstface, f->secondface);
      }
    }
    if (std::string(c.what) == "a tab crossing the outline") {
      EXPECT_EQ(crease->foldkind, 0);
    }
  }
}

TEST_F(Unfolded, ACurvedCreasesTabStandsLowerOnThickerBoard) {
  // The tab's top line stands clear of the crease by less on a board whose
  // crease sinks deeper.
  auto tabheight = [&](float caliper) {
    discardnewdesigns(doc_);
    newflat();
    next_ = 100;
    setrealvarbyname(flat_, "CAL", caliper);
    box(0, 0, 100, 60);
    zlineitem* l = newlinexy(50, 0, 50, 60);
    const float sag = 5.0f, r = (900.0f + sag * sag) / (2.0f * sag), half = std::asin(30.0f / r);
    l->geom.radius = r;
    l->geom.centrex = 50 + sag - r;
    l->geom.centrey = 30;
    l->geom.sweep = 2 * half;
    l->geom.length = r * 2 * half;
    l->typecode = 2;
    l->itemnum = 500;
    additemnode(flat_, l, flat_->rootsection, nullptr);
    zfolddesign* d = convert();
    float h = -1.0f;
    for (zfold* f = d != nullptr ? d->foldlist : nullptr; f != nullptr; f = f->masterlink)
      if (f->items != nullptr && ashdr(f->items)->typecode == 101)
        h = std::max(h, std::fabs(asline(f->items)->geom.startx - 50.0f));
    return h;
  };
  const float thin = tabheight(0.02f), thick = tabheight(0.8f);
  ASSERT_GT(thin, 0.0f);
  ASSERT_GT(thick, 0.0f);
  EXPECT_LT(thick, thin - 0.1f);
}

}  // namespace

namespace {

class UnfoldedNoSettings : public Unfolded {
 protected:
  zfolddesign* convertplain() {
    return iaddunfolded_impl(doc_, nullptr, nullptr, 1, 0, flat_, 0, 0, 0.0f, nullptr, &code_, &errors_, &err24_,
                             &err3_, &partflag_, &imageresult_);
  }
  void fresh() {
    discardnewdesigns(doc_);
    newflat();
    next_ = 100;
  }
};

TEST_F(UnfoldedNoSettings, TheCreaseExtensionIsTheDesigns) {
  struct Case {
    float extcr;  // 0: unset
    float shortby;
    int folds;
  };
  // Unset or 0 the extension is 1.5875.
  for (const Case& c : {Case{0, 1.0f, 1}, Case{0, 2.0f, 0}, Case{3, 2.5f, 1}}) {
    fresh();
    if (c.extcr > 0) {
      definevarbyname(flat_, "FOLDA.");
      setrealvarbyname(flat_, "FOLDA.EXTCR", c.extcr);
    }
    box(0, 0, 100, 60);
    rule(50, c.shortby, 50, 60 - c.shortby, 2);
    zfolddesign* d = convertplain();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(count(d->foldlist), c.folds) << c.extcr << " " << c.shortby;
    EXPECT_NEAR(doc_->foldmodel->extendcrease, c.extcr > 0 ? c.extcr : 1.5875f, 1e-6);
  }
}

TEST_F(UnfoldedNoSettings, LinesOfVeryLongSectionPathsHaveNoClass) {
  // 26 nested sections: a path of 285 characters.
  zitemtree* node = flat_->rootsection;
  std::string path;
  for (int k = 0; k < 26; ++k) {
    zitem* sec = newsectionitem();
    char name[11];
    std::snprintf(name, sizeof name, "SECTION%03d", k);
    std::memcpy(assection(sec)->name, name, 10);
    ashdr(sec)->itemnum = 100;
    zitemtree* inner = nullptr;
    additemnode(flat_, sec, node, &inner);
    ASSERT_NE(inner, nullptr);
    node = inner;
    path += (path.empty() ? "" : ":") + std::string(name);
  }
  ASSERT_GE(path.size(), 256u);
  box(0, 0, 100, 60);
  zlineitem* l = newlinexy(50, 0, 50, 60);
  l->typecode = 2;
  l->itemnum = 100;
  additemnode(flat_, l, node, nullptr);
  definevarbyname(flat_, "FOLDA.");
  definevarbyname(flat_, "FOLDA.KNOCK.");
  setrealvarbyname(flat_, "FOLDA.NKNOCK", 1.0f);
  settextvarbyname(flat_, "FOLDA.KNOCK.I1$", ("(" + path + ",1.00)").c_str());
  zfolddesign* d = convertplain();
  ASSERT_NE(d, nullptr);
  // Not found as a knock-down line: it folds.
  EXPECT_EQ(count(d->foldlist), 1);
}

TEST_F(Unfolded, StoredClassSelectionsAndListsClassTheirLines) {
  box(0, 0, 100, 60);        // items 100 to 400
  rule(25, 0, 25, 60, 2);    // 500: knock-down by the stored selection
  rule(50, 0, 50, 60, 2);    // 600: tear line by the list
  rule(75, 0, 75, 60, 2);    // 700: a fold
  initenviron(flat_, flat_->rootsection, &flat_->workenv);
  definevarbyname(flat_, "FOLDA.");
  definevarbyname(flat_, "FOLDA.KNOCK.");
  settextvarbyname(flat_, "FOLDA.KNOCK.S1$", "(,5)");
  EXPECT_EQ(togglefoldselection(kFoldKnock, flat_, "(,5.00)", 0), 1);
  definevarbyname(flat_, "FOLDA.TEAR.");
  setrealvarbyname(flat_, "FOLDA.NTEAR", 1.0f);
  settextvarbyname(flat_, "FOLDA.TEAR.I1$", "(,6.00)");
  clearmsg();
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(count(d->foldlist), 1);
  EXPECT_NEAR(d->foldlist->start[0], 75.0f, 1e-3f);
  EXPECT_EQ(count(d->facelist), 2);
  EXPECT_TRUE(msgok());
}

// Special rules of the kinds that are not expanded: a side bevel cuts, an
// edge band cuts as a window's edge, a tear tape neither cuts nor folds, a
// recompense folds along its line. The rule closes the outline's right side,
// or creases its middle.
TEST_F(Unfolded, SpecialRuleKindsCutFoldOrGoAside) {
  struct Case {
    const char* member;
    bool side;  // drawn as the right side of the outline, else across it
    bool built;
    int faces, folds;
  };
  for (const Case& c : {Case{"RECOMP", false, true, 2, 1}, Case{"EDGEBD", true, true, 1, 0},
                        Case{"TEARTP", true, false, 0, 0}, Case{"SIDBEV", true, true, 1, 0}}) {
    freedoc(flat_);
    std::memset(flat_, 0, sizeof(zdoc_tag));
    initdoc(flat_);
    flat_->loaded = 1;
    flat_->unitscale = 1.0f;
    if (flat_->rootsection == nullptr) flat_->rootsection = newnamedtreenode("");
    next_ = 100;
    deftypesrecord(flat_);
    definevarbyname(flat_, "TYPES.TP1.");
    setrealvarbyname(flat_, "TYPES.TP1.TCODE", 41);
    setrealvarbyname(flat_, "TYPES.TP1.GENTP", 2);
    setrealvarbyname(flat_, (std::string("TYPES.TP1.") + c.member).c_str(), 1.0f);
    setrealvarbyname(flat_, "TYPES.TP1.WIDTH", 1.0f);
    setrealvarbyname(flat_, "TYPES.NTYPE", 1);
    clearmsg();
    rule(0, 0, 100, 0);
    rule(100, 60, 0, 60);
    rule(0, 60, 0, 0);
    if (c.side) {
      rule(100, 0, 100, 60, 41);
    } else {
      rule(100, 0, 100, 60);
      rule(50, 0, 50, 60, 41);
    }
    zfolddesign* d = convert();
    EXPECT_EQ(code_ == 0, c.built) << c.member << " " << code_;
    if (c.built) {
      ASSERT_NE(d, nullptr) << c.member;
      EXPECT_EQ(d->next, nullptr) << c.member;
      EXPECT_EQ(count(d->facelist), c.faces) << c.member;
      EXPECT_EQ(count(d->foldlist), c.folds) << c.member;
    }
    discardnewdesigns(doc_);
    idelitemlist_impl(&errors_);
    idelitemlist_impl(&err24_);
    idelitemlist_impl(&err3_);
    clearmsg();
  }
}

// A recompense rule folds as rule 108, or 109 when its side flag is set.
TEST_F(Unfolded, ARecompenseRulesSideFlagFoldsItTheOtherWay) {
  for (float side : {0.0f, 1.0f}) {
    SCOPED_TRACE(side);
    discardnewdesigns(doc_);
    newflat();
    next_ = 100;
    ruletype(flat_, 1, {{"TCODE", 41}, {"GENTP", 2}, {"RECOMP", 1}, {"WIDTH", 1}, {"VSIDE", side}});
    box(0, 0, 100, 60);
    rule(50, 0, 50, 60, 41);
    zfolddesign* d = convert();
    ASSERT_NE(d, nullptr) << code_;
    ASSERT_EQ(count(d->foldlist), 1);
    ASSERT_NE(d->foldlist->items, nullptr);
    EXPECT_EQ(ashdr(d->foldlist->items)->typecode, side > 0 ? 109 : 108);
    idelitemlist_impl(&errors_);
    clearmsg();
  }
}

TEST_F(Unfolded, PrintArrowSectionsNeitherCutNorFold) {
  box(0, 0, 100, 60);
  zitem* sec = newsectionitem();
  std::memcpy(assection(sec)->name, "ARROWS    ", 10);
  ashdr(sec)->itemnum = 900;
  ashdr(sec)->typecode = 908;
  zitemtree* inner = nullptr;
  additemnode(flat_, sec, flat_->rootsection, &inner);
  ASSERT_NE(inner, nullptr);
  inner->header->classcode = 908;
  zlineitem* l = newlinexy(50, 0, 50, 60);
  l->typecode = 2;
  l->itemnum = 100;
  additemnode(flat_, l, inner, nullptr);
  zitem* arrow = nullptr;
  allocitem(&arrow, ITEM_ARROW);
  zarrowitem* a = static_cast<zarrowitem*>(arrow);
  a->start = {20, 20};
  a->end = {40, 20};
  a->headsize = 0.1f;
  a->headflags = 8;
  a->typecode = 1;
  a->itemnum = 200;
  additemnode(flat_, arrow, inner, nullptr);
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->next, nullptr);
  EXPECT_EQ(count(d->facelist), 1);
  EXPECT_EQ(count(d->foldlist), 0);
}

}  // namespace

TEST_F(Unfolded, KnockBreakAndUnexpandedSpecialRulesByClass) {
  // A line across a 100 x 60 panel beside a crease at x = 75: a crease, or
  // a special rule of a kind that is expanded only as a V tear line, drawn
  // by its generic rule. A cut across the panel parts it into two pieces,
  // counted together here.
  struct Case {
    const char* what;
    int16_t code;      // 2 a crease, 41 the special rule
    float gentype;
    const char* word;  // the class listing the line, or none
    int faces, folds;
    float area;
    int designs = 1;
  };
  const Case cases[] = {
      {"knock-down crease", 2, 0, "KNOCK", 2, 1, 6000},
      {"break crease", 2, 0, "BREAK", 2, 1, 3000},
      {"special crease", 41, 2, nullptr, 3, 2, 6000},
      {"special cut", 41, 1, nullptr, 3, 1, 6000, 2},
      {"special normal crease", 41, 1, "NORMC", 3, 2, 6000},
      {"special tear line", 41, 2, "TEAR", 2, 1, 6000},
      {"special knock-down line", 41, 2, "KNOCK", 2, 1, 6000},
      {"special V tear line", 41, 2, "TEARV", 2, 1, 6000},
  };
  for (const Case& c : cases) {
    discardnewdesigns(doc_);
    freedoc(flat_);
    std::memset(flat_, 0, sizeof(zdoc_tag));
    initdoc(flat_);
    flat_->loaded = 1;
    flat_->unitscale = 1.0f;
    if (flat_->rootsection == nullptr) flat_->rootsection = newnamedtreenode("");
    next_ = 100;
    if (c.code == 41) ruletype(flat_, 1, {{"TCODE", 41}, {"GENTP", c.gentype}});
    box(0, 0, 100, 60);
    rule(50, 0, 50, 60, c.code);  // (,5.00)
    rule(75, 0, 75, 60, 2);
    if (c.word != nullptr) {
      const std::string word = c.word;
      definevarbyname(flat_, "FOLDA.");
      definevarbyname(flat_, ("FOLDA." + word + ".").c_str());
      setrealvarbyname(flat_, ("FOLDA.N" + word).c_str(), 1.0f);
      settextvarbyname(flat_, ("FOLDA." + word + ".I1$").c_str(), "(,5.00)");
    }
    zfolddesign* d = convert();
    ASSERT_NE(d, nullptr) << c.what << " " << code_;
    // The designs, without the pieces of one that tears apart.
    float area = 0.0f;
    int designs = 0, faces = 0, folds = 0;
    for (zfolddesign* e = d; e != nullptr; e = e->next) {
      if (e->tearpart > 0) continue;
      ++designs;
      for (zfoldface* f = e->facelist; f != nullptr; f = f->next) area += calcchainarea(f->outlineitems);
      faces += count(e->facelist);
      folds += count(e->foldlist);
    }
    EXPECT_EQ(designs, c.designs) << c.what;
    EXPECT_NEAR(area, c.area, 1.0f) << c.what;
    EXPECT_EQ(faces, c.faces) << c.what;
    EXPECT_EQ(folds, c.folds) << c.what;
    idelitemlist_impl(&errors_);
    clearmsg();
  }
}

TEST_F(Unfolded, LinesOverTwoPiecesAndTheGapPartEachPiece) {
  // Two panels one above the other; a break line at x = 50 and a crease at
  // x = 75 each drawn once over both and the gap between them.
  box(0, 0, 100, 60);
  box(0, 80, 100, 60);
  rule(50, 0, 50, 140, 2);  // (,9.00)
  rule(75, 0, 75, 140, 2);
  definevarbyname(flat_, "FOLDA.");
  definevarbyname(flat_, "FOLDA.BREAK.");
  setrealvarbyname(flat_, "FOLDA.NBREAK", 1.0f);
  settextvarbyname(flat_, "FOLDA.BREAK.I1$", "(,9.00)");
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->next, nullptr);
  EXPECT_EQ(d->next->next, nullptr);
  for (zfolddesign* x = d; x != nullptr; x = x->next) {
    // Each panel folds at x = 75 and is parted at x = 50, its part beyond
    // the break cut off from the fold.
    float area = 0.0f;
    for (zfoldface* f = x->facelist; f != nullptr; f = f->next) area += calcchainarea(f->outlineitems);
    EXPECT_EQ(count(x->foldlist), 1);
    EXPECT_EQ(count(x->facelist), 2);
    EXPECT_NEAR(area, 3000.0f, 1.0f);
  }
}

// A listed tear line across the second face: the design keeps its extra
// groups and the face draws the tear as an inside line.
TEST_F(Unfolded, TearLineDrawnOnItsFace) {
  box(0, 0, 100, 60);      // items 100 to 400
  rule(30, 0, 30, 60, 2);  // 500: a fold
  rule(65, 0, 65, 60, 2);  // 600: a tear line by the list
  definevarbyname(flat_, "FOLDA.");
  definevarbyname(flat_, "FOLDA.TEAR.");
  setrealvarbyname(flat_, "FOLDA.NTEAR", 1.0f);
  settextvarbyname(flat_, "FOLDA.TEAR.I1$", "(,6.00)");
  clearmsg();
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(count(d->foldlist), 1);
  EXPECT_NE(d->extragroups, nullptr);
  int ontear = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next)
    for (const zitem* i = f->insidelines; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE && std::fabs(asline(i)->geom.startx - 65.0f) < 0.01f &&
          std::fabs(asline(i)->geom.endx - 65.0f) < 0.01f)
        ++ontear;
  EXPECT_GE(ontear, 1);
  EXPECT_TRUE(msgok());
}

namespace {

// A flat design folded before keeps its animation and view in its own
// variables; folding it into an empty 3D document again brings both back,
// while a design added beside others leaves the document's view alone.
TEST_F(Unfolded, TheFirstDesignBringsBackItsKeptAnimationAndView) {
  strip(2, 100, 100);
  definevarbyname(flat_, "FOLDA.");
  setrealvarbyname(flat_, "FOLDA.VANGLE", 75.0f);
  setrealvarbyname(flat_, "FOLDA.VELEV", 20.0f);
  definevarbyname(flat_, "ANIM.");
  definevarbyname(flat_, "ANIM.R1.");
  setrealvarbyname(flat_, "ANIM.R1.TIME", 2.0f);
  settextvarbyname(flat_, "ANIM.R1.F1$", "1 1 1.0");
  zview_tag* view = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
  float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
  zfolddesign* d = iaddunfolded_impl(doc_, view, nullptr, 1, 0, flat_, 0, 0, 0.0f, settings, &code_, &errors_,
                                     &err24_, &err3_, nullptr, nullptr);
  ASSERT_NE(d, nullptr);
  z3danimation* a = findanimation(doc_, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->framecount, 2);
  ASSERT_NE(a->ahead, nullptr);
  EXPECT_EQ(a->ahead->duration, 2.0f);
  float vangle = 0, velev = 0;
  getrealvarbyname(doc_, "FOLD.VANGLE", &vangle);
  getrealvarbyname(doc_, "FOLD.VELEV", &velev);
  EXPECT_EQ(vangle, 75.0f);
  EXPECT_EQ(velev, 20.0f);
  EXPECT_NEAR(view->camera.azimuth, 75.0f * 0.01745329f, 1e-4f);
  EXPECT_EQ(view->savedanglesset, 1);

  // A second design: the document's view and animation stay as they are.
  // (The first is no longer the conversion's latest, which a new one replaces.)
  foldstate(doc_)->newdesigns = nullptr;
  setrealvarbyname(flat_, "FOLDA.VANGLE", 10.0f);
  const float azimuth = view->camera.azimuth;
  ASSERT_NE(iaddunfolded_impl(doc_, view, nullptr, 1, 0, flat_, 0, 0, 0.0f, settings, &code_, &errors_, &err24_,
                              &err3_, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(view->camera.azimuth, azimuth);
  getrealvarbyname(doc_, "FOLD.VANGLE", &vangle);
  EXPECT_EQ(vangle, 75.0f);
  EXPECT_EQ(findanimation(doc_, 0), a);
  clearmsg();
  std::free(view);
}

}  // namespace

namespace {

void addcolour(zdoc_tag* d, int n, float c, float m, float y, float k) {
  zcolourentry e{};
  e.cyan = c;
  e.magenta = m;
  e.yellow = y;
  e.black = k;
  deftypesrecord(d);
  writecolourentry(d, n, &e);
}

// The colour classes of the print groups anywhere under a section.
void colourclasses(zitemtree* sec, std::vector<int>* out) {
  foreachsectionentry(sec, [&](zitemtree* n) {
    if (n->header == nullptr) return;
    if (n->header->classcode > 1000 && n->header->classcode < 2000) out->push_back(n->header->classcode);
    colourclasses(n, out);
  });
}

}  // namespace

TEST_F(Unfolded, TheFacesPrintTakesTheColoursOfTheNewDocument) {
  // The flat design's colour 1 is the 3D document's colour 2: its print
  // groups on the faces follow.
  addcolour(flat_, 1, 0, 100, 0, 0);
  addcolour(doc_, 1, 50, 0, 0, 0);
  addcolour(doc_, 2, 0, 100, 0, 0);
  strip(2, 100, 100);
  zitemtree* art = addsubsection(flat_, flat_->rootsection, "ART", next_, 1001);
  next_ += 100;
  art->header->stroke = 10;
  const float p[5][2] = {{20, 20}, {60, 20}, {60, 60}, {20, 60}, {20, 20}};
  for (int k = 0; k < 4; ++k) {
    zlineitem* l = newlinexy(p[k][0], p[k][1], p[k + 1][0], p[k + 1][1]);
    l->typecode = 3;
    l->itemnum = static_cast<uint16_t>(100 + 10 * k);
    additemnode(flat_, l, art, nullptr);
  }
  zfolddesign* d = convert();
  ASSERT_NE(d, nullptr);
  std::vector<int> classes;
  colourclasses(d->facesection, &classes);
  ASSERT_FALSE(classes.empty());
  for (int c : classes) EXPECT_EQ(c, 1002);
  EXPECT_TRUE(msgok());
}

TEST_F(Unfolded, ANewDocumentGetsItsRuleTypeRecord) {
  ASSERT_FALSE(varexists(doc_, "TYPES."));
  box(0, 0, 100, 100);
  ASSERT_NE(convert(), nullptr);
  EXPECT_TRUE(varexists(doc_, "TYPES."));
  float n = -1.0f;
  EXPECT_EQ(getrealvarbyname(doc_, "TYPES.NTYPE", &n), 1);
}

TEST_F(Unfolded, RulesDrawnOverOneAnotherCountOnce) {
  // Each cut drawn twice, one side also as two overlapping pieces, and the
  // crease drawn twice, one copy longer than the other.
  strip(2, 100, 100);
  box(0, 0, 200, 100);
  rule(0, 0, 120, 0);
  rule(80, 0, 200, 0);
  rule(100, 0, 100, 100, 2);
  rule(100, 10, 100, 90, 2);
  zfolddesign* d = convert(1);
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->next, nullptr);
  EXPECT_EQ(count(d->foldlist), 1);
  ASSERT_EQ(count(d->facelist), 2);
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    EXPECT_NEAR(calcchainarea(f->outlineitems), 10000.0f, 1.0f);
  }
  ASSERT_NE(d->foldlist->name, nullptr);
  EXPECT_EQ(std::string(d->foldlist->name).substr(0, 2), "(,");
}

TEST_F(Unfolded, AnOutlineOverItselfAsLongAsAFifthOfTheOthersMakesOnePiece) {
  // Two boxes and, apart, a figure eight of unequal lobes: long beside the
  // boxes, the design is not told apart; beside larger boxes, or as a
  // sliver, it is only dropped.
  struct Case {
    const char* what;
    float boxsize;
    float eightscale;
    int designs;
  };
  const Case cases[] = {
      {"long figure eight", 100.0f, 2.0f, 1},
      {"short beside large boxes", 600.0f, 2.0f, 2},
      {"a sliver", 100.0f, 0.5f, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    discardnewdesigns(doc_);
    idelitemlist_impl(&errors_);
    newflat();
    box(0, 0, c.boxsize, c.boxsize);
    box(2 * c.boxsize, 0, c.boxsize, c.boxsize);
    const zcoord_tag eight[4] = {{0, 0}, {100, 100}, {100, 0}, {0, 80}};
    const float x0 = 4 * c.boxsize;
    for (int k = 0; k < 4; ++k) {
      const zcoord_tag a = eight[k], b = eight[(k + 1) % 4];
      rule(x0 + a.x * c.eightscale, a.y * c.eightscale, x0 + b.x * c.eightscale, b.y * c.eightscale);
    }
    zfolddesign* d = convert(1);
    EXPECT_EQ(code_, 0);
    int n = 0;
    for (zfolddesign* x = d; x != nullptr; x = x->next) ++n;
    EXPECT_EQ(n, c.designs);
  }
}

TEST_F(Unfolded, StrayWallsOfANotchAreItsOwnCut) {
  // A notch rule 2 wide (board 2 thick, a 45 degree groove) inside a small
  // box; a cut from its end within the width is the notch's wall, one
  // reaching farther a stray.
  setrealvarbyname(flat_, "CAL", 2.0f);
  deftypesrecord(flat_);
  definevarbyname(flat_, "TYPES.TP1.");
  setrealvarbyname(flat_, "TYPES.TP1.TCODE", 41.0f);
  setrealvarbyname(flat_, "TYPES.TP1.HNOTCH", 1.0f);
  setrealvarbyname(flat_, "TYPES.TP1.VANGLE", 45.0f);
  setrealvarbyname(flat_, "TYPES.TP1.WIDTH", 2.0f);
  setrealvarbyname(flat_, "TYPES.NTYPE", 1.0f);
  clearmsg();
  loadruletypes(flat_);
  for (float reach : {1.5f, 3.0f}) {
    SCOPED_TRACE(reach);
    discardnewdesigns(doc_);
    idelitemlist_impl(&errors_);
    idelitemlist_impl(&err24_);
    idelitemlist_impl(&err3_);
    ideletetree_impl(&flat_->rootsection);
    flat_->rootsection = newnamedtreenode("");
    box(0, 0, 20, 20);
    rule(10, 2, 10, 8, 41);
    rule(10, 8, 10 + reach, 12);
    zfolddesign* d = convert(1);
    if (reach < 2.0f) {
      EXPECT_EQ(code_, 0);
      EXPECT_NE(d, nullptr);
      EXPECT_EQ(errors_, nullptr);
    } else {
      EXPECT_EQ(code_, 11);
      EXPECT_EQ(d, nullptr);
    }
  }
}

TEST_F(Unfolded, AViewAlreadyPlacedIsFittedToTheNewDesigns) {
  // A design beside one already there (the first design of a document
  // takes the flat design's kept view instead).
  box(0, 0, 100, 100);
  ASSERT_NE(convert(), nullptr);
  foldstate(doc_)->newdesigns = nullptr;
  struct Case {
    float distance;
    bool fitted;
  };
  for (const Case c : {Case{5.0f, true}, Case{0.0f, false}, Case{2e10f, false}, Case{NAN, false}}) {
    SCOPED_TRACE(c.distance);
    zview_tag* view = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
    view->winwidth = 400;
    view->winheight = 300;
    view->camera.distance = c.distance;
    view->camera.viewangle = 0.5f;
    view->camera.perspective = 1;
    view->drag.startx = 12;
    float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
    ASSERT_NE(iaddunfolded_impl(doc_, view, nullptr, 1, 0, flat_, 0, 0, 0.0f, settings, &code_, &errors_, &err24_,
                                &err3_, nullptr, nullptr),
              nullptr);
    if (c.fitted) {
      // Fitted and marked as fitted automatically; no face is meshed here
      // to measure, so the distance itself stays.
      EXPECT_EQ(view->fitstate, 1);
      EXPECT_EQ(view->camera.distance, c.distance);
    } else {
      EXPECT_EQ(view->fitstate, 0);
      EXPECT_EQ(view->camera.distance, 0.0f);
    }
    EXPECT_EQ(view->drag.startx, -1);
    std::free(view);
  }
  clearmsg();
}

TEST_F(Unfolded, RasterImagesOfTheDesignAreLaidOnTheFacesTheyCover) {
  // A picture in a graphics section over the fold of a strip: each panel
  // takes a clip group with its own part, placed in the faces' frame.
  strip(2, 100, 100);
  zitemtree* graphics = addsubsection(flat_, flat_->rootsection, "GRAPHICS", next_, 12);
  next_ += 100;
  zimageitem* im = newimage(100, 50, 8, 100, 2);
  im->corners[0] = {50, 20};
  im->corners[1] = {150, 20};
  im->corners[2] = {50, 70};
  im->corners[3] = {150, 70};
  im->fourcorner = 1;
  additemnode(flat_, im, graphics, nullptr);
  zfolddesign* d = convert();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(count(d->facelist), 2);
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    std::vector<int> classes;
    int images = 0;
    foreachsectionentry(f->printitems, [&](zitemtree* n) {
      if (n->header == nullptr || n->header->classcode != kSectionClassImages) return;
      classes.push_back(n->header->classcode);
      foreachsectionentry(n, [&](zitemtree* m) {
        if (m->kind == TREE_LEAF && m->item != nullptr && m->item->type == ITEM_IMAGE) {
          ++images;
          EXPECT_EQ(asimage(m->item)->width, 50);
        }
      });
    });
    EXPECT_EQ(classes.size(), 1u);
    EXPECT_EQ(images, 1);
  }
}

TEST_F(Unfolded, AFoldDrawnInPiecesTakesTheNameOfThePieceASavedFoldContinues) {
  // The crease in two pieces bent a little at their joint folds as one
  // chain; only the second piece's line was folded before.
  box(0, 0, 200, 100);          // items 100 .. 400
  rule(100, 0, 101, 50, 2);     // 500
  rule(101, 50, 100, 100, 2);   // 600
  zfolddesign* first = convert();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(count(first->foldlist), 1);
  ASSERT_EQ(countitems(first->foldlist->items), 2);
  ASSERT_NE(first->foldlist->name, nullptr);
  const std::string chainname = first->foldlist->name;
  std::string second = chainname;
  const size_t at = second.find("5.00");
  ASSERT_NE(at, std::string::npos) << chainname;
  second.replace(at, 4, "6.00");
  definevarbyname(flat_, "FOLDA.");
  setrealvarbyname(flat_, "FOLDA.NFOLDS", 1.0f);
  settextvarbyname(flat_, "FOLDA.I1$", second.c_str());
  setrealvarbyname(flat_, "FOLDA.A1", 1.25f);
  setrealvarbyname(flat_, "FOLDA.O1", 1.0f);
  zfolddesign* d = convert();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(count(d->foldlist), 1);
  ASSERT_NE(d->foldlist->name, nullptr);
  EXPECT_EQ(std::string(d->foldlist->name), second);
  EXPECT_FLOAT_EQ(d->foldlist->angle, 1.25f);
}

TEST_F(Unfolded, BoardPicturesAreLoadedOntoTheNewDesigns) {
  // None named, a picture that loads, and a damaged file: the result tells
  // the last failure, the design is built either way.
  const std::string good = std::string(QB_SOURCE_DIR) + "/res/images/873.png";
  const std::string bad = ::testing::TempDir() + "/unfolded-board-damaged.png";
  {
    std::FILE* f = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a picture", f);
    std::fclose(f);
  }
  struct Case {
    const char* outside;
    int result;
  };
  for (const Case c : {Case{nullptr, 1}, Case{good.c_str(), 1}, Case{bad.c_str(), 0}}) {
    SCOPED_TRACE(c.outside != nullptr ? c.outside : "none");
    discardnewdesigns(doc_);
    newflat();
    box(0, 0, 100, 100);
    if (c.outside != nullptr) {
      definevarbyname(flat_, "BRD.");
      settextvarbyname(flat_, "BRD.OIMG$", c.outside);
    }
    zfolddesign* d = convert();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(imageresult_, c.result);
    // The picture that loaded is the design's outside board image.
    zitemtree* board = findsubsection(d->facesection, "BOARD");
    clearmsg();
    zitemtree* leaf = nullptr;
    if (board != nullptr) finditembynum(board, 100, &leaf);
    clearmsg();
    EXPECT_EQ(leaf != nullptr && leaf->item != nullptr && leaf->item->type == ITEM_IMAGE, c.outside == good.c_str());
  }
  std::remove(bad.c_str());
  clearmsg();
}

namespace {

TEST_F(Unfolded, TheDesignsDimplePercentageGoesWithItsDesigns) {
  box(0, 0, 50, 50);
  zfolddesign* d = convert();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->dimple, 0);
  setrealvarbyname(flat_, "DIMPLE", 40.7f);
  d = convert();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->dimple, 40);
}

}  // namespace

TEST_F(Unfolded, CutsAcrossAnOutlinePartItIntoPieces) {
  // A cut from one side of the outline to another parts it; a loop met at
  // one point and outlines drawn over each other do not.
  struct Case {
    const char* what;
    void (*draw)(Unfolded*);
    int designs;
    float largest;  // the largest design's area, or below 0 to leave it
  };
  const Case cases[] = {
      {"one cut across", [](Unfolded* t) { t->box(0, 0, 100, 60); t->rule(0, 30, 100, 30); }, 2, 3000},
      {"two cuts crossing", [](Unfolded* t) {
         t->box(0, 0, 100, 60);
         t->rule(0, 30, 100, 30);
         t->rule(50, 0, 50, 60);
       }, 4, 1500},
      {"a cut path leaving the outline and coming back", [](Unfolded* t) {
         t->box(0, 0, 100, 60);
         t->rule(20, 0, 20, 30);
         t->rule(20, 30, 80, 30);
         t->rule(80, 30, 80, 0);
       }, 2, 4200},
      {"a loop met at one point", [](Unfolded* t) {
         t->box(0, 0, 100, 60);
         t->rule(50, 0, 60, 20);
         t->rule(60, 20, 40, 20);
         t->rule(40, 20, 50, 0);
       }, 1, 5800},
      {"outlines over each other", [](Unfolded* t) {
         t->box(0, 0, 100, 100);
         t->box(50, 50, 100, 100);
       }, 1, -1},
  };
  for (const Case& c : cases) {
    discardnewdesigns(doc_);
    newflat();
    c.draw(this);
    zfolddesign* d = convert();
    ASSERT_EQ(code_, 0) << c.what;
    int designs = 0;
    float largest = 0.0f;
    for (zfolddesign* x = d; x != nullptr; x = x->next) {
      ++designs;
      float area = 0.0f;
      for (const zfoldface* f = x->facelist; f != nullptr; f = f->next)
        if (f->hole == 0) area += std::fabs(calcchainarea(f->outlineitems));
      largest = std::max(largest, area);
    }
    EXPECT_EQ(designs, c.designs) << c.what;
    if (c.largest > 0) {
      EXPECT_NEAR(largest, c.largest, 1.0f) << c.what;
    }
    idelitemlist_impl(&errors_);
  }
}

TEST_F(Unfolded, ACreaseEndingHalfWayAlongANotchSplitsTheNotchFold) {
  deftypesrecord(flat_);
  definevarbyname(flat_, "TYPES.TP1.");
  setrealvarbyname(flat_, "TYPES.TP1.TCODE", 41.0f);
  setrealvarbyname(flat_, "TYPES.TP1.VNOTCH", 1.0f);
  setrealvarbyname(flat_, "TYPES.TP1.VANGLE", 90.0f);
  setrealvarbyname(flat_, "TYPES.TP1.GENTP", 1.0f);
  setrealvarbyname(flat_, "TYPES.NTYPE", 1.0f);
  clearmsg();
  loadruletypes(flat_);
  box(0, 0, 100, 100);
  rule(0, 50, 100, 50, 41);
  rule(50, 50, 50, 100, 2);
  zfolddesign* d = convert();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(code_, 0);
  EXPECT_EQ(count(d->facelist), 3);
  EXPECT_EQ(count(d->foldlist), 3);
}

TEST_F(Unfolded, OrdinaryDesignsStayOneDesignAndOvershootingCutsStillPart) {
  // Cut-outs, slits and slots inside an outline leave it one design; a cut
  // drawn a little past the outline on both sides still parts it.
  struct Case {
    const char* what;
    void (*draw)(Unfolded*);
    int designs;
    float total;  // the designs' board area together
  };
  const Case cases[] = {
      {"a window", [](Unfolded* t) { t->box(0, 0, 100, 60); t->box(40, 20, 20, 20); }, 1, 5600},
      {"a slit from the outline ending inside", [](Unfolded* t) {
         t->box(0, 0, 100, 60);
         t->rule(50, 0, 50, 40);
       }, 1, 6000},
      {"a slit inside the face", [](Unfolded* t) {
         t->box(0, 0, 100, 60);
         t->rule(30, 30, 70, 30);
       }, 1, 6000},
      {"a slot from the outline to a window", [](Unfolded* t) {
         t->box(0, 0, 100, 60);
         t->box(40, 20, 20, 20);
         t->rule(50, 0, 50, 20);
       }, 1, 5600},
      {"a side drawn twice", [](Unfolded* t) {
         t->box(0, 0, 100, 60);
         t->rule(100, 0, 100, 60);
       }, 1, 6000},
      {"a side drawn again in part", [](Unfolded* t) {
         t->box(0, 0, 100, 60);
         t->rule(100, 10, 100, 40);
       }, 1, 6000},
      {"the outline drawn twice", [](Unfolded* t) {
         t->box(0, 0, 100, 60);
         t->box(0, 0, 100, 60);
       }, 1, 6000},
      {"a cut across drawn past the outline", [](Unfolded* t) {
         t->box(0, 0, 100, 60);
         t->rule(-0.5f, 30, 100.5f, 30);
       }, 2, 6000},
      {"a slit drawn in from outside the outline", [](Unfolded* t) {
         t->box(0, 0, 100, 60);
         t->rule(50, -0.5f, 50, 40);
       }, 1, 6000},
      {"a cut across drawn past the outline on one side only", [](Unfolded* t) {
         t->box(0, 0, 100, 60);
         t->rule(-0.5f, 30, 100, 30);
       }, 2, 6000},
      {"a window with a cut across drawn past the outline", [](Unfolded* t) {
         t->box(0, 0, 100, 60);
         t->box(10, 10, 20, 10);
         t->rule(-0.5f, 30, 100.5f, 30);
       }, 2, 5800},
      {"a cut across meeting the outline at a corner", [](Unfolded* t) {
         t->box(0, 0, 100, 60);
         t->rule(0, 0, 100, 60);
       }, 2, 6000},
  };
  for (const Case& c : cases) {
    discardnewdesigns(doc_);
    newflat();
    c.draw(this);
    zfolddesign* d = convert();
    ASSERT_EQ(code_, 0) << c.what;
    int designs = 0;
    float total = 0.0f;
    for (zfolddesign* x = d; x != nullptr; x = x->next) {
      if (x->tearpart > 0) continue;
      ++designs;
      for (const zfoldface* f = x->facelist; f != nullptr; f = f->next)
        total += (f->hole == 0 ? 1.0f : -1.0f) * std::fabs(calcchainarea(f->outlineitems));
    }
    EXPECT_EQ(designs, c.designs) << c.what;
    EXPECT_NEAR(total, c.total, 1.0f) << c.what;
    idelitemlist_impl(&errors_);
  }
}

TEST_F(Unfolded, CreasesCrossingAPartingCutFoldEachPiece) {
  // Three creased panels cut across lengthwise: each half folds as the
  // whole strip did.
  discardnewdesigns(doc_);
  newflat();
  strip(3, 40, 60);
  rule(0, 30, 120, 30);
  zfolddesign* d = convert();
  ASSERT_EQ(code_, 0);
  int designs = 0;
  for (zfolddesign* x = d; x != nullptr; x = x->next) {
    if (x->tearpart > 0) continue;
    ++designs;
    float area = 0.0f;
    for (const zfoldface* f = x->facelist; f != nullptr; f = f->next) area += std::fabs(calcchainarea(f->outlineitems));
    EXPECT_EQ(count(x->facelist), 3);
    EXPECT_EQ(count(x->foldlist), 2);
    EXPECT_NEAR(area, 3600.0f, 1.0f);
  }
  EXPECT_EQ(designs, 2);
}
