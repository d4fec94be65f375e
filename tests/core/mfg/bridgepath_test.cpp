// BRIdge and SPLIT: the path of consecutively numbered pieces, the bridge
// table edits, the rebuilt pieces and the split of one rule.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepath.h"
#include "core/mfg/bridging.h"
#include "core/mfg/knifesections.h"
#include "core/mfg/nickbridgecmds.h"
#include "core/model/plothints.h"
#include "core/model/sectionpath.h"
#include "core/model/work.h"
#include "wastefixture.h"

namespace {

class BridgePath : public WasteLayout {
 protected:
  void SetUp() override {
    WasteLayout::SetUp();
    doc.unitscale = 1;
  }
  void piece(int number, float x0, float x1, int bridges = 1, float width = 1) {
    zitem* l = line(number, x0, 0, x1, 0);
    auto r = std::make_unique<zbridgedata>();
    r->kind = static_cast<int16_t>(bridges > 0 ? 1 : 0);
    r->count = static_cast<int16_t>(bridges);
    r->width = width;
    setitembridges(r.get(), l);
    additemnode(&doc, l, doc.rootsection, nullptr);
  }
  // Bridge centres along the whole row, from every item in number order.
  std::vector<float> centres() {
    std::vector<float> out;
    for (int n : numbers(doc.rootsection)) {
      zitemtree* t = nullptr;
      finditembynum(doc.rootsection, n, &t);
      zlineitem* l = asline(t->item);
      auto r = std::make_unique<zbridgedata>();
      igetbridgedata_impl(l, r.get());
      for (const zgap& g : readgaps(r.get(), false, l->geom.length)) out.push_back(l->geom.startx + g.at);
    }
    return out;
  }
  static ::testing::AssertionResult near(const std::vector<float>& got, const std::vector<float>& want) {
    bool same = got.size() == want.size();
    for (size_t i = 0; same && i < want.size(); ++i) same = std::fabs(got[i] - want[i]) <= 1e-3f;
    if (same) return ::testing::AssertionSuccess();
    std::string t;
    for (float g : got) t += std::to_string(g) + " ";
    return ::testing::AssertionFailure() << "got " << t;
  }
};

TEST_F(BridgePath, WidthRebuildsThePathAroundItsBridges) {
  piece(500, 0, 30);
  piece(501, 30, 60);
  piece(502, 60, 90);
  EXPECT_EQ(exec("BRIdge 5 WIDth 2"), "      ");
  EXPECT_TRUE(near(centres(), {15, 45, 75}));
  // Three equal pieces with one centred bridge each are one piece of three.
  ASSERT_EQ(numbers(doc.rootsection).size(), 1u);
  zitemtree* t = nullptr;
  finditembynum(doc.rootsection, 500, &t);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(asline(t->item)->bridgekind, 1);
  EXPECT_NEAR(asline(t->item)->geom.length, 90, 1e-3);
}

TEST_F(BridgePath, AddedBridgesAtTheEndsAndNeighbours) {
  piece(500, 0, 30);
  piece(501, 30, 60);
  const int gui = getguirunning();
  isetguirunning_impl(0);
  EXPECT_EQ(exec("BRIdge 5 POSition 0.5,0 WIDth 1"), "UILCON");
  // The window front end reads the refusal from the result alone.
  isetguirunning_impl(1);
  gwork->cmdresult = 7;
  EXPECT_EQ(exec("BRIdge 5 POSition 0.5,0 WIDth 1"), "      ");
  EXPECT_EQ(gwork->cmdresult, 0.0f);
  isetguirunning_impl(gui);
  EXPECT_TRUE(near(centres(), {15, 45}));
  EXPECT_EQ(exec("BRIdge 5 POSition 0.5,0 WIDth 1 EXTend"), "      ");
  EXPECT_TRUE(near(centres(), {0.5f, 15, 45}));
  // A new bridge 1.0 from one of width 1 replaces it.
  EXPECT_EQ(exec("BRIdge 5 POSition 44,0 WIDth 1"), "      ");
  EXPECT_TRUE(near(centres(), {0.5f, 15, 44}));
  // Without a width of its own a new bridge needs the one it moves from.
  EXPECT_EQ(exec("BRIdge 5 POSition 30,0"), "UIDMIS");
  EXPECT_TRUE(near(centres(), {0.5f, 15, 44}));
  EXPECT_EQ(exec("BRIdge 5 FROm 14,3"), "      ");
  EXPECT_TRUE(near(centres(), {0.5f, 44}));
  EXPECT_EQ(exec("BRIdge 5 BRIdge 4"), "      ");
  EXPECT_TRUE(near(centres(), {7.5f, 22.5f, 37.5f, 52.5f}));
}

TEST_F(BridgePath, APieceNotNumberedNextEndsThePath) {
  piece(500, 0, 30);
  piece(502, 30, 60);
  EXPECT_EQ(exec("BRIdge 5 WIDth 2"), "      ");
  zitemtree* t = nullptr;
  finditembynum(doc.rootsection, 502, &t);
  ASSERT_NE(t, nullptr);
  auto r = std::make_unique<zbridgedata>();
  igetbridgedata_impl(t->item, r.get());
  EXPECT_FLOAT_EQ(r->width, 1);
}

TEST_F(BridgePath, SplitAtAPointOnly) {
  piece(500, 0, 30, 2);
  doc.loaded = 0;
  EXPECT_EQ(exec("SPLIT 5 POSition 10,1"), "UWSCUR") << "no workspace loaded";
  doc.loaded = 1;
  EXPECT_EQ(exec("SPLIT 5"), "UIDMIS");
  EXPECT_EQ(exec("SPLIT 5 POSition 0,1"), "      ");
  EXPECT_EQ(numbers(doc.rootsection).size(), 1u);
  EXPECT_EQ(exec("SPLIT 5 POSition 10,1"), "      ");
  ASSERT_EQ(numbers(doc.rootsection).size(), 2u);
  EXPECT_TRUE(near(centres(), {7.5f, 22.5f}));
  EXPECT_EQ(exec("BRIdge 7"), "UILNEX");
  addline(doc.rootsection, 900, 0, 5, 1, 5);
  EXPECT_EQ(exec("SPLIT 9 POSition 1,5"), "      ");
  EXPECT_EQ(numbers(doc.rootsection).size(), 3u);
}

// A Bezier keeps its bridges, but the command still tells how many one-ups
// show it.
TEST_F(BridgePath, ABezierIsLeftAloneButCounted) {
  zitem* curve = nullptr;
  allocitem(&curve, ITEM_BEZIER);
  zbezieritem* z = asbezier(curve);
  z->typecode = 1;
  z->pointage = 2;
  z->itemnum = 400;
  z->p[0] = {0, 0};
  z->p[1] = {3, 4};
  z->p[2] = {7, 4};
  z->p[3] = {10, 0};
  additemnode(&doc, curve, doc.rootsection, nullptr);
  gwork->cmdresult = -1;
  EXPECT_EQ(exec("BRIdge 4 WIDth 2 BRIdge 1 VARiable C"), "      ");
  EXPECT_FLOAT_EQ(var("C"), 1);
  EXPECT_FLOAT_EQ(gwork->cmdresult, 1);
  ASSERT_EQ(numbers(doc.rootsection).size(), 1u);
  zitemtree* t = nullptr;
  finditembynum(doc.rootsection, 400, &t);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->item->type, ITEM_BEZIER);
}

