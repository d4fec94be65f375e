/*
 * Exercises the fold editing helpers on small shapes whose results can be worked out by hand:
 * group ranges, outline edges, picks, copied fold geometry, attachments, raster images and face
 * meshes. Tests that need designs build them through the document fixture, call one helper and
 * then read back the linked lists, pointers or counts it changed. Several run a table of cases in
 * a loop and pass the case name to the expectation, so a failure names its row. The copy tests
 * compare pointers as well as values, because a shared pointer would otherwise look like a good
 * copy. Objects built outside a design are released by the test itself.
 */
#include "core/fold/editservices.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <utility>
#include <vector>

#include "core/fold/boardedges.h"
#include "core/fold/designsnapshot.h"
#include "core/fold/displaydata.h"
#include "core/fold/facecontacts.h"
#include "core/fold/facemeshbuild.h"
#include "core/fold/meshgroups.h"
#include "core/fold/picklines.h"
#include "core/mfg/loops.h"
#include "core/model/sectiontree.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

using foldtest::square;

// GoogleTest wants one fixture class per suite, so tests needing doc_, state(), design() or fold()
// use this suite, while those working on bare structures are in the plain EditServices suite. A
// TEST_F and a TEST can't share a suite name.
class EditServicesTest : public FoldDocTest {};

// Ranges number designs from 1. The selection is 2 to 4 and five designs exist before the copies,
// so the copies become 6 to 8 and range 2-4 gains a twin 6-8 with the same extentflag. The new
// range is appended after the two existing ones.
TEST_F(EditServicesTest, CopiesOfGroupedDesignsGetTheirOwnGroups) {
  zfolddesign* d[5];
  for (auto& x : d) x = design({square(0, 0, 10)});
  // Designs 2 .. 4 are selected and copied after the five.
  for (int i = 3; i >= 1; --i) {
    // Nodes are pushed at the head, so counting i down from 3 leaves the selection in ascending
    // order: d[1], d[2], d[3], which are designs 2, 3 and 4.
    zselnode3d* n = newselnode();
    n->design = d[i];
    n->next = state()->designselection;
    state()->designselection = n;
  }
  state()->ranges = new zdesignrange{2, 4, 7, new zdesignrange{5, 5, 0, nullptr}};
  copygroupsforcopies(doc_, 5);
  const zdesignrange* g = state()->ranges->next->next;
  // An ASSERT, not an EXPECT, because the lines below dereference g.
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->first, 6);
  EXPECT_EQ(g->last, 8);
  EXPECT_EQ(g->extentflag, 7);
  EXPECT_EQ(g->next, nullptr);  // design 5 was not copied
  freesellist(&state()->designselection);
  // The ranges, with the one copygroupsforcopies added, are released with delete, so that function
  // has to allocate its range with new. The successor is read before its node goes.
  while (state()->ranges != nullptr) {
    zdesignrange* n = state()->ranges->next;
    delete state()->ranges;
    state()->ranges = n;
  }
}

