/*
 * Builds small folded and solid designs by hand and checks the answers the selection queries give
 * about them. Queries on the document read a selection list hung on the fold state, so those tests
 * push nodes there and free the list when done. The geometry helpers at the bend, point and index
 * level work on plain local records without a document. Many records handed to designs are locals,
 * so their pointers are cleared before the test ends. Frames are twelve floats: three axis rows,
 * then the origin from m[9]. Distinct origins let a test tell which design or face supplied the
 * frame.
 */
#include "core/fold/selqueries.h"

#include <cmath>
#include <cstring>

#include "3d/scene/projection.h"

#include "core/fold/bentface.h"
#include "core/fold/modelediting.h"
#include "core/fold/toolrecords.h"
#include "core/fold/stretchrecord.h"
#include "core/fold/camera3d.h"
#include "core/fold/displaydata.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "foldfixture.h"

using foldtest::square;

class SelQueriesTest : public FoldDocTest {
 protected:
  // Pushes at the head, so the newest selection comes first in the list. A null part selects the
  // design itself; a non-null one selects only something on it. The node keeps the bare pointers
  // it is given.
  void select(zfolddesign* d, void* part = nullptr) {
    zselnode3d* n = newselnode();
    n->design = d;
    n->second = part;
    n->next = state()->designselection;
    state()->designselection = n;
  }
};

TEST_F(SelQueriesTest, SolidsSelectedByKind) {
  // The answer is a pair of bits: 1 for a selected folded design, 2 for a selected solid. Both
  // together give 3, and an empty selection gives 0.
  EXPECT_EQ(iIsSolidsSelected_impl(doc_), 0);
  zfolddesign* folded = design({square(0, 0, 10)});
  zfolddesign* solid = design({});
  zvertexrecord points{};
  // Vertex data is what makes a design count as a solid here.
  solid->vertexdata = &points;
  select(folded);
  EXPECT_EQ(iIsSolidsSelected_impl(doc_), 1);
  select(solid);
  EXPECT_EQ(iIsSolidsSelected_impl(doc_), 3);
  freesellist(&state()->designselection);
  select(solid);
  EXPECT_EQ(iIsSolidsSelected_impl(doc_), 2);
  EXPECT_FALSE(partselected(state()->designselection));
  select(folded, folded->facelist);
  EXPECT_TRUE(partselected(state()->designselection));
  freesellist(&state()->designselection);
  // The record is a local of this test, so the design must not keep its address.
  solid->vertexdata = nullptr;
}

TEST_F(SelQueriesTest, SelectSizeComesFromTheArrayCopy) {
  // Starting from -1 shows that the query writes zeros even when it has no size to report, rather
  // than leaving the outputs alone.
  float w = -1, h = -1, d = -1;
  EXPECT_EQ(iGetSelectSize_impl(doc_, &w, &h, &d), 0);
  EXPECT_EQ(w, 0.0f);
  EXPECT_EQ(d, 0.0f);
  state()->arraycopydata = new zarraycopy{};
  state()->arraycopydata->boxsize[0] = 30;
  state()->arraycopydata->boxsize[1] = 20;
  state()->arraycopydata->boxsize[2] = 10;
  EXPECT_EQ(iGetSelectSize_impl(doc_, &w, &h, &d), 1);
  EXPECT_EQ(w, 30.0f);
  EXPECT_EQ(h, 20.0f);
  EXPECT_EQ(d, 10.0f);
}

