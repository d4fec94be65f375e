// The common protocol of the blanking parameter objects, driven by a
// stand-in part, and the part dimensions.
#include <cmath>

#include "core/mfg/looptrees.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/geom/primitives.h"
#include "tests/mfg/blanking/blkfixture.h"

namespace {

// A 10 x 4 plate, buildable unless told otherwise, valid while its lowest
// point stays above y = 0.
class Plate : public CIWspParams {
 public:
  // Virtual calls made in a constructor or destructor reach this class's own versions, so a class
  // derived from Plate wouldn't have its overrides run here.
  Plate() { InitParams(); }
  ~Plate() override { ClearParams(); }
  int ReadParams(zdoc_tag* doc) override { return doc != nullptr ? 1 : 0; }
  int ParamsOK() override { return 1; }
  // Judges the placed items by their extent, not the parameters. The comparison is strict: a plate
  // at y = 10 spans 10 to 14 and passes, while one resting exactly on 0 fails.
  int IsValid(zdoc_tag*, zitem* items) override {
    zsize_tag e;
    itemlistextent(items, &e);
    return e.ymin > 0 ? 1 : 0;
  }
  void ClearParams() override { InitParams(); }
  void InitParams() override { buildable = true; }
  // Returns a new list that the caller must free, or null when the plate can't be built. The
  // corners go through the transform one by one, so the plate can be turned as well as moved.
  zitem* BuildComponent(zdoc_tag*, ztransform_tag t) override {
    if (!buildable) return nullptr;
    const float pts[4][2] = {{0, 0}, {10, 0}, {10, 4}, {0, 4}};
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (int i = 0; i < 4; ++i) {
      const float* a = pts[i];
      // The modulo closes the outline: the fourth line runs from (0, 4) back to (0, 0).
      const float* b = pts[(i + 1) % 4];
      zlineitem* l = newlinexy(t.tx + t.m11 * a[0] + t.m12 * a[1], t.ty + t.m21 * a[0] + t.m22 * a[1],
                               t.tx + t.m11 * b[0] + t.m12 * b[1], t.ty + t.m21 * b[0] + t.m22 * b[1]);
      l->typecode = 245;
      appenditemtail(l, &head, &tail);
    }
    return head;
  }
  bool buildable = true;
};

class BlkParams : public BlkTest {
 protected:
  // The framework makes a new fixture object for each test, so a test that clears buildable
  // doesn't affect the next one.
  Plate plate;
};

TEST_F(BlkParams, DragLinesTellBuiltAndValid) {
  ASSERT_EQ(plate.ReadParams(&doc), 1);
  // Deliberately not a real list: the call must overwrite the pointer without reading or freeing
  // it. valid starts at 7 for the same reason, to show that a failure still writes it.
  zitem* items = reinterpret_cast<zitem*>(1);
  int valid = 7;
  plate.buildable = false;
  EXPECT_EQ(plate.GetDragLines(&doc, {0, 10}, 0, &items, valid), 0);
  EXPECT_EQ(items, nullptr);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(plate.IsValid3(&doc, {0, 10}, 0), 0);
  plate.buildable = true;
  // The result tells only whether lines were built; valid carries the judgement. An invalid plate
  // therefore still hands over a list that has to be freed.
  EXPECT_EQ(plate.GetDragLines(&doc, {0, -10}, 0, &items, valid), 1);  // built, invalid
  EXPECT_NE(items, nullptr);
  EXPECT_EQ(valid, 0);
  idelitemlist_impl(&items);
  EXPECT_EQ(plate.GetDragLines(&doc, {0, 10}, 0, &items, valid), 1);
  EXPECT_EQ(valid, 1);
  idelitemlist_impl(&items);
  // Turned by 90 degrees about (0, 10), the plate spans y = 10 to 20 and stays valid.
  EXPECT_EQ(plate.IsValid3(&doc, {0, 10}, 90), 1);
  EXPECT_EQ(plate.GetDragLines(nullptr, {0, 10}, 0, &items, valid), 0);

  ztransform_tag t{};
  ASSERT_EQ(plate.GetTrans({10, 0}, 90, t), 1);
  // Turning the point (1, 0) by 90 degrees gives (0, 1), and the shift by (10, 0) then takes it to
  // (10, 1).
  EXPECT_NEAR(t.tx + t.m11 * 1 + t.m12 * 0, 10, 1e-5);
  EXPECT_NEAR(t.ty + t.m21 * 1 + t.m22 * 0, 1, 1e-5);
}

TEST_F(BlkParams, ComponentsFromEachValidSubsection) {
  rect(":BLKFRAME:SBAR", 0, 0, 1, 1);
  // The new component is expected to carry this class code too. The component and target paths
  // name the same section here, so the test doesn't tell which of them it is taken from.
  sec(":BLKFRAME:SBAR")->header->classcode = 20107;
  rect(":BLKFRAME:TMP:A", 0, 5, 10, 9, 245);   // valid
  rect(":BLKFRAME:TMP:B", 0, -5, 10, -1, 245);  // invalid
  rect(":BLKFRAME:TMP:C", 20, 5, 30, 9, 245);  // valid
  pathbuf comp(":BLKFRAME:SBAR"), source(":BLKFRAME:TMP"), target(":BLKFRAME:SBAR"), none(":BLKFRAME:NONE");
  char format[10] = "SB%d";
  EXPECT_EQ(plate.MakeComponentOutOfEachSubsec(&doc, &view, &hints, comp.ptr(), none.ptr(), target.ptr(), &format),
            0);
  EXPECT_EQ(plate.MakeComponentOutOfEachSubsec(&doc, &view, nullptr, comp.ptr(), source.ptr(), target.ptr(), &format),
            0);
  // Taken after the two refused calls and before the undo step opens, so it is the state a single
  // undo has to restore.
  const std::string before = state();
  BeginUndo(&doc, &view);
  EXPECT_EQ(plate.MakeComponentOutOfEachSubsec(&doc, &view, &hints, comp.ptr(), source.ptr(), target.ptr(), &format),
            1);
  EndUndo(&doc, &view);
  // Two of the three sources pass IsValid. The invalid one is skipped without using up a number,
  // so the names run on from SB5 to SB6, and firstnum holds the same number as the name.
  EXPECT_EQ(names(sec(":BLKFRAME:SBAR")), (std::vector<std::string>{"SB5", "SB6"}));
  EXPECT_EQ(sec(":BLKFRAME:SBAR:SB5")->header->classcode, 20107);
  EXPECT_EQ(sec(":BLKFRAME:SBAR:SB5")->firstnum, 5);
  // The source is emptied completely, including the subsection that was refused.
  EXPECT_EQ(entries(sec(":BLKFRAME:TMP")), 0);
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);

