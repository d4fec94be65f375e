// Mate labels of the flat design as mate records of its 3D designs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/fold/boardtexture.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/longitems.h"
#include "core/fold/matelabels.h"
#include "core/fold/surfaces3d.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/segmentarcs.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

namespace {

class MateLabels : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    flat_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(flat_);
    flat_->loaded = 1;
    flat_->unitscale = 1.0f;
    if (flat_->rootsection == nullptr) flat_->rootsection = newnamedtreenode("");
  }
  void TearDown() override {
    freematelist(&labels_);
    freedoc(flat_);
    std::free(flat_);
    FoldDocTest::TearDown();
  }
  zitemtree* sec(zitemtree* parent, const char* name, int number, int cls = 0) {
    return addsubsection(flat_, parent != nullptr ? parent : flat_->rootsection, name, number, cls);
  }
  void line(zitemtree* in, float x0, float y0, float x1, float y1, int16_t code = 1) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->typecode = code;
    l->itemnum = static_cast<uint16_t>(next_++);
    additemnode(flat_, l, in, nullptr);
  }
  void text(zitemtree* in, const std::string& t) {
    zitem* i = nullptr;
    allocitem(&i, ITEM_TEXT);
    makelongstr(t.data(), static_cast<int>(t.size()), &astext(i)->text);
    ashdr(i)->itemnum = static_cast<uint16_t>(next_++);
    additemnode(flat_, i, in, nullptr);
  }
  // A label section: the geometry drawn by the callback, a width line of
  // the length, name and side texts and the text settings.
  template <typename F>
  zitemtree* label(zitemtree* parent, const char* name, int number, float width, const std::string& labelname,
                   F&& geometry, bool texta = true) {
    zitemtree* m = sec(parent, name, number, 907);
    zitemtree* l = sec(m, "L1", 100);
    geometry(l);
    zitemtree* w = sec(m, "W1A", 200);
    line(w, 0, -50, width, -50, 3);
    text(sec(m, "NAME2", 300), labelname);
    text(sec(m, "SIDE1", 400), "S");
    if (texta) sec(m, "TEXTA", 500);
    return m;
  }
  static int count(const zfoldmate* m) {
    int n = 0;
    for (; m != nullptr; m = m->next) ++n;
    return n;
  }
  zdoc_tag* flat_ = nullptr;
  zfoldmate* labels_ = nullptr;
  int next_ = 100;
  const ztransform_tag identity_{0, 0, 1, 0, 0, 1};
};

TEST_F(MateLabels, NoLabelSectionsNoLabels) {
  sec(nullptr, "ART", 100, 1003);
  EXPECT_EQ(makematelabels(flat_, identity_), nullptr);
}

TEST_F(MateLabels, ALabelSectionBecomesAMateRecord) {
  label(nullptr, "MATE1", 1234, 4.0f, "LID", [&](zitemtree* l) {
    line(l, 10, 10, 30, 10);
    line(l, 30, 10, 30, 20);
    line(l, 30, 20, 10, 20);
    line(l, 10, 20, 10, 10);
  });
  // Without its text settings a label is none.
  label(nullptr, "MATE2", 1300, 4.0f, "X", [&](zitemtree* l) { line(l, 0, 0, 5, 0); }, false);
  labels_ = makematelabels(flat_, ztransform_tag{100, 0, 1, 0, 0, 1});
  ASSERT_EQ(count(labels_), 1);
  EXPECT_EQ(labels_->kind, 2);
  EXPECT_EQ(labels_->side, 1);
  EXPECT_STREQ(labels_->name, "LID");
  EXPECT_EQ(labels_->line, 1);
  EXPECT_EQ(labels_->colour, 0x1Au);
  EXPECT_NEAR(labels_->width, 4.0f, 1e-4f);
  EXPECT_NEAR(calcchainarea(labels_->markers), 200.0f, 0.5f);
  // Placed by the transform; the text stands inside the outline.
  EXPECT_GT(labels_->point[0], 110.0f);
  EXPECT_LT(labels_->point[0], 130.0f);
  EXPECT_GT(labels_->point[1], 10.0f);
  EXPECT_LT(labels_->point[1], 20.0f);
  EXPECT_EQ(gettextitemstr(labels_->items3), "(MATE1,12.34)");
  EXPECT_NEAR(listlength(labels_->shape), 60.0f, 0.01f);
}

