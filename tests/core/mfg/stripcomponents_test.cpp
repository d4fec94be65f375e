// Stripping components placed on the male board: classes named by their
// files, alignment marks rebuilt, and the component's frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/mfg/stripboards.h"
#include "core/mfg/stripcomponents.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

// Places components in the male board's GUL section and checks what registration makes of them.
// With docmode 3, a test gets an empty GTn section from newcomponentsection, draws into it, and
// then calls registercomponent, which sets the class code and gathers the items in ALIGN. Drawing
// must come first, because the marks are derived from what the section holds. The remaining tests
// cover the frame and list queries, and a document in another mode, where only the class is set.
class StripComponents : public DesignTest {
 protected:
  void TearDown() override {
    // The variable chain hangs off the global gwork and freevarlist needs the document, so it is
    // freed before the base class tears the fixture down.
    freevarlist(&doc, 0, &gwork->varlevels[0].chain);
    DesignTest::TearDown();
  }
  zitemtree* sec(const char* path) { return findsection(&doc, doc.rootsection, path); }
  void rect(zitemtree* s, int first, float x0, float y0, float x1, float y1, int16_t rule) {
    const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int k = 0; k < 4; ++k)
      additemnode(&doc, line(first + 10 * k, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], rule), s, nullptr);
  }
  // Rule types of all lines below the section, nested ones included, in tree order; a circle
  // counts too, as it is stored as a line item.
  static std::vector<int16_t> rules(zitemtree* s) {
    std::vector<int16_t> out;
    collect(s, &out);
    return out;
  }
  static void collect(zitemtree* n, std::vector<int16_t>* out) {
    if (n == nullptr) return;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && n->item->type == ITEM_LINE) out->push_back(ashdr(n->item)->typecode);
      return;
    }
    collect(n->left, out);
    collect(n->right, out);
  }
  // The identity: no shift, then the unit matrix.
  static constexpr ztransform_tag kAt{0, 0, 1, 0, 0, 1};
};

TEST_F(StripComponents, ClassesByFileWithoutRegardToCase) {
  doc.docmode = 3;
  zitemtree* a = newcomponentsection(&doc, kAt);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(sec("MSTRIP:STRIPOUT:GUL:GT1"), nullptr);  // no female hole there
  rect(a, 100, 0, 0, 10, 10, 190);
  // Directory and extension are dropped, so this registers as Pusher. The section is found by path
  // again because nodes can move as the tree grows.
  registercomponent(&doc, nullptr, "/lib/parts/Pusher.des", kAt, false, sec("MSTRIP:STRIPOUT:GUL:GT1"));
  zitemtree* b = newcomponentsection(&doc, kAt);
  rect(b, 100, 20, 0, 30, 10, 190);
  registercomponent(&doc, nullptr, "PUSHER", kAt, false, sec("MSTRIP:STRIPOUT:GUL:GT2"));
  // Both components share class 701, as PUSHER differs from Pusher only in case.
  EXPECT_EQ(sec("MSTRIP:STRIPOUT:GUL:GT1")->header->classcode, 701);
  EXPECT_EQ(sec("MSTRIP:STRIPOUT:GUL:GT2")->header->classcode, 701);
  char file[kVarTextSize + 1];
  EXPECT_TRUE(getcomponentfile(&doc, 701, file, sizeof file));
  // The spelling of the first registration is the one kept.
  EXPECT_STREQ(file, "Pusher");
  EXPECT_FALSE(getcomponentfile(&doc, 700, file, sizeof file));
  // An unregistered name gives the small ordinal 2, not a class code in the form of 701.
  EXPECT_EQ(componentclassof(&doc, "Other"), 2);
}

