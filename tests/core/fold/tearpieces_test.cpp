// Tear-away piece designs: group and design numbers, the defaults of a new
// piece, the switch between the whole design and its pieces, and the cut
// and crease clean-up of piece faces.
#include "core/fold/tearpieces.h"

#include <cstring>
#include <vector>

#include "core/fold/boardtexture.h"
#include "core/fold/unfolded.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

namespace {

using foldtest::square;

// Adds nothing to FoldDocTest. The name groups the tests, and the document, design() and fold()
// they use come from the base fixture.
class TearPieces : public FoldDocTest {};

TEST_F(TearPieces, GroupsAndNumbersFollowTheHighest) {
  // The highest group, 4, sits on a design that has no pieces, and the highest design number, 5,
  // on the last whole design. New groups and new numbers therefore have to be worked out from
  // different designs.
  zfolddesign* old = design({square(0, 0, 10)});
  old->designnumber = 3;
  old->teargroup = 4;
  zfolddesign* a = design({square(0, 0, 10)});
  a->designnumber = 4;
  a->tearparts = 1;
  a->outside.diffuse = 77;
  a->grain = 1;
  a->thickness = 0.7f;
  zfolddesign* b = design({square(0, 0, 10)});
  b->designnumber = 5;
  b->tearparts = 2;
  std::vector<zfolddesign*> pieces;
  // The callback runs for each whole design with a piece count, here a and b. The maxno it
  // receives is passed on to newpiecedesign, so numbering runs on from one whole design to the
  // next instead of starting again.
  buildtearpieces(doc_, a, [&](zfolddesign* whole, int* maxno) {
    // Parts count from 1, since a tearpart of 0 is what a design that is no piece has.
    for (int h = 1; h <= whole->tearparts; ++h) pieces.push_back(newpiecedesign(doc_, whole, h, maxno));
  });
  EXPECT_EQ(a->teargroup, 5);
  EXPECT_EQ(b->teargroup, 6);
  // One piece of a plus two of b. It is an ASSERT because the lines below index the vector.
  ASSERT_EQ(pieces.size(), 3u);
  // One piece even for a count of 1, numbered after every design.
  EXPECT_EQ(pieces[0]->designnumber, 6);
  // The second piece of b: the highest number was 5, a's piece took 6 and b's pieces take 7 and 8.
  EXPECT_EQ(pieces[2]->designnumber, 8);
  const zfolddesign* p = pieces[0];
  EXPECT_EQ(p->teargroup, 5);
  EXPECT_EQ(p->tearpart, 1);
  EXPECT_EQ(p->invisible, 1);
  // Grain is not copied as it stands: the whole design has 1 and its piece gets 2. Colour and
  // thickness below do come over unchanged.
  EXPECT_EQ(p->grain, 2);
  EXPECT_FLOAT_EQ(p->tearpointsize, 0.5f);
  EXPECT_EQ(p->baseface, -1);
  EXPECT_EQ(p->outside.diffuse, 77u);
  EXPECT_FLOAT_EQ(p->thickness, 0.7f);  // the board's caliper
  // Pieces are linked in behind the last design of the document, not behind their own whole
  // design. The later tests have a single whole design, so they find its first piece at
  // whole->next.
  EXPECT_EQ(b->next, pieces[0]);
  // Designs merged in later keep groups of their own.
  renumbergroups(doc_, 3);
  // The shift of 6 equals the highest group given out above, so 5 becomes 11 and cannot meet a
  // group already in use. The design numbered 3, the value passed in, keeps its group 4.
  EXPECT_EQ(pieces[0]->teargroup, 5 + 6);
  EXPECT_EQ(old->teargroup, 4);
}

TEST_F(TearPieces, TheSwitchShowsPiecesOrTheWhole) {
  zfolddesign* orphan = design({square(0, 0, 10)});
  orphan->teargroup = 9;
  orphan->tearpart = 1;
  orphan->invisible = 1;
  // The result tells what happened: 1 means the pieces are now shown, 2 the whole design is shown
  // again, 3 nothing was switched. With 3 the invisible flags have to stay as they were.
  EXPECT_EQ(swaptearpieces(doc_, orphan), 3);  // no whole design in its group
  EXPECT_EQ(orphan->invisible, 1);
  zfolddesign* whole = design({square(0, 0, 10)});
  whole->teargroup = 2;
  whole->tearparts = 1;
  zfolddesign* piece = design({square(0, 0, 10)});
  piece->teargroup = 2;
  piece->tearpart = 1;
  piece->invisible = 1;
  EXPECT_EQ(swaptearpieces(doc_, whole), 1);
  EXPECT_EQ(whole->invisible, 1);
  EXPECT_EQ(piece->invisible, 0);
  // Any member of the group can be passed in. The first call got the whole design and this one
  // gets the piece, and the second call undoes the first.
  EXPECT_EQ(swaptearpieces(doc_, piece), 2);
  EXPECT_EQ(whole->invisible, 0);
  EXPECT_EQ(piece->invisible, 1);
  // A whole design without pieces: nothing to switch, it stays shown.
  zfolddesign* alone = design({square(0, 0, 10)});
  alone->teargroup = 3;
  EXPECT_EQ(swaptearpieces(doc_, alone), 3);
  EXPECT_EQ(alone->invisible, 0);
}

// Group 0 is no group: the designs without one are not switched together.
TEST_F(TearPieces, DesignsWithoutAGroupAreNeverSwitchedTogether) {
  zfolddesign* other = design({square(0, 0, 10)});
  zfolddesign* lone = design({square(0, 0, 10)});
  lone->tearpart = 1;
  lone->invisible = 1;
  EXPECT_EQ(swaptearpieces(doc_, lone), 3);
  EXPECT_EQ(lone->invisible, 1);
  EXPECT_EQ(other->invisible, 0);
  // This design and lone would make a proper pair if their group of 0 were compared like any other
  // number. The call would then hide the whole design and show the piece.
  zfolddesign* whole = design({square(0, 0, 10)});
  whole->tearparts = 1;
  EXPECT_EQ(swaptearpieces(doc_, whole), 3);
  EXPECT_EQ(whole->invisible, 0);
  EXPECT_EQ(lone->invisible, 1);
}

TEST_F(TearPieces, CreasesOffTheFoldsBecomeCutsAndSplitFacesJoinFlat) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 1.0f);
  f->items = newlinexy(10, 0, 10, 10);
  // A fold line of type 206 does not count as a tear point, while type 105 at the end of the test
  // does. Both answers come from the lines held by the design's folds.
  asline(f->items)->typecode = 206;
  EXPECT_FALSE(hastearpoints(d));
  zitem* list = nullptr;
  // Runs along x = 10 from y = 2 to 8, inside the fold line's 0 to 10, so it stays a crease
  // although it covers only part of the fold.
  zlineitem* on = newlinexy(10, 2, 10, 8);
  on->typecode = 3;
  // Ends in the middle of the first face and touches no fold. It turns into a cut of type 1, and
  // its pointage is cleared along with the type.
  zlineitem* off = newlinexy(0, 5, 5, 5);
  off->typecode = 3;
  off->pointage = 2;
  appenditem(&list, on);
  appenditem(&list, off);
  creasestocutslist(d, list);
  EXPECT_EQ(on->typecode, 3);
  EXPECT_EQ(off->typecode, 1);
  EXPECT_EQ(off->pointage, 0);
  idelitemlist_impl(&list);
  zfold* flat = flatjoinfold(d, d->facelist, d->facelist->next, f);
  ASSERT_NE(flat, nullptr);
  // An angle of pi means the two faces lie flat in one plane. The reference point is the middle of
  // the joining line, y = 5 on a line from 0 to 10.
  EXPECT_FLOAT_EQ(flat->angle, 3.1415927f);
  EXPECT_EQ(flat->foldkind, 5);
  EXPECT_NEAR(flat->refpoint[1], 5.0f, 1e-4f);
  asline(flat->items)->typecode = 105;
  EXPECT_TRUE(hastearpoints(d));
}