TEST(EditServices, FramesAndDistances) {
  // The first argument is the frame's origin and the others its axes, here a quarter turn about z.
  // The origin must map to (0, 0, 0) whatever the turn.
  const zmatrix3d t = frametransform({1, 2, 3}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
  const zpt3 o = xformpt3d({1, 2, 3}, t);
  EXPECT_FLOAT_EQ(o.x, 0.0f);
  EXPECT_FLOAT_EQ(o.y, 0.0f);
  EXPECT_FLOAT_EQ(o.z, 0.0f);
  // Start point plus 2, 3 and 4 steps along the three axes; z is 1 + 4 = 5.
  const zpt3 p = pointplus3({1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2, 3, 4);
  EXPECT_FLOAT_EQ(p.z, 5.0f);
  // The result is the cross product's length, 4 * 3 = 12, which is twice the area of the triangle
  // through the three points.
  EXPECT_FLOAT_EQ(pointlinearea({0, 0, 0}, {4, 0, 0}, {0, 3, 0}), 12.0f);
  // Three regimes of the distance: the foot of the perpendicular inside the segment gives 2; a
  // point past the end is measured to that end, (3, 4) away, so 5; a segment of no length is
  // treated as a point, which must not divide by zero.
  EXPECT_FLOAT_EQ(pointsegmentdistance({0, 0, 0}, {10, 0, 0}, {5, 2, 0}), 2.0f);
  EXPECT_FLOAT_EQ(pointsegmentdistance({0, 0, 0}, {10, 0, 0}, {13, 4, 0}), 5.0f);
  EXPECT_FLOAT_EQ(pointsegmentdistance({0, 0, 0}, {0, 0, 0}, {0, 3, 4}), 5.0f);
}

// The line is 5 long with direction (0.6, 0.8). Extending by 5 moves each end by (3, 4), so the
// length grows by twice the amount, to 15.
TEST(EditServices, ExtendedLines) {
  zgeomline line{};
  const zcoord_tag a{0, 0}, b{3, 4};
  makegeomline(&a, &b, &line);
  zgeomline out{};
  extendline(&line, 5, &out);
  EXPECT_NEAR(out.startx, -3.0f, 1e-5f);
  EXPECT_NEAR(out.starty, -4.0f, 1e-5f);
  EXPECT_NEAR(out.endx, 6.0f, 1e-5f);
  EXPECT_NEAR(out.endy, 8.0f, 1e-5f);
  EXPECT_NEAR(out.length, 15.0f, 1e-4f);
}

// Sums the lengths of creases (typecode 2) lying close enough to the outline. The cut along the
// top touches the outline too but adds nothing, otherwise the first result would be 20.
TEST_F(EditServicesTest, FoldLengthAlongTheOutline) {
  zfolddesign* d = design({square(0, 0, 10)});
  // A crease along the right edge, a crease 4 inside, a cut along the top.
  zitem* items = nullptr;
  zitem* tail = nullptr;
  // Start x, start y, end x, end y, then the typecode, kept as a float only to fit the table and
  // cast back below.
  const float lines[3][5] = {{10, 0, 10, 10, 2}, {5, 2, 5, 6, 2}, {0, 10, 10, 10, 1}};
  for (const auto& l : lines) {
    zlineitem* line = newlinexy(l[0], l[1], l[2], l[3]);
    line->typecode = static_cast<int16_t>(l[4]);
    appenditemtail(line, &items, &tail);
  }
  EXPECT_FLOAT_EQ(foldlengthonoutline(doc_, items, d->facelist, 0.1f), 10.0f);
  // The inner crease starts at (5, 2), just 2 from the bottom edge, yet a limit of 3 leaves it
  // out: one end within reach is not enough. A limit of 4.5 takes it in and adds its length, 10 +
  // 4 = 14.
  EXPECT_FLOAT_EQ(foldlengthonoutline(doc_, items, d->facelist, 3.0f), 10.0f);
  EXPECT_FLOAT_EQ(foldlengthonoutline(doc_, items, d->facelist, 4.5f), 14.0f);
  // Without a face there is no outline to measure against, and the result is exactly zero.
  EXPECT_EQ(foldlengthonoutline(doc_, items, nullptr, 3.0f), 0.0f);
  idelitemlist_impl(&items);
}

// The piece covers x = 1 to 3, inside the first part of the bottom, but the answer must span both
// collinear parts, 0 to 10. The length is compared through fabs since the direction of the merged
// line isn't part of the check.
TEST(EditServices, MergedEdgeOfAnItem) {
  zfoldface face;
  // The bottom in two pieces that merge into one line.
  face.outlineitems = foldtest::outline({{0, 0}, {4, 0}, {10, 0}, {10, 10}, {0, 10}});
  zlineitem* piece = newlinexy(1, 0, 3, 0);
  zgeomline line{};
  mergededge(&face, piece, &line);
  EXPECT_NEAR(std::fabs(line.endx - line.startx), 10.0f, 1e-4f);
  EXPECT_NEAR(line.starty, 0.0f, 1e-5f);
  // An item on no edge keeps its own line.
  zlineitem* inside = newlinexy(2, 5, 8, 5);
  mergededge(&face, inside, &line);
  EXPECT_EQ(line.startx, 2.0f);
  EXPECT_EQ(line.endx, 8.0f);
  // The delete function takes the address of a zitem pointer, and a zlineitem** doesn't convert to
  // zitem**, so each single item gets a list head of its own type.
  zitem* p = piece;
  zitem* q = inside;
  idelitemlist_impl(&p);
  idelitemlist_impl(&q);
  idelitemlist_impl(&face.outlineitems);
}

namespace {

// A pick running from (x, 0, z0) to (x, 10, z1). Fields not set here stay zero. The tests use z as
// the layer height and x as a mark to recognise the pick by.
zpickline pickat(float z0, float z1, float x = 0.0f) {
  zpickline p{};
  p.start3d[0] = x;
  p.start3d[2] = z0;
  p.end3d[0] = x;
  p.end3d[1] = 10;
  p.end3d[2] = z1;
  return p;
}

}  // namespace

// Heights are measured along the direction passed in, here z. Picks off the top layer are dropped
// and the rest moved to the front of the array, with their number returned. The table also holds
// the conditions under which nothing is dropped: a spread within one board, fewer than two picks
// on top, and counts of two or six.
TEST_F(EditServicesTest, OnlyTheTopLayerOfStackedPicksIsKept) {
  zfolddesign* d = design({square(0, 0, 10)});
  d->reals3[1] = 2.0f;  // spread above 0.905 is two layers
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> heights;
    int kept;
    float firstx;  // x of the first pick afterwards
  } cases[] = {
      {"two layers of three", {{0, 0}, {2, 2}, {2, 2}}, 2, 1},
      {"one layer within the caliper", {{0, 0}, {0.9f, 0.9f}, {0.9f, 0.9f}}, 3, 0},
      {"a pick leaning down stays out", {{2, 2}, {2, 0}, {0, 0}, {2, 1.99f}}, 2, 0},
      {"one on top is not enough", {{0, 0}, {0, 0}, {2, 2}}, 3, 0},
      {"two picks are left alone", {{0, 0}, {2, 2}}, 2, 0},
      {"six picks are left alone", {{0, 0}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}}, 6, 0},
  };
  for (const Case& c : cases) {
    std::vector<zpickline> picks;
    for (size_t i = 0; i < c.heights.size(); ++i) {
      // The index doubles as the x coordinate, so after the array has been compacted x still tells
      // which pick sits in front.
      picks.push_back(pickat(c.heights[i].first, c.heights[i].second, static_cast<float>(i)));
      picks.back().design = d;
    }
    EXPECT_EQ(toplayerpicks(picks.data(), static_cast<int>(picks.size()), {0, 0, 1}), c.kept) << c.name;
    EXPECT_EQ(picks[0].start3d[0], c.firstx) << c.name;
  }
}

TEST(EditServices, CollinearPicksLieOnTheLineOfTheIndexedOne) {
  zpickline picks[4] = {pickat(5, 5, 3), pickat(0, 0), pickat(0, 0), pickat(0, 0)};
  // Further along the same line, and 0.004 beside it.
  picks[2].start3d[1] = 20;
  picks[2].end3d[1] = 30;
  picks[3].start3d[0] = 0.004f;
  EXPECT_TRUE(collinearpicks(picks, 1, 4));
  EXPECT_FALSE(collinearpicks(picks, 0, 4));  // the first lies elsewhere
  picks[3].end3d[2] = 0.01f;
  EXPECT_FALSE(collinearpicks(picks, 1, 4));
  EXPECT_TRUE(collinearpicks(picks, 3, 4));  // nothing after it
}