TEST_F(StripComponents, AlignmentMarksRebuilt) {
  doc.docmode = 3;
  struct row {
    const char* what;
    bool circle, ownmarks;
    int16_t alignclass;
    int lower;  // 203 marks in ALIGN
  };
  const row rows[] = {
      {"a square gets the marks of its lower half", false, false, kBoardClassMarked, 3},
      {"own marks are kept, last, and none are made", false, true, kBoardClassMarked, 1},
      {"a circle gets no marks", true, false, 0, 0},
  };
  int n = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    zitemtree* s = newcomponentsection(&doc, kAt);
    char path[64];
    // Sections of earlier rows stay in the document, so row n finds its component at GTn.
    std::snprintf(path, sizeof path, "MSTRIP:STRIPOUT:GUL:GT%d", ++n);
    if (r.circle) {
      zcoord_tag c{50, 50};
      zlineitem* circle = newcircle(&c, 20, 190);
      circle->itemnum = 100;
      additemnode(&doc, circle, s, nullptr);
    } else {
      rect(s, 100, 0, 0, 20, 10, 190);
    }
    // Lies on the rectangle's bottom side and is numbered after its four lines; being a 203 mark
    // already, it stops any others from being made.
    if (r.ownmarks) additemnode(&doc, line(500, 15, 0, 5, 0, 203), sec(path), nullptr);
    registercomponent(&doc, nullptr, "part", kAt, false, sec(path));
    std::string alignpath = std::string(path) + ":ALIGN";
    zitemtree* align = sec(alignpath.c_str());
    ASSERT_NE(align, nullptr);
    EXPECT_EQ(align->header->classcode, r.alignclass);
    std::vector<int16_t> got = rules(align);
    EXPECT_EQ(std::count(got.begin(), got.end(), 203), r.lower);
    // Marks follow the outline in ALIGN, so the last rule is 203 whenever there are marks at all.
    EXPECT_EQ(got.back(), r.lower > 0 ? 203 : 190);
    // The outer list includes ALIGN's items, so the two can only match if nothing was left outside
    // ALIGN.
    EXPECT_TRUE(rules(sec(path)) == got);  // everything now lies in ALIGN
  }
}

TEST_F(StripComponents, FrameAndQueries) {
  zcoord_tag q{};
  ztransform_tag t{};
  zitem* marks = line(0, 10, 10, 30, 10, 203);
  // With marks given, the frame's origin is the middle of their extent: (10 + 30) / 2 = 20 and y =
  // 10.
  componentframe(marks, nullptr, &q, &t);
  EXPECT_FLOAT_EQ(q.x, 20);
  EXPECT_FLOAT_EQ(q.y, 10);
  EXPECT_FLOAT_EQ(t.tx, -20);  // into the frame: the midpoint goes to the origin
  EXPECT_FLOAT_EQ(t.ty, -10);
  zitem* others = line(0, 0, 0, 4, 2, 190);
  // Without marks the other items decide: the middle of 0 to 4 by 0 to 2 is (2, 1).
  componentframe(nullptr, others, &q, &t);
  EXPECT_FLOAT_EQ(q.x, 2);
  EXPECT_FLOAT_EQ(q.y, 1);
  EXPECT_FALSE(ispinsonly(others));
  EXPECT_TRUE(sameextent(others, others));
  EXPECT_FALSE(sameextent(others, marks));
  zitem* pins = line(0, 0, 0, 1, 0, 181);
  appenditem(&pins, line(0, 1, 0, 1, 1, 203));
  // Rules 181 and 203 together still count as pins only; the 190 line above does not.
  EXPECT_TRUE(ispinsonly(pins));
  for (zitem** l : {&marks, &others, &pins}) idelitemlist_impl(l);
  // The items of an environment come in the document's coordinates.
  zitemtree* s = addsection(doc.rootsection, "E", 100);
  rect(s, 100, 0, 0, 2, 2, 190);
  zenviron env{};
  initenviron(&doc, s, &env);
  env.hastransform = 1;
  env.transform = {10, 20, 1, 0, 0, 1};
  zitem* items = getenvironitems(&env);
  zsize_tag e{};
  itemlistextent(items, &e);
  EXPECT_EQ(countlist(items), 4);
  EXPECT_FLOAT_EQ(e.xmin, 10);
  // The square's top at 2 is shifted by the transform's 20.
  EXPECT_FLOAT_EQ(e.ymax, 22);
  idelitemlist_impl(&items);
}

// docmode is left unset here, so the component gets its class but its lines stay directly in P.
TEST_F(StripComponents, DesignDocumentsOnlyRegister) {
  zitemtree* s = addsection(doc.rootsection, "P", 100);
  rect(s, 100, 0, 0, 20, 10, 190);
  registercomponent(&doc, nullptr, "part.des", kAt, false, s);
  EXPECT_EQ(sec("P:ALIGN"), nullptr);
  EXPECT_EQ(sec("P")->header->classcode, 701);
}

}  // namespace
