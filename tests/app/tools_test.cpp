// The tool framework: tool levels and popping, the chunked selection
// commands, XOR bands, and the select and zoom tools driven through a real
// design view by window messages.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <cmath>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "app/closeups.h"
#include "app/companions.h"
#include "app/desview.h"
#include "app/geommgr.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "app/plothint.h"
#include "app/selcommand.h"
#include "app/stage.h"
#include "app/toolmgr.h"
#include "app/viewselection.h"
#include "ui/param/keypad.h"
#include "app/viewtools.h"
#include "ui/common/util/formatting.h"
#include "core/fold/foldscene.h"
#include "core/geom/tangents.h"
#include "iface/constructions.h"
#include "iface/designpreviews.h"
#include "iface/draftaids.h"
#include "iface/printgraphics.h"
#include "iface/items.h"
#include "core/geom/primitives.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemrefs.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "korvid/snapangles.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "iface/geometry.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "platform/qt/qtdc.h"
#include "core/mfg/loops.h"
#include "ui/common/util/viewitemstore.h"

namespace {

namespace fs = std::filesystem;

// A tool of a chosen level that notes what the manager does with it.
struct leveltool : CTool {
  leveltool(int id, int level, std::vector<std::string>* log) : CTool(id, level), log(log) {}
  ~leveltool() override { log->push_back("delete " + std::to_string(GetId())); }
  bool IsFinished() override { return finished; }
  bool Start(CCadView* view) override {
    log->push_back("start " + std::to_string(GetId()));
    return CTool::Start(view);
  }
  void Restart() override { log->push_back("restart " + std::to_string(GetId())); }
  bool NeedsRestartAfter(int id) override { return id == restartafter; }
  std::vector<std::string>* log;
  bool finished = false;
  int restartafter = -1;
};

// Ids 100-199 are level 0, 200-299 level 1 and so on.
struct levelmgr : CToolMgr {
  explicit levelmgr(std::vector<std::string>* log) : CToolMgr(nullptr), log(log) {}
  std::unique_ptr<CTool> CreateTool(int id) override {
    if (id >= 100 && id < 500) return std::make_unique<leveltool>(id, id / 100 - 1, log);
    // The folded view's cross-section tool and the view-angle tool.
    if (id == 25833 || id == 25574) return std::make_unique<leveltool>(id, 0, log);
    if (id == kToolRestartCurrentId) return std::make_unique<CRestartCurTool>();
    return CToolMgr::CreateTool(id);
  }
  leveltool* at(int level) { return static_cast<leveltool*>(ToolAtLevel(level)); }
  std::vector<std::string>* log;
};

class ToolFramework : public ::testing::Test {
 protected:
  void SetUp() override {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
  }
  void TearDown() override {
    qb::desk::setmessageboxhook(nullptr);
    clearmsg();
  }
  std::vector<std::string> boxes_;
};

TEST_F(ToolFramework, LevelsKeepTheToolsBelowAndPopReturnsToThem) {
  std::vector<std::string> log;
  levelmgr m(&log);
  m.SetDefaultTool(kToolNull);
  m.SelectTool(100);
  m.SelectTool(200);
  m.SelectTool(300);
  m.SelectTool(400);
  EXPECT_EQ(m.CachedCount(), 4u);
  EXPECT_TRUE(m.at(0)->IsSuspended());
  EXPECT_TRUE(m.at(2)->IsSuspended());
  EXPECT_FALSE(m.at(3)->IsSuspended());
  // The current id again: a restart, no new tool.
  log.clear();
  m.SelectTool(400);
  EXPECT_EQ(log, std::vector<std::string>{"restart 400"});
  // Suspended and selected again: only resumed.
  m.at(3)->Suspend(true);
  log.clear();
  m.SelectTool(400);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(m.at(3)->IsSuspended());
  // Not finished: nothing to pop.
  EXPECT_EQ(m.PopTool(), CToolMgr::kPopUnfinished);
  // A level-2 tool ending resumes the one below it, restarted only when it
  // asks, and the tool bar is to show it.
  m.SelectTool(300);  // level 3 goes, level 2 resumed
  EXPECT_EQ(m.CachedCount(), 3u);
  m.at(1)->restartafter = 300;
  m.at(2)->finished = true;
  log.clear();
  EXPECT_EQ(m.PopTool(), CToolMgr::kPopResumedShowBar);
  EXPECT_EQ(m.GetCurrentToolId(), 200);
  EXPECT_EQ(log, (std::vector<std::string>{"delete 300", "restart 200"}));
  // A level-1 tool ending always restarts the tool below.
  m.at(1)->finished = true;
  log.clear();
  EXPECT_EQ(m.PopTool(), CToolMgr::kPopResumedShowBar);
  EXPECT_EQ(log, (std::vector<std::string>{"delete 200", "restart 100"}));
  // The restart tool runs above and makes the tool below start over.
  m.SelectTool(kToolRestartCurrentId);
  EXPECT_EQ(m.GetCurrentToolId(), kToolRestartCurrentId);
  EXPECT_TRUE(m.at(0)->IsSuspended());
  log.clear();
  EXPECT_EQ(m.PopTool(), CToolMgr::kPopResumed);
  EXPECT_EQ(log, std::vector<std::string>{"restart 100"});
  EXPECT_FALSE(m.at(0)->IsSuspended());
  // A level-0 tool deletes every other one.
  m.SelectTool(400);
  m.SelectTool(101);
  EXPECT_EQ(m.CachedCount(), 1u);
  EXPECT_EQ(m.GetPreviousTool(), 400);
  // Only finished tools left: the default tool.
  m.at(0)->finished = true;
  EXPECT_EQ(m.PopTool(), CToolMgr::kPopDefault);
  EXPECT_EQ(m.GetCurrentToolId(), kToolNull);
  // An id nobody makes: one box, the idle tool.
  boxes_.clear();
  m.SelectTool(9999);
  EXPECT_EQ(boxes_, std::vector<std::string>{"工具没有被供给.; 不是有效的"});
  EXPECT_EQ(m.GetCurrentToolId(), kToolNull);
}

TEST_F(ToolFramework, ACrossSectionToolEndingHandsOverToTheViewAngleTool) {
  std::vector<std::string> log;
  levelmgr m(&log);
  m.SetDefaultTool(100);
  // Every other tool that ends with nothing below gives the default tool.
  m.SelectTool(101);
  m.at(0)->finished = true;
  EXPECT_EQ(m.PopTool(), CToolMgr::kPopDefault);
  EXPECT_EQ(m.GetCurrentToolId(), 100);
  m.SelectTool(25833);
  m.at(0)->finished = true;
  EXPECT_EQ(m.PopTool(), CToolMgr::kPopDefault);
  EXPECT_EQ(m.GetCurrentToolId(), 25574);
}

// A tool made anew leaves the pads bound to the entry of the tool it
// replaces: they are hidden and unbound; a tool resumed keeps them.
TEST_F(ToolFramework, ANewToolHidesAndUnbindsThePadsAResumedOneLeavesThem) {
  CKMApp app;
  MAppPads* pads = app.GetPads();
  ASSERT_NE(pads, nullptr);
  CKeypad* keypad = pads->GetKeypad();
  CVarpad* varpad = pads->GetVarpad();
  CDispKeypadEdit combo;
  auto bind = [&] {
    keypad->SetValueTarget(nullptr, &combo, nullptr);
    varpad->SetEditTarget(nullptr, &combo);
    keypad->showwindow(qb::kShowNoActivate);
    varpad->showwindow(qb::kShowNoActivate);
  };
  std::vector<std::string> log;
  levelmgr m(&log);
  m.SelectTool(100);
  m.SelectTool(200);
  bind();
  ASSERT_EQ(keypad->GetTargetEdit(), &combo);
  m.SelectTool(300);
  EXPECT_FALSE(keypad->isvisible());
  EXPECT_FALSE(varpad->isvisible());
  EXPECT_EQ(keypad->GetTargetEdit(), nullptr);
  bind();
  m.SelectTool(200);  // cached: resumed
  EXPECT_TRUE(keypad->isvisible());
  EXPECT_TRUE(varpad->isvisible());
  EXPECT_EQ(keypad->GetTargetEdit(), &combo);
  pads->HidePads();
}

TEST_F(ToolFramework, FeatureNamesAndKindFilters) {
  EXPECT_STREQ(GetToolFeatureName(25866), "PANZOOM");
  EXPECT_STREQ(GetToolFeatureName(12088), "MOVE_TO_LAYER");
  EXPECT_STREQ(GetToolFeatureName(25601), "CONSELECT");
  EXPECT_STREQ(GetToolFeatureName(4711), "Unknown");
  const struct {
    int filter;
    std::vector<int> on;
  } cases[] = {
      {0, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, {1, {3}}, {2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {3, {4, 11}}, {4, {5}}, {5, {7, 8, 9, 10}}, {9, {}},
  };
  for (const auto& c : cases) {
    uint8_t kinds[kKindFlags];
    BuildKindFilter(kinds, c.filter);
    std::vector<int> on;
    for (int k = 0; k < kKindFlags; ++k)
      if (kinds[k] != 0) on.push_back(k);
    EXPECT_EQ(on, c.on) << c.filter;
  }
}

TEST_F(ToolFramework, NudgeTextsCarryTheUnitOfTheDesign) {
  EXPECT_EQ(NudgeCommandText("(:,5)", 1, 0, 0.125f, 1.0f), "trans (:,5) group  by 0.1250*#M 0.0000*#M");
  EXPECT_EQ(NudgeCommandText("(:,5)", 0, -1, 25.4f * 0.125f, 25.4f), "trans (:,5) group  by 0.0000*#I -0.1250*#I");
}

TEST_F(ToolFramework, BandsDrawnTwiceLeaveThePictureAsItWas) {
  qb::desk::QtDC dc(120, 90);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x) dc.setpixel(x, y, qb::rgbcolor(x * 2, y * 2, (x + y) & 255));
  const QImage before = dc.image().copy();
  const CCoord quad[4] = {CCoord(10, 10), CCoord(100, 12), CCoord(90, 80), CCoord(5, 70)};
  auto figures = [&] {
    DrawRectangle(&dc, CCoord(10, 10), CCoord(100, 80));
    DrawRectangle(&dc, CCoord(20, 20), CCoord(20, 60), 7);
    DrawQuadrilateral(&dc, quad);
    DrawBandLine(&dc, CCoord(0, 0), CCoord(119, 89));
    DrawBandLine(&dc, CCoord(5, 85), CCoord(115, 3), 2);
    DrawAngleArc(&dc, 60, 45, 30, 10, 250);
    DrawCircle(&dc, CCoord(60, 45), 20);
    DrawArcOffset(&dc, CCoord(60, 45), CCoord(85, 45), CCoord(60, 20), 25);
    DrawBezier(&dc, CCoord(5, 5), CCoord(110, 80), CCoord(100, 0), CCoord(0, 90));
    DrawEllipse(&dc, CCoord(15, 25), CCoord(105, 65));
    SelectRubberBandPen(&dc, 0, kCentreMarkColour);
    DrawSnapMark(&dc, CCoord(30, 30), 4, false);
    DrawSnapMark(&dc, CCoord(90, 60), 2, true);
    RestoreBlackPen(&dc);
    DrawOverMark(&dc, CCoord(40, 40), 0.5f, 12);
    DrawUnderMark(&dc, CCoord(40, 40), 0.5f, 12);
    DrawHorizontalGuide(&dc, CCoord(0, 33), 120);
    DrawVerticalGuide(&dc, CCoord(77, 0), 90);
    DrawLabelAbove(&dc, CCoord(20, 50), "长度 12.5");
    DrawLabelBelow(&dc, CCoord(20, 50), "R 3");
    DrawArcBox(&dc, CCoord(20, 10), CCoord(100, 70), CCoord(100, 40), CCoord(60, 10), 7);
    DrawShortenedLine(&dc, CCoord(3, 60), CCoord(117, 20));
  };
  figures();
  EXPECT_NE(dc.image(), before);
  figures();
  EXPECT_EQ(dc.image(), before);
}

// Pixels of the picture that are not black in a row from x0 to x1.
int litinrow(const qb::desk::QtDC& dc, int x0, int x1, int y) {
  int n = 0;
  for (int x = x0; x <= x1; ++x) n += dc.getpixel(x, y) != qb::rgbcolor(0, 0, 0) ? 1 : 0;
  return n;
}

TEST_F(ToolFramework, AShortenedLineStopsShortAndASavedBackgroundComesBack) {
  qb::desk::QtDC dc(100, 40, qb::rgbcolor(0, 0, 0));
  DrawShortenedLine(&dc, CCoord(10, 20), CCoord(60, 20));
  EXPECT_EQ(litinrow(dc, 10, 50, 20), 40) << "the last pixel is left out, as on every band";
  EXPECT_EQ(litinrow(dc, 51, 99, 20), 0) << "10 pixels short of the end";
  // Backwards too, and nothing for two equal points.
  qb::desk::QtDC back(100, 40, qb::rgbcolor(0, 0, 0));
  DrawShortenedLine(&back, CCoord(60, 20), CCoord(10, 20));
  DrawShortenedLine(&back, CCoord(5, 5), CCoord(5, 5));
  EXPECT_EQ(litinrow(back, 20, 60, 20), 40);
  EXPECT_EQ(litinrow(back, 0, 19, 20) + litinrow(back, 0, 99, 5), 0);

  qb::desk::QtDC pic(80, 60);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) pic.setpixel(x, y, qb::rgbcolor(x * 3, y * 4, 90));
  const QImage before = pic.image().copy();
  std::unique_ptr<qb::DeviceContext> saved = SaveBackground(&pic, 10, 15, 40, 30);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(SaveBackground(&pic, 0, 0, 0, 5), nullptr);
  pic.fillrect(qb::dcrect{12, 17, 45, 40}, qb::rgbcolor(255, 255, 255));
  EXPECT_NE(pic.image(), before);
  RestoreBackground(&pic, std::move(saved), 10, 15, 40, 30);
  EXPECT_EQ(pic.image(), before);
}

TEST_F(ToolFramework, RectangleHasFourSidesQuadrilateralThree) {
  qb::desk::QtDC dc(60, 60, qb::rgbcolor(0, 0, 0));
  SelectRubberBandPen(&dc);
  DrawRectangle(&dc, CCoord(10, 10), CCoord(50, 50));
  // XOR on black shows the band colour.
  const qb::colorref band = dc.getpixel(30, 10);
  EXPECT_NE(band, qb::rgbcolor(0, 0, 0));
  EXPECT_EQ(dc.getpixel(50, 30), band);
  EXPECT_EQ(dc.getpixel(30, 50), band);
  EXPECT_EQ(dc.getpixel(10, 30), band);
  qb::desk::QtDC three(60, 60, qb::rgbcolor(0, 0, 0));
  SelectRubberBandPen(&three);
  const CCoord corners[4] = {CCoord(10, 10), CCoord(50, 10), CCoord(50, 50), CCoord(10, 50)};
  DrawQuadrilateral(&three, corners);
  // b to c, c to d, d back to a: the side from a to b stays open.
  EXPECT_EQ(three.getpixel(50, 30), band);
  EXPECT_EQ(three.getpixel(30, 50), band);
  EXPECT_EQ(three.getpixel(10, 30), band);
  EXPECT_EQ(three.getpixel(30, 10), qb::rgbcolor(0, 0, 0));
  // A circle is whole, whatever else is asked.
  qb::desk::QtDC round(60, 60, qb::rgbcolor(0, 0, 0));
  DrawCircle(&round, CCoord(30, 30), 20);
  // Each quarter of the circle is drawn (the box's right and bottom edges
  // are outside it, as for every GDI box).
  auto near = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (round.getpixel(x + dx, y + dy) == band) return true;
    return false;
  };
  EXPECT_TRUE(near(49, 30));
  EXPECT_TRUE(near(10, 30));
  EXPECT_TRUE(near(30, 10));
  EXPECT_TRUE(near(30, 49));
}

