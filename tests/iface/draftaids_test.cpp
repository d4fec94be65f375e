// Drafting aids of a view: alignment points, the automatic lines through
// them, the alignment expressions and the centre snap points.
#include <gtest/gtest.h>

#include <string>

#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "iface/draftaids.h"

namespace {

// Runs each test on a view initialised before it and freed after it. The calls under test keep
// their results in that view, in the chains draftaids and censnaps, so each step of a test builds
// on what the earlier steps left there.
class IfaceDraftAids : public ::testing::Test {
 protected:
  void SetUp() override { iinitview_impl(&view); }
  void TearDown() override { freeview(&view); }
  // Adds 0 or 1 per record of the chain, so an empty chain counts 0. Kind 1 marks the points,
  // kinds 2 and 3 the automatic lines.
  int count(int kind) {
    int n = 0;
    for (const zdraftaid* a = view.draftaids; a != nullptr; a = a->next) n += a->kind == kind;
    return n;
  }
  zview_tag view{};
};

TEST_F(IfaceDraftAids, AlignmentPointsAndTheirAutomaticLines) {
  EXPECT_TRUE(iAddDraftAssistGeom(&view, nullptr, {10, 20}, "END((:,1))"));
  EXPECT_TRUE(iAddDraftAssistGeom(&view, nullptr, {30, 40}, "START((:,2))"));
  const zsize_tag window{0, 100, 0, 50};
  zsize_tag box{};
  // Each point gives two lines, so two points make 4.
  EXPECT_EQ(iGetAutoHorizVert(&view, &window, &box), 4);
  EXPECT_EQ(box.xmax, 100.0f);
  EXPECT_EQ(box.ymax, 50.0f);
  float value = 0;
  zdraftaid record{};
  // Wrapping the point's text in CONX( and ) takes six characters more, hence the room beyond
  // kDraftAidText.
  std::string text(kDraftAidText + 8, '\0');
  ASSERT_TRUE(igetHorizAlign(&view, &value, &record, text.data()));
  EXPECT_EQ(value, 30.0f);  // the newest point
  EXPECT_STREQ(text.c_str(), "CONX(START((:,2)))");
  EXPECT_EQ(record.geom.startx, 30.0f);
  EXPECT_EQ(record.geom.endy, 50.0f);
  ASSERT_TRUE(igetVertAlign(&view, &value, &record, text.data()));
  EXPECT_EQ(value, 40.0f);
  EXPECT_STREQ(text.c_str(), "CONY(START((:,2)))");
  // Rebuilt, not piled up.
  EXPECT_EQ(iGetAutoHorizVert(&view, &window, &box), 4);
  EXPECT_EQ(count(2) + count(3), 4);
  // The older points go; the automatic lines come back as lines to erase.
  EXPECT_EQ(iDeleteDraftAssist(&view), 1);
  EXPECT_EQ(count(1), 1);
  // The lines come back as a list that the caller has to free.
  zitem* lines = iDeleteAutoHorizVert(&view);
  EXPECT_EQ(countlist(lines), 4);
  idelitemlist_impl(&lines);
  EXPECT_EQ(count(2) + count(3), 0);
  // One point is still there, but alignment needs the automatic lines, which are gone.
  EXPECT_FALSE(igetHorizAlign(&view, &value, &record, text.data()));
  EXPECT_EQ(iDeleteDraftAssist_impl(&view, 0), 1);
  EXPECT_EQ(view.draftaids, nullptr);
}

TEST_F(IfaceDraftAids, CentreSnapPointsOnceEach) {
  const zcoord_tag c{5, 5};
  zitem* circle = newcircle(&c, 4, 1);
  zitem* line = newlinexy(0, 0, 10, 0);
  EXPECT_EQ(iGetCenSnapList(&view, 0, 0, circle, nullptr), 1);
  EXPECT_EQ(iGetCenSnapList(&view, 1, 0, circle, nullptr), 1);  // listed already
  // The result is the length of the whole list, not the number added: 1, still 1 for the repeated
  // circle, then 2. The newest point stands at the head.
  EXPECT_EQ(iGetCenSnapList(&view, 1, 0, line, nullptr), 2);
  ASSERT_NE(view.censnaps, nullptr);
  EXPECT_EQ(view.censnaps->point.x, 5.0f);  // the line's midpoint
  EXPECT_EQ(view.censnaps->point.y, 0.0f);
  const zcoord_tag far{50, 50};
  EXPECT_EQ(iGetCenSnapList(&view, 0, 1, line, &far), 0);  // too far from the cursor
  EXPECT_EQ(iClearCenSnapList(&view), nullptr);
  EXPECT_EQ(view.censnaps, nullptr);
  ideleteitem_impl(&circle);
  ideleteitem_impl(&line);
}

TEST(IfaceAreaLists, ItemExtentsGrownIntoTheList) {
  zdoc_tag doc{};
  initdoc(&doc);
  zenviron env{};
  env.document = &doc;
  zitem* line = newlinexy(0, 0, 10, 5);
  zboxnode* areas = nullptr;
  iadd_rect_extitem(&doc, nullptr, line, &env, &areas);
  iadd_rect_extitem(&doc, nullptr, nullptr, &env, &areas);
  ASSERT_NE(areas, nullptr);
  EXPECT_EQ(areas->next, nullptr);
  // The line's extents 0..10 by 0..5 grow by 0.005 on each side. The null item added no box.
  EXPECT_FLOAT_EQ(areas->box.xmin, -0.005f);
  EXPECT_FLOAT_EQ(areas->box.ymax, 5.005f);
  freeboxlist(&areas);
  ideleteitem_impl(&line);
  freedoc(&doc);
}

}  // namespace
