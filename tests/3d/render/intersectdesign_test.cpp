// Cutting a board by the designs around it: walls through the whole height
// of a face split it, walls through part of it leave holes, a cut that
// takes almost nothing leaves the face alone, and thin boards get their
// caliper back unless thickness was already shown.
#include "3d/render/intersectdesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../renderfixture.h"
#include "3d/render/thickmode.h"
#include "core/fold/foldscene.h"
#include "core/fold/designsnapshot.h"
#include "core/fold/intersect3d.h"
#include "core/fold/undo3d.h"
#include "core/fold/unfolded.h"
#include "core/geom/itemends.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/loops.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/lang/message.h"

namespace {

constexpr float kPi = 3.14159265f;

int facecount(const zfolddesign* d) {
  int n = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) ++n;
  return n;
}

// Loops of a face outline and their signed areas.
std::vector<float> loopareas(const zitem* outline) {
  std::vector<float> out;
  zholesec* loops = splitclosedloops(icopyitemlist_impl(outline, nullptr));
  for (zholesec* l = loops; l != nullptr; l = l->next) out.push_back(calcchainarea(l->items));
  deletelooplist(&loops);
  return out;
}

std::vector<std::string> sectionnames(zitemtree* tree) {
  std::vector<std::string> out;
  foreachsectionentry(tree, [&](zitemtree* n) {
    if (n->header == nullptr) return;
    std::string s(n->header->name, sizeof n->header->name);
    out.push_back(s.substr(0, s.find(' ')));
  });
  return out;
}

class IntersectDesign : public RenderDocTest {
 protected:
  // A board of one face 100 by 40 lying in z = 0.
  zfolddesign* board(float caliper) { return tube({100}, 40, kPi, caliper); }
  // A wall of the given caliper standing in the plane x = at, reaching
  // from y0 to y1 and 20 either side of z = 0.
  zfolddesign* wall(float at, float y0, float y1, float caliper) {
    zfolddesign* w = tube({40}, y1 - y0, kPi, caliper);
    zmatrix3d& m = w->facelist->facetransform;
    m = {{0, 0, 1, 0, 1, 0, -1, 0, 0, at, y0, -20}};
    return w;
  }
  zcuttree squares(std::initializer_list<std::pair<float, float>> corners, float size) {
    zcuttree t;
    for (auto [x, y] : corners) t.add("H", 100 + static_cast<int>(t.secs.size()), foldtest::square(x, y, size));
    return t;
  }
};

TEST_F(IntersectDesign, WallsSplitOrHoleTheFace) {
  struct {
    float y0, y1;
    int faces;         // after the cut
    size_t loops;      // of the first face's outline
    float kept;        // area left of the 4000
    const char* name;  // of its cut section
  } cases[] = {
      {-10, 50, 2, 1, 4000 - 80, "F"},   // through the whole height: two faces
      {10, 30, 1, 2, 4000 - 40, "H"},    // through part of it: a hole
  };
  for (const auto& c : cases) {
    zfolddesign* d = board(0.5f);
    wall(50, c.y0, c.y1, 2.0f);
    EXPECT_EQ(intersect3ddesign(d, 0, 0, 0, 0), 1);
    ASSERT_EQ(facecount(d), c.faces) << c.name;
    const std::vector<float> areas = loopareas(d->facelist->outlineitems);
    ASSERT_EQ(areas.size(), c.loops) << c.name;
    float total = 0;
    for (const zfoldface* f = d->facelist; f != nullptr; f = f->next)
      for (float a : loopareas(f->outlineitems)) total += a;
    EXPECT_NEAR(total, c.kept, 0.5f) << c.name;
    ASSERT_NE(d->facelist->cuts, nullptr);
    EXPECT_EQ(sectionnames(d->facelist->cuts), std::vector<std::string>{c.name});
    // The face's extent stops at the wall.
    zsize_tag e{1e30f, -1e30f, 1e30f, -1e30f};
    itemlistextent(d->facelist->outlineitems, &e);
    if (c.faces == 2) { EXPECT_NEAR(e.xmax - e.xmin, 49, 0.05f); }
    freedesignlist(&state()->designlist, 0);
  }
}

