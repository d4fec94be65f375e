// The blanking tool of a layout's window: its commands through the view's
// menu entries, its placing tools driven as the user drives them, and the
// frame kept around the layout's one-ups.
#include <cstdlib>
#include <fstream>

#include "core/geom/primitives.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "mfg/blanking/blanking.h"
#include "mfg/blanking/blkvars.h"
#include "mfg/frontend/blankingtools.h"
#include "platform/base/winmsg.h"
#include "res/commandids.h"
#include "tests/mfg/frontend/frontendfixture.h"

namespace {

class BlankingTools : public MfgFrontendTest {
 protected:
  void SetUp() override {
    MfgFrontendTest::SetUp();
    InstallBlankingTools();
    qb::desk::setfiledialoghook([this](const qb::desk::filedialogcall& c) {
      filedialogs.push_back(c.title);
      qb::desk::filedialogresult r;
      r.ok = !chosen.empty();
      if (r.ok) r.paths = {chosen};
      return r;
    });
  }
  void TearDown() override {
    qb::desk::setfiledialoghook(nullptr);
    RemoveBlankingTools();
    MfgFrontendTest::TearDown();
  }
  bool command(uint32_t id) { return view.oncmdmsg(id, 0, nullptr); }
  CBlankingPlaceTool* tool() { return dynamic_cast<CBlankingPlaceTool*>(view.GetToolMgr()->GetCurrentTool()); }
  zitemtree* at(const char* path) { return FindSectionByPath(z, path); }
  zsize_tag extent(const char* path) {
    zsize_tag e{};
    GetSizeOfSection(z, reinterpret_cast<char(*)[551]>(pathbuf(path)), &e);
    return e;
  }
  char* pathbuf(const char* path) {
    std::memset(buffer_, 0, sizeof buffer_);
    std::strncpy(buffer_, path, sizeof buffer_ - 1);
    return buffer_;
  }
  int steps() const {
    int n = 0;
    for (const zundostep* s = z->undo.undolist; s != nullptr; s = s->next) ++n;
    return n;
  }

  std::vector<std::string> filedialogs;
  std::string chosen;

 private:
  char buffer_[kBlkPathSize] = {};
};

TEST_F(BlankingTools, TheFrameCommandFramesTheOneUpsInOneUndoStep) {
  layout();
  const int before = steps();
  ASSERT_TRUE(command(qb::cmd::kBlkRebuildFrame));
  // Built, though the machine's usable width is not set: that is only noted.
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  const zsize_tag inner = extent(":BLKFRAME:FRAME:INNER");
  EXPECT_FLOAT_EQ(inner.xmin, 0);
  EXPECT_FLOAT_EQ(inner.xmax, 100);
  EXPECT_FLOAT_EQ(inner.ymax, 50);
  EXPECT_NE(at(":BLKFRAME:FRAME:PIECES"), nullptr);
  EXPECT_EQ(steps(), before + 1);
  EXPECT_TRUE(BlankingFrameFits(z));
}

TEST_F(BlankingTools, AFrameWithoutLayoutIsRefusedInWords) {
  ASSERT_TRUE(command(qb::cmd::kBlkRebuildFrame));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], std::string(qb::res::string(28740)));
  EXPECT_EQ(at(":BLKFRAME:FRAME:INNER"), nullptr);
}

// Every placing command makes its tool current; without what the part is
// placed on the tool says what to build first and places nothing.
TEST_F(BlankingTools, PlacingCommandsMakeTheirToolsAndSayWhatIsMissing) {
  const struct {
    uint32_t id;
    uint32_t told;
  } cases[] = {
      {qb::cmd::kBlkPlaceSupportBar, 28742}, {qb::cmd::kBlkPlaceSword, 28742},   {qb::cmd::kBlkPlacePhotocell, 28742},
      {qb::cmd::kBlkPlaceAirHole, 28743},    {qb::cmd::kBlkPlaceHardware, 28751}, {qb::cmd::kBlkPlaceJogger, 28751},
      {qb::cmd::kBlkPlaceStandOffPin, 28747}, {qb::cmd::kBlkPlacePresser, 28751}, {qb::cmd::kBlkPlaceTBolt, 28751},
  };
  for (const auto& c : cases) {
    boxes.clear();
    filedialogs.clear();
    ASSERT_TRUE(command(c.id)) << c.id;
    ASSERT_NE(tool(), nullptr) << c.id;
    EXPECT_EQ(view.GetCurrentToolId(), static_cast<int>(c.id));
    EXPECT_FALSE(tool()->Ready()) << c.id;
    EXPECT_FALSE(tool()->Place({10, 10}, 0)) << c.id;
    ASSERT_EQ(boxes.size(), 1u) << c.id;
    std::string expected(qb::res::string(c.told));
    const size_t hole = expected.find("%s");
    if (hole != std::string::npos) {
      // The parts taken from a library ask for their design first.
      EXPECT_EQ(filedialogs.size(), 1u) << c.id;
      EXPECT_NE(boxes[0].find(expected.substr(0, hole)), std::string::npos) << boxes[0];
    } else {
      EXPECT_EQ(boxes[0], expected) << c.id;
    }
  }
  EXPECT_EQ(at(":BLKFRAME:SBAR"), nullptr);
}