TEST_F(TearPieces, PiecesTakeTheirFacesAndTheFoldsBetweenThem) {
  zitem* a = foldtest::outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  // The second item of a runs up x = 10, and the fourth item of b runs down it. Both are set to a
  // crease to agree with the fold line between the faces.
  asline(a->next)->typecode = 2;
  zitem* b = foldtest::outline({{10, 0}, {20, 0}, {20, 10}, {10, 10}});
  asline(b->next->next->next)->typecode = 2;
  zfolddesign* whole = design({a, b});
  whole->tearparts = 1;
  whole->teargroup = 1;
  zfold* k = fold(whole, whole->facelist, whole->facelist->next, 10, 0, 10, 10, 1.0f);
  k->items = newlinexy(10, 0, 10, 10);
  asline(k->items)->typecode = 2;
  k->refpoint[0] = 10;
  k->refpoint[1] = 5;
  k->name = strdup("K");
  // The outer vector has one element for each piece design, the inner one an entry for each of its
  // faces. An entry names the source face, the folds that split it off, and its outline; the last
  // member stays null in these tests.
  std::vector<std::vector<ztearpiecefaceentry>> pieces(1);
  pieces[0].push_back({whole->facelist, {}, a, nullptr});
  pieces[0].push_back({whole->facelist->next, {}, b, nullptr});
  int maxno = 1;
  buildpiecedesigns(doc_, nullptr, whole, pieces, nullptr, &maxno);
  zfolddesign* piece = whole->next;
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->nfaces, 2);
  ASSERT_NE(piece->foldlist, nullptr);
  EXPECT_EQ(piece->foldlist->masterlink, nullptr);
  // The angle of 1.0 shows that the source's real fold was carried over. A join made for a split
  // face would have an angle of pi, as in the next test.
  EXPECT_FLOAT_EQ(piece->foldlist->angle, 1.0f);
  EXPECT_STREQ(piece->foldlist->name, "K");
  // The fold has to point at the piece's own face. A pointer left on the whole design's face would
  // tie the two designs together.
  EXPECT_EQ(piece->foldlist->firstface, piece->facelist);
  EXPECT_EQ(piece->invisible, 1);
}

