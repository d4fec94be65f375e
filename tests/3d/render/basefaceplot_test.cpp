// The set-base-face dialog's plot and base faces, and the fit track of an
// animation between its key frames.
#include <gtest/gtest.h>

#include <cstring>

#include "../renderfixture.h"
#include "3d/render/basefaceplot.h"
#include "core/lang/varstore.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"

namespace {

class BaseFacePlot : public RenderDocTest {
 protected:
  void TearDown() override {
    iclosebaseface_impl();
    RenderDocTest::TearDown();
  }
  int sections(zitemtree* tree) {
    int n = 0;
    foreachsectionentry(tree, [&](zitemtree* e) { n += e->header != nullptr ? 1 : 0; });
    return n;
  }
};

TEST_F(BaseFacePlot, ListPlotsEachMasterOnce) {
  zfolddesign* a = tube({20, 10}, 10, 3.14159265f);
  zfolddesign* copy = tube({20, 10}, 10, 3.14159265f);
  copy->copynumber = 1;
  // One design alone plots as its face section.
  EXPECT_EQ(iplotunfolded_impl(nullptr, a), a->facesection);
  setbasefacedialoglist(a);
  zitemtree* plot = iplotunfolded_impl(nullptr, a);
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(basefacedialogplot(), plot);
  // The design and its repeat copy: one section, holding the outlines.
  EXPECT_EQ(sections(plot), 1);
  zitemtree* d1 = findsubsection(plot, "D1");
  ASSERT_NE(d1, nullptr);
  zitemtree* h = findsubsection(d1, "H");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(sections(h), 2);  // two faces
  EXPECT_EQ(findsubsection(plot, "D2"), nullptr);
  clearmsg();
  // A new plot replaces the last; closing twice does nothing the second time.
  EXPECT_NE(iplotunfolded_impl(nullptr, a), nullptr);
  iclosebaseface_impl();
  EXPECT_EQ(basefacedialogplot(), nullptr);
  EXPECT_EQ(basefacedialoglist(), nullptr);
  iclosebaseface_impl();
  EXPECT_TRUE(gwork->messagecode[0] == ' ' || gwork->messagecode[0] == '\0');
}

TEST_F(BaseFacePlot, TheListPlotShowsOnlyPlottedKindsOfItems) {
  zfolddesign* a = tube({20, 10}, 10, 3.14159265f);
  // A reference line (rule 7) among the outline of the first face.
  static_cast<zitemhdr*>(a->facelist->outlineitems)->typecode = 7;
  flatsections(doc_);
  ASSERT_NE(a->facesection, nullptr);
  setbasefacedialoglist(a);
  zitemtree* plot = iplotunfolded_impl(nullptr, a);
  ASSERT_NE(plot, nullptr);
  zitemtree* d1 = findsubsection(plot, "D1");
  ASSERT_NE(d1, nullptr);
  auto count = [](zitemtree* sec) {
    zitem* items = nullptr;
    gettreeitems(sec, &items);
    int n = 0;
    for (zitem* i = items; i != nullptr; i = i->next) ++n;
    return n;
  };
  zitemtree* face1 = findsubsection(d1, "FACE1");
  zitemtree* face2 = findsubsection(d1, "FACE2");
  ASSERT_NE(face1, nullptr);
  ASSERT_NE(face2, nullptr);
  EXPECT_EQ(count(face1), 3);  // the reference line is left out
  EXPECT_EQ(count(face2), 4);
  // The design's own section is left as it was.
  EXPECT_EQ(count(findsubsection(a->facesection, "FACE1")), 4);
  clearmsg();
}

TEST_F(BaseFacePlot, BaseFacesAndTheirOutlines) {
  zfolddesign* a = tube({20, 10}, 10, 3.14159265f);
  zfolddesign* b = tube({30}, 10, 3.14159265f);
  a->basefacep = nullptr;
  b->basefacep = b->facelist;
  int count = 0;
  EXPECT_EQ(igetbaseface_impl(b, &count), b->facelist);
  EXPECT_EQ(count, 1);
  setbasefacedialoglist(a);
  EXPECT_EQ(igetbaseface_impl(a, &count), b->facelist);  // the first found along the list
  EXPECT_EQ(count, 2);
  // The list's base faces' outlines, rule type 99 left out.
  static_cast<zitemhdr*>(b->facelist->outlineitems)->typecode = 99;
  zitem* items = igetbasefaceoutline_impl(nullptr, a, nullptr);
  int n = 0;
  for (zitem* i = items; i != nullptr; i = i->next) {
    EXPECT_NE(static_cast<zitemhdr*>(i)->typecode, 99);
    ++n;
  }
  EXPECT_EQ(n, 3);
  idelitemlist_impl(&items);
  // One face: a copy of its outline.
  items = igetbasefaceoutline_impl(nullptr, b, a->facelist);
  n = 0;
  for (zitem* i = items; i != nullptr; i = i->next) ++n;
  EXPECT_EQ(n, 4);
  idelitemlist_impl(&items);
}

// A plot of the dialog's list shown from the inside is mirrored: a point
// picked on it finds the face under its mirror image.
TEST_F(BaseFacePlot, FacesAreFoundOnAMirroredPlot) {
  zfolddesign* a = tube({20, 10}, 10, 3.14159265f);
  flatsections(doc_);
  // A point inside the first face: the middle of its outline's corners.
  float cx = 0, cy = 0;
  int n = 0;
  for (const zitem* i = a->facelist->outlineitems; i != nullptr; i = i->next, ++n) {
    zcoord_tag c;
    itemstartpt(i, &c);
    cx += c.x;
    cy += c.y;
  }
  ASSERT_GT(n, 2);
  cx /= static_cast<float>(n);
  cy /= static_cast<float>(n);
  setbasefacedialoglist(a);
  ASSERT_NE(iplotunfolded_impl(nullptr, a), nullptr);
  EXPECT_EQ(ifindface_impl(0, a, zcoord3d{cx, cy, 0}), a->facelist);
  setrealvarbyname(doc_, "SIDE", -1.0f);
  clearmsg();
  ASSERT_NE(iplotunfolded_impl(doc_, a), nullptr);
  EXPECT_EQ(ifindface_impl(0, a, zcoord3d{-cx, cy, 0}), a->facelist);
  if (cx > 1e-3f) {
    EXPECT_NE(ifindface_impl(0, a, zcoord3d{cx, cy, 0}), a->facelist);
  }
  // Without the dialog's list the point is taken as it stands.
  iclosebaseface_impl();
  EXPECT_EQ(ifindface_impl(0, a, zcoord3d{cx, cy, 0}), a->facelist);
  clearmsg();
}

TEST(FitTrack, KeysInterpolateInFrameTime) {
  struct {
    std::vector<int> keys;
    std::vector<float> angles;  // at the keys, in order
    std::vector<float> durations;
    int frame;
    float angle;
  } cases[] = {
      {{2, 6}, {0.2f, 0.6f}, {}, 4, 0.4f},   // midway: the mean
      {{2, 6}, {0.2f, 0.6f}, {}, 1, 0.2f},   // before the first key
      {{2, 6}, {0.2f, 0.6f}, {}, 8, 0.6f},   // after the last key
      {{3}, {0.5f}, {}, 7, 0.5f},            // one key: every frame
      // Longer frames weigh more: frame 3 starts 3 of 4 time units in.
      {{1, 4}, {0.0f, 0.4f}, {0, 2, 1, 1, 1, 1, 1, 1}, 3, 0.3f},
  };
  for (const auto& c : cases) {
    zfitentry table[9];
    for (size_t i = 0; i < c.keys.size(); ++i) {
      table[c.keys[i]].key = 1;
      table[c.keys[i]].angle = c.angles[i];
    }
    interpolatefittrack(table, c.durations.empty() ? nullptr : c.durations.data(), 8);
    EXPECT_NEAR(table[c.frame].angle, c.angle, 1e-6) << c.frame;
  }
  // No key: nothing to fit, nothing changed.
  zfitentry none[4];
  none[2].angle = 9;
  interpolatefittrack(none, nullptr, 3);
  EXPECT_EQ(none[2].angle, 9);
}

}  // namespace