TEST_F(ToolFramework, SnapRoundingKindsAndAlignedTexts) {
  const struct {
    double value, step, expected;
  } rounds[] = {{-2.6, 1, -3}, {2.5, 1, 2}, {-2.5, 1, -2}, {2.6, 1, 3}, {0.4, 1, 0}, {7.0, 2.5, 7.5}, {1.2, 0, 1.2}};
  for (const auto& r : rounds) EXPECT_DOUBLE_EQ(RoundToStep(r.value, r.step), r.expected) << r.value;
  const struct {
    bool point;
    const char* text;
    int type;
    bool arc;
    int kind;
  } kinds[] = {
      {true, "START((:,1))", 1, false, 5}, {true, "END((:,1))", 1, false, 5}, {true, "MIDPT((:,1))", 1, false, 6},
      {true, "COORD(1,2)", 1, false, 7},   {false, "", 1, false, 0},          {false, "", 1, true, 1},
      {false, "", 9, false, 2},            {false, "", 9, true, 3},           {false, "", 11, false, 4},         {false, "", 3, false, 8},
      {false, "", 6, false, 9},            {false, "", 13, false, 15},        {false, "", 2, false, 7},
  };
  for (const auto& k : kinds) EXPECT_EQ(SnapKindOf(k.point, k.text, k.type, k.arc), k.kind) << k.text << k.type;
  EXPECT_EQ(SnapKindWord(0), "线");
  EXPECT_EQ(SnapKindWord(5), "点");
  EXPECT_EQ(SnapKindWord(7), "");
  EXPECT_EQ(SnapKindWord(3), "辅助圆弧");
  EXPECT_EQ(AlignedPointText("CONX(1)", "CONY(2)"), "(XORD(CONX(1)),YORD(CONY(2)))");
  EXPECT_TRUE(IsSnappedPointText("END((:,1))"));
  EXPECT_FALSE(IsSnappedPointText("COORD(1,2)"));
  // A free point is told in the document's unit; a named one by its text.
  EXPECT_EQ(FreePointStatus("COORD(1.000,2.000)", CCoord(25.4f, -50.8f), 25.4f),
            "(" + FormatLengthForUnits(1.0f, -1) + ", " + FormatLengthForUnits(-2.0f, -1) + ")");
  EXPECT_EQ(FreePointStatus("COORD(269.332,44.457)", CCoord(269.332f, 44.457f), 1.0f).find("COORD"), std::string::npos);
  EXPECT_EQ(FreePointStatus("END((:,1))", CCoord(1, 2), 1.0f), "END((:,1))");
}

// A picking tool with nothing of its own, to drive the drag tool.
struct picktool : CDragTool {
  picktool() : CDragTool(25541, 0) {}
  using CDragTool::pointaligned_;
  using CDragTool::shift_;
  using CDragTool::snapline_;
  using CDragTool::snappoint_;
};

struct itemfirsttool : picktool {
  int GetInitialPickMode() const override { return 1; }
};

TEST_F(ToolFramework, EveryStartTakesTheToolsOwnPickMode) {
  picktool plain;
  plain.SetPickMode(5);
  ASSERT_TRUE(plain.Start(nullptr));
  EXPECT_EQ(plain.GetPickMode(), 0);
  itemfirsttool items;
  ASSERT_TRUE(items.Start(nullptr));
  EXPECT_EQ(items.GetPickMode(), 1);
}

TEST_F(ToolFramework, ShiftSnapsScalarsToRightAngles) {
  picktool tool;
  tool.shift_ = true;
  EXPECT_FLOAT_EQ(tool.SnapScalar(1.4f), 1.5707961f);
  EXPECT_FLOAT_EQ(tool.SnapScalar(0.7f), 0.0f);
}

// ---------------------------------------------------------------- chunks

// Reads every chunk of a text written into the blocks.
std::vector<std::string> chunksof(const std::vector<std::string>& sections) {
  CSelCommand cmd(nullptr);
  for (const std::string& s : sections) EXPECT_TRUE(cmd.Append(s));
  cmd.Rewind();
  std::vector<std::string> out;
  std::string chunk;
  while (cmd.NextChunk(chunk)) out.push_back(chunk);
  return out;
}

// The items a chunk names, each with its section: "path:item".
std::multiset<std::string> itemsof(const std::vector<std::string>& chunks) {
  std::multiset<std::string> items;
  for (const std::string& chunk : chunks)
    for (const std::string& group : SelectionGroups(chunk)) {
      const size_t first = group.find(',');
      const std::string path = group.substr(1, first - 1);
      std::string item;
      for (size_t i = first + 1; i < group.size(); ++i) {
        if (group[i] == ',' || group[i] == ')') {
          items.insert(path + "|" + item);
          item.clear();
        } else {
          item += group[i];
        }
      }
    }
  return items;
}

std::string group(const std::string& path, int from, int count) {
  std::string g = "(" + path;
  for (int i = 0; i < count; ++i) g += "," + std::to_string(from + i);
  return g + ")";
}

TEST_F(ToolFramework, ChunksKeepGroupsWholeAndSplitLongOnesAtCommas) {
  // Fits: one chunk, the groups joined by single blanks.
  EXPECT_EQ(chunksof({"(:,1..3)", "(:S,2,4)"}), std::vector<std::string>{"(:,1..3) (:S,2,4)"});
  EXPECT_TRUE(chunksof({}).empty());
  // A group that would pass 1600 starts the next chunk.
  const std::string a = group(":", 1, 300), b = group(":O1", 1, 200);
  ASSERT_LT(a.size(), 1600u);
  ASSERT_LT(b.size(), 1600u);
  ASSERT_GT(a.size() + b.size(), 1600u);
  EXPECT_EQ(chunksof({a, b}), (std::vector<std::string>{a, b}));
  // A long group is cut at commas: each piece with the path, nothing lost.
  const std::string long1 = group(":S:U", 1, 900);
  const std::vector<std::string> pieces = chunksof({long1});
  ASSERT_GT(pieces.size(), 1u);
  for (const std::string& p : pieces) {
    EXPECT_LE(p.size(), 1600u);
    EXPECT_EQ(p.rfind("(:S:U,", 0), 0u) << p;
    EXPECT_EQ(p.back(), ')');
  }
  EXPECT_EQ(itemsof(pieces), itemsof({long1}));
  // A long path brings the expansion estimate to its limit first.
  const std::string path = ":" + std::string(200, 'P');
  const std::vector<std::string> deep = chunksof({group(path, 1, 60)});
  EXPECT_GT(deep.size(), 1u);
  for (const std::string& c : deep) EXPECT_LT(ExpandedRefLength(c) + 1, 4096);
  EXPECT_EQ(itemsof(deep), itemsof({group(path, 1, 60)}));
}

TEST_F(ToolFramework, AGroupWhosePiecesAllPassButWholeIsTooLongIsCutToo) {
  // Every comma of this group lies below 1597, yet the whole group with
  // its last item is 1600 characters or more: it must not end the loop.
  std::string g = "(:";
  int n = 0;
  while (g.size() < 1590) g += "," + std::to_string(++n);
  g += "," + std::string(12, '9') + ")";
  ASSERT_GE(g.size(), 1600u);
  const std::vector<std::string> chunks = chunksof({"(:S,1)", g, "(:S,2)"});
  EXPECT_EQ(itemsof(chunks), itemsof({"(:S,1)", g, "(:S,2)"}));
  for (const std::string& c : chunks) EXPECT_LE(c.size(), 1600u);
}

TEST_F(ToolFramework, TextCrossesBlocksAndStopsAtTheLastOne) {
  CSelCommand cmd(nullptr);
  // The second group starts just before the end of block 0 and ends in
  // block 1.
  std::string first = "(:";
  for (int i = 10000; first.size() < 1588; ++i) first += "," + std::to_string(i);
  first += "," + std::string(1596 - first.size() - 2, '1') + ")";
  ASSERT_EQ(first.size(), 1596u);
  ASSERT_TRUE(cmd.Append(first));
  ASSERT_TRUE(cmd.Append("(:S,7)"));
  EXPECT_GE(cmd.BlockCount(), 2u);
  cmd.Rewind();
  std::string token;
  ASSERT_GT(cmd.NextToken(token), 0);
  cmd.SkipToken();
  ASSERT_GT(cmd.NextToken(token), 0);
  EXPECT_EQ(token, "(:S,7)");
  // Past 256 blocks nothing more is written.
  CSelCommand full(nullptr);
  const std::string big = group(":", 1, 250);
  bool ok = true;
  for (int i = 0; ok && i < 2000; ++i) ok = full.Append(big);
  EXPECT_FALSE(ok);
  EXPECT_EQ(full.BlockCount(), static_cast<uint32_t>(kSelBlockCount));
}

TEST_F(ToolFramework, RandomSelectionsRejoinToTheirItems) {
  std::mt19937 random(73);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> sections;
    const int count = 1 + static_cast<int>(random() % 12);
    for (int s = 0; s < count; ++s) {
      std::string path = ":S";
      const int depth = static_cast<int>(random() % 4);
      for (int d = 0; d < depth; ++d) path += ":" + std::string(1 + random() % 60, static_cast<char>('A' + d));
      const int items = 1 + static_cast<int>(random() % 700);
      std::string g = "(" + path;
      for (int i = 0; i < items; ++i) {
        const int from = static_cast<int>(random() % 30000);
        g += "," + std::to_string(from);
        if (random() % 3 == 0) g += ".." + std::to_string(from + static_cast<int>(random() % 50));
      }
      sections.push_back(g + ")");
    }
    const std::vector<std::string> chunks = chunksof(sections);
    for (const std::string& c : chunks) {
      EXPECT_LE(c.size(), 1600u);
      const std::vector<std::string> groups = SelectionGroups(c);
      int estimate = 0;
      for (const std::string& g : groups) estimate += ExpandedRefLength(g);
      if (groups.size() > 1) {
        EXPECT_LE(estimate + 1, 4095) << c;
      }
    }
    ASSERT_EQ(itemsof(chunks), itemsof(sections)) << round;
  }
}

// ---------------------------------------------------------------- a view

class ToolsInAView : public ToolFramework {
 protected:
  void SetUp() override {
    ToolFramework::SetUp();
    setcompaniontrace(&trace_);
    corestart().init = [](const char*) { return 1; };
    corestart().setversioninfo = [](const char*, const char*) {};
    ResetStageRecords();
    app_ = std::make_unique<CKMApp>();
    app_->setarguments({"quorbyx"});
    ASSERT_TRUE(app_->InitInstance());
  }
  void TearDown() override {
    app_->ExitInstance();
    app_.reset();
    setcompaniontrace(nullptr);
    resetcorestart();
    qb::desk::setfiledialoghook(nullptr);
    qb::desk::pumpmessages();
    ResetStageRecords();
    ToolFramework::TearDown();
  }
  static intptr_t at(int x, int y) { return static_cast<intptr_t>((x & 0xFFFF) | (y << 16)); }
  void press(CKMView* v, int x, int y, uint32_t mods = 0) {
    v->sendmessage(qb::kMsgMouseMove, mods, at(x, y));
    v->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft | mods, at(x, y));
  }
  void release(CKMView* v, int x, int y, uint32_t mods = 0) {
    v->sendmessage(qb::kMsgMouseMove, qb::kButtonLeft | mods, at(x, y));
    v->sendmessage(qb::kMsgLButtonUp, mods, at(x, y));
  }
  void key(CKMView* v, uint32_t k) {
    v->sendmessage(qb::kMsgKeyDown, k, 1);
    v->sendmessage(qb::kMsgKeyUp, k, 1);
  }
  std::vector<std::string> trace_;
  std::unique_ptr<CKMApp> app_;
};

}  // namespace