TEST_F(BridgePath, RulesOfIncludedDesignsNeedALevel) {
  oneup("BOX", 0, 0);
  oneup("BOX", 20, 0);
  EXPECT_EQ(exec("BRIdge (:L1:N:GEOM,1) WIDth 2 BRIdge 1"), "UISWRT");
  // The design itself: the change shows in both one-ups.
  EXPECT_EQ(exec("BRIdge (:L1:N:GEOM,1) ALL WIDth 2 BRIdge 1 VARiable C"), "      ");
  EXPECT_FLOAT_EQ(var("C"), 2);
  EXPECT_FLOAT_EQ(gwork->cmdresult, 2);
  // For one one-up alone: its knife-section copy.
  EXPECT_EQ(exec("BRIdge (:L1:N:GEOM,1.1) KEEp 99 WIDth 2 BRIdge 2 VARiable C"), "      ");
  EXPECT_FLOAT_EQ(var("C"), 1);
  EXPECT_NE(sec(":L1:KNIFEN"), nullptr);
}

// Without the window front end the one-ups that show a design's change are
// those of the section the view works in.
TEST_F(BridgePath, OneUpsShownAreThoseOfTheViewsSection) {
  oneup("BOX", 0, 0);
  oneup("BOX", 20, 0);
  const int gui = getguirunning();
  isetguirunning_impl(0);
  const zenviron top = view.workenv;
  EXPECT_EQ(exec("BRIdge (:L1:N:GEOM,1) ALL WIDth 2 BRIdge 1 VARiable C"), "      ");
  EXPECT_FLOAT_EQ(var("C"), 0) << "no one-up lies at the top";
  initenviron(&doc, sec(":L1"), &view.workenv);
  EXPECT_EQ(exec("BRIdge (:L1:N:GEOM,1) ALL WIDth 2 BRIdge 2 VARiable C"), "      ");
  EXPECT_FLOAT_EQ(var("C"), 2);
  view.workenv = top;
  isetguirunning_impl(gui);
}