TEST_F(BlankingTools, SupportBarsFollowThePointerAndGoMidwayWithCtrl) {
  layout();
  ASSERT_TRUE(command(qb::cmd::kBlkRebuildFrame));
  ASSERT_TRUE(command(qb::cmd::kBlkPlaceSupportBar));
  ASSERT_NE(tool(), nullptr);
  ASSERT_TRUE(tool()->Ready());
  bool valid = false;
  const zitem* lines = tool()->LinesAt({30, 200}, 0, &valid);
  ASSERT_NE(lines, nullptr);
  EXPECT_TRUE(valid);
  zsize_tag e{};
  itemlistextent(lines, &e);
  // Width 4 about the pointer's x, from the frame's bottom to its top.
  EXPECT_FLOAT_EQ(e.xmin, 28);
  EXPECT_FLOAT_EQ(e.xmax, 32);
  EXPECT_FLOAT_EQ(e.ymin, 0);
  EXPECT_FLOAT_EQ(e.ymax, 50);

  const int before = steps();
  EXPECT_TRUE(tool()->Place({30, 20}, 0));
  EXPECT_EQ(tool()->LastPlaced(), ":BLKFRAME:SBAR:SBAR1");
  EXPECT_EQ(steps(), before + 1);
  EXPECT_TRUE(tool()->Place({70, 20}, qb::kModControl));
  EXPECT_EQ(tool()->LastPlaced(), ":BLKFRAME:SBAR:SBAR2");
  const zsize_tag second = extent(":BLKFRAME:SBAR:SBAR2");
  EXPECT_FLOAT_EQ((second.xmin + second.xmax) / 2, 50);
  // The bar placed is in the way of a bar dragged over it.
  tool()->LinesAt({30, 20}, 0, &valid);
  EXPECT_FALSE(valid);
}

TEST_F(BlankingTools, ASwordIsRefusedWhereOneStands) {
  layout();
  ASSERT_TRUE(command(qb::cmd::kBlkRebuildFrame));
  ASSERT_TRUE(command(qb::cmd::kBlkPlaceSword));
  ASSERT_TRUE(tool()->Ready());
  EXPECT_TRUE(tool()->Place({40, 30}, 0));
  EXPECT_EQ(tool()->LastPlaced(), ":BLKFRAME:NSS:S1");
  const int before = steps();
  EXPECT_FALSE(tool()->Place({42, 10}, 0));
  EXPECT_TRUE(tool()->LastPlaced().empty());
  EXPECT_EQ(steps(), before);
  EXPECT_EQ(at(":BLKFRAME:NSS:S2"), nullptr);
  // Space turns nothing a sword does not take, but the tool keeps going.
  tool()->OnKeyDown(&view, qb::kKeySpace, 1, 0);
  EXPECT_TRUE(tool()->Place({90, 10}, 0));
}

TEST_F(BlankingTools, AnAirHoleTakesTwoPointsIntoBothTools) {
  layout();
  ASSERT_TRUE(command(qb::cmd::kBlkRebuildFrame));
  ASSERT_TRUE(command(qb::cmd::kBlkUpperBoard));
  ASSERT_NE(at(":BLKUTOOL:EDGE"), nullptr);
  ASSERT_TRUE(command(qb::cmd::kBlkPlaceAirHole));
  ASSERT_TRUE(tool()->Ready());
  EXPECT_FALSE(tool()->Place({20, 10}, 0));  // the first point
  bool valid = false;
  EXPECT_NE(tool()->LinesAt({40, 30}, 0, &valid), nullptr);
  EXPECT_TRUE(tool()->Place({40, 30}, 0));
  EXPECT_NE(at(":BLKUTOOL:AIRH:N1"), nullptr);
  EXPECT_NE(at(":BLKPUSHER:AIRH:N1"), nullptr);
  const zsize_tag hole = extent(":BLKUTOOL:AIRH:N1");
  EXPECT_NEAR(hole.xmin, 20, 0.01);
  EXPECT_NEAR(hole.ymax, 30, 0.01);
}