TEST_F(MateLabels, PartsAreReadByNumberAndLNameAndSideAreRequired) {
  // A section read by the kernel's attribute reader: the name number defaults
  // to 1, a text of code 99 is hidden, the TEXTA text gives font and height.
  zitemtree* m = sec(nullptr, "MATE1", 1234, 907);
  line(sec(m, "L3", 100), 0, 0, 10, 0);
  text(sec(m, "NAME", 300), "LID");
  zitemtree* side = sec(m, "SIDE2", 400);
  text(side, "S");
  ashdr(side->left->item != nullptr ? side->left->item : side->item)->typecode = 99;
  zitemtree* ta = sec(m, "TEXTA", 500);
  text(ta, "T");
  zmatesection ms;
  ASSERT_TRUE(readmatesection(m, &ms));
  EXPECT_EQ(ms.style, 1);
  EXPECT_EQ(ms.side, 2);
  EXPECT_EQ(ms.line, 3);
  EXPECT_EQ(ms.name, "LID");
  EXPECT_TRUE(ms.nameshown);
  EXPECT_FALSE(ms.sideshown);
  ASSERT_NE(ms.geometry, nullptr);
  // Without its SIDE section, or with its sections out of their numbers, a
  // mate section gives no label.
  zitemtree* m2 = sec(nullptr, "MATE2", 1300, 907);
  line(sec(m2, "L1", 100), 0, 0, 10, 0);
  text(sec(m2, "NAME2", 300), "X");
  sec(m2, "TEXTA", 500);
  EXPECT_FALSE(readmatesection(m2, &ms));
  zitemtree* m3 = sec(nullptr, "MATE3", 1400, 907);
  line(sec(m3, "L1", 100), 0, 0, 10, 0);
  text(sec(m3, "NAME2", 300), "X");
  text(sec(m3, "SIDE1", 400), "S");
  sec(m3, "TEXTA", 600);
  EXPECT_FALSE(readmatesection(m3, &ms));
  labels_ = makematelabels(flat_, identity_);
  ASSERT_EQ(count(labels_), 1);
  EXPECT_EQ(labels_->kind, 1);
}

TEST_F(MateLabels, LabelsAreLookedForInDesignSectionsOnly) {
  auto square = [&](zitemtree* l) {
    line(l, 10, 10, 30, 10);
    line(l, 30, 10, 30, 20);
    line(l, 30, 20, 10, 20);
    line(l, 10, 20, 10, 10);
  };
  label(sec(nullptr, "PART", 100, 0), "MATE1", 1200, 4.0f, "A", square);
  label(sec(nullptr, "ART", 200, 1003), "MATE2", 1300, 4.0f, "B", square);
  labels_ = makematelabels(flat_, identity_);
  ASSERT_EQ(count(labels_), 1);
  EXPECT_STREQ(labels_->name, "A");
}

TEST_F(MateLabels, AnOpenStrokeIsWrappedInABand) {
  label(nullptr, "MATE", 700, 4.0f, "WIDE", [&](zitemtree* l) { line(l, 0, 0, 20, 0); });
  label(nullptr, "MATE3", 800, 0.4f, "THIN", [&](zitemtree* l) { line(l, 100, 0, 120, 0); });
  labels_ = makematelabels(flat_, identity_);
  ASSERT_EQ(count(labels_), 2);
  for (const zfoldmate* m = labels_; m != nullptr; m = m->next) {
    const bool wide = std::strcmp(m->name, "WIDE") == 0;
    const float half = wide ? 2.0f : 0.5f, x0 = wide ? 0.0f : 100.0f;
    zsize_tag box{};
    itemlistextent(m->markers, &box);
    // The band's sides run along the stroke and its caps across its ends.
    EXPECT_NEAR(box.xmin, x0, 1e-3) << m->name;
    EXPECT_NEAR(box.xmax, x0 + 20.0f, 1e-3) << m->name;
    EXPECT_NEAR(box.ymax, half, 1e-3) << m->name;
    EXPECT_NEAR(calcchainarea(m->markers), 40.0f * half, 0.05f) << m->name;
  }
}