// Fold geometry goes from a design to those whose masterp points at it. The master's fold ends at
// y = 12 and the copy's at 10, so a transferred value can be told from the old one. Items and side
// loops must be duplicated, since each fold frees its own, whereas the outlinesection pointer is
// handed over as it is.
TEST_F(EditServicesTest, CopiesTakeTheDesignsFoldGeometry) {
  zfolddesign* m = design({square(0, 0, 10), square(10, 0, 10)});
  zfolddesign* c = design({square(0, 0, 10), square(10, 0, 10)});
  zfolddesign* other = design({square(0, 0, 10), square(10, 0, 10)});
  c->masterp = m;
  zfold* fm = fold(m, m->facelist, m->facelist->next, 10, 0, 10, 12, 2.0f);
  zfold* fc = fold(c, c->facelist, c->facelist->next, 10, 0, 10, 10, 2.0f);
  // The control: same faces and fold as the copy but no masterp, so it must come through
  // unchanged.
  zfold* fo = fold(other, other->facelist, other->facelist->next, 10, 0, 10, 10, 2.0f);
  fm->items = newlinexy(10, 0, 10, 12);
  fc->items = newlinexy(10, 0, 10, 10);
  fm->refpoint[1] = 6;
  zholesec* loop = allocholesec();
  loop->items = newlinexy(0, 0, 10, 0);
  fm->sideloops[0] = loop;
  zitemtree section{};
  m->facelist->next->outlinesection = &section;
  for (int pass = 0; pass < 2; ++pass) {  // taking it again frees what was taken
    sharefoldgeometry(doc_, m);
    ASSERT_NE(fc->items, nullptr);
    EXPECT_NE(fc->items, fm->items);
    EXPECT_EQ(static_cast<zlineitem*>(fc->items)->geom.endy, 12.0f);
    EXPECT_EQ(fc->end[1], 12.0f);
    EXPECT_EQ(fc->refpoint[1], 6.0f);
    ASSERT_NE(fc->sideloops[0], nullptr);
    // Both levels are checked, since copying just the loop record would leave two folds owning one
    // item list.
    EXPECT_NE(fc->sideloops[0], loop);
    ASSERT_NE(fc->sideloops[0]->items, nullptr);
    EXPECT_NE(fc->sideloops[0]->items, loop->items);
    EXPECT_EQ(c->facelist->next->outlinesection, &section);
  }
  // A design of another master keeps its own.
  EXPECT_EQ(fo->end[1], 10.0f);
  EXPECT_EQ(fo->items, nullptr);
  EXPECT_EQ(other->facelist->next->outlinesection, nullptr);
  // The section is a local of this test and both faces point at it by now. The pointers are
  // cleared so that none of them outlives it into the fixture's teardown.
  m->facelist->next->outlinesection = nullptr;
  c->facelist->next->outlinesection = nullptr;
}

// A face counts as a tab when it hangs on a single fold, is symmetric about the fold's middle,
// reaches out far enough and carries no marker. The candidate then holds the fold's length and
// midpoint and the tab's tip straight across from that midpoint.
TEST_F(EditServicesTest, TabCandidatesHangSymmetricOnOneFold) {
  using foldtest::outline;
  struct Case {
    const char* name;
    // Handed to design() when the case runs, so the outline is built once per row and not freed
    // here.
    zitem* tab;
    int marker;
    bool second;  // a second fold joins the tab
    bool found;
    float fold, tipy;  // the fold's level, the tip's
  } cases[] = {
      {"square tab", square(0, 10, 10), 0, false, true, 10, 20},
      {"rounded off evenly", outline({{0, 10}, {10, 10}, {10, 25}, {8, 28}, {2, 28}, {0, 25}}), 0, false, true, 10, 28},
      {"below its fold", square(0, -10, 10), 0, false, true, 0, -10},
      {"leaning to one side", outline({{0, 10}, {10, 10}, {10, 30}, {3, 30}}), 0, false, false, 10, 0},
      {"too shallow", outline({{0, 10}, {10, 10}, {10, 10.5f}, {0, 10.5f}}), 0, false, false, 10, 0},
      {"marked", square(0, 10, 10), 1, false, false, 10, 0},
      {"on two folds", square(0, 10, 10), 0, true, false, 10, 0},
  };
  for (const Case& c : cases) {
    zfolddesign* d = design({square(0, 0, 10), c.tab});
    zfoldface* tab = d->facelist->next;
    tab->marker = static_cast<uint8_t>(c.marker);
    fold(d, d->facelist, tab, 0, c.fold, 10, c.fold, 2.0f);
    // The extra fold runs up the tab's right side, x = 10 from y = 10 to 20.
    if (c.second) fold(d, d->facelist, tab, 10, 10, 10, 20, 2.0f);
    std::vector<ztabcandidate> found;
    EXPECT_EQ(tabcandidate(d, tab, tab->outlineitems, &found), c.found) << c.name;
    // A rejected face must leave the list empty as well as return false. The ASSERT also guards
    // found[0] below.
    ASSERT_EQ(found.size(), c.found ? 1u : 0u) << c.name;
    if (!c.found) continue;
    EXPECT_EQ(found[0].face, tab);
    EXPECT_NEAR(found[0].length, 10.0f, 1e-4f) << c.name;
    EXPECT_NEAR(found[0].foldmid[0], 5.0f, 1e-4f);
    EXPECT_NEAR(found[0].tabpoint[0], 5.0f, 1e-3f) << c.name;
    EXPECT_NEAR(found[0].tabpoint[1], c.tipy, 1e-3f) << c.name;
  }
}

namespace {

struct Edge {
  float sx, sy, ex, ey;
  int16_t code;
};

// Flattens an outline into plain values that can be indexed and wrapped round. The cast is
// unchecked, so the list may hold line items only.
std::vector<Edge> edges(const zitem* list) {
  std::vector<Edge> out;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    const zlineitem* l = static_cast<const zlineitem*>(i);
    out.push_back({l->geom.startx, l->geom.starty, l->geom.endx, l->geom.endy, l->typecode});
  }
  return out;
}

}  // namespace