// The layout changes under a frame: the frame is built again around it; a
// layout that never had a frame gets none.
TEST_F(BlankingTools, TheFrameFollowsTheLayout) {
  layout();
  doc.NotifyChanged(nullptr);
  EXPECT_EQ(at(":BLKFRAME:FRAME:INNER"), nullptr);
  ASSERT_TRUE(command(qb::cmd::kBlkRebuildFrame));
  oneup(120, 0);
  EXPECT_FALSE(BlankingFrameFits(z));
  const int before = steps();
  doc.NotifyChanged(nullptr);
  EXPECT_EQ(extent(":BLKFRAME:FRAME:INNER").xmax, 220);
  EXPECT_TRUE(BlankingFrameFits(z));
  EXPECT_EQ(steps(), before + 1);
  // A frame that fits is left alone.
  doc.NotifyChanged(nullptr);
  EXPECT_EQ(steps(), before + 1);
  // Undoing the rebuild leaves the old frame: it is not built again while
  // the rebuild waits to be redone.
  view.OnUndoStep();
  clearmsg();
  EXPECT_EQ(steps(), before);
  EXPECT_EQ(extent(":BLKFRAME:FRAME:INNER").xmax, 100);
  EXPECT_FALSE(BlankingFrameFits(z));
  view.OnRedoStep();
  clearmsg();
  EXPECT_EQ(extent(":BLKFRAME:FRAME:INNER").xmax, 220);
  EXPECT_EQ(steps(), before + 1);
}

#ifdef QB_KORVID_PROGRAM
// A part taken from a library asks for its design; the design chosen is kept
// in its setting and the part placed from it.
TEST_F(BlankingTools, HardwareTakesTheDesignChosen) {
  layout();
  ASSERT_TRUE(command(qb::cmd::kBlkRebuildFrame));
  macro("part.cmd", "FROM -5,-5 TO 5,-5\nTO 5,5\nTO -5,5\nTO -5,-5\n");
  const std::string design = (dir_ / "PART.QRD").string();
  ASSERT_EQ(std::system((std::string(QB_KORVID_PROGRAM) + " --save " + design + " part.cmd >/dev/null 2>&1").c_str()),
            0);
  chosen = design;
  ASSERT_TRUE(command(qb::cmd::kBlkPlaceHardware));
  ASSERT_EQ(filedialogs.size(), 1u);
  ASSERT_TRUE(tool()->Ready()) << (boxes.empty() ? "" : boxes.front());
  char stored[kBlkTextSize] = {};
  blkgettext(z, "BLK.HWARE.NAM$", stored);
  EXPECT_EQ(std::string(stored), design);
  EXPECT_TRUE(tool()->Place({50, 25}, 0));
  EXPECT_EQ(tool()->LastPlaced(), ":BLKFRAME:BLKHWARE:N1");
  // The design's lines where it was clicked (its dimension ties it to the
  // layout beside them).
  zitem* lines = CollectSectionItems(z, ":BLKFRAME:BLKHWARE:N1", "0..", nullptr, nullptr);
  zsize_tag part{};
  itemlistextent(lines, &part);
  idelitemlist(&lines);
  EXPECT_NEAR(part.xmin, 45, 0.01);
  EXPECT_NEAR(part.xmax, 55, 0.01);
  EXPECT_NEAR(part.ymax, 30, 0.01);
  // The next tool of the kind finds the design without asking.
  ASSERT_TRUE(command(qb::cmd::kBlkPlaceSupportBar));
  ASSERT_TRUE(command(qb::cmd::kBlkPlaceHardware));
  EXPECT_EQ(filedialogs.size(), 1u);
  EXPECT_TRUE(tool()->Ready());
}
#endif

}  // namespace