TEST_F(IntersectDesign, OverlappingHolesBecomeOne) {
  // Two 2 thick walls through part of the face, 1 apart: their holes
  // (49..51 by 10..30 and 50..52 by 15..35) overlap and are cut as their
  // union, 80 less the 15 they share.
  zfolddesign* d = board(0.5f);
  wall(50, 10, 30, 2.0f);
  wall(51, 15, 35, 2.0f);
  EXPECT_EQ(intersect3ddesign(d, 0, 0, 0, 0), 1);
  ASSERT_EQ(facecount(d), 1);
  const std::vector<float> areas = loopareas(d->facelist->outlineitems);
  ASSERT_EQ(areas.size(), 2u) << "one outline and one hole";
  EXPECT_NEAR(areas[0] + areas[1], 4000 - 65, 1.0f);
  ASSERT_NE(d->facelist->cuts, nullptr);
  EXPECT_EQ(sectionnames(d->facelist->cuts), std::vector<std::string>{"H"});
}

TEST_F(IntersectDesign, TheClearanceWidensTheCut) {
  zfolddesign* d = board(0.5f);
  wall(50, 10, 30, 2.0f);
  intersect3ddesign(d, 0.5f, 0, 0, 0);
  // The hole of the 2 thick wall grows by 0.5 on every side: 3 by 21.
  float total = 0;
  for (float a : loopareas(d->facelist->outlineitems)) total += a;
  EXPECT_NEAR(total, 4000 - 3 * 21, 1.0f);
}

TEST_F(IntersectDesign, ACutTakingAlmostNothingLeavesTheOutline) {
  zfolddesign* d = board(0.5f);
  wall(50, 10, 12, 0.5f);  // 0.5 by 2: far below a thousandth of the face
  const zitem* before = d->facelist->outlineitems;
  intersect3ddesign(d, 0, 0, 0, 0);
  EXPECT_EQ(d->facelist->outlineitems, before);
  EXPECT_EQ(loopareas(before).size(), 1u);
  // The hole is still noted in the face's cut.
  EXPECT_EQ(sectionnames(d->facelist->cuts), std::vector<std::string>{"H"});
}

TEST_F(IntersectDesign, ThinBoardsGetTheirCaliperBackUnlessThicknessWasShown) {
  for (int16_t thick : {0, 1}) {
    zfolddesign* d = board(0.05f);
    zfolddesign* far = board(0.08f);
    far->facelist->facetransform.m[11] = 500;
    state()->thickflag = thick;
    intersect3ddesign(d, 0, 0, 0, 0);
    EXPECT_EQ(state()->thickflag, 1);
    EXPECT_FLOAT_EQ(d->caliper(), thick == 0 ? 0.05f : 0.105f) << thick;
    EXPECT_FLOAT_EQ(far->caliper(), thick == 0 ? 0.08f : 0.105f) << thick;
    freedesignlist(&state()->designlist, 0);
  }
}

TEST_F(IntersectDesign, BadInputIsRefusedOrChangesNothing) {
  // A clearance that is no number is refused before anything is touched.
  for (float t : {NAN, INFINITY}) {
    zfolddesign* d = board(0.05f);
    wall(50, -10, 50, 2.0f);
    state()->thickflag = 0;
    clearmsg();
    EXPECT_EQ(intersect3ddesign(d, t, 0, 0, 1), 0);
    EXPECT_EQ(std::string(gwork->messagecode, 6), "UIVALU");
    EXPECT_EQ(state()->thickflag, 0);
    EXPECT_FLOAT_EQ(d->caliper(), 0.05f);
    EXPECT_EQ(facecount(d), 1);
    EXPECT_EQ(d->facelist->cuts, nullptr);
    EXPECT_EQ(state()->undohead, nullptr);
    clearmsg();
    freedesignlist(&state()->designlist, 0);
  }
  // A design without faces, and a board of no thickness, are cut without
  // harm; the board gets its caliper of 0 back.
  zfolddesign* empty = design({});
  wall(50, -10, 50, 2.0f);
  EXPECT_EQ(intersect3ddesign(empty, 0, 0, 0, 0), 1);
  EXPECT_EQ(empty->facelist, nullptr);
  freedesignlist(&state()->designlist, 0);
  state()->thickflag = 0;
  zfolddesign* flat = board(0.0f);
  wall(50, -10, 50, 2.0f);
  EXPECT_EQ(intersect3ddesign(flat, 0, 0, 0, 0), 1);
  EXPECT_FLOAT_EQ(flat->caliper(), 0.0f);
  EXPECT_EQ(facecount(flat), 2);
}

