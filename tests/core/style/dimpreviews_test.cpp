// Dimension previews and drags, and the layout decisions they rest on.
#include "core/style/dimpreviews.h"

#include <cmath>

#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/selitems.h"
#include "core/style/dimfields.h"
#include "core/style/dimfit.h"
#include "core/style/dimlayout.h"
#include "core/ws/tempdocs.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

class DimPreviews : public CmdDocTest {
 protected:
  void SetUp() override {
    CmdDocTest::SetUp();
    newemptydoc(&doc_, "");
    resetdocworksection(&doc_, &view_);
    doc_.unitscale = 1.0f;
  }
  // A distance dimension from a to b with its feet offset along the normal.
  zdimitem* distance(zcoord_tag a, zcoord_tag b, float offset, int number) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_DIM1);
    auto* d = static_cast<zdimitem*>(item);
    d->itemnum = static_cast<uint16_t>(number);
    d->typecode = 20;
    d->pts.kind = ITEM_DIM1;
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    const zcoord_tag n{-(b.y - a.y) / len, (b.x - a.x) / len};
    d->pts.a = {a.x + n.x * offset, a.y + n.y * offset};
    d->pts.b = {b.x + n.x * offset, b.y + n.y * offset};
    d->pts.g = a;
    d->pts.h = b;
    d->cell.size = 2.0f;
    d->value = len;
    setdimtextpos(d, zcoord_tag{(d->pts.a.x + d->pts.b.x) / 2, (d->pts.a.y + d->pts.b.y) / 2});
    return d;
  }
  void place(zdimitem* d) { additemnode(&doc_, d, doc_.rootsection, nullptr); }
};

TEST_F(DimPreviews, PreviewOfADistanceAndAFailingRadius) {
  zsize_tag extent;
  zitem* lines = nullptr;
  igetdimlines_impl(&extent, &doc_, &view_, {0, 0}, {50, 0}, {0, 0}, {0, 0}, 25, 10, ITEM_DIM1, 1, false, 2.0f,
               &lines);
  EXPECT_TRUE(msgok());
  EXPECT_NE(lines, nullptr);
  EXPECT_LE(extent.xmin, extent.xmax);
  idelitemlist_impl(&lines);

  // A radius whose anchor lies on its centre cannot be laid out: nothing,
  // and no message left behind for the tool.
  igetdimlines_impl(&extent, &doc_, &view_, {0, 0}, {10, 0}, {0, 0}, {0, 0}, 0, 0, ITEM_DIM3, 0, false, 2.0f,
               &lines);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(lines, nullptr);
  EXPECT_GT(extent.xmin, extent.xmax);
}

TEST_F(DimPreviews, UnitsChangeRemeasuresVisibleDimensionsInDocumentUnits) {
  // One dimension at the top, one in a hidden section, one with its own units.
  place(distance({0, 0}, {50.8f, 0}, 10, 100));
  zdimitem* own = distance({0, 20}, {50.8f, 20}, 10, 200);
  own->vals[1] = 2;
  place(own);
  zitemtree* hidden = newnamedtreenode("HID");
  hidden->firstnum = hidden->lastnum = 300;
  hidden->header->classcode = 99;
  ijointree_impl(hidden, doc_.rootsection);
  additemnode(&doc_, distance({0, 40}, {50.8f, 40}, 10, 100), hidden, nullptr);
  doc_.unitscale = 25.4f;
  zboxnode* dirty = nullptr;
  EXPECT_TRUE(iupddimvalue_impl(&doc_, &view_, doc_.rootsection, &dirty));
  EXPECT_TRUE(msgok());
  EXPECT_NE(dirty, nullptr);
  const auto value = [&](zitemtree* section, int number) {
    zitemtree* leaf = nullptr;
    finditembynum(section, number, &leaf);
    return leaf != nullptr ? static_cast<const zdimitem*>(leaf->item)->value : -1.0f;
  };
  EXPECT_NEAR(value(doc_.rootsection, 100), 2.0f, 1e-4f);
  EXPECT_NEAR(value(doc_.rootsection, 200), 50.8f, 1e-4f);
  EXPECT_NEAR(value(hidden, 100), 50.8f, 1e-4f);
  freeboxlist(&dirty);
}

TEST_F(DimPreviews, FootDragsReportTheCommonDirection) {
  const struct {
    zcoord_tag b1, a2, b2;
    bool parallel;
  } cases[] = {
      {{40, 0}, {0, 20}, {40, 20}, true},   // two horizontal ones
      {{40, 0}, {60, 0}, {60, 40}, false},  // a horizontal and a vertical one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parallel);
    freedoc(&doc_);
    iinitdoc_impl(&doc_);
    doc_.loaded = 1;
    newemptydoc(&doc_, "");
    resetdocworksection(&doc_, &view_);
    doc_.unitscale = 1.0f;
    place(distance({0, 0}, c.b1, 10, 100));
    place(distance(c.a2, c.b2, 10, 200));
    zitem* copies = nullptr;
    float angle = 0.0f;
    EXPECT_EQ(igetupddimdrag_impl(&doc_, &view_, doc_.rootsection, {5, 15}, 3, &copies, &angle), 0);
    EXPECT_TRUE(msgok());
    int n = 0;
    for (zitem* i = copies; i != nullptr; i = i->next) ++n;
    EXPECT_EQ(n, 2);
    if (c.parallel) EXPECT_NEAR(angle, 0.0f, 1e-5f);
    else EXPECT_EQ(angle, 1e10f);
    idelitemlist_impl(&copies);
  }
}