TEST(MateLabelOutline, OpenStrokesAreWrappedCloselyNotByTheirBox) {
  auto chain = [](std::initializer_list<zcoord_tag> pts) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    const zcoord_tag* p = pts.begin();
    for (size_t k = 1; k < pts.size(); ++k) {
      zlineitem* l = newlinexy(p[k - 1].x, p[k - 1].y, p[k].x, p[k].y);
      l->typecode = 3;
      appenditemtail(l, &head, &tail);
    }
    return head;
  };
  struct Case {
    const char* what;
    zitem* items;
    float area;  // of the closed wrap; the widened box would be far larger
  };
  // An L of two 20 long arms, 1 wide: its band, not its 21 x 21 box.
  zitem* two = chain({{0, 0}, {30, 0}});
  zitem* tail = two;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = chain({{0, 10}, {30, 10}});
  const Case cases[] = {
      {"L stroke", chain({{20, 0}, {0, 0}, {0, 20}}), 40.0f},
      // Two loose parallel strokes: the wrap takes in the space between them.
      {"two strokes", two, 30.0f * 11.0f},
  };
  for (const Case& c : cases) {
    zitem* outline = matelabeloutline(1.0f, c.items);
    ASSERT_NE(outline, nullptr) << c.what;
    zcoord_tag s{}, e{};
    chainends(outline, &s, &e);
    EXPECT_LT(std::hypot(s.x - e.x, s.y - e.y), 0.01f) << c.what;
    EXPECT_NEAR(calcchainarea(outline), c.area, 0.01f * c.area) << c.what;
    // Caps and wrap lines take the label's own rule type.
    for (zitem* i = outline; i != nullptr; i = i->next) EXPECT_EQ(ashdr(i)->typecode, 3) << c.what;
    idelitemlist_impl(&outline);
    zitem* items = c.items;
    idelitemlist_impl(&items);
  }
}

TEST(MateLabelText, PathAndNumber) {
  EXPECT_EQ(matelabeltext(":A:B", 1234), "(A:B,12.34)");
  EXPECT_EQ(matelabeltext("", 5), "(,0.05)");
  const std::string longpath(300, 'P');
  EXPECT_EQ(matelabeltext(longpath, 100), "(" + longpath + ",1.00)");
}

TEST_F(MateLabels, LongNamesAreCutTo39Characters) {
  label(nullptr, "MATE1", 100, 1.0f, std::string(45, 'N'), [&](zitemtree* l) {
    line(l, 0, 0, 10, 0);
    line(l, 10, 0, 10, 10);
    line(l, 10, 10, 0, 0);
  });
  labels_ = makematelabels(flat_, identity_);
  ASSERT_EQ(count(labels_), 1);
  EXPECT_EQ(std::strlen(labels_->name), 39u);
}

TEST_F(MateLabels, LabelsOnNoFaceGo) {
  zfolddesign* d = newfolddesign();
  zfoldface* f = newfoldface();
  f->outlineitems = foldtest::square(0, 0, 50);
  d->facelist = f;
  label(nullptr, "MATE1", 100, 1.0f, "ON", [&](zitemtree* l) {
    line(l, 10, 10, 20, 10);
    line(l, 20, 10, 20, 20);
    line(l, 20, 20, 10, 10);
  });
  label(nullptr, "MATE2", 200, 1.0f, "OFF", [&](zitemtree* l) {
    line(l, 110, 10, 120, 10);
    line(l, 120, 10, 120, 20);
    line(l, 120, 20, 110, 10);
  });
  doc_->foldmodel->labelschanged = 0;
  attachmatelabels(doc_, makematelabels(flat_, identity_), d);
  ASSERT_EQ(count(d->mates), 1);
  EXPECT_STREQ(d->mates->name, "ON");
  EXPECT_EQ(d->mates->face, f);
  EXPECT_EQ(d->mates->design, d);
  // The face lists the label it holds; the state notes the change.
  EXPECT_EQ(f->labels, d->mates);
  EXPECT_EQ(f->labels->facenext, nullptr);
  EXPECT_EQ(doc_->foldmodel->labelschanged, 1);
  // A freed label leaves its face's list.
  freematelist(&d->mates);
  EXPECT_EQ(f->labels, nullptr);
  d->facelist = nullptr;
  freefoldface(f);
  freefolddesign(d);
}

zfoldmate* ribbonlabel(zitem* shape, float width) {
  zfoldmate* m = newfoldmate();
  m->kind = 2;
  m->shape = shape;
  m->width = width;
  return m;
}