// The neighbour's side along the crease is replaced by a copy of the face's edge there. With a gap
// of 0.5 two joins bridge it: 4 sides - 1 + 1 copy + 2 joins = 6 items. With 0.05 the joins are
// left out and the count stays 4.
TEST_F(EditServicesTest, ACutEdgeTakesTheFacesEdgeJoinedByCuts) {
  using foldtest::outline;
  struct Case {
    const char* name;
    float gap;       // between the face and its neighbour
    bool notched;    // the face's edge has a short kink at the crease
    float tolerance;
    size_t items;    // in the neighbour's outline afterwards
    float copylength;
  } cases[] = {
      {"joined across the gap", 0.5f, false, 1.0f, 6, 10.0f},
      {"too near to need joins", 0.05f, false, 1.0f, 4, 10.0f},
      {"a long edge a little farther wins", 0.5f, true, 1.0f, 6, 4.8f},
      {"within the tolerance the nearest wins", 0.5f, true, 0.1f, 6, 0.32f},
  };
  for (const Case& c : cases) {
    zitem* own = c.notched ? outline({{0, 0}, {9.8f, 0}, {9.8f, 4.8f}, {10.05f, 5}, {9.8f, 5.2f}, {9.8f, 10}, {0, 10}})
                           : square(0, 0, 10);
    zfolddesign* d = design({own, square(10 + c.gap, 0, 10)});
    zfoldface* face = d->facelist;
    zfoldface* next = face->next;
    zitem* crease = newlinexy(10 + c.gap / 2, 0, 10 + c.gap / 2, 10);
    ASSERT_TRUE(replacecutedge(doc_, face, next, crease, c.tolerance)) << c.name;
    const std::vector<Edge> e = edges(next->outlineitems);
    ASSERT_EQ(e.size(), c.items) << c.name;
    // Still one closed chain (but for joins too short to be drawn), the
    // joins cut lines.
    for (size_t k = 0; k < e.size(); ++k) {
      const Edge& a = e[k];
      // The modulo pairs the last edge with the first, so the closing joint is tested too.
      const Edge& b = e[(k + 1) % e.size()];
      EXPECT_LT(std::hypot(a.ex - b.sx, a.ey - b.sy), 0.1f) << c.name << " " << k;
      EXPECT_EQ(a.code, 1);
    }
    bool copied = false;
    // Looks for the copied edge by its length. With a gap of 0.5 the limit on the start's x shuts
    // out the neighbour's own sides, which are also 10 long but start at 10.5 or beyond.
    for (const Edge& x : e)
      copied = copied || (std::fabs(std::hypot(x.ex - x.sx, x.ey - x.sy) - c.copylength) < 0.01f && x.sx < 10.06f);
    EXPECT_TRUE(copied) << c.name;
    idelitemlist_impl(&crease);
  }
  // A missing neighbour and crease are refused instead of dereferenced.
  EXPECT_FALSE(replacecutedge(doc_, state()->designlist->facelist, nullptr, nullptr, 1.0f));
}

namespace {

// Joins the points into an open chain, n points giving n - 1 lines, with no closing line back to
// the first. Writing the test as i + 1 < size keeps an empty list from wrapping below zero; it
// yields null.
zitem* path(std::initializer_list<zcoord_tag> pts) {
  std::vector<zcoord_tag> p(pts);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t i = 0; i + 1 < p.size(); ++i) appenditemtail(newlinexy(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y), &head, &tail);
  return head;
}

}  // namespace

// The other group runs in +x along y = 0. A group is trimmed if its start runs the opposite way,
// near enough and for long enough. The return value tells whether the group was used up, not
// whether it was trimmed, so it is false in all four table cases.
TEST(EditServices, AStartRunningBackAlongAnotherGroupIsTrimmed) {
  zitem* other = path({{0, 0}, {100, 0}});
  struct c {
    const char* what;
    std::initializer_list<zcoord_tag> group;
    bool trimmed;
  };
  const c cases[] = {
      {"runs back 30 at gap 1", {{50, 1}, {20, 1}, {20, 30}}, true},
      {"runs the same way", {{20, 1}, {50, 1}, {50, 30}}, false},
      {"starts beyond 1.5", {{50, 2}, {20, 2}, {20, 30}}, false},
      {"runs back only 5", {{50, 1}, {45, 1}, {45, 30}}, false},
  };
  for (const c& k : cases) {
    zitem* g = path(k.group);
    const zcoord_tag first = itemstartpoint(g);
    // Passed by address because trimming removes leading items and moves the head. In the first
    // case the piece from (50, 1) to (20, 1) goes and the climb is lengthened from y = 1 down to y
    // = 0 to meet the other group.
    EXPECT_FALSE(trimreturningstart(&g, other)) << k.what;
    const zcoord_tag now = itemstartpoint(g);
    if (k.trimmed) {
      // The climb at x = 20 now leads, from the other group.
      EXPECT_NEAR(now.x, 20, 1e-4) << k.what;
      EXPECT_NEAR(now.y, 0, 1e-4) << k.what;
      EXPECT_EQ(g->next, nullptr) << k.what;
    } else {
      EXPECT_EQ(now.x, first.x) << k.what;
      EXPECT_EQ(now.y, first.y) << k.what;
    }
    idelitemlist_impl(&g);
  }
  // A group lying wholly along the other is used up.
  zitem* along = path({{60, 1}, {40, 1}, {10, 0.5f}});
  // Both pieces run back within the gap limit, so nothing is left: the head becomes null and there
  // is no list to free afterwards.
  EXPECT_TRUE(trimreturningstart(&along, other));
  EXPECT_EQ(along, nullptr);
  idelitemlist_impl(&other);
}