namespace {

TEST_F(ToolsInAView, AClickZoomsByTheStepAndThePanToolTogglesAndEnds) {
  CKMDoc* doc = app_->NewDocumentFile();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CKMView*>(doc->views()[0]);
  ASSERT_NE(view, nullptr);
  for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50", "TO 0,0"}) {
    int failed = -1;
    view->RunCommand(line, &failed);
    ASSERT_EQ(failed, 0) << line;
  }
  view->SetWindowSize(800, 600);
  view->ScaleToFit(view->GetZDoc(), view->GetZView(), false);
  {
    // Out a little, so that the whole rectangle shows.
    izoominout(view->GetZDoc(), view->GetZView(), view->GetWndData(), 0.5f, nullptr);
    picktool hover;
    hover.Start(view);
    // Hover snapping marks the end under the cursor and takes it; the mark
    // goes again with the next erase.
    const int snaps = GetAppSnapFlags();
    SetAppSnapFlags(0x700);
    view->Invalidate(true);
    view->UpdateWindow();
    const QImage before = view->picture().copy();
    const CCoord corner = view->WorldToDevice(CCoord(100.0f, 0.0f));
    hover.OnMouseMove(view, 0, static_cast<int>(corner.x) - 2, static_cast<int>(corner.y) + 1);
    EXPECT_TRUE(hover.IsSnapMarkShown());
    EXPECT_NEAR(hover.WorldPoint().x, 100.0f, 0.01f);
    EXPECT_NEAR(hover.WorldPoint().y, 0.0f, 0.01f);
    const CCoord mark = view->WorldToDevice(hover.WorldPoint());
    ASSERT_LT(mark.x, before.width() - 5);
    ASSERT_LT(mark.y, before.height() - 5);
    EXPECT_NE(view->picture(), before);
    hover.EraseRubberBand();
    EXPECT_EQ(view->picture(), before);
    SetAppSnapFlags(snaps);
    hover.Stop();
    view->ScaleToFit(view->GetZDoc(), view->GetZView(), false);
  }
  ASSERT_TRUE(view->SelectTool(25601));
  const float before = view->WorldToDeviceLength(1.0);
  const CCoord clicked = view->DeviceToWorld(CCoord(300, 200));
  // A click: zoomed in by the step about the clicked point.
  ASSERT_TRUE(view->SelectTool(25521));
  CMainFrame* mainframe = view->GetMainFrame();
  ASSERT_NE(mainframe, nullptr);
  mainframe->setfocus();
  ASSERT_NE(qb::desk::getfocus(), view->GetHwnd());
  press(view, 300, 200);
  release(view, 301, 200);
  const float step = view->GetValue(22882);
  ASSERT_GT(step, 1.0f);
  EXPECT_NEAR(view->WorldToDeviceLength(1.0) / before, step, 0.01f * step);
  // The core centres the window on the point it zooms about.
  const CCoord centred = view->WorldToDevice(clicked);
  EXPECT_NEAR(centred.x, 400.0f, 1.5f);
  EXPECT_NEAR(centred.y, 300.0f, 1.5f);
  view->sendmessage(qb::kMsgMouseMove, 0, at(10, 10));
  EXPECT_EQ(view->GetCurrentToolId(), 25601);
  EXPECT_EQ(qb::desk::getfocus(), view->GetHwnd()) << "the resumed tool gives the view the keys";

  // Pan and zoom: Tab switches the mode, Esc hands back to the tool below.
  ASSERT_TRUE(view->SelectTool(25866));
  auto* pan = dynamic_cast<CPanZoomTool*>(view->GetToolMgr()->GetCurrentTool());
  ASSERT_NE(pan, nullptr);
  EXPECT_EQ(pan->State(), 1);
  CPanZoomToolControls& radios = pan->Controls();
  ASSERT_TRUE(radios.Exists());
  EXPECT_TRUE(radios.IsVisible());
  EXPECT_EQ(radios.Button(0).text(), "移动");
  EXPECT_EQ(radios.Button(1).text(), "显示比例");
  EXPECT_EQ(radios.Button(0).getcheck(), 1u);
  key(view, qb::kKeyTab);
  EXPECT_EQ(pan->State(), 3);
  EXPECT_EQ(pan->ZoomMode(), 1);
  EXPECT_EQ(radios.Button(1).getcheck(), 1u);
  EXPECT_EQ(radios.Button(0).getcheck(), 0u);
  key(view, qb::kKeyTab);
  EXPECT_EQ(pan->State(), 1);
  // Choosing a radio button changes the mode as Tab does.
  radios.Button(1).setcheck(1);
  radios.Button(0).setcheck(0);
  radios.sendmessage(qb::kMsgCommand, 7259, 0);
  EXPECT_EQ(pan->State(), 3);
  radios.Button(0).setcheck(1);
  radios.Button(1).setcheck(0);
  radios.sendmessage(qb::kMsgCommand, 7258, 0);
  EXPECT_EQ(pan->State(), 1);
  EXPECT_EQ(pan->ZoomMode(), 0);
  // A pan moves the press point with the cursor.
  const CCoord grabbed = view->DeviceToWorld(CCoord(400, 300));
  press(view, 400, 300);
  release(view, 450, 320);
  const CCoord moved = view->WorldToDevice(grabbed);
  EXPECT_NEAR(moved.x, 450.0f, 1.5f);
  EXPECT_NEAR(moved.y, 320.0f, 1.5f);
  key(view, qb::kKeyEscape);
  view->sendmessage(qb::kMsgMouseMove, 0, at(10, 10));
  EXPECT_EQ(view->GetCurrentToolId(), 25601);
  // Esc in a tool that is not the default selects the default tool.
  key(view, qb::kKeyEscape);
  EXPECT_EQ(view->GetCurrentToolId(), view->GetToolMgr()->GetDefaultTool());
}

// Over the view each zoom tool shows a pointer of its own, never none.
TEST_F(ToolsInAView, TheZoomToolsShowCursorsOfTheirOwn) {
  CKMDoc* doc = app_->NewDocumentFile();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CKMView*>(doc->views()[0]);
  ASSERT_NE(view, nullptr);
  view->SetWindowSize(800, 600);
  auto shown = [&](uint32_t id) {
    EXPECT_FALSE(qb::desk::currentcursor().isnone()) << id;
    EXPECT_EQ(qb::desk::currentcursor(), qb::desk::Cursor::load(id)) << id;
  };
  for (const auto& c : {std::pair<int, uint32_t>{25521, 196}, {25865, 1045}}) {
    ASSERT_TRUE(view->SelectTool(c.first));
    view->sendmessage(qb::kMsgSetCursor, 0, qb::kHitClient | (qb::kMsgMouseMove << 16));
    shown(c.second);
    key(view, qb::kKeyEscape);
  }
  ASSERT_TRUE(view->SelectTool(25866));
  view->sendmessage(qb::kMsgSetCursor, 0, qb::kHitClient | (qb::kMsgMouseMove << 16));
  shown(1044);
  press(view, 400, 300);
  shown(1043);
  release(view, 410, 300);
  key(view, qb::kKeyTab);
  view->sendmessage(qb::kMsgSetCursor, 0, qb::kHitClient | (qb::kMsgMouseMove << 16));
  shown(7267);
  key(view, qb::kKeyEscape);
}

}  // namespace

namespace {

// What a view's selection gives of itself: its items, their extent and
// its texts; nothing of an empty one.
TEST_F(ToolsInAView, TheBandPenTakesTheApplicationsDashesForItsOwnStyleOnly) {
  pensettings* pen = app_->GetPenSettings();
  ASSERT_NE(pen, nullptr);
  const pensettings saved = *pen;
  // Solid bands in dashes of 4 on, 4 off.
  pen->setwhole(0, 0);
  pen->setwhole(2, 2);
  pen->setwhole(3, 4);
  pen->setwhole(4, 4);
  qb::desk::QtDC dashed(60, 20, qb::rgbcolor(0, 0, 0));
  DrawBandLine(&dashed, CCoord(4, 10), CCoord(44, 10));
  EXPECT_EQ(litinrow(dashed, 0, 59, 10), 20);
  // Another style draws as it always does.
  qb::desk::QtDC dotted(60, 20, qb::rgbcolor(0, 0, 0));
  DrawBandLine(&dotted, CCoord(4, 10), CCoord(44, 10), 2);
  qb::desk::QtDC plain(60, 20, qb::rgbcolor(0, 0, 0));
  *pen = saved;
  DrawBandLine(&plain, CCoord(4, 10), CCoord(44, 10), 2);
  EXPECT_EQ(dotted.image(), plain.image());
  // Stored: the user style is kept as dotted, with no dashes of its own.
  pen->setwhole(0, 0);
  pen->setwhole(2, 2);
  SelectRubberBandPen(&plain, 7, kRubberBandColour, true);
  RestoreBlackPen(&plain);
  EXPECT_EQ(pen->whole(0), 2);
  EXPECT_EQ(pen->whole(2), 0);
  *pen = saved;
}

TEST_F(ToolsInAView, ASelectionGivesItsItemsExtentAndTexts) {
  CKMDoc* doc = app_->NewDocumentFile();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CKMView*>(doc->views()[0]);
  ASSERT_NE(view, nullptr);
  for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50"}) {
    int failed = -1;
    view->RunCommand(line, &failed);
    ASSERT_EQ(failed, 0) << line;
  }
  CViewSelection* selection = view->GetViewSelection();
  selection->Clear(false);
  EXPECT_EQ(selection->GetItems(), nullptr);
  const CFRect none = selection->GetExtent();
  EXPECT_EQ(none.left, 0.0f);
  EXPECT_EQ(none.right, 0.0f);
  EXPECT_EQ(selection->GetItemText(0, 0), "");
  EXPECT_EQ(selection->GetPlainText(), "");

  selection->SetKind(1);
  selection->SetFromText("(:,1..2)", nullptr);
  zitem* items = selection->GetItems();
  int count = 0;
  for (const zitem* i = items; i != nullptr; i = i->next) ++count;
  idelitemlist(&items);
  EXPECT_EQ(count, 2);
  const CFRect extent = selection->GetExtent();
  EXPECT_NEAR(extent.left, 0.0f, 1e-4f);
  EXPECT_NEAR(extent.right, 100.0f, 1e-4f);
  EXPECT_NEAR(extent.bottom, 0.0f, 1e-4f);
  EXPECT_NEAR(extent.top, 50.0f, 1e-4f);
  EXPECT_NE(selection->GetItemText(0, 0).find("1"), std::string::npos) << selection->GetItemText(0, 0);
  EXPECT_FALSE(selection->GetPlainText().empty());
}

// While the transforms copy, the selection's command text names every item
// of a group on its own; the texts an undo step keeps name the group.
TEST_F(ToolsInAView, ACopyingToolNamesTheSelectionItemByItem) {
  CKMDoc* doc = app_->NewDocumentFile();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CKMView*>(doc->views()[0]);
  ASSERT_NE(view, nullptr);
  for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50", "group (:,1..2) sname G"}) {
    int failed = -1;
    view->RunCommand(line, &failed);
    ASSERT_EQ(failed, 0) << line;
  }
  CViewSelection* selection = view->GetViewSelection();
  selection->Clear(false);
  selection->SetKind(1);
  selection->SetFromText("(:,3)", nullptr);
  ASSERT_FALSE(selection->IsEmpty());
  std::string whole, items;
  view->SetToolFlag(0);
  EXPECT_EQ(selection->GetText(&whole), 0);
  EXPECT_EQ(whole, "(:,3)");
  view->SetToolFlag(1);
  EXPECT_EQ(selection->GetText(&items), 0);
  EXPECT_EQ(items, selection->GetItemText(0, 0));
  EXPECT_NE(items, whole);
  EXPECT_NE(items.find("1..2"), std::string::npos) << items;
  EXPECT_EQ(selection->GetTexts(), std::vector<std::string>{whole});
  view->SetToolFlag(0);
}

// A copy with its copies selected leaves the copies selected and copy mode
// off; without, the source items stay selected and copy mode stays on.
TEST_F(ToolsInAView, ACopySelectsItsCopiesOnlyWhenAskedAndThenLeavesCopyMode) {
  CKMDoc* doc = app_->NewDocumentFile();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CKMView*>(doc->views()[0]);
  ASSERT_NE(view, nullptr);
  for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50"}) {
    int failed = -1;
    view->RunCommand(line, &failed);
    ASSERT_EQ(failed, 0) << line;
  }
  CViewSelection* selection = view->GetViewSelection();
  std::vector<std::string> ran;
  CGeometryMgr::CommandObserver() = [&](const std::string& t) { ran.push_back(t); };
  auto dups = [&] {
    int n = 0;
    for (const std::string& r : ran) n += r.find("dup (:,1..2) by 0 200") != std::string::npos ? 1 : 0;
    return n;
  };
  CSelCommandBuilder builder;
  for (bool selectcopies : {false, true}) {
    SCOPED_TRACE(selectcopies);
    ran.clear();
    selection->Clear(false);
    selection->SetKind(1);
    selection->SetFromText("(:,1..2)", nullptr);
    view->SetToolFlag(0);
    std::string source;
    ASSERT_EQ(selection->GetText(&source), 0);
    view->SetToolFlag(1);
    std::string copies;
    EXPECT_EQ(builder.RunTransform(view, "by 0 200", nullptr, 2, -1, 0, &copies, selectcopies, false, true, true,
                                   nullptr, true),
              1);
    EXPECT_EQ(dups(), 1);
    ASSERT_FALSE(copies.empty());
    const bool copymode = (view->GetToolFlag() & 1) != 0;
    view->SetToolFlag(0);
    std::string now;
    ASSERT_EQ(selection->GetText(&now), 0);
    ASSERT_FALSE(selection->IsEmpty());
    if (selectcopies) {
      EXPECT_FALSE(copymode);
      EXPECT_NE(now, source);
      // The copies lie 200 above the source.
      EXPECT_GT(selection->GetExtent().bottom, 150.0f) << now;
    } else {
      EXPECT_TRUE(copymode);
      EXPECT_EQ(now, source);
    }
  }
  CGeometryMgr::CommandObserver() = nullptr;
}