TEST_F(TearPieces, ASplitSourceFaceIsJoinedFlat) {
  zfolddesign* whole = design({foldtest::outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}})});
  whole->tearparts = 1;
  // The same cut at x = 10 is given once for each side, as two separate records with equal number
  // and line. The two halves have no fold between them in the whole design, so a flat one has to
  // be made.
  zfold* cut = newfold();
  cut->items = newlinexy(10, 0, 10, 10);
  cut->number = 7;
  zfold* same = newfold();
  same->items = newlinexy(10, 0, 10, 10);
  same->number = 7;
  std::vector<std::vector<ztearpiecefaceentry>> pieces(1);
  zitem* left = foldtest::outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  zitem* right = foldtest::outline({{10, 0}, {20, 0}, {20, 10}, {10, 10}});
  pieces[0].push_back({whole->facelist, {cut}, left, nullptr});
  pieces[0].push_back({whole->facelist, {same}, right, nullptr});
  int maxno = 0;
  buildpiecedesigns(doc_, nullptr, whole, pieces, nullptr, &maxno);
  zfolddesign* piece = whole->next;
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->nfaces, 2);
  ASSERT_NE(piece->foldlist, nullptr);
  EXPECT_FLOAT_EQ(piece->foldlist->angle, 3.1415927f);
  // The new fold is numbered within the piece, from 1, and does not take the 7 of the cut.
  EXPECT_EQ(piece->foldlist->number, 1);
  // The build leaves the outlines and split folds in the entries to the caller, so they are freed
  // here once the piece has been checked.
  idelitemlist_impl(&left);
  idelitemlist_impl(&right);
  freefold(cut);
  freefold(same);
}