TEST_F(IntersectDesign, ThickModeNotesAndRestoresCalipers) {
  zfolddesign* thin = board(0.1f);
  zfolddesign* thick = board(0.3f);
  std::vector<zcalipernote> noted;
  state()->thickflag = 0;
  setthickmode(doc_, 1, &noted);
  ASSERT_EQ(noted.size(), 1u);
  EXPECT_EQ(noted[0].design, thin);
  EXPECT_FLOAT_EQ(thin->caliper(), 0.105f);
  EXPECT_FLOAT_EQ(thick->caliper(), 0.3f);
  restorecalipers(doc_, &noted);
  EXPECT_TRUE(noted.empty());
  EXPECT_FLOAT_EQ(thin->caliper(), 0.1f);
  // A noted design deleted meanwhile is not written to.
  setthickmode(doc_, 1, &noted);
  freedesignlist(&state()->designlist, 0);
  restorecalipers(doc_, &noted);
  EXPECT_TRUE(noted.empty());
}

TEST_F(IntersectDesign, UndoableCutNamesTheDesign) {
  zfolddesign* d = board(0.5f);
  wall(50, -10, 50, 2.0f);
  EXPECT_EQ(intersect3ddesign(d, 0, 0, 0, 1), 1);
  EXPECT_STREQ(d->designname, "IntersectDesign");
  EXPECT_EQ(facecount(d), 2);
  // The step holds the faces as they were, to be taken back.
  ASSERT_NE(state()->undohead, nullptr);
  ASSERT_NE(state()->undohead->snapshots, nullptr);
  EXPECT_EQ(state()->undohead->snapshots->design, d);
  // A clearance that is no number changes nothing.
  EXPECT_EQ(intersect3ddesign(d, std::nanf(""), 0, 0, 1), 0);
  EXPECT_EQ(facecount(d), 2);
}

TEST_F(IntersectDesign, CutOutlinesCloseTurnAndOffset) {
  struct {
    float g, k, area;
  } cases[] = {
      {0, 0, 100},         // closed and turned only
      {0, 1, 140 + kPi},   // the kept value widens by 1 each side, corners rounded
      {1, 0, 140 + kPi},
      {-1, 0, 64},
  };
  for (const auto& c : cases) {
    zcuttree t;
    zitem* sq = foldtest::square(0, 0, 10);
    reverseitemlist(&sq);  // clockwise: turned round
    t.add("H", 100, sq);
    offsetcutoutlines(0.47f, c.g, c.k, &t);
    ASSERT_NE(t.secs[0].items, nullptr);
    EXPECT_NEAR(calcchainarea(t.secs[0].items), c.area, 0.5f) << c.g << " " << c.k;
  }
}

TEST_F(IntersectDesign, CutOutlinesAreNamedByTheShareOfCutOutLength) {
  // A 20 by 10 outline, 60 long; the first few sides come from a cut-out.
  struct {
    int marked;        // sides marked, 20, 10, 20, 10 long in turn
    float k;
    const char* name;
  } cases[] = {
      {0, 0, "H"},
      {1, 0, "H"},  // 20 of 60
      {2, 0, "H"},  // 30 of 60: a tie stays a hole
      {3, 0, "F"},  // 50 of 60
      {4, 0, "F"},
      {3, 1, "F"},  // still mostly cut-out once widened
      {1, 1, "H"},
  };
  for (const auto& c : cases) {
    zitem* items = foldtest::outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
    zitem* last = items;
    for (int i = 1; i < c.marked; ++i) last = last->next;
    if (c.marked > 0) {
      zitem* rest = last->next;
      last->next = nullptr;
      markcutout(items);
      last->next = rest;
    }
    zcuttree t;
    t.add(c.marked > 2 ? "H" : "F1", 100, items);  // the name it came with does not count
    offsetcutoutlines(0.47f, 0, c.k, &t);
    ASSERT_EQ(t.secs.size(), 1u);
    EXPECT_STREQ(t.secs[0].name, c.name) << c.marked << " " << c.k;
    // The outline is numbered afresh, the marks gone.
    for (zitem* i = t.secs[0].items; i != nullptr; i = i->next)
      EXPECT_GE(static_cast<zitemhdr*>(i)->itemnum, 29900);
  }
}