// The content flags count what a selection holds: one label section is a
// single group, two are not.
TEST_F(ToolsInAView, ContentFlagsTellOneLabelGroupFromTwo) {
  CKMDoc* doc = app_->NewDocumentFile();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CKMView*>(doc->views()[0]);
  ASSERT_NE(view, nullptr);
  for (const char* line : {"LTLABEL 'A' ITEMREF 5 POSITION 0 0 TO 0 -10", "LTLABEL 'B' ITEMREF 6 POSITION 50 0 TO 50 -10"}) {
    int failed = -1;
    view->RunCommand(line, &failed);
    ASSERT_EQ(failed, 0) << line;
  }
  CViewSelection* selection = view->GetViewSelection();
  selection->Clear(false);
  selection->SetKind(1);
  selection->SetFromText("(:,5)", nullptr);
  ASSERT_FALSE(selection->IsEmpty());
  EXPECT_TRUE(selection->IsSingleGroup());
  EXPECT_FALSE(selection->HasDimensions());
  selection->AddFromText("(:,6)", nullptr);
  selection->AddFromText(std::string(), nullptr);
  EXPECT_FALSE(selection->IsSingleGroup());
  selection->Clear(false);
}

// Deselecting takes the content flags and, for a selection of items, the
// view's extended-selection marks with it; a selection of another kind
// leaves the marks alone.
TEST_F(ToolsInAView, ClearingASelectionDropsItsFlagsAndTheMarksOfItems) {
  CKMDoc* doc = app_->NewDocumentFile();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CKMView*>(doc->views()[0]);
  ASSERT_NE(view, nullptr);
  int failed = -1;
  view->RunCommand("FROM 0,0 TO 100,0", &failed);
  ASSERT_EQ(failed, 0);
  auto mark = [&] {
    zenviron env{};
    zitem* item = ilocateitemref(view->GetZDoc(), view->GetZView(), "(:,1)", &env);
    ASSERT_NE(item, nullptr);
    CKMPlotHint hint(view);
    iadd_extend_item(view->GetZDoc(), view->GetZView(), hint.GetHintRecord(), item, &env);
    clearmsg();
    ideleteitem(&item);
    ASSERT_NE(view->GetZView()->extlist1, nullptr);
  };
  CViewSelection* selection = view->GetViewSelection();
  for (bool redraw : {true, false}) {
    selection->SetKind(1);
    selection->SetFromText("(:,1)", nullptr);
    ASSERT_NO_FATAL_FAILURE(mark());
    selection->SetHasDimensions(1);
    selection->SetHasText(1);
    selection->SetHasSpecialRules(1);
    selection->SetIsSingleGroup(1);
    selection->Clear(redraw);
    EXPECT_TRUE(selection->IsEmpty());
    EXPECT_EQ(view->GetZView()->extlist1, nullptr) << redraw;
    EXPECT_FALSE(selection->HasDimensions() || selection->HasText() || selection->HasSpecialRules() ||
                 selection->IsSingleGroup())
        << redraw;
  }
  selection->SetFromText("(:,1)", nullptr);
  ASSERT_NO_FATAL_FAILURE(mark());
  selection->SetKind(kItemSelectionKinds);
  selection->Clear(true);
  EXPECT_TRUE(selection->IsEmpty());
  EXPECT_NE(view->GetZView()->extlist1, nullptr);
  EXPECT_EQ(selection->Kind(), kItemSelectionKinds);
}

TEST_F(ToolsInAView, SelectionCommandsRunPerChunkAndSelectTheResult) {
  CKMDoc* doc = app_->NewDocumentFile();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CKMView*>(doc->views()[0]);
  ASSERT_NE(view, nullptr);
  for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50", "TO 0,0"}) {
    int failed = -1;
    view->RunCommand(line, &failed);
    ASSERT_EQ(failed, 0) << line;
  }
  CViewSelection* selection = view->GetViewSelection();
  selection->SetKind(1);
  selection->SetFromText("(:,1..2)", nullptr);
  std::string text;
  selection->GetText(&text);
  ASSERT_EQ(text, "(:,1..2)");
  std::vector<std::string> ran;
  CGeometryMgr::CommandObserver() = [&](const std::string& t) { ran.push_back(t); };
  auto ranone = [&](const std::string& start) {
    int n = 0;
    for (const std::string& r : ran) n += r.find(start) != std::string::npos ? 1 : 0;
    return n;
  };
  CSelCommandBuilder builder;
  EXPECT_FALSE(builder.IsTooLong(view, std::string(), 1));
  // A move: one command, the moved items selected again.
  EXPECT_EQ(builder.RunTransform(view, "by 10 0", nullptr, 1, -1, 0, nullptr, false, false, true, true, nullptr,
                                 true),
            1);
  EXPECT_EQ(ranone("trans (:,1..2) by 10"), 1);
  EXPECT_EQ(ranone("beginundo"), 1);
  EXPECT_EQ(ranone("endundo"), 1);
  selection->GetText(&text);
  EXPECT_EQ(text, "(:,1..2)");
  // A group of items from no single layer asks first; No changes nothing.
  int answer = qb::kAnswerNo;
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& c) {
    boxes_.push_back(c.text);
    return answer;
  });
  ran.clear();
  boxes_.clear();
  EXPECT_EQ(builder.Group(view), 1);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(ran.empty());
  // Yes: one subgroup per chunk, then the group of the subgroups.
  answer = qb::kAnswerYes;
  EXPECT_EQ(builder.Group(view), 0);
  EXPECT_EQ(ranone("group (:,1..2) sname SG class 0 ITEMREF "), 1);
  EXPECT_EQ(ranone(" sname G ITEMREF "), 1);
  // Nothing selected: the delete runs only its bracket.
  selection->Clear(false);
  ran.clear();
  EXPECT_EQ(builder.DeleteSelection(view), 0);
  EXPECT_EQ(ranone("del "), 0);
  EXPECT_EQ(ranone("beginundo"), 1);
  // Null views change nothing.
  EXPECT_EQ(builder.DeleteSelection(nullptr), 0);
  EXPECT_EQ(builder.RunTransform(nullptr, "by 1 0", nullptr, 1, -1, 0, nullptr, false, false, true, true, nullptr,
                                 true),
            0);
  EXPECT_FALSE(builder.IsTooLong(nullptr, std::string(), 1));
  CGeometryMgr::CommandObserver() = nullptr;
}

}  // namespace

TEST_F(ToolFramework, WordsAreJoinedByOneBlankAndCrossIntoTheNextBlock) {
  CSelCommand cmd(nullptr);
  EXPECT_EQ(cmd.CursorBlock(), 0);
  EXPECT_EQ(cmd.CursorColumn(), 0);
  ASSERT_TRUE(cmd.AppendWord("trans"));
  ASSERT_TRUE(cmd.AppendWord("(:,1)"));
  EXPECT_EQ(cmd.Text(), "trans (:,1)");
  // A word from column 1596 on: its last characters start block 1.
  CSelCommand crossing(nullptr);
  ASSERT_TRUE(crossing.AppendWord(std::string(1595, 'a')));
  EXPECT_EQ(crossing.CursorColumn(), 1595);
  ASSERT_TRUE(crossing.AppendWord("bcdefg"));
  EXPECT_EQ(crossing.CursorBlock(), 1);
  EXPECT_EQ(crossing.CursorColumn(), 2);
  EXPECT_EQ(crossing.BlockCount(), 2u);
  EXPECT_EQ(crossing.Text().substr(1595), " bcdefg");
}

namespace {

class SnapsInAView : public ToolsInAView {};

TEST_F(SnapsInAView, TheViewSnapPointIsACircleAtItsTextThatASecondDrawErases) {
  CKMDoc* doc = app_->NewDocumentFile();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CKMView*>(doc->views()[0]);
  ASSERT_NE(view, nullptr);
  view->SetWindowSize(400, 300);
  picktool tool;
  tool.Start(view);
  tool.SetWindow(view);
  view->Invalidate(true);
  view->UpdateWindow();
  const QImage before = view->picture().copy();
  // No text, or one that names no point: nothing drawn.
  tool.DrawViewSnapPoint(true);
  tool.SetViewSnapText("nosuchpoint(");
  tool.DrawViewSnapPoint(true);
  EXPECT_EQ(view->picture(), before);

  tool.SetViewSnapText("(3,4)");
  tool.DrawViewSnapPoint(false);
  const CCoord at = view->WorldToDevice(CCoord(3.0f * view->GetUnitScale(), 4.0f * view->GetUnitScale()));
  const QImage drawn = view->picture().copy();
  EXPECT_NE(drawn, before);
  const int cx = static_cast<int>(std::lround(at.x)), cy = static_cast<int>(std::lround(at.y));
  EXPECT_EQ(drawn.pixel(cx, cy), before.pixel(cx, cy));  // a ring, not a disc
  bool ring = false;
  for (int d = -1; d <= 1 && !ring; ++d) ring = drawn.pixel(cx + 7 + d, cy) != before.pixel(cx + 7 + d, cy);
  EXPECT_TRUE(ring);
  tool.ClearViewSnapText();
  EXPECT_EQ(view->picture(), before);
  EXPECT_TRUE(view->GetSnapText().empty());

  // Offsets round one ordinate to the snap length and keep the other.
  const float step = tool.GetSnapLength();
  ASSERT_GT(step, 0.0f);
  bool snapped = false;
  CCoord p = tool.SnapHorizontalOffset(CCoord(1, 2), CCoord(1 + 3 * step + 0.001f, 7.3f), &snapped);
  EXPECT_TRUE(snapped);
  EXPECT_FLOAT_EQ(p.x, 1 + 3 * step);
  EXPECT_FLOAT_EQ(p.y, 7.3f);
  p = tool.SnapVerticalOffset(CCoord(1, 2), CCoord(7.3f, 2 - 2 * step - 0.001f), &snapped);
  EXPECT_TRUE(snapped);
  EXPECT_FLOAT_EQ(p.x, 7.3f);
  EXPECT_FLOAT_EQ(p.y, 2 - 2 * step);
  tool.Stop();
}

TEST_F(ToolFramework, DirectionsSnapToTheNearestAngleOfATable) {
  picktool tool;
  const float table[] = {0.0f, 1.5707961f, 3.1415923f, 4.7123885f, 0.5f};
  const struct {
    CCoord point;
    int chosen;
  } cases[] = {{CCoord(10, 0.4f), 0}, {CCoord(10, 5.6f), 4}, {CCoord(-10, -0.3f), 2}, {CCoord(0.2f, -9), 3},
               {CCoord(0.3f, 10), 1}};
  for (const auto& c : cases) {
    int chosen = -2;
    const CCoord p = tool.SnapAngleToTable(CCoord(0, 0), c.point, table, 5, &chosen);
    EXPECT_EQ(chosen, c.chosen) << c.point.x << " " << c.point.y;
    // On the chosen direction, at the foot of the perpendicular.
    EXPECT_NEAR(std::atan2(p.y, p.x) - std::atan2(std::sin(table[c.chosen]), std::cos(table[c.chosen])), 0.0, 1e-3);
  }
  int chosen = 0;
  const CCoord same = tool.SnapAngleToTable(CCoord(1, 1), CCoord(1, 1), table, 5, &chosen);
  EXPECT_EQ(chosen, -1);
  EXPECT_EQ(same.x, 1.0f);
  tool.SnapAngleToTable(CCoord(0, 0), CCoord(3, 3), table, 0, &chosen);
  EXPECT_EQ(chosen, -1);
}

}  // namespace