// The tear-point pass reads the inner lines of the source face as drawn,
// not as clipped to the piece: a cut gap between two tear line cuts along
// the piece's edge becomes a tear point.
TEST_F(TearPieces, CutGapsOnTheTearLineOfAPieceEdgeBecomeTearPoints) {
  zfolddesign* whole = design({foldtest::outline({{0, 0}, {40, 0}, {40, 10}, {0, 10}})});
  whole->tearparts = 1;
  // The two cuts cover y = 0 to 4 and 6 to 10 on x = 20, which is also the right edge of the
  // piece. The gap from 4 to 6 is the 2.0 of tear point expected below.
  zlineitem* low = newlinexy(20, 0, 20, 4);
  low->typecode = 205;
  zlineitem* high = newlinexy(20, 6, 20, 10);
  high->typecode = 205;
  appenditem(&whole->facelist->insidelines, low);
  appenditem(&whole->facelist->insidelines, high);
  zlineitem* tearline = newlinexy(20, 0, 20, 10);
  tearline->typecode = 205;
  zitem* left = foldtest::outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
  std::vector<std::vector<ztearpiecefaceentry>> pieces(1);
  pieces[0].push_back({whole->facelist, {}, left, nullptr});
  int maxno = 0;
  buildpiecedesigns(doc_, nullptr, whole, pieces, tearline, &maxno);
  zfolddesign* piece = whole->next;
  ASSERT_NE(piece, nullptr);
  ASSERT_NE(piece->facelist, nullptr);
  // Lengths are added up instead of counting items, so the check holds even if the tear point is
  // made of several lines.
  float torn = 0.0f;
  for (const zitem* i = piece->facelist->outlineitems; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && asline(i)->typecode == 105) torn += asline(i)->geom.length;
  EXPECT_NEAR(torn, 2.0f, 0.01f);
  idelitemlist_impl(&left);
  // The delete call takes the address of a zitem pointer, which the address of a zlineitem pointer
  // does not convert to.
  zitem* t = tearline;
  ideleteitem_impl(&t);
}

// The entries of a print section: number and the widest x below each.
std::vector<std::pair<int, float>> printentries(zitemtree* print) {
  // The pairs stay in the order the entries are visited, so a test can check which entry comes
  // first as well as what is there.
  std::vector<std::pair<int, float>> out;
  foreachsectionentry(print, [&](zitemtree* e) { out.push_back({e->firstnum, e->extent.xmax}); });
  return out;
}

// Sets the number before the item goes into a section and hands the same item back, so that the
// call can be wrapped around newlinexy.
zlineitem* numbered(zlineitem* l) {
  l->itemnum = 100;
  return l;
}

TEST_F(TearPieces, PieceFacesTakeTheLaidPrintButTheirOwnOutlineFill) {
  zitem* a = foldtest::outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
  zitem* b = foldtest::outline({{20, 0}, {30, 0}, {30, 10}, {20, 10}});
  zfolddesign* whole = design({a, b});
  whole->tearparts = 1;
  whole->teargroup = 1;
  // The sections must exist before the art is added, because the lines below hang it under the
  // face's printitems and facesection.
  ASSERT_TRUE(adddessec(doc_, whole));
  // The first face has art laid on it and a back print; the second only its
  // outline fill.
  zfoldface* fa = whole->facelist;
  zitemtree* art = addsubsection(doc_, fa->printitems, "F2", 100, 0);
  additemnode(doc_, numbered(newlinexy(2, 2, 18, 8)), art, nullptr);
  fa->backprintitems = addsubsection(doc_, fa->facesection, "BACKPRINT", 400, 0);
  zitemtree* back = addsubsection(doc_, fa->backprintitems, "F1", 100, 0);
  additemnode(doc_, numbered(newlinexy(3, 3, 4, 4)), back, nullptr);
  // Covers only the left half of the first face, while the art reaches from x = 2 to 18. That
  // tells clipped art, whole art and the two possible outline fills apart.
  zitem* left = foldtest::outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  zitem* right = foldtest::outline({{20, 0}, {30, 0}, {30, 10}, {20, 10}});
  std::vector<std::vector<ztearpiecefaceentry>> pieces(1);
  pieces[0].push_back({fa, {}, left, nullptr});
  pieces[0].push_back({fa->next, {}, right, nullptr});
  int maxno = 1;
  buildpiecedesigns(doc_, nullptr, whole, pieces, nullptr, &maxno);
  zfolddesign* piece = whole->next;
  ASSERT_NE(piece, nullptr);
  ASSERT_EQ(piece->nfaces, 2);
  zfoldface* pa = piece->facelist;
  zfoldface* pb = pa->next;
  ASSERT_NE(pa->printitems, nullptr);
  // The laid art, then the piece face's own outline, not the whole face's.
  const auto entries = printentries(pa->printitems);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].first, 100);
  // The art keeps its full width up to 18 although the piece ends at 10, so it is laid on
  // unclipped. The outline fill after it ends at 10, where the whole face's would end at 20.
  EXPECT_FLOAT_EQ(entries[0].second, 18.0f);
  EXPECT_EQ(entries[1].first, kOutlineFillNumber);
  EXPECT_FLOAT_EQ(entries[1].second, 10.0f);
  // The face's shortcut must lead to the node in its own section tree, not to the source face's
  // node.
  EXPECT_EQ(pa->printitems, findsubsection(pa->facesection, "PRINT"));
  ASSERT_NE(pa->backprintitems, nullptr);
  EXPECT_EQ(pa->backprintitems, findsubsection(pa->facesection, "BACKPRINT"));
  EXPECT_EQ(printentries(pa->backprintitems).size(), 1u);
  // Nothing laid on the source: the face keeps what its section was given.
  const auto own = printentries(pb->printitems);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].first, kOutlineFillNumber);
  EXPECT_EQ(pb->backprintitems, nullptr);
  // The whole design's faces still hold their sections.
  EXPECT_EQ(fa->printitems, findsubsection(fa->facesection, "PRINT"));
  // Art and outline fill are both still on the source, so the piece received copies.
  EXPECT_EQ(printentries(fa->printitems).size(), 2u);
  idelitemlist_impl(&left);
  idelitemlist_impl(&right);
}