TEST_F(IntersectDesign, StoredCutsAreClippedToTheFaceOutline) {
  // An L-shaped face: its upper right quarter, inside its extent, is not
  // board.
  zfolddesign* d = board(0.5f);
  zfoldface* f = d->facelist;
  idelitemlist_impl(&f->outlineitems);
  f->outlineitems = foldtest::outline({{0, 0}, {100, 0}, {100, 20}, {50, 20}, {50, 40}, {0, 40}});
  struct {
    float x0, y0, x1, y1;
    float area;  // left of the hole, 0 when dropped
  } cases[] = {
      {20, 10, 30, 30, 200},  // clear inside
      {70, 10, 80, 30, 100},  // across the notch's edge: its lower half
      {70, 25, 80, 35, 0},    // in the notch only
      {45, 15, 55, 25, 75},   // round the inner corner: three quarters
  };
  for (const auto& c : cases) {
    zcuttree t;
    t.add("H", 100, foldtest::outline({{c.x0, c.y0}, {c.x1, c.y0}, {c.x1, c.y1}, {c.x0, c.y1}}));
    cliptofaceoutline(f, &t);
    float area = 0;
    for (const zcutsec& s : t.secs) area += std::fabs(calcchainarea(s.items));
    EXPECT_NEAR(area, c.area, 0.05f) << c.x0 << " " << c.y0;
    if (c.area == 0) { EXPECT_TRUE(t.secs.empty()); }
  }
  // A wall standing only over the notch leaves the face no stored cut.
  wall(75, 25, 35, 2.0f);
  std::vector<zcuttree> cuts;
  cutbydesigns(doc_, nullptr, d, 0, 0, 0, &cuts);
  EXPECT_EQ(f->cuts, nullptr);
}

TEST_F(IntersectDesign, StoredCutsAreTidiedAndClosedIntoLoops) {
  // Loose items of a square, out of order and one reversed, with a stray
  // line beside them: the square comes back as one loop, the stray goes.
  zitem* a = newlinexy(10, 0, 10, 10);
  zitem* b = newlinexy(0, 0, 10, 0);
  zitem* c = newlinexy(0, 10, 10, 10);  // reversed
  zitem* d = newlinexy(0, 10, 0, 0);
  zitem* stray = newlinexy(30, 0, 40, 0);
  a->next = c;
  c->next = stray;
  stray->next = d;
  d->next = b;
  zitem* loop = closeintoloops(a);
  EXPECT_EQ(countlist(loop), 4);
  EXPECT_NEAR(std::fabs(calcchainarea(loop)), 100, 1e-3f);
  idelitemlist_impl(&loop);
  EXPECT_EQ(closeintoloops(newlinexy(0, 0, 10, 0)), nullptr);

  // Each section widened by the tidy's 0.47; a full-height cut-out is
  // still told from a hole afterwards.
  zcuttree t = squares({{0, 0}}, 10);
  zitem* full = foldtest::outline({{50, -1}, {52, -1}, {52, 41}, {50, 41}});
  markcutout(full);
  t.add("F1", 101, full);
  tidycutouts(&t);
  ASSERT_EQ(t.secs.size(), 2u);
  EXPECT_NEAR(std::fabs(calcchainarea(t.secs[0].items)), 10.94f * 10.94f, 0.25f);
  EXPECT_NEAR(std::fabs(calcchainarea(t.secs[1].items)), 2.94f * 42.94f, 0.25f);
  offsetcutoutlines(0.47f, 0, 0, &t);
  EXPECT_STREQ(t.secs[0].name, "H");
  EXPECT_STREQ(t.secs[1].name, "F");

  // End to end the face keeps the hole of a 2 thick wall with the tidy's
  // clearance round it, while its outline loses only the wall itself.
  zfolddesign* board1 = board(0.5f);
  wall(50, 10, 30, 2.0f);
  intersect3ddesign(board1, 0, 0, 0, 0);
  ASSERT_NE(board1->facelist->cuts, nullptr);
  zitem* kept = nullptr;
  gettreeitems(board1->facelist->cuts, &kept);
  zitem* copy = icopyitemlist_impl(kept, nullptr);
  EXPECT_NEAR(std::fabs(calcchainarea(copy)), 2.94f * 20.94f, 0.3f);
  idelitemlist_impl(&copy);
}

