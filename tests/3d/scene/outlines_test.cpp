/*
 * Checks the 2D outlines behind the 3D scene with small hand-built shapes. The cases cover
 * recorded polygon outlines, closed paths found among loose lines, arcs in face artwork turned
 * into beziers, and the corner points of an image item. The helpers count items by type and build
 * numbered tree sections from plain item lists. Recorded outlines and the message code in gwork
 * outlive a single call, so the cases compare against a starting count or look for a blank code.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "3d/scene/outlines.h"
#include "core/fold/boardtexture.h"
#include "core/fold/foldscene.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "tests/core/mfg/loopfixtures.h"

using loopfix::arc;
using loopfix::join;
using loopfix::line;

namespace {

int countof(const zitem* list, int type) {
  int n = 0;
  for (const zitem* i = list; i != nullptr; i = i->next) n += i->type == type ? 1 : 0;
  return n;
}

// An arc is stored as a line item with a radius above zero, so counting ITEM_LINE alone would mix
// arcs with straight lines.
int arcsin(const zitem* list) {
  int n = 0;
  for (const zitem* i = list; i != nullptr; i = i->next)
    n += i->type == ITEM_LINE && asline(i)->geom.radius > 0.0f ? 1 : 0;
  return n;
}

// Moves the items one by one into a new subsection, numbering them from 100. The next pointer is
// saved before it is cleared, otherwise the rest of the list would be lost.
zitemtree* section(zitemtree* parent, const char* name, int number, int cls, zitem* items) {
  zitemtree* s = addsubsection(nullptr, parent, name, number, cls);
  int n = 100;
  while (items != nullptr) {
    zitem* next = items->next;
    items->next = nullptr;
    static_cast<zitemhdr*>(items)->itemnum = static_cast<uint16_t>(n++);
    zitemtree* node = nullptr;
    additemnode(nullptr, items, s, &node);
    items = next;
  }
  return s;
}

}  // namespace

TEST(SceneOutlines, PolygonOutlinesCloseAndAreKept) {
  const float pts[] = {0, 0, 10, 0, 10, 5, 0, 5};
  // The indices run backwards, so the outline starts at point 3, (0, 5), and its fourth line must
  // end there again.
  const int idx[] = {3, 2, 1, 0};
  const int before = polygonoutlinecount();
  zpolygonoutline* e = recordpolygonoutline(pts, idx, 4);
  for (int k = 0; k < 12; ++k) recordpolygonoutline(pts, idx, 3);
  // Entries handed out stay valid as the list grows.
  EXPECT_EQ(polygonoutlinecount(), before + 13);
  EXPECT_EQ(polygonoutlineat(before), e);
  ASSERT_NE(e->chain, nullptr);
  EXPECT_EQ(countof(e->chain, ITEM_LINE), 4);
  const zgeomline& first = asline(e->chain)->geom;
  EXPECT_FLOAT_EQ(first.startx, 0);
  EXPECT_FLOAT_EQ(first.starty, 5);
  EXPECT_EQ(asline(e->chain)->typecode, 1);
  const zitem* last = e->chain;
  while (last->next != nullptr) last = last->next;
  EXPECT_FLOAT_EQ(asline(last)->geom.endx, 0);
  EXPECT_FLOAT_EQ(asline(last)->geom.endy, 5);
  // A polygon without points still yields an entry, but one with no chain.
  EXPECT_EQ(recordpolygonoutline(pts, idx, 0)->chain, nullptr);
  clearpolygonoutlines();
  EXPECT_EQ(polygonoutlinecount(), 0);
}

TEST(SceneOutlines, ClosedPathsWidenTheGapUntilTheAreaIsReached) {
  // A 10 x 10 square whose last side stops 0.05 short of the start.
  zitem* open = join(join(line(0, 0, 10, 0), line(10, 0, 10, 10)), join(line(10, 10, 0, 10), line(0, 10, 0, 0.05f)));
  // The square encloses about 100, which passes the wanted 50 but not the 200 asked for below.
  zitem* path = findclosedpath(50.0f, open);
  ASSERT_NE(path, nullptr);
  EXPECT_NEAR(std::fabs(calcchainarea(path)), 100.0f, 1.0f);
  idelitemlist_impl(&path);
  EXPECT_EQ(findclosedpath(200.0f, open), nullptr);
  // The caller's items are left as they were.
  EXPECT_EQ(countof(open, ITEM_LINE), 4);
  idelitemlist_impl(&open);
  // A gap wider than the last tolerance closes nothing.
  zitem* wide = join(line(0, 0, 10, 0), join(line(10, 0, 10, 10), line(10, 10, 0, 10)));
  EXPECT_EQ(findclosedpath(1.0f, wide), nullptr);
  idelitemlist_impl(&wide);
  EXPECT_EQ(findclosedpath(1.0f, nullptr), nullptr);
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

TEST(SceneOutlines, FaceArtworkArcsBecomeBeziers) {
  zitemtree* front = newnamedtreenode("PRINT");
  zitemtree* straight = section(front, "S1", 100, 0, loopfix::square(0, 0, 10));
  zitemtree* round = section(front, "S2", 200, 0, join(line(0, 0, 10, 0), arc(10, 5, 5, -1.5707963f, 3.1415927f)));
  zitemtree* image = section(front, "IMG", 300, kSectionClassImages, nullptr);
  // This arc sits one level deeper, inside an image section, so the conversion has to descend into
  // subsections.
  zitemtree* drawn = section(image, "P", 100, 0, arc(0, 0, 3, 0, 1.0f));
  zitemtree* back = newnamedtreenode("BACK");
  zitemtree* backround = section(back, "B1", 100, 0, arc(0, 0, 2, 0, 6.2831853f));
  const zitem* straightfirst = gettreeitems(straight, nullptr);

  zfoldface first, second;
  // Front artwork hangs on the first face and back artwork on the second, so both the face list
  // and both sides must be walked.
  first.next = &second;
  first.printitems = front;
  second.backprintitems = back;
  zfolddesign d;
  d.facelist = &first;
  facearcstobeziers(&d);

  zitem* s = gettreeitems(straight, nullptr);
  EXPECT_EQ(s, straightfirst) << "straight artwork is left alone";
  EXPECT_EQ(countof(s, ITEM_LINE), 4);
  for (zitemtree* t : {round, drawn, backround}) {
    zitem* items = gettreeitems(t, nullptr);
    EXPECT_EQ(arcsin(items), 0);
    EXPECT_GT(countof(items, ITEM_BEZIER), 0);
  }
  // The straight line beside the arc stays a line; only the arc is replaced.
  EXPECT_EQ(countof(gettreeitems(round, nullptr), ITEM_LINE), 1);
  facearcstobeziers(nullptr);
  ideletetree_impl(&front);
  ideletetree_impl(&back);
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

TEST(SceneOutlines, ImageCornersFollowTheBox) {
  zimageitem im{};
  setrectcorners(&im, zsize_tag{1, 4, 2, 8});
  // The box is given as x 1 to 4, then y 2 to 8. Corners go row by row, low y first, not around
  // the perimeter.
  const float want[4][2] = {{1, 2}, {4, 2}, {1, 8}, {4, 8}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(im.corners[i].x, want[i][0]);
    EXPECT_FLOAT_EQ(im.corners[i].y, want[i][1]);
  }
  EXPECT_EQ(im.fourcorner, 1);
}