int itemcount(const zitem* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

TEST_F(TearPieces, PieceFaceOutlinesHoldTheirHolesClockwise) {
  zfolddesign* whole = design({foldtest::outline({{0, 0}, {40, 0}, {40, 10}, {0, 10}})});
  whole->tearparts = 1;
  zholesec* hole = nullptr;
  newloop(&hole);
  // Drawn counterclockwise, like the outer outline. The outline of the piece has to take it in the
  // other direction.
  hole->items = foldtest::outline({{5, 2}, {8, 2}, {8, 5}, {5, 5}});
  whole->facelist->loops = hole;
  // The left piece holds the hole, the right one none.
  zitem* left = foldtest::outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
  zitem* right = foldtest::outline({{20, 0}, {40, 0}, {40, 10}, {20, 10}});
  std::vector<std::vector<ztearpiecefaceentry>> pieces(2);
  pieces[0].push_back({whole->facelist, {}, left, nullptr});
  pieces[1].push_back({whole->facelist, {}, right, nullptr});
  int maxno = 1;
  buildpiecedesigns(doc_, nullptr, whole, pieces, nullptr, &maxno);
  zfolddesign* a = whole->next;
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->next, nullptr);
  ASSERT_NE(a->facelist, nullptr);
  ASSERT_NE(a->next->facelist, nullptr);
  // The left half is 20 by 10 and the hole 3 by 3, which gives 200 - 9 = 191. A hole kept in its
  // drawn direction would add its area and give 209. The 8 items are four sides of each.
  EXPECT_NEAR(calcchainarea(a->facelist->outlineitems), 200.0f - 9.0f, 0.01f);
  EXPECT_EQ(itemcount(a->facelist->outlineitems), 8);
  EXPECT_NEAR(calcchainarea(a->next->facelist->outlineitems), 200.0f, 0.01f);
  EXPECT_EQ(itemcount(a->next->facelist->outlineitems), 4);
  idelitemlist_impl(&left);
  idelitemlist_impl(&right);
}

}  // namespace

#include "core/fold/foldrecords.h"