TEST_F(SelQueriesTest, OrthoFrameFollowsTheFacesSquareToEachOther) {
  zfolddesign* d = design({square(0, 0, 10), square(0, 0, 9), square(0, 0, 8), square(0, 0, 1)});
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  // Tilted about z, each by its own angle: only the small last face is
  // square to the second one.
  zfoldface* f = d->facelist;
  // The faces are ranked by the extents of these sections, which are given sizes 10, 9, 8 and 1 in
  // list order.
  zitemtree trees[4]{};
  const float sizes[4] = {10, 9, 8, 1};
  int i = 0;
  for (zfoldface* g = f; g != nullptr; g = g->next, ++i) {
    trees[i].extent = {0, sizes[i], 0, sizes[i]};
    g->outlinesection = &trees[i];
  }
  f->facetransform = {{c, s, 0, -s, c, 0, 0, 0, 1, 0, 0, 0}};
  const float c2 = std::cos(0.7f), s2 = std::sin(0.7f);
  // The origin of 5 along x marks this face: the other three stand at 0, so reading 5 back proves
  // the frame came from the second face and not from its small partner.
  f->next->facetransform = {{c2, s2, 0, -s2, c2, 0, 0, 0, 1, 5, 0, 0}};
  f->next->next->facetransform = {{std::cos(1.1f), std::sin(1.1f), 0, -std::sin(1.1f), std::cos(1.1f), 0, 0, 0, 1, 0, 0, 0}};
  // Square to the second face: turned a quarter more.
  f->next->next->next->facetransform = {{-s2, c2, 0, -c2, -s2, 0, 0, 0, 1, 0, 0, 0}};
  zmatrix3d frame = kIdentity3d;
  orthoframe(d, &frame);
  EXPECT_EQ(frame.m[9], 5.0f);

  // All tilted against each other: the base face decides, ranked first.
  f->next->next->next->facetransform = kIdentity3d;
  // The angles are now 0.3, 0.7, 1.1 and 0, and no two differ by a quarter turn. The third face is
  // made the base, so its cos(1.1) is expected although two larger faces come before it.
  d->basefacep = f->next->next;
  orthoframe(d, &frame);
  EXPECT_FLOAT_EQ(frame.m[0], std::cos(1.1f));
  for (zfoldface* g = f; g != nullptr; g = g->next) g->outlinesection = nullptr;

  zfolddesign* empty = design({});
  frame = kIdentity3d;
  // With no faces to choose from, the frame must come back as it went in, so the caller's starting
  // value is the fallback.
  frame.m[9] = 7;
  orthoframe(empty, &frame);
  EXPECT_EQ(frame.m[9], 7.0f);
}

TEST(SelQueries, AxesAndAngles) {
  // Swapped and reversed axes still count as aligned, and the origin (3, 4, 5) has no say. The
  // next matrix is tilted by about a tenth of a radian and fails.
  EXPECT_TRUE(isaxisaligned({{0, 1, 0, 0, 0, -1, -1, 0, 0, 3, 4, 5}}));
  EXPECT_FALSE(isaxisaligned({{0.99f, 0.1f, 0, -0.1f, 0.99f, 0, 0, 0, 1, 0, 0, 0}}));
  // The sign of the direction is ignored: minus y is still axis 1. A vector along no axis gives
  // -1.
  EXPECT_EQ(axisofvector({0, -1, 0}), 1);
  EXPECT_EQ(axisofvector({0.6f, 0.8f, 0}), -1);
  zpt3 v{};
  // An index beyond the three axes ends up as z.
  unitaxis(7, &v);
  EXPECT_EQ(v.z, 1.0f);
  EXPECT_NEAR(turnangle(false, {1, 0, 0}, {0, 1, 0}), 1.5707964f, 1e-6f);
  // With the flag set, two equal directions give minus half a turn, so callers must expect a
  // negative angle here.
  EXPECT_NEAR(turnangle(true, {1, 0, 0}, {1, 0, 0}), -3.14159265f, 1e-6f);
}