namespace {

constexpr float kTestPi = 3.14159265f;

zgeomline straight(float x1, float y1, float x2, float y2) {
  zgeomline g{};
  g.length = std::hypot(x2 - x1, y2 - y1);
  g.radius = -1.0f;
  g.startx = x1, g.starty = y1, g.endx = x2, g.endy = y2;
  return g;
}

float along(CCoord from, CCoord to, float angle) {
  return (to.x - from.x) * std::cos(angle) + (to.y - from.y) * std::sin(angle);
}

// A design view of about 8 pixels per unit with a line from (0, 0) to
// (100, 0), and a tool picking in it.
class SnapSteps : public SnapsInAView {
 protected:
  void SetUp() override {
    SnapsInAView::SetUp();
    CKMDoc* doc = app_->NewDocumentFile();
    ASSERT_NE(doc, nullptr);
    view_ = dynamic_cast<CKMView*>(doc->views()[0]);
    ASSERT_NE(view_, nullptr);
    int failed = -1;
    view_->RunCommand("FROM 0,0 TO 100,0", &failed);
    ASSERT_EQ(failed, 0);
    view_->SetWindowSize(800, 600);
    view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
    tool_.Start(view_);
    tool_.SetWindow(view_);
    step_ = tool_.GetSnapLength();
    tolerance_ = tool_.SnapTolerance();
    ASSERT_GT(step_, 0.0f);
    ASSERT_GT(tolerance_, 0.0f);
    ASSERT_LT(tolerance_, step_ / 2.0f) << "the cases need room between the steps";
    nudge_ = tolerance_ / 4.0f;
  }
  void TearDown() override {
    tool_.Stop();
    SnapsInAView::TearDown();
  }
  // The core's automatic alignment lines through the line's end as if
  // it stood at the point: upright through x and level through y.
  void AddAlignmentsAt(float x, float y) {
    zview_tag* zv = view_->GetZView();
    ASSERT_TRUE(iAddDraftAssistGeom(zv, nullptr, {x, y}, "END((:,1))"));
    const zsize_tag window{0, 100, 0, 50};
    zsize_tag box{};
    ASSERT_GT(iGetAutoHorizVert(zv, &window, &box), 0);
  }
  CKMView* view_ = nullptr;
  picktool tool_;
  float step_ = 0.0f, tolerance_ = 0.0f, nudge_ = 0.0f;
};

TEST_F(SnapSteps, LengthsAcrossAndAlongDirectionsRoundToTheSnapLength) {
  const CCoord anchor(1.0f, 2.0f);
  bool snapped = false;
  // Across a line at 0.3 rad: the distance across rounds, the place along
  // the line stays.
  const float a = 0.3f, n = a + kTestPi / 2.0f;
  const CCoord off(anchor.x + 7.0f * std::cos(a) + (3 * step_ + nudge_) * std::cos(n),
                   anchor.y + 7.0f * std::sin(a) + (3 * step_ + nudge_) * std::sin(n));
  CCoord p = tool_.SnapLengthFixedAngle(anchor, off, a, &snapped);
  EXPECT_TRUE(snapped);
  EXPECT_NEAR(along(anchor, p, n), 3 * step_, 1e-3f);
  EXPECT_NEAR(along(anchor, p, a), 7.0f, 1e-3f);
  // Beyond the tolerance nothing moves.
  const CCoord far(anchor.x + (3.5f * step_) * std::cos(n), anchor.y + (3.5f * step_) * std::sin(n));
  p = tool_.SnapLengthFixedAngle(anchor, far, a, &snapped);
  EXPECT_FALSE(snapped);
  EXPECT_EQ(p.x, far.x);

  // An offset radius: what lies beyond the offset rounds.
  const float r = 4.3f, d = r + 2 * step_ - nudge_;
  p = tool_.SnapOffsetLength(anchor, CCoord(anchor.x + 0.6f * d, anchor.y - 0.8f * d), r, &snapped);
  EXPECT_TRUE(snapped);
  EXPECT_NEAR(std::hypot(p.x - anchor.x, p.y - anchor.y), r + 2 * step_, 1e-3f);
  EXPECT_NEAR((p.y - anchor.y) / (p.x - anchor.x), -0.8f / 0.6f, 1e-4f);
}

TEST_F(SnapSteps, LevelAndPlumbDirectionsAndTurnsFromAnAxis) {
  const CCoord anchor(10.0f, 5.0f);
  const struct {
    bool vertical;
    CCoord point;
    bool forced;
    bool snapped;
    float angle;
  } cases[] = {
      {false, CCoord(4.0f, 5.0f + nudge_), false, true, kTestPi},
      {false, CCoord(14.0f, 5.0f - nudge_), false, true, 0.0f},
      {false, CCoord(14.0f, 5.0f + 2 * tolerance_), false, false, 0.0f},
      {false, CCoord(14.0f, 5.0f + 2 * tolerance_), true, true, 0.0f},
      {true, CCoord(10.0f - nudge_, 1.0f), false, true, 1.5f * kTestPi},
      {true, CCoord(10.0f + nudge_, 9.0f), false, true, 0.5f * kTestPi},
      {true, CCoord(10.0f + 2 * tolerance_, 9.0f), false, false, 0.0f},
  };
  for (const auto& c : cases) {
    bool snapped = !c.snapped;
    float angle = -1.0f;
    const CCoord p = c.vertical ? tool_.SnapVertical(anchor, c.point, c.forced, &angle, &snapped)
                                : tool_.SnapHorizontal(anchor, c.point, c.forced, &angle, &snapped);
    EXPECT_EQ(snapped, c.snapped) << c.point.x << " " << c.point.y;
    if (!c.snapped) {
      EXPECT_EQ(p.x, c.point.x);
      EXPECT_EQ(p.y, c.point.y);
      continue;
    }
    EXPECT_NEAR(angle, c.angle, 1e-5f);
    EXPECT_FLOAT_EQ(c.vertical ? p.x : p.y, c.vertical ? anchor.x : anchor.y);
    EXPECT_FLOAT_EQ(c.vertical ? p.y : p.x, c.vertical ? c.point.y : c.point.x);
  }

  // Turns from an axis of 0.4 rad by right angles, either way round.
  const float axis = 0.4f, len = 20.0f;
  for (const float turn : {kTestPi / 2.0f, -kTestPi / 2.0f, kTestPi}) {
    const float skew = nudge_ / len;
    const CCoord point(anchor.x + len * std::cos(axis + turn + skew), anchor.y + len * std::sin(axis + turn + skew));
    bool snapped = false;
    float angle = 0.0f;
    const CCoord p = tool_.SnapAngleFromAxisAt(anchor, point, axis, false, &angle, &snapped);
    ASSERT_TRUE(snapped) << turn;
    EXPECT_NEAR(std::remainder(angle - (axis + turn), 2.0f * kTestPi), 0.0f, 1e-4f) << turn;
    EXPECT_GE(angle, 0.0f);
    EXPECT_NEAR(std::remainder(std::atan2(p.y - anchor.y, p.x - anchor.x) - angle, 2.0f * kTestPi), 0.0f, 1e-4f);
  }
  // The snap angle's steps are counted from the axis too.
  const float step = tool_.GetSnapAngle() * 0.01745329f;
  ASSERT_GT(step, 0.0f);
  const float d = axis + 2 * step + nudge_ / len;
  float angle = 0.0f;
  bool snapped = false;
  tool_.SnapAngleFromAxisStep(anchor, CCoord(anchor.x + len * std::cos(d), anchor.y + len * std::sin(d)), axis, false,
                              &angle, &snapped);
  EXPECT_TRUE(snapped);
  EXPECT_NEAR(angle, axis + 2 * step, 1e-4f);
}

TEST_F(SnapSteps, FactorsMoveInTwentiethsAndSweepsInHalfDegrees) {
  const struct {
    CCoord reference;
    float factor;
  } cases[] = {{CCoord(7.37f, 3.0f), 0.7f}, {CCoord(1.5f, -2.0f), 0.15f}, {CCoord(-2.6f, 1.0f), -0.25f},
               {CCoord(12.49f, 0.0f), 1.2f}, {CCoord(0.04f, 5.0f), 0.0f}};
  for (const auto& c : cases) {
    float factor = -9.0f;
    bool snapped = false;
    const CCoord p = tool_.SnapRadiusPercent(CCoord(0, 0), CCoord(10, 0), c.reference, &factor, &snapped);
    EXPECT_TRUE(snapped);
    EXPECT_NEAR(factor, c.factor, 1e-5f) << c.reference.x;
    EXPECT_NEAR(p.x, 10.0f * c.factor, 1e-4f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
  }

  // 2b / c = 18 degrees a unit: 30.2 degrees of drag becomes 30.
  const float b = 90.0f, c = 10.0f, pixels = view_->WorldToDeviceLength(30.2f / 18.0f);
  const CCoord base(100.0f, 100.0f), point(100.0f + pixels * 0.6f, 100.0f + pixels * 0.8f);
  float degrees = 0.0f;
  bool snapped = false;
  CCoord p = tool_.SnapArcSweep(base, point, b, c, &degrees, &snapped);
  EXPECT_TRUE(snapped);
  EXPECT_FLOAT_EQ(degrees, 30.0f);
  const float expected = view_->WorldToDeviceLength(30.0f / 18.0f);
  EXPECT_NEAR(p.x - base.x, expected * 0.6f, 1e-3f);
  EXPECT_NEAR(p.y - base.y, expected * 0.8f, 1e-3f);
  p = tool_.SnapArcSweep(base, point, b, 0.004f, &degrees, &snapped);
  EXPECT_FALSE(snapped);
  EXPECT_EQ(p.x, point.x);
}

TEST_F(SnapSteps, FilletAndConstructionRadiiRoundAndTheArcIsMadeAgain) {
  const zgeomline xaxis = straight(-50, 0, 50, 0), yaxis = straight(0, -50, 0, 50);
  // A point on the fillet of radius 3 steps plus a little, facing the
  // corner, the lines picked a little short of where it touches them.
  const float r0 = 3 * step_ + nudge_, k = 1.0f - std::sqrt(0.5f);
  const CCoord q(r0 * k, r0 * k);
  const float f = 0.8f * r0;
  zcoord_tag centre{};
  ASSERT_NEAR(iinit_rad_geomlines(&xaxis, {f, 0}, &yaxis, {0, f}, {q.x, q.y}, &centre), r0, 1e-3f);
  float radius = 0.0f;
  bool snapped = false;
  const CCoord p = tool_.SnapArcRadius(xaxis, CCoord(f, 0), yaxis, CCoord(0, f), q, &radius, &snapped);
  ASSERT_TRUE(snapped);
  EXPECT_NEAR(radius, 3 * step_, 1e-4f);
  // On the arc of the rounded radius touching both axes, toward the point.
  const float r = 3 * step_;
  EXPECT_NEAR(std::hypot(p.x - r, p.y - r), r, 1e-3f);
  EXPECT_NEAR(std::atan2(p.y - r, p.x - r), std::atan2(q.y - r, q.x - r), 1e-3f);

  const ztanelem e1{TANELEM_LINE, xaxis}, e2{TANELEM_LINE, yaxis};
  zgeomline circle{};
  int type = 0;
  // Through a point of the circle of radius r0 touching both axes, picked
  // where it touches them.
  const float h = std::sqrt(0.5f);
  const CCoord on(r0 * (1 - h), r0 * (1 - h));
  ASSERT_TRUE(tool_.SnapConstructionThrough(e1, e2, CCoord(r0, 0), CCoord(0, r0), on, false, &circle, &type, &snapped));
  EXPECT_FALSE(snapped);
  EXPECT_NEAR(std::fabs(circle.radius), r0, 1e-3f);
  const bool clockwise = circle.sweep < 0.0f;
  ASSERT_TRUE(tool_.SnapConstructionThrough(e1, e2, CCoord(r0, 0), CCoord(0, r0), on, true, &circle, &type, &snapped));
  EXPECT_TRUE(snapped);
  EXPECT_NEAR(std::fabs(circle.radius), r, 1e-3f);
  EXPECT_NEAR(circle.centrex, r, 1e-3f);
  EXPECT_NEAR(circle.centrey, r, 1e-3f);
  EXPECT_EQ(circle.sweep < 0.0f, clockwise);
  // Lines that coincide have no circle through a point off them.
  EXPECT_FALSE(tool_.SnapConstructionThrough(e1, e1, CCoord(1, 0), CCoord(2, 0), CCoord(3, 1), true, &circle,
                                             &type, &snapped));
}

TEST_F(SnapSteps, TangentDirectionsComeFromTheCoreOnceAndRightAnglesWithoutSnapping) {
  SetAppSnapFlags(0x700);
  std::vector<zsnapangle> table(40);
  int count = 0;
  const CCoord anchor(100.0f, 0.0f);
  const CCoord a = view_->WorldToDevice(anchor);
  // Back along the line, a little off it.
  float angle = 0.0f;
  bool snapped = false;
  int chosen = -1;
  CCoord p = tool_.SnapTangent(anchor, CCoord(a.x - 80, a.y - 9), table.data(), &count, 40, "(#x,#y)", &angle,
                               &snapped, &chosen);
  ASSERT_TRUE(snapped);
  EXPECT_GT(count, 4) << "the line's directions and the axes";
  EXPECT_LE(count, 40);
  ASSERT_GE(chosen, 0);
  EXPECT_NEAR(angle, kTestPi, 1e-4f);
  CCoord w = view_->DeviceToWorld(p);
  EXPECT_NEAR(w.y, 0.0f, 0.01f);
  EXPECT_LT(w.x, 100.0f);
  const int filled = count;
  p = tool_.SnapTangent(anchor, CCoord(a.x + 3, a.y - 70), table.data(), &count, 40, "(#x,#y)", &angle, &snapped);
  EXPECT_EQ(count, filled) << "filled once";
  EXPECT_NEAR(angle, kTestPi / 2.0f, 1e-4f);
  EXPECT_NEAR(view_->DeviceToWorld(p).x, 100.0f, 0.01f);
  // The axes come all four or not at all: a table without room beyond them
  // offers none, nor a part of them.
  std::vector<zsnapangle> small(4);
  int few = 0;
  tool_.SnapTangent(anchor, CCoord(a.x - 80, a.y - 9), small.data(), &few, 4, "(#x,#y)", &angle, &snapped);
  EXPECT_EQ(few, 4) << "the line's four directions, no axes";
  for (const zsnapangle& entry : small) EXPECT_NE(entry.kind, 0);
  few = 0;
  tool_.SnapTangent(anchor, CCoord(a.x - 80, a.y - 9), small.data(), &few, 2, "(#x,#y)", &angle, &snapped);
  EXPECT_EQ(few, 0);

  // Snapping off: right angles, the table left alone.
  SetAppSnapFlags(0x600);
  int none = 0;
  p = tool_.SnapTangent(anchor, CCoord(a.x + 1, a.y - 70), table.data(), &none, 40, "(#x,#y)", &angle, &snapped);
  EXPECT_TRUE(snapped);
  EXPECT_EQ(none, 0);
  EXPECT_NEAR(angle, kTestPi / 2.0f, 1e-4f);
  EXPECT_NEAR(view_->DeviceToWorld(p).x, 100.0f, 0.01f);
}

TEST_F(SnapSteps, AnglesOnlyKeepOneOffsetAndEverySnapStandsStillWithSnappingOff) {
  const float step = tool_.GetSnapAngle() * 0.01745329f;
  ASSERT_GT(step, 0.0f);
  const float rounded = 2 * step, current = rounded + 0.3f * step;
  const CCoord anchor(3.0f, 4.0f);
  // The x offset given (mode 3): y follows from the rounded angle.
  const float len = 6.0f;
  const CCoord point(anchor.x + 11.0f, anchor.y + std::sin(rounded) * len + nudge_);
  bool snapped = false;
  CCoord p = tool_.SnapAngleOnly(anchor, point, current, len, 1, 3, &snapped);
  EXPECT_TRUE(snapped);
  EXPECT_FLOAT_EQ(p.x, point.x);
  EXPECT_NEAR(p.y, anchor.y + std::sin(rounded) * len, 1e-4f);
  // The y offset kept (mode 2 with the given length as y): x follows.
  const CCoord q(anchor.x + std::sin(rounded) * len - nudge_, anchor.y + 2.0f);
  p = tool_.SnapAngleOnly(anchor, q, current, len, 0, 2, &snapped);
  EXPECT_TRUE(snapped);
  EXPECT_NEAR(p.x, anchor.x + std::sin(rounded) * len, 1e-4f);
  EXPECT_FLOAT_EQ(p.y, q.y);
  // Too far from where the rounding leads: unchanged.
  p = tool_.SnapAngleOnly(anchor, CCoord(point.x, point.y + 3 * tolerance_), current, len, 1, 3, &snapped);
  EXPECT_FALSE(snapped);

  // With the length and angle snapping off in the snap options, nothing
  // moves, unless forced.
  app_->GetSnapSettings()->setwhole(8, 0);
  const CCoord c(anchor.x + 3 * step_ + nudge_, anchor.y + nudge_);
  const std::vector<std::pair<const char*, std::function<CCoord(bool*)>>> snaps = {
      {"length", [&](bool* s) { return tool_.SnapLength(anchor, c, s); }},
      {"horizontal offset", [&](bool* s) { return tool_.SnapHorizontalOffset(anchor, c, s); }},
      {"angle", [&](bool* s) { return tool_.SnapAngleStep(anchor, c, false, s); }},
      {"fixed angle", [&](bool* s) { return tool_.SnapLengthFixedAngle(anchor, c, 1.0f, s); }},
      {"offset", [&](bool* s) { return tool_.SnapOffsetLength(anchor, c, 0.5f, s); }},
      {"horizontal", [&](bool* s) { return tool_.SnapHorizontal(anchor, c, false, nullptr, s); }},
      {"axis", [&](bool* s) { return tool_.SnapAngleFromAxisAt(anchor, c, 0.0f, false, nullptr, s); }},
      {"percent", [&](bool* s) { return tool_.SnapRadiusPercent(anchor, c, CCoord(4.1f, 4.0f), nullptr, s); }},
      {"sweep", [&](bool* s) { return tool_.SnapArcSweep(anchor, c, 90.0f, 10.0f, nullptr, s); }},
      {"angle only", [&](bool* s) { return tool_.SnapAngleOnly(anchor, point, current, len, 1, 3, s); }},
  };
  for (const auto& [name, snap] : snaps) {
    bool s = true;
    const CCoord r = snap(&s);
    EXPECT_FALSE(s) << name;
    EXPECT_TRUE(r.x == c.x || r.x == point.x) << name;
  }
  EXPECT_FLOAT_EQ(tool_.SnapScalar(0.3f), 0.3f);
  bool forced = false;
  tool_.SnapHorizontal(anchor, c, true, nullptr, &forced);
  EXPECT_TRUE(forced);
}

// A tool that shows marks and notes the ends of the lines it hovers.
struct endstool : picktool {
  void DrawLineEndsHook(qb::DeviceContext*, CCoord start, CCoord end) override { ends.push_back({start, end}); }
  std::vector<std::pair<CCoord, CCoord>> ends;
};

TEST_F(SnapSteps, HoveredLinesShowTheirEndsAndBeziersTheirTurningPoints) {
  endstool tool;
  tool.Start(view_);
  tool.SetWindow(view_);
  SetAppSnapFlags(0x600);
  const uint32_t flags = app_->GetDrawingFlags();
  app_->SetDrawingFlags(0x4);
  const CCoord at = view_->WorldToDevice(CCoord(25.0f, 0.0f));
  const QImage before = view_->picture().copy();
  tool.OnMouseMove(view_, 0, static_cast<int>(at.x), static_cast<int>(at.y));
  ASSERT_FALSE(tool.IsSnapMarkShown()) << "the line itself, not a point of it";
  ASSERT_EQ(tool.ends.size(), 1u);
  const CCoord s = view_->WorldToDevice(CCoord(0, 0)), e = view_->WorldToDevice(CCoord(100, 0));
  EXPECT_NEAR(tool.ends[0].first.x, s.x, 0.01f);
  EXPECT_NEAR(tool.ends[0].second.x, e.x, 0.01f);
  EXPECT_NEAR(tool.ends[0].second.y, e.y, 0.01f);
  tool.EraseRubberBand();
  EXPECT_TRUE(view_->picture() == before) << "erased as it was drawn";
  // Without the end-mark bit the hook is not reached.
  app_->SetDrawingFlags(0);
  tool.OnMouseMove(view_, 0, static_cast<int>(at.x), static_cast<int>(at.y));
  tool.EraseRubberBand();
  EXPECT_EQ(tool.ends.size(), 1u);

  // An arch reaches its top inside the curve: that point is marked; the
  // ends are not turning points.
  zitem* arch = nullptr;
  allocitem(&arch, ITEM_BEZIER);
  zbezieritem* b = asbezier(arch);
  const zcoord_tag p[4] = {{0, 0}, {0, 40}, {40, 40}, {40, 0}};
  std::copy(p, p + 4, b->p);
  const size_t had = tool.HoverMarks().size();
  tool.AddInflectionMarks(arch);
  ASSERT_EQ(tool.HoverMarks().size(), had + 1);
  EXPECT_NEAR(tool.HoverMarks().back().point.x, 20.0f, 1e-3f);
  EXPECT_NEAR(tool.HoverMarks().back().point.y, 30.0f, 1e-3f);
  EXPECT_EQ(tool.HoverMarks().back().colour, kCentreMarkColour);
  ideleteitem(&arch);
  app_->SetDrawingFlags(flags);
  tool.Stop();
}

TEST_F(SnapSteps, APickOnAnotherLineTypeIsRefusedByName) {
  std::string status;
  ASSERT_TRUE(tool_.PickAt(view_, CCoord(25.0f, 0.0f), &status)) << status;
  const int type = tool_.GetPickedLineType();
  ASSERT_GE(type, 0);
  tool_.SetRequiredLineType(type + 1);
  EXPECT_FALSE(tool_.PickAt(view_, CCoord(25.0f, 0.0f), &status));
  EXPECT_EQ(status, "不是一条周边线");
  tool_.SetRequiredLineType(type);
  EXPECT_TRUE(tool_.PickAt(view_, CCoord(25.0f, 0.0f), &status)) << status;
  // Nothing picked: no line type to tell.
  EXPECT_FALSE(tool_.PickAt(view_, CCoord(50.0f, 40.0f), &status));
  EXPECT_EQ(tool_.GetPickedLineType(), -1);
  tool_.SetRequiredLineType(-1);
}

TEST_F(SnapSteps, UnderTheOverUnderLengthTheToolsItAppliesToPickNoCrossing) {
  struct overundertool : CDragTool {
    overundertool() : CDragTool(25506, 0) {}
  } tool;
  int failed = -1;
  view_->RunCommand("FROM 50,-20 TO 50,20", &failed);
  ASSERT_EQ(failed, 0);
  tool.Start(view_);
  tool.SetWindow(view_);
  const int snaps = GetAppSnapFlags();
  SetAppSnapFlags(0x100);
  const CCoord nearcrossing(50.05f, 0.05f);
  std::string status;
  ASSERT_TRUE(tool.PickAt(view_, nearcrossing, &status)) << status;
  ASSERT_EQ(tool.GetSnapKind(), 6) << tool.PointText();
  overundersettings* over = app_->GetOverUnderSettings();
  const auto saved = over->words.whole(2);
  over->words.setwhole(2, 1);
  EXPECT_TRUE(tool.PickAt(view_, nearcrossing, &status)) << status;
  EXPECT_EQ(tool.GetSnapKind(), 0) << tool.PointText();
  EXPECT_EQ(status, "吸附到  线");
  // A tool outside the list still takes the crossing.
  EXPECT_TRUE(tool_.PickAt(view_, nearcrossing, &status)) << status;
  EXPECT_EQ(tool_.GetSnapKind(), 6) << tool_.PointText();
  over->words.setwhole(2, saved);
  SetAppSnapFlags(snaps);
  tool.Stop();
}

TEST_F(SnapSteps, AGuideCrossingAnAlignmentNearTheCursorIsMarkedAndTaken) {
  zview_tag* zv = view_->GetZView();
  ASSERT_NO_FATAL_FAILURE(AddAlignmentsAt(30.0f, 40.0f));
  // No guide line set for this move: nothing.
  const CCoord near = view_->WorldToDevice(CCoord(30.1f, 7.05f));
  EXPECT_FALSE(tool_.DrawIntersectionMarks(near, nullptr));
  // A level guide at y = 7 crosses the upright one through x = 30.
  tool_.MakeHorizontalGuide(CCoord(0.0f, 5.0f), 2.0f);
  ASSERT_TRUE(tool_.HasGuideLine());
  EXPECT_FLOAT_EQ(tool_.GuideLine().starty, 7.0f);
  EXPECT_FLOAT_EQ(tool_.GuideLine().radius, -1.0f);
  const QImage before = view_->picture().copy();
  {
    qb::desk::ClientDC dc(*view_);
    ASSERT_TRUE(tool_.DrawIntersectionMarks(near, &dc.dc()));
  }
  EXPECT_NE(view_->picture(), before);
  EXPECT_NEAR(tool_.snappoint_.x, 30.0f, 1e-3f);
  EXPECT_NEAR(tool_.snappoint_.y, 7.0f, 1e-3f);
  EXPECT_TRUE(tool_.IsSnapMarkShown());
  {
    qb::desk::ClientDC dc(*view_);
    tool_.MakeHorizontalGuide(CCoord(0.0f, 5.0f), 2.0f);
    tool_.pointaligned_ = false;
    ASSERT_TRUE(tool_.DrawIntersectionMarks(near, &dc.dc()));
  }
  EXPECT_EQ(view_->picture(), before) << "drawn again it is gone";
  // Far from the cursor, or crossing at the guide's own start: nothing.
  tool_.pointaligned_ = false;
  EXPECT_FALSE(tool_.DrawIntersectionMarks(view_->WorldToDevice(CCoord(60.0f, 7.0f)), nullptr));
  tool_.MakeAngleGuide(CCoord(30.0f, 7.0f), 0.7f);
  EXPECT_FALSE(tool_.DrawIntersectionMarks(near, nullptr));
  // An angle guide through (20, 0) at 45 degrees meets x = 30 at y = 10.
  tool_.MakeAngleGuide(CCoord(20.0f, 0.0f), 0.78539816f);
  EXPECT_TRUE(tool_.DrawIntersectionMarks(view_->WorldToDevice(CCoord(30.1f, 10.1f)), nullptr));
  EXPECT_NEAR(tool_.snappoint_.y, 10.0f, 1e-3f);
  zitem* lines = iDeleteAutoHorizVert(zv);
  idelitemlist(&lines);
}

// The guides run from the view's alignment points to the cursor: dotted
// until an alignment is used or where the snap refused it; an erase draws
// what was drawn, even when the core has dropped its alignments since.
TEST_F(SnapSteps, AlignmentGuidesRunToTheCursorAndEraseAsDrawn) {
  zview_tag* zv = view_->GetZView();
  // One automatic alignment line (kind 2: upright through x = 30), from
  // the end point at (30, 40).
  const zgeomline upright = straight(30, 0, 30, 50);
  ASSERT_TRUE(iAddDraftAssistGeom_impl(zv, &upright, {30, 40}, "END((:,1))", 2));
  const CCoord cursor(30.0f, 7.0f);
  std::vector<AlignmentGuide> guides = FindAlignmentGuides(zv, view_, cursor, 0, false);
  ASSERT_EQ(guides.size(), 1u);
  const CCoord from = view_->WorldToDevice(CCoord(30.0f, 40.0f)), to = view_->WorldToDevice(cursor);
  EXPECT_NEAR(guides[0].from.x, from.x, 0.01f);
  EXPECT_NEAR(guides[0].from.y, from.y, 0.01f);
  EXPECT_NEAR(guides[0].to.y, to.y, 0.01f);
  EXPECT_TRUE(guides[0].dotted);
  EXPECT_FALSE(FindAlignmentGuides(zv, view_, cursor, 0, true)[0].dotted);
  EXPECT_TRUE(FindAlignmentGuides(zv, view_, cursor, 0x200, true)[0].dotted);
  EXPECT_TRUE(FindAlignmentGuides(nullptr, view_, cursor, 0, true).empty());

  struct bandtool : picktool {
    bool HasRubberBand() override { return true; }
  } band;
  band.Start(view_);
  band.SetWindow(view_);
  SetAppSnapFlags(0);
  view_->Invalidate(true);
  view_->UpdateWindow();
  const QImage before = view_->picture().copy();
  band.OnMouseMove(view_, 0, static_cast<int>(to.x), static_cast<int>(to.y));
  ASSERT_TRUE(band.IsDrawn());
  const QImage drawn = view_->picture().copy();
  EXPECT_NE(drawn, before);
  // Only the upright guide changed the picture: from above the window down
  // to the cursor, dotted.
  int left = drawn.width(), right = -1, bottom = -1, changed = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x)
      if (drawn.pixel(x, y) != before.pixel(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
        ++changed;
      }
  EXPECT_GE(left, static_cast<int>(from.x) - 1);
  EXPECT_LE(right, static_cast<int>(from.x) + 1);
  EXPECT_NEAR(bottom, to.y, 1.5f);
  EXPECT_GT(changed, 20);
  EXPECT_LT(changed, bottom) << "dotted, not solid";
  zitem* lines = iDeleteAutoHorizVert(zv);
  idelitemlist(&lines);
  band.EraseRubberBand();
  EXPECT_EQ(view_->picture(), before);
  band.Stop();
}

// A guide across the window stays open where the view's alignment guide
// runs on the same line, between the guide's point and the cursor.
TEST_F(SnapSteps, AGuideAcrossTheWindowLeavesTheAlignmentGuideClear) {
  zview_tag* zv = view_->GetZView();
  struct guidetool : picktool {
    using CDragTool::device_;
  } tool;
  tool.Start(view_);
  tool.SetWindow(view_);
  const zgeomline upright = straight(30, 0, 30, 50);
  ASSERT_TRUE(iAddDraftAssistGeom_impl(zv, &upright, {30, 20}, "END((:,1))", 2));
  const CCoord from = view_->WorldToDevice(CCoord(30.0f, 20.0f));
  tool.device_ = view_->WorldToDevice(CCoord(30.0f, -10.0f));
  qb::desk::QtDC dc(800, 600, 0);
  tool.DrawVerticalGuideAt(&dc, tool.device_);
  const int x = static_cast<int>(std::lround(from.x));
  auto drawn = [&](int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) n += (dc.getpixel(x, y) & 0xFFFFFF) != 0 ? 1 : 0;
    return n;
  };
  const int top = static_cast<int>(from.y), bottom = static_cast<int>(tool.device_.y);
  ASSERT_GT(top, 10);
  ASSERT_LT(bottom, 590);
  EXPECT_EQ(drawn(top + 1, bottom - 1), 0) << "open along the alignment guide";
  EXPECT_GT(drawn(0, top - 1), 0);
  EXPECT_GT(drawn(bottom + 1, 600), 0);
  // Without an alignment: edge to edge.
  zitem* lines = iDeleteAutoHorizVert(zv);
  idelitemlist(&lines);
  qb::desk::QtDC plain(800, 600, 0);
  tool.DrawVerticalGuideAt(&plain, tool.device_);
  int n = 0;
  for (int y = top + 1; y < bottom - 1; ++y) n += (plain.getpixel(x, y) & 0xFFFFFF) != 0 ? 1 : 0;
  EXPECT_GT(n, 0);
  tool.Stop();
}

// A tool that is suspended or stopped leaves no folded-view snap line, and
// a stopped one none of the core's automatic alignment lines.
TEST_F(SnapSteps, AToolThatLeavesTakesItsSnapLineAndAlignmentLines) {
  zview_tag* zv = view_->GetZView();
  ASSERT_NO_FATAL_FAILURE(AddAlignmentsAt(30.0f, 40.0f));
  z3dstate* state = foldstate(view_->GetZDoc());
  ASSERT_NE(state, nullptr);
  state->snaplineon = 1;
  tool_.snapline_ = true;
  tool_.Suspend(true);
  EXPECT_EQ(state->snaplineon, 0);
  tool_.Suspend(false);
  state->snaplineon = 1;
  tool_.snapline_ = true;
  tool_.Stop();
  EXPECT_EQ(state->snaplineon, 0);
  EXPECT_FALSE(tool_.IsSnapLineShown());
  zitem* left = iDeleteAutoHorizVert(zv);
  EXPECT_EQ(left, nullptr);
  idelitemlist(&left);
}

// A drawing tool's previews go when it stops, but a viewing tool run over
// it and left again keeps them; every restart ends a wheel gesture.
TEST_F(ToolsInAView, AStoppedToolTakesItsPreviewsAlongButAPanOverItDoesNot) {
  CKMDoc* doc = app_->NewDocumentFile();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CKMView*>(doc->views()[0]);
  ASSERT_NE(view, nullptr);
  view->SetWindowSize(800, 600);
  CViewItemStore* store = view->GetItemStore();
  for (int kind : {12, 0, 8}) view->SetItemList(kind, makerectitems(0, 0, 10, 10, 1), 0, 1);
  ASSERT_TRUE(view->SelectTool(25866));
  key(view, qb::kKeyEscape);
  view->sendmessage(qb::kMsgMouseMove, 0, at(300, 300));
  EXPECT_NE(view->GetToolMgr()->GetCurrentToolId(), 25866);
  for (int kind : {12, 0, 8}) EXPECT_NE(store->GetPlainList(kind), nullptr) << kind;
  {
    picktool tool;
    ASSERT_TRUE(tool.Start(view));
    for (int kind : {12, 0, 8}) view->SetItemList(kind, makerectitems(0, 0, 10, 10, 1), 0, 1);
    tool.Stop();
    for (int kind : {12, 0, 8}) EXPECT_EQ(store->GetPlainList(kind), nullptr) << kind;
  }
  const qb::winrect r = view->clientrect();
  const qb::winpoint s = view->clienttoscreen(qb::winpoint{r.right / 2, r.bottom / 2});
  view->sendmessage(qb::kMsgMouseWheel, static_cast<uintptr_t>(120) << 16, at(s.x, s.y));
  ASSERT_TRUE(view->WheelGestureActive());
  ASSERT_TRUE(view->SelectTool(25521));
  EXPECT_FALSE(view->WheelGestureActive());
}

TEST_F(ToolsInAView, APanDrawsQuicklyWhileItDragsAndEndsInTheWindowUnderTheRelease) {
  CKMDoc* doc = app_->NewDocumentFile();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CKMView*>(doc->views()[0]);
  ASSERT_NE(view, nullptr);
  view->SetWindowSize(800, 600);
  zview_tag* zv = view->GetZView();
  ASSERT_NE(zv, nullptr);
  ASSERT_TRUE(view->SelectTool(25866));
  auto* pan = dynamic_cast<CPanZoomTool*>(view->GetToolMgr()->GetCurrentTool());
  ASSERT_NE(pan, nullptr);
  for (const uint8_t high : {1, 0}) {
    zv->highgraphics = high;
    press(view, 400, 300);
    const int sx = view->GetScrollPosition(0), sy = view->GetScrollPosition(1);
    view->sendmessage(qb::kMsgMouseMove, qb::kButtonLeft, at(420, 310));
    EXPECT_EQ(zv->highgraphics, 0);
    // The scroll bars follow the picture, pixel for pixel.
    EXPECT_EQ(view->GetScrollPosition(0), sx - 20);
    EXPECT_EQ(view->GetScrollPosition(1), sy - 10);
    view->sendmessage(qb::kMsgMouseMove, qb::kButtonLeft, at(415, 318));
    EXPECT_EQ(view->GetScrollPosition(0), sx - 15);
    EXPECT_EQ(view->GetScrollPosition(1), sy - 18);
    release(view, 430, 320);
    EXPECT_EQ(zv->highgraphics, high) << "the view's own drawing is back";
    EXPECT_EQ(pan->State(), 1);
  }

  CZoomWnd* w = CZoomWnd::Create(view, 600, 150, 1, 1.0f, true);
  ASSERT_NE(w, nullptr);
  view->AddCloseUp(w);
  w->showwindow(qb::kShowNormal);
  qb::desk::pumpmessages();
  const qb::winrect r = w->clientrect();
  const qb::winpoint inside = view->screentoclient(w->clienttoscreen(qb::winpoint{r.right / 2, r.bottom / 2}));
  int x = inside.x, y = inside.y;
  ASSERT_EQ(WindowUnderPoint(view, &x, &y), static_cast<CGWnd*>(w));
  // Pressed beside it, released over it.
  const int px = inside.x > 400 ? 100 : 700;
  press(view, px, 550);
  release(view, inside.x, inside.y);
  EXPECT_EQ(pan->Window(), static_cast<CGWnd*>(w));
  EXPECT_EQ(pan->State(), 1);
  // The close-up closed under the tool: it keeps no window that is gone.
  view->CloseAllCloseUps();
  EXPECT_EQ(pan->Window(), nullptr);
  EXPECT_FALSE(pan->IsDrawn());
  key(view, qb::kKeyEscape);
}

TEST_F(ToolsInAView, ADimensionNudgeTargetIsAnAnchorACoordinateOrInALayoutAUnitValue) {
  CKMDoc* doc = app_->NewDocumentFile();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CKMView*>(doc->views()[0]);
  ASSERT_NE(view, nullptr);
  for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50"}) {
    int failed = -1;
    view->RunCommand(line, &failed);
    ASSERT_EQ(failed, 0) << line;
  }
  CSelectTool tool;
  tool.Start(view);
  EXPECT_EQ(tool.PositionText(CCoord(500.0f, 400.25f)), "(500.000,400.250)");
  // Within the selection's extent the core anchors the point to an item.
  CViewSelection* selection = view->GetViewSelection();
  selection->SetKind(1);
  selection->SetFromText("(:,1..2)", nullptr);
  const std::string anchored = tool.PositionText(CCoord(100.0f, 0.0f));
  EXPECT_EQ(anchored, "END(:,1.00)");
  selection->Clear(false);
  const int mode = view->GetZDoc()->docmode;
  view->GetZDoc()->docmode = 3;
  EXPECT_EQ(tool.PositionText(CCoord(100.0f, 0.0f)), "(100.00000*#M,0.00000*#M)");
  view->GetZDoc()->docmode = mode;
  tool.Stop();
}

}  // namespace

