// Library hardware, joggers and air holes drawn by two points, each driven
// as a placing tool drives them: read, drag lines, create, undo.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/undo.h"
#include "core/ws/wssave.h"
#include "tests/mfg/blanking/blkfixture.h"

namespace {

struct seg {
  float x0, y0, x1, y1;
  int16_t rule;
};

class BlkHardware : public BlkTest {
 protected:
  void SetUp() override {
    BlkTest::SetUp();
    rect(":L1:D1", 0, 0, 100, 50);
    rect(":SHEET:EDGE", -20, -20, 120, 80, 2);
    BeginUndo(&doc, &view);
    RebuildFrame(&doc, &view, &hints);
    EndUndo(&doc, &view);
  }
  void TearDown() override {
    if (!dir.empty()) std::filesystem::remove_all(dir);
    BlkTest::TearDown();
  }
  // A design file of the segments.
  std::string design(const std::string& file, const std::vector<seg>& segs) {
    dir = ::testing::TempDir() + "blkhw_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    zdoc_tag ws{};
    initdoc(&ws);
    ws.loaded = 1;
    ws.rootsection = newnamedtreenode("");
    initenviron(&ws, ws.rootsection, &ws.workenv);
    int n = 100;
    for (const seg& s : segs) {
      additemnode(&ws, line(n, s.x0, s.y0, s.x1, s.y1, s.rule), ws.rootsection, nullptr);
      n += 100;
    }
    const std::string path = dir + "/" + file;
    EXPECT_EQ(savedesignfile(&ws, path.c_str(), 0), 1);
    freedoc(&ws);
    setcurdoc(&doc);
    clearmsg();
    return path;
  }
  static std::vector<seg> square(float x0, float y0, float x1, float y1, int16_t rule) {
    return {{x0, y0, x1, y0, rule}, {x1, y0, x1, y1, rule}, {x1, y1, x0, y1, rule}, {x0, y1, x0, y0, rule}};
  }
  static std::vector<int> rules(zitemtree* s) {
    std::vector<int> out;
    zitem* own = nullptr;
    gettreeitems(s, &own);
    for (const zitem* i = own; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE) out.push_back(asline(i)->typecode);
    return out;
  }
  std::string dir;
};

TEST_F(BlkHardware, ToolRulesLeaveOnlyAMarkerCrossOnTheFrame) {
  std::vector<seg> segs = square(0, 0, 10, 10, 227);
  for (const seg& s : square(2, 2, 8, 8, 233)) segs.push_back(s);
  segs.push_back({0, 5, 10, 5, 236});
  text("BLK.HWARE.NAM$", design("HW.QRD", segs));
  text("BLK.HWARE.DES$", "Bracket");
  // A tool section already holding a higher number does not move the number.
  rect(":BLKUTOOL:BLKHWARE:N7", 500, 500, 510, 510);
  CIBlkHWareParams hw;
  ASSERT_EQ(hw.ReadParams(&doc), 1);
  unsigned int num = 0;
  BeginUndo(&doc, &view);
  ASSERT_EQ(hw.Create(&doc, &view, &hints, {40, 20}, 0, 0, num), 1);
  EndUndo(&doc, &view);
  EXPECT_EQ(num, 1u);
  zitemtree* frame = sec(":BLKFRAME:BLKHWARE:N1");
  ASSERT_NE(frame, nullptr);
  EXPECT_GT(frame->header->classcode, kBlkComponentCodeBase);
  EXPECT_EQ(rules(frame), (std::vector<int>{247, 247}));
  EXPECT_NEAR(frame->extent.xmin, 38, 1e-4);
  EXPECT_NEAR(frame->extent.ymax, 22, 1e-4);
  ASSERT_NE(sec(":BLKLTOOL:BLKHWARE:N1"), nullptr);
  EXPECT_EQ(rules(sec(":BLKLTOOL:BLKHWARE:N1")).size(), 4u);
  EXPECT_EQ(sec(":BLKLTOOL:BLKHWARE:N1")->header->classcode, 1000);
  EXPECT_NEAR(sec(":BLKLTOOL:BLKHWARE:N1")->extent.xmin, 40, 1e-4);
  ASSERT_NE(sec(":BLKUTOOL:BLKHWARE:N1"), nullptr);
  EXPECT_EQ(rules(sec(":BLKUTOOL:BLKHWARE:N1")), (std::vector<int>{233, 233, 233, 233}));
  ASSERT_NE(sec(":BLKPUSHER:BLKHWARE:N1"), nullptr);
  EXPECT_EQ(rules(sec(":BLKPUSHER:BLKHWARE:N1")), (std::vector<int>{236}));

  // Over the first part the drag lines are invalid; away from it valid.
  zitem* items = nullptr;
  int valid = 9;
  ASSERT_EQ(hw.GetDragLines(&doc, {40, 20}, 0, &items, valid), 1);
  EXPECT_EQ(valid, 0);
  idelitemlist_impl(&items);
  ASSERT_EQ(hw.GetDragLines(&doc, {300, 300}, 0, &items, valid), 1);
  EXPECT_EQ(valid, 1);
  idelitemlist_impl(&items);

  undosteps(&doc, false);
  for (const char* p : {":BLKFRAME:BLKHWARE:N1", ":BLKLTOOL:BLKHWARE:N1", ":BLKUTOOL:BLKHWARE:N1",
                        ":BLKPUSHER:BLKHWARE:N1"})
    EXPECT_EQ(sec(p), nullptr) << p;
  EXPECT_NE(sec(":BLKUTOOL:BLKHWARE:N7"), nullptr);

  // The projection on the line through the reference at the angle.
  const zcoord_tag p = hw.PosPt({3, 7}, 90, {1, 1});
  EXPECT_NEAR(p.x, 1, 1e-5);
  EXPECT_NEAR(p.y, 7, 1e-5);
}

// With every entry of the component table taken neither hardware nor a
// jogger is placed: a part without a component code is not made.
TEST_F(BlkHardware, AFullComponentTablePlacesNothing) {
  text("BLK.HWARE.NAM$", design("HW.QRD", square(0, 0, 10, 10, 247)));
  text("BLK.HWARE.DES$", "Bracket");
  text("BLK.JGR.NAM$", design("JG.QRD", square(0, 0, 10, 10, 227)));
  text("BLK.JGR.DES$", "Jogger");
  for (int n = 1; n <= 199; ++n) text(("BLKC.C" + std::to_string(n) + ".W$").c_str(), "TAKEN" + std::to_string(n));
  CIBlkHWareParams hw;
  ASSERT_EQ(hw.ReadParams(&doc), 1);
  CIBlkJoggerParams jog;
  ASSERT_EQ(jog.ReadParams(&doc), 1);
  unsigned int num = 7, jnum = 7;
  BeginUndo(&doc, &view);
  EXPECT_EQ(hw.Create(&doc, &view, &hints, {40, 20}, 0, 0, num), 0);
  EXPECT_EQ(jog.Create(&doc, &view, &hints, {40, 20}, 0, 1, jnum), 0);
  EndUndo(&doc, &view);
  EXPECT_EQ(num, 0u);
  EXPECT_EQ(jnum, 0u);
  EXPECT_EQ(sec(":BLKFRAME:BLKHWARE:N1"), nullptr);
  EXPECT_EQ(sec(":BLKFRAME:JGR:N1"), nullptr);
  EXPECT_EQ(sec(":BLKLTOOL:JGR:N1"), nullptr);
}

TEST_F(BlkHardware, HardwareWithDimensionAndWithoutDesign) {
  CIBlkHWareParams none;
  EXPECT_EQ(none.ReadParams(&doc), 0);  // no name
  text("BLK.HWARE.NAM$", "/nonexistent/hw.qrd");
  EXPECT_EQ(none.ReadParams(&doc), 0);
  unsigned int num = 5;
  // A design without items is no design.
  text("BLK.HWARE.NAM$", design("EMPTY.QRD", {}));
  EXPECT_EQ(none.ReadParams(&doc), 0);
  text("BLK.JGR.NAM$", design("EMPTY.QRD", {}));
  CIBlkJoggerParams nojog;
  EXPECT_EQ(nojog.ReadParams(&doc), 0);
  EXPECT_EQ(nojog.Create(&doc, &view, &hints, {0, 0}, 0, 1, num), 0);
  EXPECT_EQ(sec(":BLKFRAME:JGR"), nullptr);
  EXPECT_EQ(none.ReadParams(nullptr), 0);
  EXPECT_EQ(none.Create(&doc, &view, &hints, {0, 0}, 0, 1, num), 0);
  EXPECT_EQ(num, 0u);
  EXPECT_EQ(none.IsValid(&doc, nullptr), 0);

  // Frame rules stay on the frame with the dimension.
  text("BLK.HWARE.NAM$", design("HW2.QRD", square(0, 0, 10, 10, 245)));
  CIBlkHWareParams hw;
  ASSERT_EQ(hw.ReadParams(&doc), 1);
  EXPECT_EQ(hw.IsValid(&doc, nullptr), 1);
  BeginUndo(&doc, &view);
  ASSERT_EQ(hw.Create(&doc, &view, &hints, {40, 20}, 0, 1, num), 1);
  EndUndo(&doc, &view);
  zitemtree* frame = sec(":BLKFRAME:BLKHWARE:N1");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(rules(frame).size(), 4u);
  int dims = 0;
  zitem* own = nullptr;
  gettreeitems(frame, &own);
  for (const zitem* i = own; i != nullptr; i = i->next) dims += i->type == ITEM_DIM1;
  EXPECT_EQ(dims, 1);
  // No tool group: no tool piece.
  EXPECT_EQ(sec(":BLKLTOOL:BLKHWARE:N1"), nullptr);
  // The component code is the name's when the description is empty.
  EXPECT_GT(frame->header->classcode, kBlkComponentCodeBase);
}

TEST_F(BlkHardware, JoggerOffTheFrameGoesWholeToTheLowerTool) {
  std::vector<seg> segs = square(-10, 0, 10, 40, 227);
  segs.push_back({-10, 0, 10, 0, 245});
  text("BLK.JGR.NAM$", design("JGR.QRD", segs));
  CIBlkJoggerParams jog;
  ASSERT_EQ(jog.ReadParams(&doc), 1);
  EXPECT_FLOAT_EQ(jog.designbox.ymax, 40);
  EXPECT_FLOAT_EQ(jog.layoutbox.xmax, 100);
  EXPECT_EQ(jog.OffsetBetweenToPoints(), 1);
  unsigned int num = 0;
  BeginUndo(&doc, &view);
  ASSERT_EQ(jog.Create(&doc, &view, &hints, {50, 60}, 0, 0, num), 1);
  EndUndo(&doc, &view);
  EXPECT_EQ(num, 1u);
  zitemtree* frame = sec(":BLKFRAME:JGR:N1");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(entries(frame), 0);
  EXPECT_GT(frame->header->classcode, kBlkComponentCodeBase);
  ASSERT_NE(sec(":BLKLTOOL:JGR:N1"), nullptr);
  EXPECT_EQ(rules(sec(":BLKLTOOL:JGR:N1")).size(), 5u);
  EXPECT_EQ(sec(":BLKLTOOL:JGR:N1")->header->classcode, 1000);

  // A second jogger on the first crosses it.
  zitem* items = nullptr;
  int valid = 9;
  ASSERT_EQ(jog.GetDragLines(&doc, {50, 60}, false, 0, &items, valid), 1);
  EXPECT_EQ(valid, 0);
  idelitemlist_impl(&items);

  undosteps(&doc, false);
  EXPECT_EQ(sec(":BLKFRAME:JGR:N1"), nullptr);
  EXPECT_EQ(sec(":BLKLTOOL:JGR:N1"), nullptr);

  // On the frame the tool rules are split off and guide lines reach the frame.
  BeginUndo(&doc, &view);
  ASSERT_EQ(jog.Create(&doc, &view, &hints, {50, 60}, 0, 1, num), 1);
  EndUndo(&doc, &view);
  ASSERT_NE(sec(":BLKFRAME:JGR:N1"), nullptr);
  const std::vector<int> onframe = rules(sec(":BLKFRAME:JGR:N1"));
  EXPECT_EQ(std::count(onframe.begin(), onframe.end(), 245), 1);
  EXPECT_EQ(std::count(onframe.begin(), onframe.end(), 227), 0);
  EXPECT_EQ(rules(sec(":BLKLTOOL:JGR:N1")).size(), 4u);
}

// The jogger's active area keeps clear of swords and photocells by their
// lines and of support bars by their whole extent.
TEST_F(BlkHardware, JoggerActiveAreaKeepsClearOfFrameParts) {
  std::vector<seg> segs = square(-10, 0, 10, 40, 227);
  for (const seg& s : square(-5, 5, 5, 35, 244)) segs.push_back(s);
  text("BLK.JGR.NAM$", design("JGR.QRD", segs));
  CIBlkJoggerParams jog;
  ASSERT_EQ(jog.ReadParams(&doc), 1);
  const auto valid = [&](zcoord_tag at) {
    zitem* items = nullptr;
    int ok = 9;
    EXPECT_EQ(jog.GetDragLines(&doc, at, false, 0, &items, ok), 1);
    idelitemlist_impl(&items);
    return ok;
  };
  EXPECT_EQ(valid({50, 60}), 1);
  EXPECT_EQ(valid({150, 60}), 1);
  EXPECT_EQ(valid({250, 60}), 1);
  rect(":BLKFRAME:NSS:S1", 48, -100, 52, 300, 240);
  rect(":BLKFRAME:PCELL:PC1", 140, 70, 300, 75, 241);
  rect(":BLKFRAME:SBAR:SBAR1", 246, -100, 248, 300, 247);
  EXPECT_EQ(valid({50, 60}), 0);
  EXPECT_EQ(valid({150, 60}), 0);
  EXPECT_EQ(valid({250, 60}), 0);
  // Beside the sword the jogger's outline may reach it; only the active
  // area must keep clear.
  EXPECT_EQ(valid({41, 60}), 1);
}

TEST_F(BlkHardware, JoggerPlacementHelpers) {
  text("BLK.JGR.NAM$", design("JGR.QRD", square(-10, 0, 10, 40, 227)));
  CIBlkJoggerParams jog;
  ASSERT_EQ(jog.ReadParams(&doc), 1);
  // 100 above the layout: the distance wins over the height of 40.
  EXPECT_NEAR(jog.DetermineGapForRepeat(&doc, {50, 150}, 7), 100.01f, 1e-3);
  EXPECT_NEAR(jog.DetermineGapForRepeat(&doc, {50, 60}, 7), 40, 1e-3);
  EXPECT_EQ(jog.DetermineGapForRepeat(nullptr, {50, 150}, 7), 0);

  // To a point: a distance of 0 moves it by 0.01, then down by the height.
  const zcoord_tag t = jog.PosPt_ToPoint(&doc, {30, 0}, {0, 0}, 0, 0);
  EXPECT_NEAR(t.x, 29.99f - 40, 1e-3);
  EXPECT_NEAR(t.y, 0, 1e-4);
  const zcoord_tag a = jog.PosPt_Align(&doc, {30, 7}, {0, 0}, 0);
  EXPECT_NEAR(a.x, 0, 1e-4);
  EXPECT_NEAR(a.y, 7, 1e-4);

  // Without blank holes the jogger clings to the inner frame, a gap of 0
  // counting as 0.01.
  zsize_tag inner;
  ASSERT_EQ(GetBlankingFrameInnerDim(&doc, &inner), 1);
  int onframe = 0;
  float angle = 99;
  const zcoord_tag c = jog.PosPt_Cling(&doc, {50, inner.ymin + 3}, 0, 10, onframe, angle);
  EXPECT_EQ(onframe, 1);
  EXPECT_NEAR(c.x, 50, 1e-3);
  EXPECT_NEAR(std::fabs(c.y - inner.ymin), 0.01f, 1e-3);

  // Inside a blank hole it clings to the hole's edge at the depth gap + H.
  rect(":BLKLTOOL:LHOLE:N1", 0, 0, 100, 50, 228);
  const zcoord_tag h = jog.PosPt_Cling(&doc, {50, 45}, 2, 10, onframe, angle);
  EXPECT_EQ(onframe, 0);
  EXPECT_NEAR(h.x, 50, 1e-3);
  EXPECT_NEAR(std::fabs(h.y - 50), 42, 1e-3);

  CIBlkJoggerParams none;
  int of = 5;
  float an = 5;
  const zcoord_tag u = none.PosPt_Cling(&doc, {1, 2}, 0, 10, of, an);
  EXPECT_FLOAT_EQ(u.x, 1);
  EXPECT_FLOAT_EQ(u.y, 2);
}

TEST_F(BlkHardware, JoggerComponentsFromSubsections) {
  text("BLK.JGR.NAM$", design("JGR.QRD", square(-10, 0, 10, 40, 227)));
  CIBlkJoggerParams jog;
  ASSERT_EQ(jog.ReadParams(&doc), 1);
  rect(":BLKFRAME:TMPJ:A", 200, 200, 210, 210, 227);
  rect(":BLKFRAME:TMPJ:B", 300, 200, 310, 210, 227);
  make(":BLKFRAME:JGR");
  sec(":BLKFRAME")->header->classcode = 0;
  pathbuf comp(":BLKFRAME"), source(":BLKFRAME:TMPJ"), target(":BLKFRAME:JGR");
  char format[10] = "N%d";
  BeginUndo(&doc, &view);
  ASSERT_EQ(jog.MakeComponentOutOfEachSubsec(&doc, &view, &hints, comp.ptr(), source.ptr(), target.ptr(), &format),
            1);
  EndUndo(&doc, &view);
  // Without a dimension the copies are not split: the whole of each goes to
  // the lower tool, an empty frame part stands beside it.
  ASSERT_NE(sec(":BLKFRAME:JGR:N1"), nullptr);
  ASSERT_NE(sec(":BLKFRAME:JGR:N2"), nullptr);
  EXPECT_EQ(entries(sec(":BLKFRAME:JGR:N2")), 0);
  EXPECT_EQ(rules(sec(":BLKLTOOL:JGR:N2")).size(), 4u);
}

TEST_F(BlkHardware, HardwareComponentsFromSubsections) {
  text("BLK.HWARE.NAM$", design("HW.QRD", square(0, 0, 10, 10, 247)));
  CIBlkHWareParams hw;
  ASSERT_EQ(hw.ReadParams(&doc), 1);
  rect(":BLKFRAME:TMPH:A", 200, 200, 210, 210, 247);
  rect(":BLKFRAME:TMPH:A", 202, 202, 208, 208, 227);
  rect(":BLKFRAME:TMPH:A", 203, 203, 207, 207, 236);
  make(":BLKFRAME:BLKHWARE");
  pathbuf comp(":BLKFRAME"), source(":BLKFRAME:TMPH"), target(":BLKFRAME:BLKHWARE");
  char format[10] = "N%d";
  BeginUndo(&doc, &view);
  ASSERT_EQ(hw.MakeComponentOutOfEachSubsec(&doc, &view, &hints, comp.ptr(), source.ptr(), target.ptr(), &format),
            1);
  EndUndo(&doc, &view);
  ASSERT_NE(sec(":BLKFRAME:BLKHWARE:N1"), nullptr);
  EXPECT_EQ(rules(sec(":BLKFRAME:BLKHWARE:N1")), (std::vector<int>{247, 247, 247, 247}));
  ASSERT_NE(sec(":BLKLTOOL:BLKHWARE:N1"), nullptr);
  EXPECT_EQ(rules(sec(":BLKLTOOL:BLKHWARE:N1")), (std::vector<int>{227, 227, 227, 227}));
  ASSERT_NE(sec(":BLKPUSHER:BLKHWARE:N1"), nullptr);
  EXPECT_EQ(sec(":BLKUTOOL:BLKHWARE:N1"), nullptr);
  EXPECT_EQ(entries(sec(":BLKFRAME:TMPH")), 0);
  undosteps(&doc, false);
  EXPECT_EQ(sec(":BLKLTOOL:BLKHWARE:N1"), nullptr);
  EXPECT_EQ(entries(sec(":BLKFRAME:TMPH")), 1);
}

TEST_F(BlkHardware, AirHolesByTwoPoints) {
  CIBlkAirHParams air;
  EXPECT_EQ(air.ReadParams(&doc), 0);  // no upper board
  EXPECT_EQ(air.ParamsOK(), 0);
  rect(":BLKUTOOL:EDGE:FIXED", -50, -50, 200, 200, 231);
  ASSERT_EQ(air.ReadParams(&doc), 1);
  EXPECT_EQ(air.shape, 1);
  EXPECT_EQ(air.inpusher, 1);
  EXPECT_EQ(air.inupper, 1);

  real("BLK.PAIR.SHAPE", 2);
  ASSERT_EQ(air.ReadParams(&doc), 1);
  zitem* items = nullptr;
  int valid = 0;
  ASSERT_EQ(air.GetDragLines(&doc, {0, 0}, {3, 4}, &items, valid), 1);
  EXPECT_EQ(valid, 1);
  zsize_tag e;
  itemlistextent(items, &e);
  EXPECT_NEAR(e.xmax - e.xmin, 10, 1e-3);
  EXPECT_NEAR(e.ymax - e.ymin, 10, 1e-3);
  EXPECT_EQ(asline(items)->typecode, 232);
  idelitemlist_impl(&items);
  // No size, no hole.
  EXPECT_EQ(air.GetDragLines(&doc, {5, 5}, {5, 5}, &items, valid), 0);

  // The rectangle and the ellipse do not depend on which corner came first.
  for (const float shape : {0.0f, 1.0f}) {
    real("BLK.PAIR.SHAPE", shape);
    ASSERT_EQ(air.ReadParams(&doc), 1);
    zitem* a = nullptr;
    zitem* b = nullptr;
    ASSERT_EQ(air.GetDragLines(&doc, {10, 10}, {40, 30}, &a, valid), 1);
    ASSERT_EQ(air.GetDragLines(&doc, {40, 30}, {10, 10}, &b, valid), 1);
    zsize_tag ea, eb;
    itemlistextent(a, &ea);
    itemlistextent(b, &eb);
    EXPECT_EQ(countlist(a), countlist(b)) << shape;
    EXPECT_NEAR(ea.xmin, eb.xmin, 1e-4);
    EXPECT_NEAR(ea.ymax, eb.ymax, 1e-4);
    EXPECT_NEAR(ea.xmin, 10, 1e-3);
    EXPECT_NEAR(ea.ymax, 30, 1e-3);
    for (const zitem* i = a; i != nullptr; i = i->next) EXPECT_EQ(i->type, ITEM_LINE);
    idelitemlist_impl(&a);
    idelitemlist_impl(&b);
  }

  // Both flags: one hole in each section, each numbered in its own.
  rect(":BLKPUSHER:AIRH:N1", 500, 500, 510, 510, 236);
  unsigned int pn = 0, un = 0;
  BeginUndo(&doc, &view);
  ASSERT_EQ(air.Create(&doc, &view, &hints, {10, 10}, {40, 30}, pn, un), 1);
  EndUndo(&doc, &view);
  // (the fixture numbers the hole it made 100)
  EXPECT_EQ(un, 1u);
  EXPECT_EQ(pn, 101u);
  ASSERT_NE(sec(":BLKUTOOL:AIRH:N1"), nullptr);
  ASSERT_NE(sec(":BLKPUSHER:AIRH:N101"), nullptr);
  EXPECT_EQ(sec(":BLKUTOOL:AIRH:N1")->header->classcode, 1000);
  for (int r : rules(sec(":BLKUTOOL:AIRH:N1"))) EXPECT_EQ(r, 232);
  for (int r : rules(sec(":BLKPUSHER:AIRH:N101"))) EXPECT_EQ(r, 236);
  // A hole over a pusher is invalid.
  rect(":BLKPUSHER:PUSH:N1", 0, 0, 100, 50, 235);
  ASSERT_EQ(air.GetDragLines(&doc, {90, 10}, {110, 30}, &items, valid), 1);
  EXPECT_EQ(valid, 0);
  idelitemlist_impl(&items);
  undosteps(&doc, false);
  EXPECT_EQ(sec(":BLKUTOOL:AIRH:N1"), nullptr);
  EXPECT_EQ(sec(":BLKPUSHER:AIRH:N101"), nullptr);
  EXPECT_NE(sec(":BLKPUSHER:AIRH:N1"), nullptr);

  real("BLK.PAIR.INP", 0);
  real("BLK.PAIR.INU", 0);
  ASSERT_EQ(air.ReadParams(&doc), 1);
  EXPECT_EQ(air.GetDragLines(&doc, {10, 10}, {40, 30}, &items, valid), 0);
  EXPECT_EQ(items, nullptr);
  EXPECT_EQ(air.Create(&doc, &view, &hints, {10, 10}, {40, 30}, pn, un), 0);
  EXPECT_EQ(air.Create(&doc, &view, nullptr, {10, 10}, {40, 30}, pn, un), 0);
}

}  // namespace