  // Nothing valid: nothing made, and the source stays as it was.
  freetreenode(sec(":BLKFRAME:TMP"));
  rect(":BLKFRAME:TMP:B", 0, -5, 10, -1, 245);
  const std::string kept = state();
  // The result is 1 although no component was made, so it can't be used to tell whether anything
  // was added. Unlike the run above, the source isn't emptied.
  EXPECT_EQ(plate.MakeComponentOutOfEachSubsec(&doc, &view, &hints, comp.ptr(), source.ptr(), target.ptr(), &format),
            1);
  EXPECT_EQ(state(), kept);
}

// The caller owns the result and must free it or hand it to a tree. itemnum is not set here; it
// has to be filled in before the item is looked up by number or added to a section.
zitem* dimension(zcoord_tag p1, zcoord_tag p2) {
  zitem* d = nullptr;
  allocitem(&d, ITEM_DIM1);
  zdimitem* dim = asdim(d);
  dim->pts.kind = ITEM_DIM1;
  dim->pts.a = p1;
  dim->pts.b = p2;
  dim->pts.g = p1;
  dim->pts.h = p2;
  return d;
}

TEST_F(BlkParams, DimensionsMeasureFromTheLayout) {
  rect(":L1:D1", 0, 0, 100, 50);
  zitem* none = nullptr;
  EXPECT_FALSE(AddPartDimension(&doc, 10, 10, 0, &none, 5));
  EXPECT_EQ(none, nullptr);

  zitem* d = dimension({0, 0}, {1, 1});
  // A horizontal dimension measures from the middle of the design: its x range 0 to 100 gives 50,
  // and 80 - 50 = 30. The vertical one below measures from the bottom edge instead, so its value
  // is 20 - 0 = 20.
  ASSERT_TRUE(SetPartDimension(&doc, d, 180, 80, 30, 5));  // horizontal from x = 50
  EXPECT_FLOAT_EQ(asdim(d)->pts.a.x, 50);
  EXPECT_FLOAT_EQ(asdim(d)->pts.a.y, 30);
  EXPECT_FLOAT_EQ(asdim(d)->pts.g.y, 5);  // above the centre
  EXPECT_FLOAT_EQ(asdim(d)->value, 30);
  ASSERT_TRUE(SetPartDimension(&doc, d, 90, 80, 20, 5));  // vertical from the bottom
  EXPECT_FLOAT_EQ(asdim(d)->pts.a.x, 80);
  EXPECT_FLOAT_EQ(asdim(d)->pts.a.y, 0);
  EXPECT_FLOAT_EQ(asdim(d)->value, 20);
  idelitemlist_impl(&d);

  // The text stands free, offset to the far side and turned across the
  // line; the document's own settings are as they were.
  const float rot = doc.propdefaults.dim.rot;
  const int16_t pos = doc.propdefaults.dim.postype;
  // The text sits at the middle of the measured span, 5 away from the line on the side facing away
  // from the design's centre (50, 25). For the first case x = (50 + 80) / 2 = 65 and y = 30 + 5 =
  // 35; at y = 10, below the centre, it is 10 - 5 = 5. The vertical cases do the same in x: 80
  // gives 85 and 20 gives 15.
  const struct {
    float angle, x, y, textx, texty;
  } texts[] = {{0, 80, 30, 65, 35}, {0, 80, 10, 65, 5}, {90, 80, 20, 85, 10}, {90, 20, 20, 15, 10}};
  for (const auto& t : texts) {
    // Folds the case into one number for the failure message: the first case reads 30 * 1000 + 80
    // = 30080.
    SCOPED_TRACE(t.x + t.y * 1000 + t.angle * 1e6f);
    zitem* k = dimension({0, 0}, {1, 1});
    ASSERT_TRUE(SetPartDimension(&doc, k, t.angle, t.x, t.y, 5));
    EXPECT_EQ(asdim(k)->vals[2], 2);
    EXPECT_NEAR(asdim(k)->cell.anchorx, t.textx, 1e-3);
    EXPECT_NEAR(asdim(k)->cell.anchory, t.texty, 1e-3);
    EXPECT_EQ(doc.propdefaults.dim.rot, rot);
    EXPECT_EQ(doc.propdefaults.dim.postype, pos);
    idelitemlist_impl(&k);
  }
  zitem* marks = nullptr;
  ASSERT_TRUE(AddVerticalDimension(&doc, 70, 10, 70, 40, &marks, 100));
  ASSERT_NE(marks, nullptr);
  EXPECT_NEAR(asdim(marks)->cell.anchorx, 30, 1e-3);
  EXPECT_NEAR(asdim(marks)->cell.anchory, 10, 1e-3);
  // Dimensions from SetPartDimension carry 2 here and those from AddVerticalDimension 0.
  EXPECT_EQ(asdim(marks)->vals[2], 0);
  EXPECT_EQ(doc.propdefaults.dim.postype, pos);
  idelitemlist_impl(&marks);

  // Re-anchoring: 80 degrees counts as vertical, 10 as horizontal.
  for (float deg : {80.0f, 10.0f}) {
    zitemtree* s = make(":BLKFRAME:NSS");
    freetreenode(s);
    const float r = deg * 0.01745329f;
    zitem* k = dimension({20, 20}, {20 + 10 * std::cos(r), 20 + 10 * std::sin(r)});
    asdim(k)->itemnum = 100;
    additemnode(&doc, k, s, nullptr);
    char path[] = ":BLKFRAME:NSS";
    ASSERT_EQ(plate.ResetDimension(&doc, path), 1);
    const zdimpoints& p = asdim(k)->pts;
    // The first point is moved to make the dimension straight, using the same origins as
    // SetPartDimension: the bottom edge for a vertical one, the middle for a horizontal one. At 80
    // degrees the second point is about (21.7, 29.8), so the first goes to (21.7, 0).
    if (deg > 45) {
      EXPECT_FLOAT_EQ(p.a.x, p.b.x);
      EXPECT_FLOAT_EQ(p.a.y, 0);
    } else {
      EXPECT_FLOAT_EQ(p.a.y, p.b.y);
      EXPECT_FLOAT_EQ(p.a.x, 50);
    }
  }
  make(":BLKFRAME:EMPTY");
  char empty[] = ":BLKFRAME:EMPTY";
  EXPECT_EQ(plate.ResetDimension(&doc, empty), 0);
  // Only a linear dimension is re-anchored: an angular one stays as it is.
  {
    zitemtree* s = make(":BLKFRAME:ANG");
    zitem* k = nullptr;
    allocitem(&k, ITEM_DIM2);
    asdim(k)->pts.kind = ITEM_DIM2;
    asdim(k)->pts.a = {20, 20};
    asdim(k)->pts.b = {30, 25};
    asdim(k)->itemnum = 100;
    additemnode(&doc, k, s, nullptr);
    char path[] = ":BLKFRAME:ANG";
    // 0 is also the answer for an empty section: it means that no dimension was re-anchored.
    EXPECT_EQ(plate.ResetDimension(&doc, path), 0);
    EXPECT_FLOAT_EQ(asdim(k)->pts.a.x, 20);
  }

  // A part with one dimension asked for its second: nothing changes.
  zitem* part = plate.BuildComponent(&doc, {60, 10, 1, 0, 0, 1});
  ASSERT_TRUE(AddPartDimension(&doc, 60, 10, 0, &part, 5));
  // Four outline lines plus the new dimension, which joins the part's own list and is freed with
  // it.
  EXPECT_EQ(countlist(part), 5);
  EXPECT_TRUE(PlacePartDimension(&doc, 245, 244, 0, true, part, 5, false));
  EXPECT_EQ(plate.PlaceDimension(&doc, part), 1);
  idelitemlist_impl(&part);
}

}  // namespace