namespace {

// Each piece face takes the mates of its source face that lie on it.
TEST_F(TearPieces, PieceFacesCarryTheMatesLyingOnThem) {
  zfolddesign* whole = design({foldtest::square(0, 0, 20)});
  whole->tearparts = 2;
  whole->teargroup = 1;
  // The two marker lines run from x = 3 to 5 and from 13 to 15, one on each side of the split at x
  // = 10, with the mate's point in the middle.
  for (float x : {3.0f, 13.0f}) {
    zfoldmate* m = newfoldmate();
    m->face = whole->facelist;
    m->design = whole;
    m->point[0] = x + 1;
    m->point[1] = 5;
    zitem* tail = nullptr;
    appenditemtail(newlinexy(x, 5, x + 2, 5), &m->markers, &tail);
    // Walks to the null link at the end, which is whole->mates itself for the first mate, so the
    // empty list needs no case of its own.
    zfoldmate** slot = &whole->mates;
    while (*slot != nullptr) slot = &(*slot)->next;
    *slot = m;
  }
  std::vector<std::vector<ztearpiecefaceentry>> pieces(2);
  pieces[0].push_back({whole->facelist, {}, foldtest::outline({{0, 0}, {10, 0}, {10, 20}, {0, 20}}), nullptr});
  pieces[1].push_back({whole->facelist, {}, foldtest::outline({{10, 0}, {20, 0}, {20, 20}, {10, 20}}), nullptr});
  int maxno = 1;
  buildpiecedesigns(doc_, nullptr, whole, pieces, nullptr, &maxno);
  for (int h = 0; h < 2; ++h) {
    zfolddesign* piece = h == 0 ? whole->next : whole->next->next;
    ASSERT_NE(piece, nullptr);
    ASSERT_NE(piece->mates, nullptr) << h;
    // One mate for each piece: the mate lying on the other half must not come along.
    EXPECT_EQ(piece->mates->next, nullptr) << h;
    EXPECT_EQ(piece->mates->face, piece->facelist) << h;
    EXPECT_EQ(piece->mates->design, piece) << h;
    // The point keeps the coordinates of the whole design, 4 and 14. It is not moved to the
    // piece's own corner.
    EXPECT_FLOAT_EQ(piece->mates->point[0], h == 0 ? 4.0f : 14.0f) << h;
  }
  for (auto& p : pieces)
    for (auto& e : p) idelitemlist_impl(&e.outline);
}

// The whole design's faces had their sections made before its arcs were
// cut into straight pieces: the inside section shows the pieces too.
TEST_F(TearPieces, InnerArcsBecomeStraightInTheFaceAndItsInsideSection) {
  zfolddesign* whole = design({square(0, 0, 20)});
  zfoldface* face = whole->facelist;
  zlineitem* arc = newlinexy(15, 10, 5, 10);
  arc->typecode = 3;
  // newlinexy made a straight line of length 10. Radius, centre and sweep turn it into a half
  // circle, so the length has to be worked out again.
  arc->geom.radius = 5;
  arc->geom.centrex = 10;
  arc->geom.centrey = 10;
  arc->geom.sweep = 3.14159265f;
  calcitemlength(arc);
  appenditem(&face->insidelines, newlinexy(2, 2, 4, 2));
  appenditem(&face->insidelines, arc);
  // Makes the inside section while the arc is still whole, so that the pass below has an outdated
  // section to renew.
  ASSERT_TRUE(adddessec(doc_, whole));
  zitemtree* in = findsubsection(face->facesection, "INSIDE");
  ASSERT_NE(in, nullptr);
  segmentfaceinner(doc_, whole);
  int straight = 0;
  for (const zitem* i = face->insidelines; i != nullptr; i = i->next) {
    // A radius below zero marks a straight item, so no arc may be left in the list.
    EXPECT_LT(asline(i)->geom.radius, 0.0f);
    ++straight;
  }
  // The line that was straight from the start counts as one, so more than 2 means the arc became
  // at least two pieces.
  EXPECT_GT(straight, 2);
  in = findsubsection(face->facesection, "INSIDE");
  ASSERT_NE(in, nullptr);
  int shown = 0;
  foreachsectionentry(in, [&](zitemtree* n) {
    // Inside the lambda a failed ASSERT leaves only this call, not the test, but it does keep the
    // next line from reading a null item.
    ASSERT_NE(n->item, nullptr);
    EXPECT_LT(asline(n->item)->geom.radius, 0.0f);
    EXPECT_LE(n->firstnum, 29900);
    ++shown;
  });
  // Each inner line has exactly one entry, so neither the old arc nor a doubled piece is left in
  // the section.
  EXPECT_EQ(shown, straight);
  EXPECT_EQ(face->outlinesection, findsubsection(face->facesection, "OUTSIDE"));
}

}  // namespace