TEST_F(IntersectDesign, CloseHolesAreJoined) {
  struct {
    float gap;
    size_t sections;
  } cases[] = {{1.0f, 1}, {2.0f, 2}};
  for (const auto& c : cases) {
    zcuttree t = squares({{0, 0}, {10 + c.gap, 0}}, 10);
    joinholes(&t);
    EXPECT_EQ(t.secs.size(), c.sections) << c.gap;
    // Strips at both ends of the facing sides, each 0.56 wide.
    if (c.sections == 1) {
      EXPECT_NEAR(calcchainarea(t.secs[0].items), 200 + 2 * 0.56f * c.gap, 0.1f);
    }
  }
}

TEST_F(IntersectDesign, PiecesFromFullHeightCutOuts) {
  zcuttree o;
  o.add("G", 1, foldtest::outline({{0, 0}, {100, 0}, {100, 40}, {0, 40}}));
  zcuttree c;
  c.add("H", 100, foldtest::square(20, 10, 10));
  c.add("H", 101, foldtest::square(22, 12, 3));  // inside the first: dropped
  c.add("F1", 200, foldtest::outline({{49, -1}, {51, -1}, {51, 41}, {49, 41}}));
  c.add("F2", 201, foldtest::outline({{79, -1}, {80, -1}, {80, 41}, {79, 41}}));
  makepieces(&o, &c);
  std::vector<float> pieces;
  for (const zcutsec& s : c.secs)
    if (s.name[0] == 'G') pieces.push_back(std::fabs(calcchainarea(s.items)));
  // The longer cut-out parts the outline; the other is dropped.
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_NEAR(pieces[0] + pieces[1], 4000 - 80, 0.5f);
  size_t holes = 0;
  for (const zcutsec& s : c.secs) {
    EXPECT_NE(s.name[0], 'F');
    if (s.name[0] == 'H') ++holes;
  }
  EXPECT_EQ(holes, 1u);
}

TEST_F(IntersectDesign, DuplicateLoopsAreDropped) {
  struct {
    float x, size;
    int loops;
  } cases[] = {
      {0, 10, 1},     // the same loop
      {0.1f, 10, 1},  // its middle within 0.2
      {1, 10, 2},     // moved away
      {0, 12, 2},     // longer by more than a tenth
  };
  for (const auto& c : cases) {
    zholesec* loops = nullptr;
    addloopunlessduplicate(foldtest::square(0, 0, 10), &loops);
    addloopunlessduplicate(foldtest::square(c.x, 0, c.size), &loops);
    EXPECT_EQ(countloops(loops), c.loops) << c.x << " " << c.size;
    deletelooplist(&loops);
  }
}

TEST_F(IntersectDesign, PiecesBecomeLoopsStartingAtAFoldEnd) {
  zfolddesign* d = tube({5, 5}, 10, kPi);
  zcuttree cut;
  cut.add("G", 100, foldtest::square(0, 0, 10));
  cut.add("G", 101, foldtest::square(0, 0, 10));  // the same piece again
  cut.add("H", 102, foldtest::square(20, 0, 2));  // not a piece
  zholesec* loops = nullptr;
  rebuildfrompieces(&loops, doc_, cut, d);
  ASSERT_EQ(countloops(loops), 1);
  const zcoord_tag s = itemstartpoint(loops->items);
  EXPECT_NEAR(s.x, 5, 1e-4f);
  EXPECT_NEAR(s.y, 0, 1e-4f);
  EXPECT_NEAR(calcchainarea(loops->items), 100, 1e-3f);
  deletelooplist(&loops);
}

TEST_F(IntersectDesign, ALikeDesignAlongsideGivesAMovedCopyOfTheHole) {
  struct {
    float at;     // of the second wall, a copy of the first
    float width;  // of its hole in the face
  } cases[] = {
      {70, 2},     // over the face: the first wall's hole moved by 40
      {99.5f, 1.5f},  // past the face's edge: its own hole, cut at the edge
  };
  for (const auto& c : cases) {
    zfolddesign* d = board(0.5f);
    wall(30, 10, 30, 2.0f);
    zfolddesign* second = wall(c.at, 10, 30, 2.0f);
    second->master = 2;  // shares the first wall's faces
    std::vector<zcuttree> cuts;
    EXPECT_EQ(cutbydesigns(doc_, nullptr, d, 0, 0, 0, &cuts), 1);
    ASSERT_EQ(cuts.size(), 1u);
    ASSERT_EQ(cuts[0].secs.size(), 2u) << c.at;
    zsize_tag a{1e30f, -1e30f, 1e30f, -1e30f}, b = a;
    itemlistextent(cuts[0].secs[0].items, &a);
    itemlistextent(cuts[0].secs[1].items, &b);
    EXPECT_NEAR(a.xmin, 29, 1e-3f);
    EXPECT_NEAR(b.xmin, c.at - 1, 1e-3f) << c.at;
    EXPECT_NEAR(b.xmax - b.xmin, c.width, 1e-3f) << c.at;
    EXPECT_NEAR(b.ymax - b.ymin, a.ymax - a.ymin, 1e-3f) << c.at;
    freedesignlist(&state()->designlist, 0);
  }
}