TEST(SelQueries, BendSegmentsSplitTheBendWidth) {
  constexpr float kPi = 3.14159265f;
  zbentface bent;
  // A negative width must come back as its size: the whole bend below is 6, not -6.
  bent.width = -6.0f;
  zfoldface face;
  float angle = 0.0f;
  // No bend data: nothing wide, flat.
  EXPECT_EQ(bendsegment(&face, 1, &angle), 0.0f);
  EXPECT_EQ(angle, kPi);
  face.benddata = &bent;
  angle = 0.0f;
  // Without a segment record the bend is one piece, so even segment 2 reports the full width, and
  // the angle is pi, meaning flat.
  EXPECT_EQ(bendsegment(&face, 2, &angle), 6.0f);
  EXPECT_EQ(angle, kPi);
  // The first two values are where segments 1 and 2 end, measured across the bend; the last three
  // are the angles of the segments. With ends 1 and 4 in a width of 6, the widths are 1, 4 - 1 = 3
  // and 6 - 4 = 2.
  float record[5] = {1.0f, 4.0f, 0.1f, 0.2f, 0.3f};
  face.bendrecord = record;
  struct Case {
    float first;
    int segment;
    float width, angle;
  } cases[] = {
      {1.0f, 1, 1.0f, 0.1f},
      {1.0f, 2, 3.0f, 0.2f},
      {1.0f, 3, 2.0f, 0.3f},
      // A first end at the start makes the first segment the whole bend.
      {0.004f, 1, 6.0f, 0.1f},
  };
  for (const Case& c : cases) {
    record[0] = c.first;
    EXPECT_FLOAT_EQ(bendsegment(&face, c.segment, &angle), c.width) << c.segment;
    EXPECT_EQ(angle, c.angle) << c.segment;
  }
}