// The vector is rewritten in place and may grow or shrink. Here the first two groups split in two,
// the third vanishes and the fourth is untouched, so four groups become five, with the pieces kept
// in the order of their groups.
TEST_F(EditServicesTest, PiecesAlongFoldsAreTakenOut) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 2.0f);
  f->refpoint[0] = 10;
  f->refpoint[1] = 5;
  // The fold covers y = 0 to 10 at x = 10, which is the stretch taken out of whatever lies along
  // it.
  f->items = path({{10, 0}, {10, 10}});
  std::vector<zitem*> groups = {
      path({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),  // round the fold: its side on the fold goes
      path({{10, -5}, {10, 15}}),                  // past both ends: cut there
      path({{10, 2}, {10, 8}}),                    // on the crease only
      path({{30, 0}, {30, 10}}),                   // elsewhere
  };
  pieceoffolds(d, &groups);
  struct piece {
    float sx, sy, ex, ey;
  };
  // The expected pieces in order: two from the first group, two from the second, which ran from y
  // = -5 to 15, and then the distant line. The ASSERT on the count keeps the indexing into this
  // table in range.
  const piece want[] = {{0, 0, 10, 0}, {10, 10, 0, 10}, {10, -5, 10, 0}, {10, 10, 10, 15}, {30, 0, 30, 10}};
  ASSERT_EQ(groups.size(), std::size(want));
  for (size_t k = 0; k < groups.size(); ++k) {
    zcoord_tag a{}, b{};
    // Comparing the outer ends suffices here, since each expected piece is a single line.
    chainends(groups[k], &a, &b);
    EXPECT_NEAR(a.x, want[k].sx, 1e-4) << k;
    EXPECT_NEAR(a.y, want[k].sy, 1e-4) << k;
    EXPECT_NEAR(b.x, want[k].ex, 1e-4) << k;
    EXPECT_NEAR(b.y, want[k].ey, 1e-4) << k;
    idelitemlist_impl(&groups[k]);
  }
}

// Copying an attachment duplicates its shape and its refs but drops the partner and the engaged
// flag, so the copy isn't tied to the original's mate. A ref of kind 2 is marked straight on the
// copy when either pair of corner angles agrees.
TEST_F(EditServicesTest, CopiedBendsAreMarkedStraightWhenTheirCornersAgree) {
  zfolddesign* d = design({square(0, 0, 10)});
  zfoldmate* m = newfoldmate();
  m->kind = 1;
  m->design = d;
  m->shape = square(0, 0, 2);
  zfoldmate* partner = newfoldmate();
  m->partner = partner;
  m->engaged = 1;
  // Radians in one degree; the corner values are radians too.
  constexpr float kDeg = 0.01745329f;
  struct c {
    int16_t kind;
    float corners[4];
    uint8_t straight;
  };
  const c refs[] = {
      {2, {1.0f, 1.0f + kDeg, 0.5f, 0.9f}, 1},                // the first pair within 1.1 degrees
      {2, {0.5f, 0.9f, 1.0f, 1.0f + kDeg}, 1},                // the second pair
      {2, {1.0f, 1.0f + 1.2f * kDeg, 0.5f, 0.5f + 1.2f * kDeg}, 0},
      {1, {1, 1, 1, 1}, 0},                                   // not a bend
  };
  for (const c& r : refs) {
    zfoldmate::zmateref e;
    e.kind = r.kind;
    e.foldnumber = 3;
    e.facenumber = 1;
    for (int k = 0; k < 4; ++k) e.corners[k] = r.corners[k];
    m->refs.push_back(e);
  }
  d->mates = m;
  zfoldmate* copy = copybends(d);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->next, nullptr);
  EXPECT_EQ(copy->partner, nullptr);
  EXPECT_EQ(copy->engaged, 0);
  ASSERT_NE(copy->shape, nullptr);
  EXPECT_NE(copy->shape, m->shape);
  ASSERT_EQ(copy->refs.size(), std::size(refs));
  for (size_t k = 0; k < std::size(refs); ++k) {
    EXPECT_EQ(copy->refs[k].straight, refs[k].straight) << k;
    EXPECT_EQ(copy->refs[k].foldnumber, 3) << k;
  }
  EXPECT_EQ(m->refs[0].straight, 0);  // the design's own stay as they were
  freematelist(&copy);
  // m is still on the design's list, so its link is cut before the partner is freed and it isn't
  // left pointing at freed memory.
  m->partner = nullptr;
  freefoldmate(partner);
}

// An undo snapshot's attachments are copies of the same kind: their bends
// carry the straight mark too.
TEST_F(EditServicesTest, SnapshotAttachmentsKeepTheStraightMarkOfTheirBends) {
  zfolddesign* d = design({square(0, 0, 10)});
  zfoldmate* m = newfoldmate();
  m->kind = 1;
  m->design = d;
  m->face = d->facelist;
  m->shape = square(0, 0, 2);
  for (float turn : {0.01745329f, 0.0209440f}) {  // 1 and 1.2 degrees
    zfoldmate::zmateref e;
    e.kind = 2;
    e.corners[0] = 1.0f;
    e.corners[1] = 1.0f + turn;
    e.corners[2] = 0.5f;
    e.corners[3] = 0.5f + turn;
    m->refs.push_back(e);
  }
  d->mates = m;
  zdesignsnapshot* s = makedesignsnapshot(d, true);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->mates, nullptr);
  EXPECT_EQ(s->mates->next, nullptr);
  ASSERT_EQ(s->mates->refs.size(), 2u);
  EXPECT_EQ(s->mates->refs[0].straight, 1);
  EXPECT_EQ(s->mates->refs[1].straight, 0);
  // The attachment must point at the snapshot's own face, not at the design's, or it would depend
  // on a face that later edits can change or free.
  EXPECT_EQ(s->mates->face, s->faces);
  delete s;
}