// A one-up whose print item does not print the item's layer does not show
// the change and is not counted.
TEST_F(BridgePath, OnlyOneUpsWhosePrintItemShowsTheLayerCount) {
  oneup("BOX", 0, 0);
  zitemtree* second = oneup("BOX", 20, 0);
  zdoc_tag* design = second->header->placement->document;
  design->loaded = 1;  // as a design read for its one-ups is
  for (const char* v : {"TYPES.", "TYPES.I1.", "TYPES.NITEMS", "TYPES.I1.ID", "TYPES.I1.OV$"}) definevarbyname(design, v);
  setrealvarbyname(design, "TYPES.NITEMS", 1);
  setrealvarbyname(design, "TYPES.I1.ID", 7);
  settextvarbyname(design, "TYPES.I1.OV$", "2");
  clearmsg();
  findsection(design, design->rootsection, "GEOM")->header->classcode = 1;
  second->header->classcode = 7;  // prints layer 200 only
  EXPECT_EQ(exec("BRIdge (:L1:N:GEOM,1) ALL WIDth 2 BRIdge 1 VARiable C"), "      ");
  EXPECT_FLOAT_EQ(var("C"), 1);
  // Print item 0 shows every layer.
  second->header->classcode = 0;
  EXPECT_EQ(exec("BRIdge (:L1:N:GEOM,1) ALL WIDth 2 BRIdge 2 VARiable C"), "      ");
  EXPECT_FLOAT_EQ(var("C"), 2);
}

TEST_F(BridgePath, TheDesignIsNotedOnlyOnceItChanged) {
  oneup("BOX", 0, 0);
  clearchangeddesigns();
  // The window front end keeps a list of its own.
  const int gui = getguirunning();
  isetguirunning_impl(0);
  EXPECT_EQ(exec("BRIdge (:L1:N:GEOM,1) WIDth 2 BRIdge 1"), "UISWRT");
  EXPECT_EQ(exec("BRIdge (:L1:N:GEOM,1) ALL POSition 0.2,0 WIDth 2"), "UILCON");
  EXPECT_EQ(changeddesigncount(), 0);
  EXPECT_EQ(exec("BRIdge (:L1:N:GEOM,1) ALL WIDth 2 BRIdge 1"), "      ");
  isetguirunning_impl(gui);
  EXPECT_EQ(changeddesigncount(), 1);
}

TEST_F(BridgePath, TheViewsNextNumberMovesPastTheNewPieces) {
  piece(500, 0, 30);
  piece(501, 30, 60);
  view.curitem = 501;
  EXPECT_EQ(exec("BRIdge 5 POSition 20,0 WIDth 1"), "      ");
  const std::vector<int> used = numbers(doc.rootsection);
  ASSERT_GT(used.size(), 2u);
  EXPECT_EQ(view.curitem, used.back() + 1);
  // Numbers ahead of the next one leave it alone.
  view.curitem = 900;
  EXPECT_EQ(exec("SPLIT 5 POSition 5,0"), "      ");
  EXPECT_EQ(view.curitem, 900);
}

TEST_F(BridgePath, PlanPutsEachBridgeInTheMiddleOfAPiece) {
  const std::vector<zbridgepiece> plan = rebuildbridgepath({{15, 1}, {20, 1}}, 0, 30);
  ASSERT_EQ(plan.size(), 3u);
  EXPECT_EQ(plan[1].code, 2);  // two equal pieces of one centred bridge each
  EXPECT_NEAR(plan[1].from, 12.5, 1e-4);
  EXPECT_NEAR(plan[1].to, 22.5, 1e-4);
  const std::vector<zbridgepiece> edge = rebuildbridgepath({{0.5f, 1}}, 0, 30);
  ASSERT_FALSE(edge.empty());
  EXPECT_EQ(edge[0].code, 252);
}

}  // namespace