TEST_F(SelQueriesTest, LargestDesignGivesTheFrame) {
  zfolddesign* small = design({square(0, 0, 10)});
  zfolddesign* big = design({square(0, 0, 10)});
  zfolddesign* hidden = design({square(0, 0, 10)});
  zitemtree secs[3]{};
  secs[0].extent = {0, 10, 0, 10};
  secs[1].extent = {0, 30, 0, 30};
  secs[2].extent = {0, 90, 0, 90};
  small->facesection = &secs[0];
  big->facesection = &secs[1];
  hidden->facesection = &secs[2];
  hidden->invisible = 1;
  small->facelist->facetransform.m[9] = 1;
  big->facelist->facetransform.m[9] = 2;
  hidden->facelist->facetransform.m[9] = 3;
  zmatrix3d frame = kIdentity3d;
  // The false flag leaves invisible designs out, so the 30 wide sheet wins; with true the hidden
  // 90 wide one does.
  largestdesignframe(small, nullptr, false, &frame);
  EXPECT_EQ(frame.m[9], 2.0f);
  largestdesignframe(small, nullptr, true, &frame);
  EXPECT_EQ(frame.m[9], 3.0f);
  // The run stops at its last design.
  largestdesignframe(small, small, true, &frame);
  EXPECT_EQ(frame.m[9], 1.0f);
  // A solid counts twice its radius and stands in its placement.
  zvertexrecord points{};
  // Radius 50 counts as 100, which beats the 30 of the big sheet. The frame is then the design's
  // own transform with its 9, not the face transform with its 1.
  points.radius = 50;
  small->vertexdata = &points;
  small->transform.m[9] = 9;
  largestdesignframe(small, nullptr, false, &frame);
  EXPECT_EQ(frame.m[9], 9.0f);
  select(big);
  largestselframe(doc_, &frame);
  EXPECT_EQ(frame.m[9], 2.0f);
  freesellist(&state()->designselection);

  // Each solid once, by its first design, then the masters.
  hidden->vertexdata = &points;
  // Small and hidden now share one solid, so hidden drops out, and big is a copy of small, so it
  // drops out too. Only small is left. Once big has no master, it counts as an original and comes
  // after the solid.
  big->masterp = small;
  int count = 0;
  zfolddesign** originals = originaldesigns(state()->designlist, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(originals[0], small);
  // The array belongs to the caller, who frees it with delete[]. An empty list gives null and a
  // count of 0.
  delete[] originals;
  big->masterp = nullptr;
  originals = originaldesigns(state()->designlist, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(originals[1], big);
  delete[] originals;
  EXPECT_EQ(originaldesigns(nullptr, &count), nullptr);
  EXPECT_EQ(count, 0);
  small->vertexdata = hidden->vertexdata = nullptr;
  small->facesection = big->facesection = hidden->facesection = nullptr;
}

TEST(SelQueries, NearestPointPrefersAnEqualOne) {
  const zpt3 points[3] = {{0, 0, 0}, {5, 0, 0}, {5.004f, 0, 0}};
  // Point 2 is closer, 0.001 away against 0.003, yet point 1 wins: the first point within the
  // tolerance is taken before distances are compared.
  EXPECT_EQ(nearestpointindex({5.003f, 0, 0}, points, 3), 1);
  EXPECT_EQ(nearestpointindex({1, 1, 0}, points, 3), 0);
}

TEST(SelQueries, GroupPointsMatchedThroughTheFaceTransform) {
  zfoldface face;
  face.facetransform.m[9] = 10;  // the face stands 10 along x
  const zpt3 group[4] = {{15, 0, 0}, {0, 0, 0}, {15.004f, 0, 0}, {5, 0, 0}};
  // Of the two points equal to (5, 0, 0) carried to (15, 0, 0), the last.
  EXPECT_EQ(pointmatchindex(&face, group, 4, {5, 0, 0}), 2);
  // An offset of 0.01 is outside the tolerance, while the 0.004 above is inside it.
  EXPECT_EQ(pointmatchindex(&face, group, 4, {5, 0.01f, 0}), -1);
  // Without a face there is no match, even though the last group point equals the raw point
  // exactly.
  EXPECT_EQ(pointmatchindex(nullptr, group, 4, {5, 0, 0}), -1);
}

TEST_F(SelQueriesTest, SelectedDesignsNumberedAndTheirRanges) {
  zfolddesign* a = design({square(0, 0, 10)});
  zfolddesign* b = design({square(0, 0, 10)});
  zfolddesign* c = design({square(0, 0, 10)});
  zfolddesign* d = design({square(0, 0, 10)});
  zvertexrecord points{};
  // c and d stand on one solid: a part of d selected names c too.
  c->vertexdata = d->vertexdata = &points;
  // Only the address matters: it stands for some part of the design, so the selection is not of
  // the design as a whole.
  int part = 0;
  select(b);
  select(d, &part);
  // State 0 is not selected, 1 is selected itself, and 2 is selected through a part picked on
  // another design of the same solid.
  EXPECT_EQ(designselstate(doc_, a), 0);
  EXPECT_EQ(designselstate(doc_, b), 1);
  EXPECT_EQ(designselstate(doc_, c), 2);
  // A part of a solid design does not select the design itself.
  EXPECT_EQ(designselstate(doc_, d), 0);
  // The result has one slot more than the designs asked for, since designs are numbered from 1 and
  // slot 0 stays 0. Numbers go on from the start value 6 in design order, so b gets 7 and c gets
  // 8, though d was selected last. Asking for only 2 designs stops before c.
  EXPECT_EQ(numberselected(doc_, 4, 6), (std::vector<int>{0, 0, 7, 8, 0}));
  EXPECT_EQ(numberselected(doc_, 2, 0), (std::vector<int>{0, 0, 1}));

  EXPECT_TRUE(selectedranges(doc_).empty());
  // The first two values are the first and last design number a range covers, both included.
  zdesignrange* r1 = new zdesignrange{1, 1, 0, nullptr};
  zdesignrange* r2 = new zdesignrange{3, 4, 0, nullptr};
  zdesignrange* r3 = new zdesignrange{2, 3, 0, nullptr};
  r1->next = r2;
  r2->next = r3;
  state()->ranges = r1;
  // Design 2 meets r3 first, then design 3 meets r2 and r3 again.
  const std::vector<const zdesignrange*> ranges = selectedranges(doc_);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0], r3);
  EXPECT_EQ(ranges[1], r2);
  freesellist(&state()->designselection);
  c->vertexdata = d->vertexdata = nullptr;
  while (state()->ranges != nullptr) {
    // The link is read before the delete, because the node is gone afterwards.
    zdesignrange* n = state()->ranges->next;
    delete state()->ranges;
    state()->ranges = n;
  }
}