// The scale stays one pixel per unit, so the new size follows from the new box. A changed image
// gets a new pixel buffer and loses its second buffer. The tests release the result with
// std::free, so the new buffer has to come from malloc.
TEST(EditServices, ReframedImagesKeepTheirPixelsAndPadWithWhite) {
  // 4 x 2 pixels over the box (0, 0) - (4, 2); each pixel's bytes hold
  // its row and column.
  auto picture = [] {
    zrasterimage im;
    im.box = {0, 4, 0, 2};
    im.width = 4;
    im.height = 2;
    im.rowbytes = 12;
    im.pixels = static_cast<uint8_t*>(std::malloc(24));
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 3; ++k) im.pixels[r * 12 + c * 3 + k] = static_cast<uint8_t>(10 * r + c);
    im.second = static_cast<uint8_t*>(std::malloc(24));
    return im;
  };
  zrasterimage same = picture();
  // The same box reports no change and leaves both buffers in place, still to be freed by the
  // caller.
  EXPECT_FALSE(reframeimage(&same, {0, 4, 0, 2}, 0));
  EXPECT_EQ(same.width, 4);
  EXPECT_NE(same.second, nullptr);
  std::free(same.pixels);
  std::free(same.second);

  // Wider by two to the right and one lower: white beyond the old picture.
  zrasterimage wide = picture();
  // The box becomes 6 by 3, giving rows of 6 * 3 = 18 bytes. Row 0 is the top in this mode, so
  // lowering ymin to -1 adds the new row at index 2, byte 36.
  ASSERT_TRUE(reframeimage(&wide, {0, 6, -1, 2}, 0));
  EXPECT_EQ(wide.width, 6);
  EXPECT_EQ(wide.height, 3);
  EXPECT_EQ(wide.rowbytes, 18);
  EXPECT_EQ(wide.second, nullptr);
  EXPECT_EQ(wide.box.xmax, 6);
  EXPECT_EQ(wide.pixels[0], 0);             // top row kept
  EXPECT_EQ(wide.pixels[18 + 3 * 3], 13);   // second row, fourth pixel
  EXPECT_EQ(wide.pixels[4 * 3], 255);       // beyond the old columns
  EXPECT_EQ(wide.pixels[2 * 18], 255);      // the new bottom row
  std::free(wide.pixels);

  // Cut to its right half, rows counted from the bottom.
  zrasterimage half = picture();
  // With 2 as the last argument row 0 is the bottom row. The box y = 0 to 1 then selects row 0 and
  // x = 2 selects column 2, hence the value 2; counted from the top it would be row 1 and the
  // value 12.
  ASSERT_TRUE(reframeimage(&half, {2, 4, 0, 1}, 2));
  EXPECT_EQ(half.width, 2);
  EXPECT_EQ(half.height, 1);
  EXPECT_EQ(half.pixels[0], 2);
  std::free(half.pixels);
}

// Measures from a point to the nearest edge crossed by the line through it, signed along the
// direction. From (5, 5) towards +x the edges are 5 behind and 15 ahead, so the answer is -5 with
// behind set. The selector 0 uses the outline and 1 the first loop, whose left side at x = 1 gives
// -4.
TEST(EditServices, HowFarAFaceReachesAlongADirection) {
  zfacesolid solid{};
  solid.outline = foldtest::outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
  solid.loops[0] = foldtest::outline({{1, 1}, {19, 1}, {19, 9}, {1, 9}});
  struct row {
    int which;
    float point[2], direction[2];
    bool found;
    float distance;
    bool behind;
  };
  const row rows[] = {
      {0, {5, 5}, {1, 0}, true, -5.0f, true},   // the edge behind is nearer
      {0, {15, 5}, {1, 0}, true, 5.0f, false},
      {0, {5, 2}, {0, 1}, true, -2.0f, true},
      {1, {5, 5}, {1, 0}, true, -4.0f, true},   // the surface loop lies inside the outline
      {0, {5, 50}, {1, 0}, false, 0.0f, false},  // the line misses the face
  };
  for (const row& r : rows) {
    float d = 0.0f;
    bool behind = false;
    float span[2] = {};
    EXPECT_EQ(faceextentalong(&solid, r.which, 1.0f, r.point, r.direction, &d, &behind, span), r.found);
    // The outputs are examined only after a hit.
    if (!r.found) continue;
    EXPECT_NEAR(d, r.distance, 1e-4f) << r.point[0] << " " << r.point[1];
    EXPECT_EQ(behind, r.behind);
  }
  // Across the line, within the limit along it, the face spans its height.
  float d = 0.0f, span[2] = {};
  const float p[2] = {5, 5}, x[2] = {1, 0};
  // The span is relative to the point: the face covers y = 0 to 10 and the point is at 5, so -5 to
  // 5. A null behind pointer is accepted.
  ASSERT_TRUE(faceextentalong(&solid, 0, 1.0f, p, x, &d, nullptr, span));
  EXPECT_NEAR(span[0], -5.0f, 1e-4f);
  EXPECT_NEAR(span[1], 5.0f, 1e-4f);
  idelitemlist_impl(&solid.outline);
  idelitemlist_impl(&solid.loops[0]);
}

namespace {

// The copy's array holds what the source's does, in memory of its own.
template <class T>
void expectsamearray(const T* a, const T* b, size_t n, const char* what) {
  if (a == nullptr) {
    EXPECT_EQ(b, nullptr) << what;
    return;
  }
  ASSERT_NE(b, nullptr) << what;
  EXPECT_NE(a, b) << what;
  if (n > 0) { EXPECT_EQ(std::memcmp(a, b, n * sizeof(T)), 0) << what; }
}

int listcount(const zitem* l) {
  int n = 0;
  for (; l != nullptr; l = l->next) ++n;
  return n;
}

}  // namespace