TEST_F(IntersectDesign, WallsOfOneDesignMeetingEndToEndLeaveOneHole) {
  // One design whose two faces stand in the plane x = 50, over y 10..20 and
  // 20..30: their holes meet along y = 20 and are cut as one.
  zfolddesign* d = board(0.5f);
  zfolddesign* w = tube({40, 40}, 10, kPi, 2.0f);
  w->facelist->facetransform = {{0, 0, 1, 0, 1, 0, -1, 0, 0, 50, 10, -20}};
  w->facelist->next->facetransform = {{0, 0, 1, 0, 1, 0, -1, 0, 0, 50, 20, -60}};
  std::vector<zcuttree> cuts;
  EXPECT_EQ(cutbydesigns(doc_, nullptr, d, 0, 0, 0, &cuts), 1);
  ASSERT_EQ(cuts.size(), 1u);
  ASSERT_EQ(cuts[0].secs.size(), 1u);
  zsize_tag e{1e30f, -1e30f, 1e30f, -1e30f};
  itemlistextent(cuts[0].secs[0].items, &e);
  EXPECT_NEAR(e.xmin, 49, 1e-3f);
  EXPECT_NEAR(e.xmax, 51, 1e-3f);
  EXPECT_NEAR(e.ymin, 10, 1e-3f);
  EXPECT_NEAR(e.ymax, 30, 1e-3f);
  EXPECT_NEAR(std::fabs(calcchainarea(cuts[0].secs[0].items)), 40, 1e-2f);
}

TEST_F(IntersectDesign, SplitPartsGetFaceSectionsAndTheDesignIsCurrent) {
  for (int16_t mode : {0, 1}) {
    board(0.5f);  // first in the list
    zfolddesign* d = board(0.5f);
    d->facelist->facetransform.m[11] = 300;
    ASSERT_TRUE(adddessec(doc_, d));
    zfolddesign* w = wall(50, -10, 50, 2.0f);
    w->facelist->facetransform.m[11] += 300;
    state()->panelmode = mode;
    state()->curdesign = 0;
    EXPECT_EQ(intersect3ddesign(d, 0, 0, 0, 0), 1);
    ASSERT_EQ(facecount(d), 2);
    zfoldface* part = d->facelist->next;
    ASSERT_NE(part->facesection, nullptr);
    ASSERT_NE(part->outlinesection, nullptr);
    EXPECT_NE(part->outlinesection->left, nullptr);
    EXPECT_EQ(part->changed, 1);
    // A running panel tool keeps its own current design.
    EXPECT_EQ(state()->curdesign, mode == 0 ? 2 : 0) << mode;
    freedesignlist(&state()->designlist, 0);
  }
}

TEST_F(IntersectDesign, TwoWallsOfOneRangeReachingBothEdgesAreCutOuts) {
  // One wall from below and one from above at the same x, 4 apart: neither
  // reaches both edges, but together they do.
  zfolddesign* d = board(0.5f);
  wall(50, -10, 18, 2.0f);
  wall(50, 22, 50, 2.0f);
  EXPECT_EQ(intersect3ddesign(d, 0, 0, 0, 0), 1);
  ASSERT_NE(d->facelist->cuts, nullptr);
  EXPECT_EQ(sectionnames(d->facelist->cuts), (std::vector<std::string>{"F", "F"}));
}

TEST_F(IntersectDesign, ASlantedWallLeavesItsSectionOfTheBoard) {
  // A wall of caliper 2 at 45 degrees through part of the height: within
  // the board's 0.5 it spans 0.5 in x, widened by its own half caliper
  // across its plane (0.707 each way).
  const float s = std::sqrt(0.5f);
  zfolddesign* d = board(0.5f);
  zfolddesign* w = wall(50, 10, 30, 2.0f);
  w->facelist->facetransform = {{s, 0, s, 0, 1, 0, -s, 0, s, 50 - 20 * s, 10, -20 * s}};
  EXPECT_EQ(intersect3ddesign(d, 0, 0, 0, 0), 1);
  ASSERT_EQ(facecount(d), 1);
  float total = 0;
  for (float a : loopareas(d->facelist->outlineitems)) total += a;
  EXPECT_NEAR(total, 4000 - 20 * (0.5f + 2 * s), 1.0f);
}