TEST_F(SelQueriesTest, ExtentOfTheSelection) {
  state()->thickflag = 0;
  zfolddesign* a = design({square(0, 0, 10)});
  zfolddesign* b = design({square(20, 5, 10)});
  // The extent holds the three minimums and then the three maximums, so e[0] and e[3] bound x, and
  // e[1] and e[4] bound y.
  float e[6] = {};
  zmatrix3d frame{};
  EXPECT_FALSE(selectionextent(doc_, nullptr, e));
  EXPECT_EQ(selectionextentall(doc_, &frame, e), 0);
  select(b);
  ASSERT_TRUE(selectionextent(doc_, nullptr, e));
  EXPECT_FLOAT_EQ(e[0], 20.0f);
  EXPECT_FLOAT_EQ(e[4], 15.0f);
  select(a);
  select(b);  // named twice, counted once
  ASSERT_TRUE(viewselectionextent(doc_, &frame, e));
  EXPECT_EQ(frame.m[0], 1.0f);
  EXPECT_FLOAT_EQ(e[0], 0.0f);
  EXPECT_FLOAT_EQ(e[3], 30.0f);
  // Two designs are counted from three nodes, since b is in the list twice.
  EXPECT_EQ(selectionextentall(doc_, &frame, e), 2);
  freesellist(&state()->designselection);
  releasemasterdisplay(doc_, a);
  releasemasterdisplay(doc_, b);
}

TEST_F(SelQueriesTest, ViewOptionsShapeTheFittedExtent) {
  state()->thickflag = 0;
  zfolddesign* a = design({square(0, 0, 10)});
  // The face stands turned a quarter about z: x runs along the scene's y.
  zmatrix3d& t = a->facelist->facetransform;
  t = kIdentity3d;
  // This carries (x, y) to (-y, x), so the square from 0 to 10 covers x from -10 to 0 in the
  // scene. Measured in the face's own frame it runs from 0 to 10 again, which tells the two modes
  // apart below.
  t.m[0] = 0, t.m[1] = 1, t.m[3] = -1, t.m[4] = 0;
  a->basefacep = a->facelist;
  zitemtree sec{};
  sec.extent = {0, 10, 0, 10};
  a->facesection = &sec;
  select(a);
  float e[6] = {};
  zmatrix3d frame{};
  ASSERT_TRUE(viewselectionextent(doc_, &frame, e));
  EXPECT_EQ(frame.m[0], 1.0f);
  EXPECT_NEAR(e[0], -10.0f, 1e-4f);
  EXPECT_NEAR(e[3], 0.0f, 1e-4f);
  // Squared to the largest design, the extent is measured in its frame.
  state()->squaretolargest = 1;
  ASSERT_TRUE(viewselectionextent(doc_, &frame, e));
  EXPECT_NEAR(frame.m[1], 1.0f, 1e-6f);
  EXPECT_NEAR(e[0], 0.0f, 1e-4f);
  EXPECT_NEAR(e[3], 10.0f, 1e-4f);
  EXPECT_EQ(selectionextentall(doc_, &frame, e), 1);
  EXPECT_NEAR(frame.m[1], 1.0f, 1e-6f);
  EXPECT_NEAR(e[3], 10.0f, 1e-4f);
  ASSERT_TRUE(selectionframeextent(doc_, &frame, e));
  EXPECT_NEAR(e[3], 10.0f, 1e-4f);
  state()->squaretolargest = 0;
  // Folded designs left out leave nothing to fit; solids left out leave the
  // folded design; both left out fit nothing at once.
  state()->skipfolded = 1;
  EXPECT_FALSE(viewselectionextent(doc_, &frame, e));
  // The skip options bear on the view fit only: this query still counts the folded design.
  EXPECT_EQ(selectionextentall(doc_, &frame, e), 1);
  state()->skipfolded = 0;
  state()->skipsolids = 1;
  EXPECT_TRUE(viewselectionextent(doc_, &frame, e));
  state()->skipfolded = 1;
  EXPECT_FALSE(viewselectionextent(doc_, &frame, e));
  state()->skipsolids = state()->skipfolded = 0;
  freesellist(&state()->designselection);
  a->facesection = nullptr;
  releasemasterdisplay(doc_, a);
}