// The ASSERTs before the copy matter: expectsamearray is satisfied when both arrays are null, so a
// mesh that was not filled would pass without testing anything.
TEST_F(EditServicesTest, ACopiedMeshIsEqualAndStandsApart) {
  // A thick face with a crease, a hole, flute lengths, an outline snapshot
  // and board edges: every array of the mesh is filled.
  state()->edgesnapshots = 1;
  zitem* creased = foldtest::square(0, 0, 20);
  static_cast<zitemhdr*>(creased->next)->typecode = 2;  // the side on the fold
  zfolddesign* d = design({creased, foldtest::square(20, 0, 20)});
  d->reals3[1] = 0.5f;
  d->flutedrawing = 2;
  zfoldface* f = d->facelist;
  fold(d, f, f->next, 20, 0, 20, 20, 2.0f);
  f->loops = allocholesec();
  f->loops->items = foldtest::square(4, 4, 3);
  ASSERT_NE(makeref(doc_, d, f, 0), nullptr);
  zfacemesh* m = f->mesh;
  ASSERT_NE(m, nullptr);
  meshedgepoints(d, m);
  ASSERT_GT(m->ntriangles, 0);
  ASSERT_GT(m->nedgegroups, 0);
  ASSERT_NE(m->lengths, nullptr);
  ASSERT_NE(m->snapshot, nullptr);
  ASSERT_NE(m->cornerkinds, nullptr);

  // The target holds arrays of its own first, which the copy frees.
  zfacemesh* c = newfacemesh();
  c->points = static_cast<float*>(std::malloc(8 * sizeof(float)));
  c->npoints = 4;
  c->outline = foldtest::square(0, 0, 1);
  copymesh(m, c);
  const size_t np = m->npoints;
  EXPECT_EQ(c->npoints, m->npoints);
  EXPECT_EQ(c->nvertices, m->nvertices);
  EXPECT_EQ(c->nindices, m->nindices);
  EXPECT_EQ(c->design, d);
  EXPECT_EQ(c->inpool, 0);
  EXPECT_EQ(std::memcmp(c->extent, m->extent, sizeof m->extent), 0);
  // Counts with + 1 take in the entry after the counted ones, which the copy must carry over as
  // well. The factors 2, 3 and 4 are the elements stored per entry.
  expectsamearray(m->borderfolds, c->borderfolds, m->nborderfolds + 1u, "borderfolds");
  expectsamearray(m->triangles, c->triangles, 3u * m->ntriangles, "triangles");
  expectsamearray(m->points, c->points, 2 * np, "points");
  expectsamearray(m->indices, c->indices, static_cast<size_t>(m->nindices), "indices");
  expectsamearray(m->primitives, c->primitives, 2 * (m->nprimitives + 1u), "primitives");
  expectsamearray(m->lengths, c->lengths, np, "lengths");
  expectsamearray(m->adjacent, c->adjacent, m->nadjacent + 1u, "adjacent");
  expectsamearray(m->edgegroups, c->edgegroups, static_cast<size_t>(m->nedgegroups), "edgegroups");
  expectsamearray(m->sectiongroups, c->sectiongroups, static_cast<size_t>(m->nsectiongroups), "sectiongroups");
  expectsamearray(m->slitgroups, c->slitgroups, static_cast<size_t>(m->nslitgroups), "slitgroups");
  expectsamearray(m->pointgroups, c->pointgroups, np, "pointgroups");
  expectsamearray(m->bendquads, c->bendquads, 4u * m->nbendquads, "bendquads");
  expectsamearray(m->creases, c->creases, 3u * m->ncreases, "creases");
  expectsamearray(m->seams, c->seams, m->nadjacent + 1u, "seams");
  expectsamearray(m->outlineindex, c->outlineindex, static_cast<size_t>(m->noutlineindex), "outlineindex");
  expectsamearray(m->runs, c->runs, 2u * m->nruns, "runs");
  expectsamearray(m->cornerkinds, c->cornerkinds, m->nedgepoints, "cornerkinds");
  expectsamearray(m->edgelist1, c->edgelist1, 2u * m->nedgepoints, "edgelist1");
  expectsamearray(m->edgelist2, c->edgelist2, 2u * m->nedgepoints, "edgelist2");
  expectsamearray(m->segments, c->segments, 2u * m->nsegments, "segments");
  // The folds are the design's, shared; the item lists and the snapshot
  // are copies.
  EXPECT_EQ(c->adjacent[0], m->adjacent[0]);
  EXPECT_NE(c->outline, m->outline);
  EXPECT_EQ(listcount(c->outline), listcount(m->outline));
  ASSERT_NE(c->snapshot, nullptr);
  EXPECT_NE(c->snapshot, m->snapshot);
  EXPECT_EQ(listcount(c->snapshot->outline), listcount(m->snapshot->outline));

  // Changing the copy leaves the source alone.
  const float x0 = m->points[0];
  c->points[0] = x0 + 100.0f;
  // A marker value the source doesn't hold. Index 0 exists because nedgegroups was asserted to be
  // above zero.
  c->edgegroups[0].partner = -77;
  EXPECT_EQ(m->points[0], x0);
  EXPECT_NE(m->edgegroups[0].partner, -77);

  // Either can go first; the other keeps working.
  freefacemesh(c);
  EXPECT_EQ(m->points[0], x0);
  zfacemesh* again = newfacemesh();
  copymesh(m, again);
  // Releases the source mesh along with the design's display, so m is invalid from here on. That
  // is why the expected value was saved in x0.
  releasemasterdisplay(doc_, d);
  EXPECT_FLOAT_EQ(again->points[0], x0);
  freefacemesh(again);
}

// A copy's adjacent folds are its own whether they sit in the mesh's record
// (few) or on the heap (many): the source can change or go first.
TEST(EditServices, ACopiedMeshsAdjacentFoldsAreItsOwnAtEveryCount) {
  static zfold folds[12];
  for (const size_t n : {size_t{0}, size_t{1}, size_t{5}, size_t{6}, size_t{12}}) {
    zfacemesh* m = newfacemesh();
    m->adjacent = newadjacent(m, n);
    m->nadjacent = static_cast<uint16_t>(n);
    for (size_t k = 0; k < n; ++k) m->adjacent[k] = &folds[k];
    zfacemesh* c = newfacemesh();
    copymesh(m, c);
    // The source's entries are wiped before it is freed, so a copy that still shared them would
    // read null here.
    for (size_t k = 0; k < n; ++k) m->adjacent[k] = nullptr;
    freefacemesh(m);
    ASSERT_NE(c->adjacent, nullptr) << n;
    for (size_t k = 0; k < n; ++k) EXPECT_EQ(c->adjacent[k], &folds[k]) << n << " " << k;
    EXPECT_EQ(c->adjacent[n], nullptr) << n;
    freefacemesh(c);
  }
}