TEST(MateRibbons, StrokesBecomeBandsOfTwelfthSegments) {
  struct Case {
    float length;
    size_t sections;
  };
  // t = 60 / 12 = 5: 13 pieces; t = 24 / 12 = 2 raised to 3: 9 pieces.
  for (const Case& k : {Case{60, 14}, Case{24, 10}}) {
    zfoldmate* m = ribbonlabel(newlinexy(0, 0, k.length, 0), 4.0f);
    matelabelribbon(m);
    ASSERT_EQ(m->ribbonvertices.size(), 8 * k.sections) << k.length;
    EXPECT_EQ(m->ribbontriangles.size(), 18 * (k.sections - 1)) << k.length;
    // The band is 4 wide: a cross-section's first and last vertices.
    const float* v = m->ribbonvertices.data();
    EXPECT_NEAR(std::fabs(v[1] - v[7]), 4.0f, 1e-3f) << k.length;
    EXPECT_NEAR(v[0], v[6], 1e-3f) << k.length;
    // Every triangle names vertices of the band.
    for (int32_t t : m->ribbontriangles) EXPECT_LT(static_cast<size_t>(t), m->ribbonvertices.size() / 2);
    freefoldmate(m);
  }
}

TEST(MateRibbons, AStrokeDrawnOutOfOrderIsOneBand) {
  // Two halves of a 60 stroke, the far one drawn first: one band as of the
  // whole stroke (its offset side one line of 60, t = 5, 13 pieces), not
  // two bands of their own.
  zitem* shape = newlinexy(30, 0, 60, 0);
  shape->next = newlinexy(0, 0, 30, 0);
  zfoldmate* m = ribbonlabel(shape, 4.0f);
  matelabelribbon(m);
  EXPECT_EQ(m->ribbonvertices.size(), 8u * 14u);
  EXPECT_EQ(m->ribbontriangles.size(), 18u * 13u);
  freefoldmate(m);
}

TEST(MateRibbons, ACurvedStrokeIsBandedAlongItsArcs) {
  // A half circle of radius 20 (length 62.8, t = 5.24): 12 or 13 arc
  // pieces, each then cut into straight segments, every cross-section on
  // the offset arcs of radius 22 and 18.
  zlineitem* arc = newlinexy(20, 0, -20, 0);
  arc->geom.radius = 20.0f;
  arc->geom.centrex = 0;
  arc->geom.centrey = 0;
  arc->geom.sweep = 3.1415927f;
  calcitemlength(arc);
  zfoldmate* m = ribbonlabel(arc, 4.0f);
  matelabelribbon(m);
  const size_t sections = m->ribbonvertices.size() / 8;
  EXPECT_GT(sections, 14u);
  for (size_t k = 0; k < sections; ++k) {
    const float* v = m->ribbonvertices.data() + 8 * k;
    const float r0 = std::hypot(v[0], v[1]), r3 = std::hypot(v[6], v[7]);
    EXPECT_NEAR(std::fabs(r0 - r3), 4.0f, 0.05f) << k;
  }
  freefoldmate(m);
}

TEST(MateRibbons, ACircleGivesNoMesh) {
  zlineitem* c = newlinexy(10, 0, 10, 0);
  c->geom.radius = 10.0f;
  c->geom.centrex = 0;
  c->geom.centrey = 0;
  c->geom.sweep = 6.2831855f;
  calcitemlength(c);
  zitem* shape = c;
  segmentarcs(&shape, 0.0f, 0.5f);
  zfoldmate* m = ribbonlabel(shape, 2.0f);
  zitem* t = nullptr;
  m->markers = icopyitemlist_impl(shape, &t);
  matelabelribbon(m);
  EXPECT_TRUE(m->ribbonvertices.empty());
  freefoldmate(m);
}

TEST_F(MateLabels, ALabelTurnsWithItsFacesClearlyLongestFold) {
  for (const auto& [second, expect] : std::vector<std::pair<float, bool>>{{9.0f, false}, {7.0f, true}}) {
    zfolddesign* d = newfolddesign();
    zfoldface* f = newfoldface();
    d->facelist = f;
    zfold a, b;
    a.firstface = f;
    a.end[0] = 10;
    b.secondface = f;
    b.end[1] = second;
    a.masterlink = &b;
    d->foldlist = &a;
    zfoldmate m;
    m.face = f;
    EXPECT_EQ(matelabelfold(d, &m), expect ? &a : nullptr) << second;
    d->foldlist = nullptr;
    d->facelist = nullptr;
    freefoldface(f);
    freefolddesign(d);
  }
}

}  // namespace