TEST_F(IntersectDesign, TwoWallsThroughTheWholeHeightPartTheFaceInThree) {
  zfolddesign* d = board(0.5f);
  wall(30, -10, 50, 2.0f);
  wall(70, -10, 50, 2.0f);
  EXPECT_EQ(intersect3ddesign(d, 0, 0, 0, 0), 1);
  ASSERT_EQ(facecount(d), 3);
  float total = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next)
    for (float a : loopareas(f->outlineitems)) {
      EXPECT_GT(a, 0.0f);
      total += a;
    }
  EXPECT_NEAR(total, 4000 - 2 * 80, 0.5f);
}

}  // namespace

namespace {

// Measured in two passes, a design's slab is set by the walls that cross
// the face only: another wall of it standing clear of the face, reaching
// far higher, leaves the slanted wall's whole section as the hole.
TEST_F(IntersectDesign, WallsClearOfTheFaceDoNotSetTheSlab) {
  const float s = std::sqrt(0.5f);
  for (bool far : {false, true}) {
    zfolddesign* d = board(0.5f);
    zfolddesign* w = far ? tube({40, 100}, 20, kPi, 2.0f) : wall(50, 10, 30, 2.0f);
    w->facelist->facetransform = {{s, 0, s, 0, 1, 0, -s, 0, s, 50 - 20 * s, 10, -20 * s}};
    // Flat x 40..140 stands at x = 200, beside the board, from z -20 to 80.
    if (far) w->facelist->next->facetransform = {{0, 0, 1, 0, 1, 0, -1, 0, 0, 200, 10, -60}};
    EXPECT_EQ(intersect3ddesign(d, 0, 0, 1, 0), 1);
    ASSERT_EQ(facecount(d), 1);
    float total = 0;
    for (float a : loopareas(d->facelist->outlineitems)) total += a;
    EXPECT_NEAR(total, 4000 - 20 * (40 * s + 2 * s), 2.0f) << (far ? "with a far wall" : "alone");
    freedesignlist(&state()->designlist, 0);
  }
}

// A face parted by a wall keeps its print on every part: the part cut off
// takes the print groups that reach it, under its own "PRINT", and gets its
// "INSIDE" beside its "OUTSIDE".
TEST_F(IntersectDesign, APartCutOffTakesThePrintThatReachesIt) {
  zfolddesign* d = board(0.5f);
  ASSERT_TRUE(adddessec(doc_, d));
  zfoldface* face = d->facelist;
  ASSERT_NE(face->facesection, nullptr);
  auto sub = [](zitemtree* parent, const char* name, int number) {
    zitemtree* n = newtreenode();
    addsectionnode(n, name, number, parent);
    return n;
  };
  zitemtree* print = sub(face->facesection, "PRINT", 300);
  zitemtree* left = sub(print, "G1", 100);
  zitemtree* right = sub(print, "G2", 200);
  insertitems(doc_, foldtest::square(10, 10, 5), left, 199);
  insertitems(doc_, foldtest::square(80, 10, 5), right, 299);
  ASSERT_TRUE(msgok());
  updateancestors(print);
  face->printitems = print;
  wall(50, -10, 50, 2.0f);
  EXPECT_EQ(intersect3ddesign(d, 0, 0, 0, 0), 1);
  ASSERT_EQ(facecount(d), 2);
  zfoldface* part = d->facelist->next;
  ASSERT_NE(part->facesection, nullptr);
  EXPECT_NE(findsubsection(part->facesection, "INSIDE"), nullptr);
  ASSERT_NE(part->printitems, nullptr);
  // The part's print lies on the part's side of the wall only.
  zsize_tag outline{}, printed{};
  itemlistextent(part->outlineitems, &outline);
  zitem* items = nullptr;
  gettreeitems(part->printitems, &items);
  ASSERT_NE(items, nullptr);
  itemlistextent(items, &printed);
  EXPECT_GE(printed.xmin, outline.xmin - 0.01f);
  EXPECT_LE(printed.xmax, outline.xmax + 0.01f);
  clearmsg();
}

}  // namespace