// A tool whose cursor point the tests place, and one the over/under
// length applies to.
struct bandpointtool : picktool {
  using CDragTool::device_;
};
struct overundertool : CDragTool {
  overundertool() : CDragTool(25534, 0) {}
};

TEST_F(SnapSteps, ExtensionLinesRunToTheEdgesOpenBetweenTheirPointsAndTheGuide) {
  bandpointtool tool;
  EXPECT_EQ(tool.BeginDrawing(nullptr), 7) << "no view";
  tool.Start(view_);
  tool.SetWindow(view_);
  EXPECT_EQ(tool.BeginDrawing(nullptr), view_->GetSnapKind());
  const qb::colorref black = qb::rgbcolor(0, 0, 0);
  {
    qb::desk::QtDC dc(800, 600, black);
    tool.DrawExtensionLine(&dc, CCoord(300, 200), CCoord(500, 200), 0.0f);
    EXPECT_GT(litinrow(dc, 0, 298, 200), 0);
    EXPECT_EQ(litinrow(dc, 302, 498, 200), 0);
    EXPECT_GT(litinrow(dc, 502, 799, 200), 0);
    // From the start: the gap begins 10 pixels earlier.
    qb::desk::QtDC from(800, 600, black);
    tool.DrawExtensionFromStart(&from, CCoord(300, 200), CCoord(500, 200), 0.0f);
    EXPECT_EQ(litinrow(from, 292, 498, 200), 0);
    EXPECT_GT(litinrow(from, 0, 289, 200), 0);
    // A slanting line: the open stretch lies between the points whichever
    // comes first.
    qb::desk::QtDC slant(800, 600, black);
    const float angle = static_cast<float>(std::atan2(-100.0, 100.0));
    tool.DrawExtensionLine(&slant, CCoord(400, 200), CCoord(300, 300), angle);
    int inside = 0, outside = 0;
    for (int k = 5; k < 95; ++k) inside += litinrow(slant, 300 + k, 300 + k, 300 - k);
    for (int k = 5; k < 95; ++k) outside += litinrow(slant, 200 + k, 200 + k, 400 - k);
    EXPECT_EQ(inside, 0);
    EXPECT_GT(outside, 0);
    tool.DrawExtensionLine(&slant, CCoord(400, 200), CCoord(300, 300), angle);
    qb::desk::QtDC clean(800, 600, black);
    EXPECT_EQ(slant.image(), clean.image()) << "drawn twice, gone";
  }
  // A level guide of the view through (30, 20): the level line is open
  // between the guide's point and the cursor instead, where the guide runs.
  const zgeomline level = straight(0, 20, 100, 20);
  ASSERT_TRUE(iAddDraftAssistGeom_impl(view_->GetZView(), &level, {30, 20}, "END((:,1))", 3));
  const CCoord point = view_->WorldToDevice(CCoord(30, 20));
  ASSERT_GT(point.y, 0.0f);
  tool.device_ = CCoord(point.x + 150, point.y);
  const int y = static_cast<int>(std::lround(point.y));
  qb::desk::QtDC dc(800, 600, black);
  tool.DrawExtensionLine(&dc, CCoord(point.x + 20, point.y), CCoord(point.x + 60, point.y), 0.0f);
  const int px = static_cast<int>(std::lround(point.x));
  EXPECT_EQ(litinrow(dc, px + 2, px + 148, y), 0);
  EXPECT_GT(litinrow(dc, 0, px - 2, y), 0);
  EXPECT_GT(litinrow(dc, px + 152, 799, y), 0);
  tool.Stop();
}