// Dragging the text of a radius leader moves the elbow to meet the leader
// through the text; the measured point on the arc stays where it is.
TEST_F(DimPreviews, TextDragOfARadiusKeepsItsMeasuredPoint) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_DIM3);
  auto* d = static_cast<zdimitem*>(item);
  d->itemnum = 100;
  d->typecode = 20;
  d->pts.kind = ITEM_DIM3;
  d->pts.h = {0, 0};
  d->pts.b = {10, 0};
  d->pts.g = {14, 0};
  d->pts.a = {18, 4};
  d->cell.size = 2.0f;
  d->value = 10.0f;
  setdimtextpos(d, zcoord_tag{19, 5});
  place(d);
  zitem* copies = nullptr;
  float angle = 0.0f;
  igetupddimdrag_impl(&doc_, &view_, doc_.rootsection, {20, 3}, 1, &copies, &angle);
  EXPECT_TRUE(msgok());
  ASSERT_NE(copies, nullptr);
  const zdimpoints& p = static_cast<zdimitem*>(copies)->pts;
  EXPECT_NEAR(p.b.x, 10.0f, 1e-4f);
  EXPECT_NEAR(p.b.y, 0.0f, 1e-4f);
  EXPECT_NEAR(p.g.x, 17.0f, 1e-3f);  // the leader through (20, 3) at 45 degrees
  EXPECT_NEAR(p.g.y, 0.0f, 1e-4f);
  EXPECT_EQ(angle, 1e10f);
  idelitemlist_impl(&copies);
}

TEST_F(DimPreviews, FeetStayHalfATextSizeFromTheDimensionLine) {
  zdimitem* d = distance({0, 0}, {40, 0}, 10, 100);
  // Dragged to 0.3 from the measured points: kept at half the size (1).
  const float offset = dragdimoffset(&doc_, d, zcoord_tag{20, 10.3f});
  EXPECT_NEAR(std::fabs(offset), 1.0f, 1e-5f);
  zitem* item = d;
  ideleteitem_impl(&item);
  clearmsg();
}

TEST_F(DimPreviews, ReadableTextDirections) {
  zdimitem* d = distance({0, 0}, {0, -10}, 0, 100);
  EXPECT_NEAR(readabledimangle(d), static_cast<float>(M_PI / 2), 1e-5f);
  d->pts.b = {-10, 0};
  EXPECT_NEAR(readabledimangle(d), 0.0f, 1e-5f);
  zitem* item = d;
  ideleteitem_impl(&item);
}

TEST_F(DimPreviews, RadiusAnchoredOnItsCentre) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_DIM3);
  auto* d = static_cast<zdimitem*>(item);
  d->pts.kind = ITEM_DIM3;
  d->pts.h = {0, 0};
  d->pts.b = {10, 0};
  d->pts.a = d->pts.g = {10, 0};
  d->cell.size = 2.0f;
  d->cell.width = 4.0f;
  d->cell.height = 2.0f;
  setdimtextpos(d, zcoord_tag{15, 0});
  placeradiusdimcore(&doc_, zcoord_tag{0.05f, 0}, 1, d, true, false);
  EXPECT_TRUE(msgis("UIRCEN"));
  clearmsg();
  // While resizing the anchor is dropped and the elbow falls back to the
  // arrow room from the centre, not to where it stood before.
  doc_.resizing = 1;
  placeradiusdimcore(&doc_, zcoord_tag{0.05f, 0}, 1, d, true, false);
  doc_.resizing = 0;
  EXPECT_TRUE(msgok());
  EXPECT_NEAR(d->pts.g.x, 1.6f * 2.0f, 1e-4f);
  EXPECT_NEAR(d->pts.e2, 1.6f * 2.0f - 10.0f, 1e-4f);
  clearmsg();
  ideleteitem_impl(&item);
}

TEST_F(DimPreviews, SideLabelGroupsOfAChain) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  auto add = [&](zitem* item) {
    if (tail != nullptr) tail->next = item;
    else head = item;
    tail = item;
  };
  auto line = [&](float x1, float y1, float x2, float y2) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_LINE);
    asline(item)->geom = zgeomline{std::hypot(x2 - x1, y2 - y1), -1.0f, x1, y1, x2, y2, 0, 0, 0};
    add(item);
  };
  auto text = [&](float x, float y) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_TEXT);
    auto* t = static_cast<ztextitem*>(item);
    t->cell = ztextcell{2.0f, 0.0f, 0.0f, x, y, 4.0f, 2.0f};
    t->justify = 4;
    add(item);
  };
  line(0, 0, 50, 0);
  text(50, 0.5f);
  text(50, 3.0f);  // a second line of the same label
  line(50, 0, 50, 10);
  line(50, 10, 100, 10);
  text(300, 300);  // far from its place
  line(100, 10, 100, 20);
  const auto records = ichecksidedims(head);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_FLOAT_EQ(records[0].size, 2.0f);
  EXPECT_EQ(records[0].moved, 0);
  EXPECT_EQ(records[1].moved, 1);
  // The first group's two texts are one text, centred on both.
  ASSERT_NE(records[0].text, nullptr);
  const auto* joined = static_cast<const ztextitem*>(records[0].text.get());
  EXPECT_EQ(joined->justify, 4);
  EXPECT_NEAR(joined->cell.anchorx, 50.0f, 1e-4f);
  EXPECT_NEAR(joined->cell.anchory, 1.75f, 1e-4f);
  EXPECT_NEAR(joined->cell.height, 4.5f, 1e-4f);
  // One group alone gives a blank record.
  EXPECT_EQ(ichecksidedims(head->next->next->next->next->next)[0].moved, 0);
  idelitemlist_impl(&head);
}

}  // namespace
