// Outlines of the one-ups of a layout: formed once per design (mirrored
// designs mirrored), placed per one-up, handed out per design, and the
// LOOPONEUP verb with its result texts and limits.
#include <gtest/gtest.h>

#include <string>

#include "../geom/geomcmdfixture.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/mfg/oneupoutlines.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"

namespace {

class OneUpLayout : public GeomCommandTest {
 protected:
  void SetUp() override {
    GeomCommandTest::SetUp();
    work = addsection(doc.rootsection, "W", 200);
    initenviron(&doc, work, &view.workenv);
  }
  // A one-up of the design file at the transform; a new design gets a
  // 10 x 10 square with a 4 x 4 hole, or only construction lines.
  zitemtree* oneup(const char* file, int number, ztransform_tag t, bool construction = false) {
    if (l1 == nullptr) l1 = addsection(doc.rootsection, "L1", 100);
    zitemtree* n = newnamedtreenode("N");
    n->kind = TREE_INCLUDE;
    n->firstnum = n->lastnum = static_cast<int16_t>(number);
    makeincludeplacement(n, file, &t, &doc);
    zdoc_tag* d = n->header->placement->document;
    if (d->rootsection == nullptr) {
      d->rootsection = newnamedtreenode("");
      zitemtree* g = addsection(d->rootsection, "GEOM", 100);
      if (construction) {
        for (int k = 0; k < 2; ++k) {
          zconitem* con = nullptr;
          allocitem(reinterpret_cast<zitem**>(&con), ITEM_CONLINE);
          con->itemnum = static_cast<uint16_t>(100 + 100 * k);
          con->vector = {k == 0 ? 1.0f : 0.0f, k == 0 ? 0.0f : 1.0f};
          additemnode(d, con, g, nullptr);
        }
        ijointree_impl(n, l1);
        return n;
      }
      const float sq[5][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
      for (int k = 0; k < 4; ++k)
        additemnode(d, line(100 + 100 * k, sq[k][0], sq[k][1], sq[k + 1][0], sq[k + 1][1]), g, nullptr);
      const float hole[5][2] = {{3, 3}, {3, 7}, {7, 7}, {7, 3}, {3, 3}};
      for (int k = 0; k < 4; ++k)
        additemnode(d, line(500 + 100 * k, hole[k][0], hole[k][1], hole[k + 1][0], hole[k + 1][1]), g, nullptr);
    }
    ijointree_impl(n, l1);
    return n;
  }
  static zsize_tag extentof(const zitem* list) {
    zsize_tag e{};
    itemlistextent(list, &e);
    return e;
  }
  zitemtree* l1 = nullptr;
  zitemtree* work = nullptr;
};

constexpr ztransform_tag kIdentity{0, 0, 1, 0, 0, 1};
constexpr ztransform_tag kMirrored{50, 0, -1, 0, 0, 1};

TEST_F(OneUpLayout, OutlinesPerDesignWithTheirPlacements) {
  oneup("BOX.QRD", 100, kIdentity);
  oneup("BOX.QRD", 200, kMirrored);
  zitemchain* list = nullptr;
  EXPECT_EQ(igetOneUpsOutlines_impl(&doc, &view, &list), 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->next, nullptr);  // one design, formed once
  EXPECT_EQ(list->design, 0);
  ASSERT_NE(list->outer, nullptr);
  EXPECT_EQ(list->outer->next, nullptr);
  EXPECT_EQ(countlist(list->outer->items), 4);
  ASSERT_NE(list->inner, nullptr);
  EXPECT_EQ(countlist(list->inner->items), 4);
  int placements = 0;
  for (zoneupplacement* p = list->placements; p != nullptr; p = p->next) ++placements;
  EXPECT_EQ(placements, 2);
  ideleteitemchain_impl(&list);
  EXPECT_TRUE(msgok());
}

TEST_F(OneUpLayout, PlacedOncePerOneUpMirroredWhereItMirrors) {
  oneup("BOX.QRD", 100, kIdentity);
  oneup("BOX.QRD", 200, kMirrored);
  zseldata sel{};
  parsetypeset(&sel, "0..2,1000..", "1,19,99");
  std::string noitems, failed;
  placeoneupoutlines(&doc, &sel, work, 0.254f, false, &noitems, &failed);
  idelseldata_impl(&sel);
  ASSERT_TRUE(msgok()) << code();
  EXPECT_EQ(noitems, "");
  EXPECT_EQ(failed, "");
  zitemtree* n1 = findsubsection(work, "N1");
  zitemtree* n2 = findsubsection(work, "N2");
  ASSERT_NE(n1, nullptr);
  ASSERT_NE(n2, nullptr);
  EXPECT_EQ(n1->firstnum, 100);
  EXPECT_EQ(n2->firstnum, 200);
  EXPECT_NEAR(n1->extent.xmin, 0, 1e-3);
  EXPECT_NEAR(n1->extent.xmax, 10, 1e-3);
  EXPECT_NEAR(n2->extent.xmin, 40, 1e-3);
  EXPECT_NEAR(n2->extent.xmax, 50, 1e-3);
}

TEST_F(OneUpLayout, LoopRecordsOfEveryOneUp) {
  zholesec* loops = nullptr;
  int count = -1;
  // No layer: no records.
  oneuploops(&doc, &loops, &count, 0.254f);
  EXPECT_EQ(loops, nullptr);
  EXPECT_EQ(count, 0);
  clearmsg();
  oneup("BOX.QRD", 100, kIdentity);
  oneup("BOX.QRD", 200, kMirrored);
  oneuploops(&doc, &loops, &count, 0.254f);
  ASSERT_TRUE(msgok()) << code();
  // Each one-up's square and its hole, outer contours turning
  // counter-clockwise.
  ASSERT_EQ(count, 4);
  int outer = 0, holes = 0, seen = 0;
  for (zholesec* r = loops; r != nullptr; r = r->next, ++seen) {
    EXPECT_EQ(countlist(r->items), 4);
    const zsize_tag e = extentof(r->items);
    if (r->cls == 1) {
      ++outer;
      EXPECT_NEAR(e.xmax - e.xmin, 10, 1e-3);
      EXPECT_GT(calcchainarea(r->items), 0);
    } else {
      ++holes;
      EXPECT_EQ(r->cls, 2);
      EXPECT_NEAR(e.xmax - e.xmin, 4, 1e-3);
    }
  }
  EXPECT_EQ(seen, count);
  EXPECT_EQ(outer, 2);
  EXPECT_EQ(holes, 2);
  CleanUpHoleSecStruct_impl(&loops);

  // A selection given to the placing is spent: its blocks go and every kind
  // is taken again.
  zseldata sel{};
  parsetypeset(&sel, "0..2,1000..", "1,19,99");
  sel.kindflags[4] = 0;
  std::string noitems, failed;
  placeoneupoutlines(&doc, &sel, work, 0.254f, false, &noitems, &failed);
  EXPECT_EQ(sel.blocks, nullptr);
  EXPECT_EQ(sel.kindflags[4], 1);
}

TEST_F(OneUpLayout, TemporaryOutlineLoopsWithExtraItems) {
  oneup("BOX.QRD", 100, kIdentity);
  oneup("BOX.QRD", 200, kMirrored);
  struct Case {
    bool reform;
    bool extra;
    int records;  // loop records handed out
  } cases[] = {
      {false, false, 2},  // one record per placed one-up, its loops unformed
      {true, false, 4},   // each outline and hole a loop of its own
      {false, true, 2},   // the extra items wait for the loops to be formed
      {true, true, 3},    // outer outlines only, the extra square a loop of its own
  };
  // A closed square clear of both one-ups, cut rules as a caller gives them.
  const float sq[5][2] = {{100, 0}, {110, 0}, {110, 10}, {100, 10}, {100, 0}};
  zitem* extra = nullptr;
  for (int k = 0; k < 4; ++k) {
    zlineitem* l = newlinexy(sq[k][0], sq[k][1], sq[k + 1][0], sq[k + 1][1]);
    l->typecode = 1;
    appenditem(&extra, l);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.reform) + std::to_string(c.extra));
    zholesec* loops = nullptr;
    int count = -1;
    tempoutlineloops(&doc, 0.254f, c.reform, c.extra ? extra : nullptr, &loops, &count);
    ASSERT_TRUE(msgok()) << code();
    EXPECT_EQ(count, c.records);
    int seen = 0, untyped = 0;
    for (zholesec* r = loops; r != nullptr; r = r->next, ++seen) {
      EXPECT_EQ(countlist(r->items), c.reform ? 4 : 8);
      if (static_cast<zitemhdr*>(r->items)->typecode == 0) {
        ++untyped;
        EXPECT_NEAR(extentof(r->items).xmin, 100, 1e-3);
      }
    }
    EXPECT_EQ(seen, count);
    EXPECT_EQ(untyped, c.reform && c.extra ? 1 : 0);
    CleanUpHoleSecStruct_impl(&loops);
  }
  // The caller's items are only copied.
  EXPECT_EQ(countlist(extra), 4);
  EXPECT_EQ(static_cast<zitemhdr*>(extra)->typecode, 1);
  idelitemlist_impl(&extra);
  // The layout's own sections are left as they were.
  EXPECT_TRUE(treenodeempty(work));
}