TEST_F(SnapSteps, OverUnderTicksFollowTheSettingsModeForTheToolsItAppliesTo) {
  overundersettings& settings = *app_->GetOverUnderSettings();
  settings.words.setreal(0, 5.0f);
  overundertool tool;
  tool.Start(view_);
  tool.SetWindow(view_);
  const float length = view_->WorldToDeviceLength(5.0f);
  const CCoord a(300, 300), b(500, 300);
  const int over = static_cast<int>(std::lround(a.x + length)), under = static_cast<int>(std::lround(a.x - length));
  const qb::colorref black = qb::rgbcolor(0, 0, 0);
  // A tick is 14 pixels across the direction at the length from a.
  auto tickat = [&](const qb::desk::QtDC& dc, int x) {
    int n = 0;
    for (int dy = -5; dy <= 5; ++dy) n += litinrow(dc, x - 1, x + 1, 300 + dy) > 0 ? 1 : 0;
    return n == 11;
  };
  struct row {
    int enabled, mode;
    bool over, under;
  };
  const row rows[] = {{0, 3, false, false}, {1, 1, true, false}, {1, 2, false, true}, {1, 3, true, true}};
  for (const row& r : rows) {
    settings.words.setwhole(2, r.enabled);
    settings.words.setwhole(3, r.mode);
    qb::desk::QtDC at(800, 600, black), iff(800, 600, black), automatic(800, 600, black);
    tool.DrawOverUnderMarksAt(&at, a, b);
    tool.DrawOverUnderMarksIf(&iff, a, b, 0.0f);
    // Auto takes the direction from b back to a: over and under change
    // sides.
    tool.DrawOverUnderMarksAuto(&automatic, a, b);
    EXPECT_EQ(tickat(at, over), r.over) << r.mode;
    EXPECT_EQ(tickat(at, under), r.under) << r.mode;
    EXPECT_EQ(iff.image(), at.image()) << r.mode;
    EXPECT_EQ(tickat(automatic, under), r.over) << r.mode;
    EXPECT_EQ(tickat(automatic, over), r.under) << r.mode;
  }
  // Another tool never shows them.
  qb::desk::QtDC none(800, 600, black);
  tool_.DrawOverUnderMarks(&none, a, b, 0.0f);
  EXPECT_EQ(litinrow(none, 0, 799, 300), 0);
  tool.Stop();
  settings.words.setwhole(2, 0);
}