namespace {

// A mesh whose points are the outline's item starts (both board surfaces
// when thick): enough for the edge snap, freed with the face's mesh.
void outlinemesh(zfoldface* face, zitem* outline, bool thick) {
  zfacemesh* m = newfacemesh();
  const int n = listcount(outline);
  m->outline = outline;
  m->npoints = m->npoints2 = m->noutlinepoints = static_cast<uint16_t>(n);
  m->nvertices = static_cast<uint16_t>(thick ? 2 * n : n);
  m->points = static_cast<float*>(std::malloc(2 * static_cast<size_t>(n) * sizeof(float)));
  int k = 0;
  for (const zitem* it = outline; it != nullptr; it = it->next, ++k) {
    const zcoord_tag p = itemstartpoint(it);
    m->points[2 * k] = p.x;
    m->points[2 * k + 1] = p.y;
  }
  face->mesh = m;
}

// A square of 100 whose top bulges out as a half circle.
zitem* archedsquare() {
  zitem* o = foldtest::outline({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  zlineitem* top = asline(o->next->next);
  top->geom.radius = 50;
  top->geom.centrex = 50;
  top->geom.centrey = 100;
  top->geom.sweep = static_cast<float>(M_PI);
  // The arc fields were set by hand, so the length must be worked out again: 50 * pi, about 157,
  // instead of 100.
  calcitemlength(top);
  return o;
}

}  // namespace

// Mesh points 0 to 3 are the corners (0, 0), (100, 0), (100, 100) and (0, 100). A pick snaps if
// its two points are the ends of one straight outline edge, in either order. On a thick board of
// 0.5 the result moves a quarter towards the eye, from depth 50 to 49.75.
TEST_F(EditServicesTest, APickSnapsToAStraightMeshEdge) {
  struct row {
    const char* name;
    bool thick;
    int from, to;  // mesh points of the pick
    bool snapped;
    float y3d;     // depth of the snapped ends
  } rows[] = {
      {"straight edge, single surface", false, 0, 1, true, 50.0f},
      {"straight edge, both surfaces: the side facing the eye", true, 0, 1, true, 49.75f},
      {"the same edge picked the other way", true, 1, 0, true, 49.75f},
      {"the arched edge", false, 2, 3, false, 0},
      {"across a corner", false, 0, 2, false, 0},
      {"an end without a mesh point", false, 0, -1, false, 0},
  };
  for (const row& r : rows) {
    zfolddesign* d = design({archedsquare()});
    d->reals3[1] = 0.5f;
    zfoldface* f = d->facelist;
    z3dcamera c{};
    foldtest::standinview(f, &c);
    outlinemesh(f, f->outlineitems, r.thick);
    // Leaving the pointer on the face would have the outline freed twice.
    f->outlineitems = nullptr;  // the mesh owns the outline now
    zpickline p{};
    p.design = d;
    p.face = f;
    // Values no snap would produce, so the failing cases can show that the pick was left alone.
    p.start[0] = p.start[1] = p.end[0] = p.end[1] = -1;
    p.start3d[1] = -7;
    p.normal[1] = -1;
    p.meshindex[0] = r.from;
    p.meshindex[1] = r.to;
    EXPECT_EQ(straightedgesnap(&c, &p), r.snapped) << r.name;
    if (!r.snapped) {
      EXPECT_EQ(p.start[0], -1.0f) << r.name;
      EXPECT_EQ(p.start3d[1], -7.0f) << r.name;
    } else {
      const float* a = &f->mesh->points[2 * r.from];
      const float* b = &f->mesh->points[2 * r.to];
      EXPECT_EQ(p.start[0], a[0]) << r.name;
      EXPECT_EQ(p.end[0], b[0]) << r.name;
      EXPECT_NEAR(p.start3d[0], a[0], 1e-4f) << r.name;
      EXPECT_NEAR(p.start3d[1], r.y3d, 1e-5f) << r.name;
      EXPECT_NEAR(p.end3d[1], r.y3d, 1e-5f) << r.name;
      EXPECT_NEAR(p.end3d[0], b[0], 1e-4f) << r.name;
      // Flat (x, y) shows at window (50 + x / 2, 50 - y / 2).
      EXPECT_NEAR(p.endpx[0][0], 50 + a[0] / 2, 1e-3f) << r.name;
      EXPECT_NEAR(p.endpx[1][0], 50 + b[0] / 2, 1e-3f) << r.name;
      EXPECT_NEAR(p.endpx[0][1], 50.0f, 1e-3f) << r.name;
      // The direction follows the pick's order: from point 0 to 1 it is +x, from 1 to 0 it is -x.
      EXPECT_NEAR(p.dir3d[0], b[0] > a[0] ? 1.0f : -1.0f, 1e-5f) << r.name;
      EXPECT_EQ(p.meshindex[0], r.from);
      EXPECT_EQ(p.meshindex[1], r.to);
    }
    freefacemesh(f->mesh);
    // Keeps the fixture's teardown from meeting the mesh just freed.
    f->mesh = nullptr;
  }
}

TEST_F(EditServicesTest, APickedLineFindsItsMeshPointsAndSnaps) {
  zfolddesign* d = design({archedsquare()});
  zfoldface* f = d->facelist;
  z3dcamera c{};
  foldtest::standinview(f, &c);
  // The mesh gets a copy of the outline this time, so the face keeps its own while the lines are
  // picked.
  outlinemesh(f, icopyitemlist_impl(f->outlineitems, nullptr), false);
  zpickline r[6];
  // Under the cursor the bottom edge, snapping to its middle.
  ASSERT_EQ(picklines(doc_, &c, 3.0f, 0.0f, 75.0f, 51.0f, false, r), 1);
  completepicklines(&c, r, 1);
  // The sum allows either order of the two points.
  EXPECT_EQ(r[0].meshindex[0] + r[0].meshindex[1], 1);  // points 0 and 1
  EXPECT_NEAR(std::fabs(r[0].endpx[1][0] - r[0].endpx[0][0]), 50.0f, 1e-3f);
  EXPECT_TRUE(straightedgesnap(&c, &r[0]));
  freefacemesh(f->mesh);
  f->mesh = nullptr;
}