TEST_F(OneUpLayout, Verb) {
  // No layer: nothing handed out or placed, no code.
  zitemchain* list = nullptr;
  EXPECT_EQ(igetOneUpsOutlines_impl(&doc, &view, &list), 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(exec("LOOPONEUP"), "      ");
  EXPECT_TRUE(treenodeempty(work));
  // A design of construction lines only is named in the first result text.
  oneup("BOX.QRD", 100, kIdentity);
  oneup("CON.QRD", 200, kMirrored, true);
  EXPECT_EQ(exec("LOOPONEUP KEEp VARiable T$ U$"), "      ");
  EXPECT_EQ(textvar("T$"), "CON.QRD");
  EXPECT_EQ(textvar("U$"), "");
  EXPECT_NE(findsubsection(work, "N1"), nullptr);
  EXPECT_EQ(findsubsection(work, "N2"), nullptr);
  // Formed again without KEEp: the loops replace the sub-sections.
  EXPECT_EQ(exec("LOOPONEUP"), "      ");
  EXPECT_EQ(findsubsection(work, "N1"), nullptr);
  EXPECT_FALSE(treenodeempty(work));
  EXPECT_EQ(exec("LOOPONEUP GAP 2000000"), "UILSIZ");
  EXPECT_EQ(igetOneUpsOutlines_impl(&doc, &view, &list), 0);
  ideleteitemchain_impl(&list);
}

TEST_F(OneUpLayout, NumberingOfManyOneUps) {
  for (int k = 0; k < 300; ++k) oneup("BOX.QRD", 100 + k * 10, {float(k) * 20, 0, 1, 0, 0, 1});
  zseldata sel{};
  parsetypeset(&sel, "0..2,1000..", "1,19,99");
  std::string noitems, failed;
  placeoneupoutlines(&doc, &sel, work, 0.254f, false, &noitems, &failed);
  ASSERT_TRUE(msgok()) << code();
  EXPECT_EQ(findsubsection(work, "N2")->firstnum, 110);
  EXPECT_EQ(findsubsection(work, "N300")->firstnum, 3090);
  EXPECT_EQ(noitems + failed, "");
  // Past 29,900 nothing is placed.
  for (int k = 300; k < 3000; ++k) oneup("BOX.QRD", 3100 + (k - 300) * 10, {float(k) * 20, 0, 1, 0, 0, 1});
  zitemtree* other = addsection(doc.rootsection, "X", 300);
  placeoneupoutlines(&doc, &sel, other, 0.254f, false, &noitems, &failed);
  EXPECT_EQ(code(), "UILSPA");
  EXPECT_TRUE(treenodeempty(other));
  idelseldata_impl(&sel);
}

}  // namespace