TEST_F(SelQueriesTest, TheViewFitsTheSelection) {
  state()->thickflag = 0;
  zfolddesign* a = design({square(0, 0, 10)});
  zfolddesign* b = design({square(40, 5, 10)});
  zview_tag view{};
  z3dcamera& c = view.camera;
  c.words[0] = 400;
  c.words[1] = 300;
  c.perspective = 1;
  c.viewangle = c.viewangleinuse = 0.5f;
  c.elevation = 0.6f;
  c.azimuth = 0.3f;
  c.distance = 200.0f;
  placeeye(&c);
  setviewmatrix(&c);
  // Copied after the camera is fully set up, so the byte comparison below shows only what a
  // refused fit would have changed.
  const z3dcamera before = c;
  float e[6] = {};
  zmatrix3d frame{};
  EXPECT_EQ(fitselection(doc_, &view, &frame, e), 0);  // nothing selected
  select(b);
  state()->editmode = 1;  // a plane drag owns the view
  EXPECT_EQ(fitselection(doc_, &view, &frame, e), 0);
  EXPECT_EQ(std::memcmp(&c, &before, sizeof c), 0);
  state()->editmode = 0;
  ASSERT_EQ(fitselection(doc_, &view, &frame, e), 1);
  EXPECT_FLOAT_EQ(e[0], 40.0f);
  EXPECT_FLOAT_EQ(e[3], 50.0f);
  EXPECT_EQ(frame.m[0], 1.0f);
  // The selected design fills the picture; the other is left out of it.
  float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
  for (int k = 0; k < 8; ++k) {
    // The three bits of k pick minimum or maximum on x, y and z, which visits the eight corners of
    // the box. For k = 5 the corner is (e[3], e[1], e[5]).
    const float p[3] = {e[(k & 1) ? 3 : 0], e[(k & 2) ? 4 : 1], e[(k & 4) ? 5 : 2]};
    float px = 0, py = 0;
    project3dpoint(&c, c.view, p, &px, &py);
    lo[0] = std::fmin(lo[0], px), lo[1] = std::fmin(lo[1], py);
    hi[0] = std::fmax(hi[0], px), hi[1] = std::fmax(hi[1], py);
  }
  // The picture is 400 by 300, and one pixel of slack allows for rounding at its edges.
  EXPECT_GE(lo[0], -1.0f);
  EXPECT_GE(lo[1], -1.0f);
  EXPECT_LE(hi[0], 401.0f);
  EXPECT_LE(hi[1], 301.0f);
  // Filling one direction is enough, as the shape of the box decides which side of the picture
  // limits the fit.
  EXPECT_TRUE(hi[0] - lo[0] > 300.0f || hi[1] - lo[1] > 220.0f);
  // The middle of the unselected square must project outside the picture.
  const float other[3] = {5, 5, 0};
  float ox = 0, oy = 0;
  project3dpoint(&c, c.view, other, &ox, &oy);
  EXPECT_TRUE(ox < 0.0f || ox > 400.0f || oy < 0.0f || oy > 300.0f);
  freesellist(&state()->designselection);
  releasemasterdisplay(doc_, a);
  releasemasterdisplay(doc_, b);
}