TEST_F(BridgePath, TooFewNumbersMoveTheFollowingItemsUp) {
  additemnode(&doc, line(499, 0, 50, 10, 50), doc.rootsection, nullptr);
  piece(500, 0, 90, 0);
  additemnode(&doc, line(501, 0, 60, 10, 60), doc.rootsection, nullptr);
  additemnode(&doc, line(503, 0, 70, 10, 70), doc.rootsection, nullptr);
  EXPECT_EQ(exec("BRIdge 5 POSition 20,0 WIDth 1"), "      ");
  EXPECT_TRUE(near(centres(), {20}));
  const std::vector<int> now = numbers(doc.rootsection);
  ASSERT_GE(now.size(), 5u);
  const size_t made = now.size() - 3;  // the rebuilt pieces, from 500 on
  auto y = [&](int n) {
    zitemtree* t = nullptr;
    finditembynum(doc.rootsection, n, &t);
    return t != nullptr ? asline(t->item)->geom.starty : -1.0f;
  };
  EXPECT_FLOAT_EQ(y(499), 50);
  for (size_t k = 0; k < made; ++k) EXPECT_FLOAT_EQ(y(500 + static_cast<int>(k)), 0);
  // The old 501 and 503 keep their order and distance, moved past the pieces.
  const int shift = static_cast<int>(made) - 1;
  EXPECT_FLOAT_EQ(y(501 + shift), 60);
  EXPECT_FLOAT_EQ(y(503 + shift), 70);
  EXPECT_EQ(exec("UNDO"), "      ");
  EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{499, 500, 501, 503}));
}

TEST_F(BridgePath, KeptLevelTakesTheWholePathToTheKnifeSections) {
  const int an = oneup("BOX", 0, 0)->firstnum;
  const int bn = oneup("BOX", 20, 0)->firstnum;
  clearchangeddesigns();
  // The bottom edge of the design as a path of two pieces.
  zitemtree* held = nullptr;
  foreachsectionentry(sec(":L1"), [&](zitemtree* e) {
    if (e->firstnum == an) held = e;
  });
  zdoc_tag* design = held->header->placement->document;
  zitemtree* g = findsection(design, design->rootsection, "GEOM");
  zitemtree* t = nullptr;
  finditembynum(g, 100, &t);
  asline(t->item)->geom.endx = 5;
  calcgeomlength(&asline(t->item)->geom);
  additemnode(design, line(101, 5, 0, 10, 0), g, nullptr);
  EXPECT_EQ(exec("BRIdge (:L1:N:GEOM,1) KEEp 7 WIDth 1 BRIdge 2"), "      ");
  for (int n : {100, 101}) {
    finditembynum(g, n, &t);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(ashdr(t->item)->typecode, 7) << n;
  }
  // Each one-up's knife section: the whole edge, bridged only in the picked one.
  for (int up : {an, bn}) {
    zitemtree* knife = nullptr;
    foreachsectionentry(sec(":L1"), [&](zitemtree* e) {
      if (e->firstnum == up + 1) knife = e;
    });
    ASSERT_NE(knife, nullptr) << up;
    float length = 0;
    int bridges = 0;
    foreachsectionentry(knife, [&](zitemtree* l) {
      length += asline(l->item)->geom.length;
      auto r = std::make_unique<zbridgedata>();
      igetbridgedata_impl(l->item, r.get());
      bridges += static_cast<int>(readgaps(r.get(), false, asline(l->item)->geom.length).size());
    });
    EXPECT_NEAR(length, 10, 1e-3) << up;
    EXPECT_EQ(bridges, up == an ? 2 : 0) << up;
    // The copies left as they came stand 100 apart.
    if (up == bn) {
      EXPECT_EQ(numbers(knife), (std::vector<int>{100, 200}));
    }
  }
  EXPECT_EQ(changeddesigncount(), 0) << "the design only had its rules set aside";
}

// Under the window front end the selection over the one-ups is built again
// for the design of the picked rule, also when the command stops early.
TEST_F(BridgePath, TheFrontEndsSelectionIsRefreshedForTheDesign) {
  oneup("BOX", 0, 0);
  zplothints hints{};
  view.hintsref = &hints;
  const int gui = getguirunning();
  isetguirunning_impl(1);
  EXPECT_EQ(exec("BRIdge (:L1:N:GEOM,1) ALL POSition 0.2,0 WIDth 2"), "      ");
  EXPECT_EQ(hints.selchanged, 1);
  hints.selchanged = 0;
  EXPECT_EQ(exec("BRIdge (:L1:N:GEOM,1) ALL WIDth 2 BRIdge 1"), "      ");
  EXPECT_EQ(hints.selchanged, 1);
  isetguirunning_impl(gui);
  view.hintsref = nullptr;
  iclearplothints_impl(&hints);
}