namespace {

TEST_F(BlankingTools, GridBarsRunFromStopToStopAndNeverCross) {
  layout();
  // A machine wide enough for whole front and rear pieces.
  put("BLK.FRAME.FPMAXW", 400);
  ASSERT_TRUE(command(qb::cmd::kBlkRebuildFrame));
  ASSERT_TRUE(command(qb::cmd::kBlkPlaceGridBar));
  ASSERT_TRUE(tool()->Ready());
  EXPECT_FALSE(tool()->Place({50, 25}, 0));  // the point it runs through
  bool valid = false;
  EXPECT_NE(tool()->LinesAt({80, 27}, 0, &valid), nullptr);
  EXPECT_TRUE(valid);
  EXPECT_TRUE(tool()->Place({80, 27}, 0));
  EXPECT_EQ(tool()->LastPlaced(), ":BLKFRAME:GRID:B1");
  // Level through the first point, between the frame's side strips.
  zsize_tag bar = extent(":BLKFRAME:GRID:B1");
  EXPECT_NEAR(bar.xmin, 10, 0.01);
  EXPECT_NEAR(bar.xmax, 90, 0.01);
  EXPECT_NEAR(bar.ymin, 25, 0.01);
  EXPECT_EQ(at(":BLKFRAME:TMP:BAR"), nullptr);
  // One straight up through it, from the front piece to the rear one,
  // crosses it: refused.
  EXPECT_FALSE(tool()->Place({60, 10}, 0));
  EXPECT_FALSE(tool()->Place({61, 40}, 0));
  EXPECT_EQ(at(":BLKFRAME:GRID:B2"), nullptr);
  // Beside it, up from the bar's end, it stands.
  EXPECT_FALSE(tool()->Place({5, 10}, 0));
  EXPECT_TRUE(tool()->Place({5, 40}, 0));
  bar = extent(":BLKFRAME:GRID:B2");
  EXPECT_NEAR(bar.ymin, 0, 0.01);
  EXPECT_NEAR(bar.ymax, 50, 0.01);
  // A first point outside the frame makes no bar.
  EXPECT_FALSE(tool()->Place({150, 25}, 0));
  EXPECT_FALSE(tool()->Place({160, 25}, 0));

  // Reversing the bar drawn last: it now starts at the top.
  zcoord_tag start{};
  char path[kBlkPathSize] = ":BLKFRAME:GRID:B2";
  ASSERT_EQ(GetGridBarStart(z, path, &start), 1);
  EXPECT_NEAR(start.y, 0, 0.01);
  ASSERT_TRUE(command(qb::cmd::kBlkReverseGridBar));
  EXPECT_TRUE(boxes.empty());
  ASSERT_EQ(GetGridBarStart(z, path, &start), 1);
  EXPECT_NEAR(start.y, 50, 0.01);
  // Undone step by step, the bars go again; the scratch bar left nothing
  // behind to undo.
  for (int k = 0; k < 3; ++k) view.OnUndoStep();
  clearmsg();
  EXPECT_EQ(at(":BLKFRAME:GRID:B1"), nullptr);
  EXPECT_EQ(at(":BLKFRAME:GRID:B2"), nullptr);
  EXPECT_NE(at(":BLKFRAME:FRAME:INNER"), nullptr);
}

TEST_F(BlankingTools, StripRulesInAWindowAreTakenIntoTheLowerTool) {
  layout();
  box(section(section(z->rootsection, "STRIP"), "GEOM"), 20, 60, 40, 65, 93);
  ASSERT_TRUE(command(qb::cmd::kBlkIncludeStripRules));
  ASSERT_TRUE(tool()->Ready());
  EXPECT_FALSE(tool()->Place({10, 55}, 0));
  EXPECT_TRUE(tool()->Place({50, 70}, 0));
  EXPECT_EQ(tool()->LastPlaced(), ":BLKLTOOL:BSTR");
  zitem* taken = CollectSectionItems(z, ":BLKLTOOL:BSTR", "154", nullptr, nullptr);
  EXPECT_EQ(countlist(taken), 4);
  idelitemlist(&taken);
  // Hidden, the pieces are marked; shown again, they are back.
  ASSERT_TRUE(command(qb::cmd::kBlkHideStripRules));
  taken = CollectSectionItems(z, ":BLKLTOOL:BSTR", "99", nullptr, nullptr);
  EXPECT_EQ(countlist(taken), 4);
  idelitemlist(&taken);
  ASSERT_TRUE(command(qb::cmd::kBlkShowStripRules));
  taken = CollectSectionItems(z, ":BLKLTOOL:BSTR", "154", nullptr, nullptr);
  EXPECT_EQ(countlist(taken), 4);
  idelitemlist(&taken);
  ASSERT_TRUE(command(qb::cmd::kBlkClearStripRules));
  taken = CollectSectionItems(z, ":BLKLTOOL:BSTR", "0..", nullptr, nullptr);
  EXPECT_EQ(taken, nullptr);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace

namespace {

#ifdef QB_KORVID_PROGRAM
// While the layout repeats onto congruent one-ups, a stand-off pin placed on
// one pusher is placed on the congruent pusher too.
TEST_F(BlankingTools, StandOffPinsGoOntoCongruentPushersWhileTheLayoutRepeats) {
  layout();
  oneup(120, 0);
  ASSERT_TRUE(command(qb::cmd::kBlkRebuildFrame));
  // Without pushers there is nothing to stand a pin on.
  ASSERT_TRUE(command(qb::cmd::kBlkPlaceStandOffPin));
  EXPECT_FALSE(tool()->Ready());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], std::string(qb::res::string(28747)));
  EXPECT_TRUE(filedialogs.empty());
  boxes.clear();
  ASSERT_TRUE(command(qb::cmd::kBlkUpperBoard));
  ASSERT_TRUE(command(qb::cmd::kBlkPusherEdges));
  ASSERT_NE(at(":BLKPUSHER:PUSH:N1"), nullptr) << (boxes.empty() ? "" : boxes.front());
  ASSERT_NE(at(":BLKPUSHER:PUSH:N2"), nullptr);
  macro("pin.cmd", "FROM -2,-2 TO 2,-2\nTO 2,2\nTO -2,2\nTO -2,-2\n");
  const std::string design = (dir_ / "PIN.QRD").string();
  ASSERT_EQ(std::system((std::string(QB_KORVID_PROGRAM) + " --save " + design + " pin.cmd >/dev/null 2>&1").c_str()),
            0);
  chosen = design;
  view.SetCongruentRepeat(0);
  ASSERT_EQ(doc.GetAutoRepeatCount(), 1);
  ASSERT_TRUE(command(qb::cmd::kBlkPlaceStandOffPin));
  ASSERT_TRUE(tool()->Ready());
  const zsize_tag pusher = extent(":BLKPUSHER:PUSH:N1");
  // On the first pusher's bottom edge.
  ASSERT_TRUE(tool()->Place({(pusher.xmin + pusher.xmax) / 2, pusher.ymin}, 0));
  EXPECT_EQ(tool()->LastPlaced(), ":BLKPUSHER:SOP:N1:PIN1");
  zitemtree* copies = at(":BLKPUSHER:SOP:N2");
  ASSERT_NE(copies, nullptr);
  EXPECT_GT(lastitemnum(copies), 0);
  const zsize_tag pin = extent(":BLKPUSHER:SOP:N1");
  const zsize_tag copy = extent(":BLKPUSHER:SOP:N2");
  // Where the pin stands to its pusher, the copy stands to the other one.
  const zsize_tag other = extent(":BLKPUSHER:PUSH:N2");
  EXPECT_GT(other.xmin, pusher.xmax);
  EXPECT_NEAR(copy.xmin - other.xmin, pin.xmin - pusher.xmin, 0.05);
  EXPECT_NEAR(copy.ymin - other.ymin, pin.ymin - pusher.ymin, 0.05);
}
#endif

}  // namespace