TEST_F(SnapSteps, ItemOutlinesBandLinesArcsAndBeziersInWindowPixels) {
  zlineitem line{};
  line.type = ITEM_LINE;
  line.geom = straight(0, 0, 20, 0);
  zlineitem arc{};
  arc.type = ITEM_LINE;
  arc.geom.radius = 10.0f;
  arc.geom.centrex = 50, arc.geom.centrey = 0;
  arc.geom.startx = 60, arc.geom.starty = 0;
  arc.geom.endx = 40, arc.geom.endy = 0;
  arc.geom.sweep = -3.14159f;  // clockwise: the lower half
  zbezieritem bezier{};
  bezier.type = ITEM_BEZIER;
  bezier.p[0] = {80, 0}, bezier.p[1] = {80, 10}, bezier.p[2] = {90, 10}, bezier.p[3] = {90, 0};
  zitem text{};
  text.type = ITEM_TEXT;
  line.next = &arc, arc.next = &bezier, bezier.next = &text;
  const qb::colorref black = qb::rgbcolor(0, 0, 0);
  qb::desk::QtDC dc(800, 600, black);
  auto litnear = [&](float x, float y) {
    const CCoord d = view_->WorldToDevice(CCoord(x, y));
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy)
      n += litinrow(dc, static_cast<int>(std::lround(d.x)) - 1, static_cast<int>(std::lround(d.x)) + 1,
                    static_cast<int>(std::lround(d.y)) + dy);
    return n > 0;
  };
  DrawItemList(&dc, view_, &line);
  EXPECT_TRUE(litnear(10, 0));
  EXPECT_TRUE(litnear(50, -10)) << "the arc's own half";
  EXPECT_FALSE(litnear(50, 10));
  EXPECT_TRUE(litnear(85, 7.5f));
  DrawItemList(&dc, view_, &line);
  EXPECT_EQ(dc.image(), qb::desk::QtDC(800, 600, black).image());
}

TEST_F(SnapSteps, TheLastPasteSelectsNothingWhereNothingWasPasted) {
  CViewSelection unbound;
  EXPECT_EQ(unbound.SelectLastPaste(), 0);
  EXPECT_EQ(view_->GetViewSelection()->SelectLastPaste(), 0);
  EXPECT_TRUE(view_->GetViewSelection()->IsEmpty());
}

// ---------------------------------------------------------------- extensions

class ExtendedPicks : public SnapSteps {
 protected:
  // The core keeps the item extended, as a tool that marks it does.
  void Extend(const char* ref) {
    zenviron env{};
    zitem* item = ilocateitemref(view_->GetZDoc(), view_->GetZView(), ref, &env);
    ASSERT_NE(item, nullptr) << ref;
    CKMPlotHint hint(view_);
    iadd_extend_item(view_->GetZDoc(), view_->GetZView(), hint.GetHintRecord(), item, &env);
    clearmsg();
    ideleteitem(&item);
  }
  int Extended() const {
    int n = 0;
    for (const zextendrec* r = view_->GetZView()->extlist1; r != nullptr; r = r->next) ++n;
    return n;
  }
};

TEST_F(ExtendedPicks, ZoomingClearsTheAidListOnlyAndClearAidsTheExtensionsToo) {
  ASSERT_NO_FATAL_FAILURE(Extend("(:,1)"));
  ASSERT_EQ(Extended(), 1);
  zitem* aid = nullptr;
  const zcoord_tag from{0, 10}, to{100, 10};
  iadditemtolist_impl(&aid, &from, &to);
  view_->SetItemList(2, aid, 0, 0);
  view_->OnZoomToFit();
  EXPECT_EQ(view_->GetItemList(2, 0), nullptr);
  EXPECT_EQ(Extended(), 1) << "a zoom keeps what the tool extended";
  view_->OnClearAids();
  EXPECT_EQ(Extended(), 0);
  // The keyed lists go as a whole.
  zitem* pen = nullptr;
  iadditemtolist_impl(&pen, &from, &to);
  view_->SetItemList(14, pen, 0xFF0000, 3);
  view_->ClearItems(14);
  EXPECT_EQ(view_->GetPenLists(14), nullptr);
}

TEST_F(ExtendedPicks, ClearingTakesTheSnappedItemsOutAndTellsTheHint) {
  int failed = -1;
  view_->RunCommand("move to 0 20", &failed);
  view_->RunCommand("arc through 50 45 to 100 20", &failed);
  ASSERT_EQ(failed, 0);
  std::string status;
  // A straight line's extension reaches anywhere: the hint redraws all.
  ASSERT_NO_FATAL_FAILURE(Extend("(:,1)"));
  ASSERT_EQ(Extended(), 1);
  ASSERT_TRUE(tool_.PickAt(view_, CCoord(99.9f, 0.05f), &status)) << status;
  ASSERT_EQ(tool_.GetSnapKind(), 5) << tool_.PointText();
  ASSERT_EQ(tool_.ExtendItems().size(), 1u);
  CKMPlotHint line(view_);
  tool_.ClearExtendItems(&line);
  EXPECT_EQ(Extended(), 0);
  EXPECT_EQ(line.GetHintRecord()->redrawall, 1);
  EXPECT_TRUE(tool_.ExtendItems().empty());
  // An arc's only adds its area.
  ASSERT_NO_FATAL_FAILURE(Extend("(:,2)"));
  ASSERT_TRUE(tool_.PickAt(view_, CCoord(99.95f, 20.05f), &status)) << status;
  ASSERT_EQ(tool_.GetSnapKind(), 5) << tool_.PointText();
  CKMPlotHint arc(view_);
  tool_.ClearExtendItems(&arc);
  EXPECT_EQ(Extended(), 0);
  EXPECT_EQ(arc.GetHintRecord()->redrawall, 0);
  EXPECT_NE(arc.GetHintRecord()->extents, nullptr);
  // A tool that stops leaves the core's extensions to the next command.
  ASSERT_NO_FATAL_FAILURE(Extend("(:,1)"));
  ASSERT_TRUE(tool_.PickAt(view_, CCoord(99.9f, 0.05f), &status)) << status;
  tool_.Stop();
  EXPECT_TRUE(tool_.ExtendItems().empty());
  EXPECT_EQ(Extended(), 1);
  // The next command through the view tells its current tool, which
  // takes away what its own pick snapped to.
  auto* current = dynamic_cast<CDragTool*>(view_->GetToolMgr()->GetCurrentTool());
  ASSERT_NE(current, nullptr);
  ASSERT_TRUE(current->PickAt(view_, CCoord(99.9f, 0.05f), &status)) << status;
  view_->GetGeometryMgr()->Execute("move to 0 0", false, false, nullptr, false);
  EXPECT_EQ(Extended(), 0);
  EXPECT_TRUE(current->ExtendItems().empty());
}

// The circle a tool draws at the view's snap text stays through repaints
// and goes, where it was drawn, when the tool starts over.
TEST_F(SnapSteps, TheSnapCircleOutlivesARepaintAndGoesAtTheRestart) {
  auto* current = dynamic_cast<CDragTool*>(view_->GetToolMgr()->GetCurrentTool());
  ASSERT_NE(current, nullptr);
  const int id = current->GetId();
  view_->sendmessage(qb::kMsgMouseMove, 0, static_cast<intptr_t>(10 | (10 << 16)));
  ASSERT_NE(current->Window(), nullptr);
  view_->Invalidate(true);
  view_->UpdateWindow();
  const QImage before = view_->picture().copy();
  current->SetViewSnapText("START((:,1))");
  current->DrawViewSnapPoint(false);
  ASSERT_TRUE(current->IsSnapCircleShown());
  const CCoord at = view_->WorldToDevice(CCoord(0.0f, 0.0f));
  const int cx = static_cast<int>(std::lround(at.x)), cy = static_cast<int>(std::lround(at.y));
  auto ring = [&](const QImage& pic) {
    bool differs = false;
    for (int d = -1; d <= 1; ++d) differs = differs || pic.pixel(cx + 7 + d, cy) != before.pixel(cx + 7 + d, cy);
    return differs;
  };
  EXPECT_TRUE(ring(view_->picture()));
  view_->Invalidate(true);
  view_->UpdateWindow();
  EXPECT_TRUE(ring(view_->picture())) << "drawn again after the paint";
  // The line moves away; the circle still goes from where it was.
  int failed = -1;
  view_->RunCommand("trans (:,1) by 0 30", &failed);
  ASSERT_EQ(failed, 0);
  view_->Invalidate(true);
  view_->UpdateWindow();
  const QImage moved = view_->picture().copy();
  ASSERT_TRUE(view_->SelectTool(id));
  EXPECT_FALSE(current->IsSnapCircleShown());
  EXPECT_TRUE(view_->GetSnapText().empty());
  bool left = false;
  for (int d = -1; d <= 1; ++d) left = left || view_->picture().pixel(cx + 7 + d, cy) != moved.pixel(cx + 7 + d, cy);
  EXPECT_TRUE(left) << "the erase took the circle off";
}

namespace {

// Notes what the view tells it of the cursor's rest and of paints.
struct paintlistener : CTool {
  paintlistener() : CTool(25541) {}
  void SetHover(bool on) override { hovers.push_back(on); }
  void OnPaint(CGWnd* window, qb::DeviceContext*) override { painted.push_back(window); }
  void OnPaintWindow(CGWnd* window, qb::DeviceContext* dc) override {
    windows.push_back(window);
    CTool::OnPaintWindow(window, dc);
  }
  std::vector<bool> hovers;
  std::vector<CGWnd*> painted, windows;
};

}  // namespace

TEST_F(ToolsInAView, TheMotionTimerEndsTheHoverAndACloseUpsPaintReachesTheTool) {
  CKMDoc* doc = app_->NewDocumentFile();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CKMView*>(doc->views()[0]);
  ASSERT_NE(view, nullptr);
  view->SetWindowSize(800, 600);
  paintlistener tool;
  ASSERT_TRUE(tool.Start(view));
  view->GetToolMgr()->SetCurrentTool(&tool);
  view->sendmessage(qb::kMsgTimer, 4, 0);
  EXPECT_TRUE(tool.hovers.empty());
  view->sendmessage(qb::kMsgTimer, kMotionTimer, 0);
  EXPECT_EQ(tool.hovers, std::vector<bool>{false});

  CZoomWnd* w = CZoomWnd::Create(view, 200, 150, 1, 1.0f, true);
  ASSERT_NE(w, nullptr);
  view->AddCloseUp(w);
  tool.windows.clear();
  tool.painted.clear();
  w->invalidate(true);
  w->updatewindow();
  // The close-up's paint goes through the paint for another window, which
  // hands it to the tool's paint with the close-up.
  ASSERT_FALSE(tool.windows.empty());
  EXPECT_EQ(tool.windows.front(), static_cast<CGWnd*>(w));
  ASSERT_FALSE(tool.painted.empty());
  EXPECT_EQ(tool.painted.front(), static_cast<CGWnd*>(w));
  // The view's own paint is the tool's paint alone.
  tool.windows.clear();
  tool.painted.clear();
  view->invalidate(true);
  view->updatewindow();
  EXPECT_TRUE(tool.windows.empty());
  ASSERT_FALSE(tool.painted.empty());
  EXPECT_EQ(tool.painted.front(), static_cast<CGWnd*>(view));
  view->CloseAllCloseUps();
  view->GetToolMgr()->SetCurrentTool(nullptr);
}