TEST(SelQueries, BendSegmentAtAPoint) {
  zbentface bent;
  bent.width = 6.0f;
  bent.start[0] = 10.0f;  // the bend starts on x = 10 and runs across in x
  zfoldface face;
  const float inside[2] = {12.0f, 50.0f};
  EXPECT_EQ(bendsegmentat(&face, inside), 0);
  face.benddata = &bent;
  EXPECT_EQ(bendsegmentat(&face, inside), 0);  // no segment record
  // Ends 1 and 4 are offsets from the start line: x = 10.5 is offset 0.5 in segment 1, and x =
  // 14.5 is offset 4.5 in segment 3. A point exactly on an end, x = 11, still belongs to the
  // segment it closes.
  float record[5] = {1.0f, 4.0f, 1.0f, 2.0f, 3.0f};
  face.bendrecord = record;
  struct Case {
    float e1, e2, x;
    int segment;
  } cases[] = {
      {1.0f, 4.0f, 10.5f, 1}, {1.0f, 4.0f, 11.0f, 1}, {1.0f, 4.0f, 12.0f, 2},
      {1.0f, 4.0f, 14.5f, 3},
      // An end at the start line leaves the segment it closes open-ended.
      {0.0f, 4.0f, 15.0f, 1}, {1.0f, 0.0f, 15.0f, 2},
  };
  for (const Case& c : cases) {
    record[0] = c.e1;
    record[1] = c.e2;
    const float p[2] = {c.x, -7.0f};
    EXPECT_EQ(bendsegmentat(&face, p), c.segment) << c.e1 << " " << c.e2 << " " << c.x;
  }
  // Measured along the axis: turned to y, only the point's y counts.
  bent.axis[0] = 0.0f;
  bent.axis[1] = 1.0f;
  record[0] = 1.0f;
  record[1] = 4.0f;
  // The offset is now 3 - 0 = 3 along y, between ends 1 and 4, hence segment 2. Along x it would
  // have been 0.
  const float high[2] = {10.0f, 3.0f};
  EXPECT_EQ(bendsegmentat(&face, high), 2);
  bent.unsegmented = 1;
  EXPECT_EQ(bendsegmentat(&face, high), 0);
}

TEST(SelQueries, IndexLookups) {
  zstrentry corners[3];
  corners[0].p2[0] = 0;
  corners[1].p2[0] = 10;
  corners[2].p2[0] = 10;  // the same point as corner 1
  // A record that is itself in the array is found by its address, so corner 2 is not mistaken for
  // corner 1 at the same place.
  EXPECT_EQ(nearestrecordindex(corners, 3, &corners[2]), 2);
  zstrentry loose;
  loose.p2[0] = 7;
  // At 7 the distance is 3 to the corners at 10 and 7 to the one at 0. Of the two equal corners
  // the first is returned.
  EXPECT_EQ(nearestrecordindex(corners, 3, &loose), 1);
  // This lookup goes by address alone and never falls back to the nearest; the count also limits
  // it, so corner 2 is not found among the first two.
  EXPECT_EQ(recordindex348(corners, 3, &corners[1]), 1);
  EXPECT_EQ(recordindex348(corners, 3, &loose), -1);
  EXPECT_EQ(recordindex348(corners, 2, &corners[2]), -1);

  zfoldface a, b, c;
  zstrface entries[3];
  entries[0].face = &a;
  entries[1].face = &b;
  EXPECT_EQ(entryindex32(entries, 3, &b, &zstrface::face), 1);
  EXPECT_EQ(entryindex32(entries, 3, &c, &zstrface::face), -1);

  zstretch stretch{};
  EXPECT_EQ(strfaceindex(&stretch, &b), -1);
  zstretchset set;
  set.faces.assign(entries, entries + 3);
  stretch.set = &set;
  EXPECT_EQ(strfaceindex(&stretch, &b), 1);
  EXPECT_EQ(strfaceindex(&stretch, &c), -1);
  // The set is declared after the stretch and so destroyed before it; the link is dropped first.
  stretch.set = nullptr;

  zselnode3d n1, n2, n3;
  n1.next = &n2;
  n2.next = &n3;
  EXPECT_EQ(lastnode(&n1), &n3);
  EXPECT_EQ(lastnode(&n3), &n3);
  // An empty list has no last node and gives null.
  EXPECT_EQ(lastnode(static_cast<zselnode3d*>(nullptr)), nullptr);
}