namespace {

// A blank hole's line taken by hand and moved across: the hole reaches as
// far as the click, in one undo step.
TEST_F(BlankingTools, ABlankHoleLineMovesAcrossByHand) {
  layout();
  ASSERT_TRUE(command(qb::cmd::kBlkRebuildFrame));
  // Without blank holes there is nothing to move.
  ASSERT_TRUE(command(qb::cmd::kBlkAdjustBlankHole));
  EXPECT_FALSE(tool()->Ready());
  ASSERT_EQ(boxes.size(), 1u);
  boxes.clear();
  ASSERT_TRUE(command(qb::cmd::kBlkBlankHoles));
  ASSERT_NE(at(":BLKLTOOL:LHOLE:N1"), nullptr) << (boxes.empty() ? "" : boxes.front());
  const zsize_tag hole = extent(":BLKLTOOL:LHOLE:N1");
  ASSERT_TRUE(command(qb::cmd::kBlkAdjustBlankHole));
  ASSERT_TRUE(tool()->Ready());
  const float mid = (hole.xmin + hole.xmax) / 2;
  // The first click takes the line nearest it: the bottom one.
  EXPECT_FALSE(tool()->Place({mid, hole.ymin + 0.2f}, 0));
  bool valid = false;
  const zitem* moved = tool()->LinesAt({mid, hole.ymin - 5}, 0, &valid);
  ASSERT_NE(moved, nullptr);
  EXPECT_TRUE(valid);
  zsize_tag e{};
  itemlistextent(moved, &e);
  EXPECT_NEAR(e.ymin, hole.ymin - 5, 0.1);
  const int before = steps();
  EXPECT_TRUE(tool()->Place({mid, hole.ymin - 5}, 0));
  EXPECT_EQ(tool()->LastPlaced(), ":BLKLTOOL:LHOLE:N1");
  EXPECT_EQ(steps(), before + 1);
  const zsize_tag after = extent(":BLKLTOOL:LHOLE:N1");
  EXPECT_NEAR(after.ymin, hole.ymin - 5, 0.1);
  EXPECT_NEAR(after.ymax, hole.ymax, 0.01);
}

}  // namespace
