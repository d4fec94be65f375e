// The design views' selection tool: its move texts, and moves made by
// dragging the selection in a view.
#include <QDir>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "buildpaths.h"
#include "app/cadview.h"
#include "app/closeups.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/toolmgr.h"
#include "app/viewselection.h"
#include "core/geom/handlepoints.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "iface/items.h"
#include "korvid/cmdoptions.h"
#include "core/model/view.h"
#include "iface/selectionqueries.h"
#include "core/model/selfilter.h"
#include "platform/base/resources.h"
#include "platform/qt/cursors.h"
#include "platform/qt/messages.h"
#include "tests/tools/toolsfixture.h"
#include "tools/selecttoolnew.h"
#include "ui/common/util/formatting.h"
#include "ui/props/guipropsheet.h"
#include "app/viewtools.h"

namespace {

TEST(SelMoveText, Forms) {
  SelMoveInput in;
  in.sel = "(:,1)";
  in.press = CCoord(10, 10);
  in.cursor = CCoord(30, 15);
  EXPECT_EQ(SelMoveCommandText(in), "trans (:,1) group by 20.0000*#M 5.0000*#M");
  in.copy = true;
  in.shift = true;
  in.vertical = false;
  EXPECT_EQ(SelMoveCommandText(in), "dup (:,1) group by 20.0000*#M 0.0");
  in.vertical = true;
  EXPECT_EQ(SelMoveCommandText(in), "dup (:,1) group by 0.0 5.0000*#M");
  in = SelMoveInput();
  in.sel = "(:,1)";
  in.pointsnap = in.fromnamed = true;
  in.from = "END((:,1))";
  in.point = "START((:,2))";
  EXPECT_EQ(SelMoveCommandText(in), "trans (:,1) from END((:,1)) group pos START((:,2))");
  in.shift = in.vertical = true;
  EXPECT_EQ(SelMoveCommandText(in), "trans (:,1) group by y yord(START((:,2)))-yord(END((:,1)))");
  in.unit = 25.4f;
  in.shift = false;
  in.fromnamed = false;
  in.press = CCoord(25.4f, 0);
  EXPECT_EQ(SelMoveCommandText(in), "trans (:,1) group by xord(START((:,2)))-1.0000*#I yord(START((:,2)))-0.0000*#I");
}

// A turn that ends where it began builds nothing, unless it copies.
TEST(SelCommandTexts, NoTurnBuildsNoRotation) {
  SelBox box;
  box.left = 0, box.right = 100, box.bottom = 0, box.top = 50;
  for (const float angle : {0.0f, 6.2831850f, 0.000005f}) {
    SCOPED_TRACE(angle);
    EXPECT_EQ(TransformCommandText("(:,1)", box, 1024, CCoord(), angle, false, true, false), "");
    const std::string copied = TransformCommandText("(:,1)", box, 1024, CCoord(), angle, true, true, false);
    EXPECT_EQ(copied.rfind("group about handle(`(:,1)`, 5) rot ", 0), 0u) << copied;
  }
}

// Every form of command the selection tool and its editors write, built by
// the tool's own functions, run by the console on a box of four lines
// (100 by 50 from the origin) and a line from (200,0) to (300,0): the core
// takes each one and the points end where the edit put them.
TEST(SelCommandTexts, TheConsoleRunsEveryForm) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / ("selcommandtexts_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  SelBox box;
  box.left = 0, box.right = 100, box.bottom = 0, box.top = 50;
  const std::string sel = "(:,1..4)", line = "(:,5)";
  auto moved = [](SelMoveInput in) {
    in.sel = "(:,1..4)";
    return SelMoveCommandText(in);
  };
  SelMoveInput plain;
  plain.press = CCoord(10, 10), plain.cursor = CCoord(30, 15);
  SelMoveInput named = plain;
  named.fromnamed = named.pointsnap = true;
  named.from = "END((:,1))", named.point = "START((:,5))";
  SelMoveInput namedy = named, namedx = named;
  namedy.shift = namedy.vertical = true;
  namedx.shift = true;
  SelMoveInput snaponly = named, fromonly = named, copy = plain, inch = plain;
  snaponly.fromnamed = false;
  fromonly.pointsnap = false;
  copy.copy = true;
  inch.unit = 25.4f, inch.press = CCoord(0, 0), inch.cursor = CCoord(25.4f, 50.8f);
  const struct {
    std::string text;  // the statement
    std::string point;  // the point asked for
    float x, y;        // where it is
  } cases[] = {
      // The rotation handle: a quarter turn about the box's centre.
      {"trans " + sel + " " + TransformCommandText(sel, box, 1024, CCoord(), 1.5707964f, false, true, false),
       "START(1)", 75, -25},
      {"dup " + sel + " " + TransformCommandText(sel, box, 1024, CCoord(), 1.5707964f, true, true, true),
       "START(6)", 75, -25},
      // A corner: scaled about the opposite corner.
      {"trans " + sel + " " + TransformCommandText(sel, box, 10, CCoord(50, -25), 0, false, true, false), "START(1)",
       0, -25},
      // The right edge past the left one with Shift: a mirror about the left edge.
      {"trans " + sel + " " + TransformCommandText(sel, box, 2, MirrorFit(box, 2, CCoord(-170, 0)), 0, false, true, false),
       "END(1)", -100, 0},
      // A box without width or height of its own: the anchor as a point.
      {"trans " + sel + " " + TransformCommandText(sel, box, 6, CCoord(100, 0), 0, false, false, true), "END(1)", 200,
       0},
      // The line's angle handle: a quarter turn about its middle.
      {"trans " + line + " " + LineTurnCommandText(line, 1.5707964f, false), "START(5)", 250, -50},
      {"trans " + line + " " + LineTurnCommandText(line, -0.7853982f, true), "END(5)", 285.3553f, -35.3553f},
      // The texts the edits start from: a point of the box, the line's middle.
      {"PRINT 'n'", HandleText(sel, 9), 100, 0},
      {"PRINT 'n'", HandleText(line, 5), 250, 0},
      // An end of the line moved by the line editor.
      {MovePointCommandText(line, "END((:,5))", false, "", CCoord(0, 30), 1.0f), "END(5)", 300, 30},
      {MovePointCommandText(line, "END((:,5))", true, "START((:,2))", CCoord(), 1.0f), "END(5)", 100, 0},
      {MovePointCommandText(line, "(300,0)", false, "", CCoord(25.4f, -50.8f), 25.4f), "END(5)", 325.4f, -50.8f},
      // The mover's forms.
      {moved(plain), "START(1)", 20, 5},
      {moved(named), "START(1)", 100, 0},
      {moved(namedy), "START(1)", 0, 0},
      {moved(namedx), "START(1)", 100, 0},
      {moved(snaponly), "START(1)", 190, -10},
      {moved(fromonly), "START(1)", -70, 15},
      {moved(copy), "START(6)", 20, 5},
      {moved(inch), "START(1)", 25.4f, 50.8f},
      // An arrow key's nudge.
      {NudgeCommandText(sel, 1, -1, 0.5f, 1.0f), "START(1)", 0.5f, -0.5f},
      // A dimension of the bottom side moved; dimension lines extended to a
      // point and onto another dimension (taken, the box staying).
      {"distance START(1) END(1) at 0 extend (50,-20) CP\n" +
           DimensionMoveCommandText(DimensionMove::kPosition, "(:,6)", "(50,-40)", false),
       "POSITION(6)", 50, -40},
      {"distance START(1) END(1) at 0 extend (50,-20) CP\ndistance START(3) END(3) at 0 extend (50,80) CP\n" +
           DimensionMoveCommandText(DimensionMove::kExtend, "(:,6),(:,7)", "(50,-60)", true) + "\n" +
           DimensionMoveCommandText(DimensionMove::kExtend, "(:,7)", "position((:,6))", false),
       "START(1)", 0, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const fs::path file = dir / ("case" + std::to_string(++n) + ".cmd");
    {
      std::ofstream out(file, std::ios::binary);
      out << "FROM 0,0 TO 100,0\nTO 100,50\nTO 0,50\nTO 0,0\nFROM 200,0 TO 300,0\n" << c.text << "\n";
      out << "PRINT 'at ',NUMTEXT(XORD(" << c.point << "),1,4,0),' ',NUMTEXT(YORD(" << c.point << "),1,4,0)\n";
    }
    const std::string cmd = "cd '" + dir.string() + "' && QUORBYX_REGISTRY_DIR='" + (dir / "reg").string() + "' '" +
                            QB_KORVID_PROGRAM + "' '" + file.string() + "' </dev/null >out 2>&1";
    const int status = std::system(cmd.c_str());
    std::ifstream in(dir / "out", std::ios::binary);
    const std::string output((std::istreambuf_iterator<char>(in)), {});
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    const size_t at = output.find("at ");
    ASSERT_NE(at, std::string::npos) << output;
    float x = 0, y = 0;
    std::istringstream(output.substr(at + 3)) >> x >> y;
    EXPECT_NEAR(x, c.x, 1e-3f) << output;
    EXPECT_NEAR(y, c.y, 1e-3f) << output;
  }
  fs::remove_all(dir);
}

class SelectToolNew : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    draw("FROM 0,0 TO 100,0");
    view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
    ASSERT_TRUE(view_->SelectTool(25520));
    ASSERT_NE(tool(), nullptr);
  }
  CSelectToolNew* tool() { return dynamic_cast<CSelectToolNew*>(view_->GetToolMgr()->GetCurrentTool()); }
  CCoord dev(float x, float y) { return view_->WorldToDevice(CCoord(x, y)); }
  void press(CCoord d, uint32_t mods = 0) {
    move(static_cast<int>(d.x), static_cast<int>(d.y), mods);
    view_->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft | mods, at(static_cast<int>(d.x), static_cast<int>(d.y)));
  }
  void drag(CCoord d, uint32_t mods = 0) {
    view_->sendmessage(qb::kMsgMouseMove, qb::kButtonLeft | mods, at(static_cast<int>(d.x), static_cast<int>(d.y)));
  }
  void release(CCoord d, uint32_t mods = 0) {
    view_->sendmessage(qb::kMsgLButtonUp, mods, at(static_cast<int>(d.x), static_cast<int>(d.y)));
  }
  std::string all() const {
    std::string s;
    for (const std::string& r : ran_) s += r + "\n";
    return s;
  }
};

TEST_F(SelectToolNew, APressOnAnItemSelectsAndMovesIt) {
  ASSERT_TRUE(view_->GetViewSelection()->IsEmpty());
  press(dev(30, 0));
  EXPECT_FALSE(view_->GetViewSelection()->IsEmpty());
  ASSERT_TRUE(tool()->IsMoving());
  ran_.clear();
  drag(dev(30, 40));
  release(dev(30, 40));
  EXPECT_FALSE(tool()->IsMoving());
  EXPECT_EQ(runs("loggeom 'trans ").size(), 1u) << all();
  EXPECT_EQ(runs("beginundo").size(), 1u) << all();
}

// A press that snaps to a point of an item moves from that point by its
// name; a press elsewhere moves by the distance the cursor went.
TEST_F(SelectToolNew, AMoveFromANamedPointGoesByItsName) {
  // An upright line crosses the bottom one at (50, 0).
  draw("FROM 50,-20 TO 50,20");
  struct Case {
    float x;
    bool named;
  } cases[] = {{50.2f, true}, {30.0f, false}};
  for (const Case& c : cases) {
    view_->GetViewSelection()->Clear(true);
    SCOPED_TRACE(c.x);
    press(dev(c.x, 0.0f));
    ASSERT_TRUE(tool()->IsMoving());
    ran_.clear();
    drag(dev(c.x + 7.0f, 33.0f));
    release(dev(c.x + 7.0f, 33.0f));
    const auto moved = runs("loggeom 'trans ");
    ASSERT_EQ(moved.size(), 1u) << all();
    EXPECT_EQ(moved[0].find("COORD"), std::string::npos) << moved[0];
    EXPECT_EQ(moved[0].find("xord(") != std::string::npos, c.named) << moved[0];
    ASSERT_TRUE(RunFrameCommand(57643));  // undo
  }
}

// While an arc moves, its centre is one of the points that may snap.
TEST_F(SelectToolNew, AMovedArcOffersItsCentreToSnap) {
  draw("FROM 10,0 arc through 50 40 to 90 0");
  const uint32_t flags = GetKMApp()->GetDrawingFlags();
  GetKMApp()->SetDrawingFlags(0x4 | 0x8);
  // Away from the box's handles.
  const CCoord on(50.0f + 40.0f * 0.70710678f, 40.0f * 0.70710678f);
  press(dev(on.x, on.y));
  ASSERT_TRUE(tool()->IsMoving());
  drag(dev(on.x, on.y));
  bool centre = false;
  for (int i = 1; i < tool()->GetHoverPointCount(); ++i) {
    const CCoord c = tool()->GetCursorWorldPoint(i);
    centre = centre || std::hypot(c.x - 50.0f, c.y) < 1.0f;
  }
  EXPECT_TRUE(centre) << tool()->GetHoverPointCount();
  key(qb::kKeyEscape);
  GetKMApp()->SetDrawingFlags(flags);
}

// Every marked point of a moved selection may snap however many there are:
// the ends and middles of its lines and the centre of a text's box, taken
// anew at each move with the one nearest the cursor first.
TEST_F(SelectToolNew, EveryMarkedPointOfAMovedSelectionMaySnap) {
  for (int i = 0; i < 30; ++i) {
    const std::string x = std::to_string(i * 3);
    draw(("FROM " + x + ",20 TO " + x + ",40").c_str());
  }
  draw("TEXT \"abc\" POSITION COORD(50,70)");
  view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  const uint32_t flags = GetKMApp()->GetDrawingFlags();
  GetKMApp()->SetDrawingFlags(0x4 | 0x8);
  ASSERT_TRUE(view_->GetViewSelection()->SelectInRect(-50, -50, 200, 200, false));
  zitem* items = nullptr;
  igetselitems(view_->GetZDoc(), view_->GetZView(), view_->GetViewSelection()->Record(), &items);
  clearmsg();
  zcoord_tag corners[4];
  CCoord textcentre;
  for (const zitem* i = items; i != nullptr; i = i->next)
    if (i->type == ITEM_TEXT && itemboxcorners(i, corners)) {
      const zcoord_tag c = boxhandlepoint(corners, 4);
      textcentre = CCoord(c.x, c.y);
    }
  if (items != nullptr) idelitemlist(&items);
  auto pixel = [&](float x, float y) {
    const CCoord d = dev(x, y);
    return view_->DeviceToWorld(CCoord(static_cast<float>(static_cast<int>(d.x)), static_cast<float>(static_cast<int>(d.y))));
  };
  press(dev(30, 0));
  ASSERT_TRUE(tool()->IsMoving());
  drag(dev(37, -11));
  const CCoord from = pixel(30, 0), cursor = pixel(37, -11);
  const CCoord shift(cursor.x - from.x, cursor.y - from.y);
  // 30 lines of three points each, the text's centre; the bottom line's
  // ends and middle too.
  EXPECT_GE(tool()->GetHoverPointCount(), 1 + 30 * 3 + 1 + 3) << tool()->GetHoverPointCount();
  bool text = false;
  float last = -1.0f;
  for (int i = 1; i < tool()->GetHoverPointCount(); ++i) {
    const CCoord c = tool()->GetCursorWorldPoint(i);
    const CCoord at(c.x - shift.x, c.y - shift.y);
    text = text || std::hypot(at.x - textcentre.x, at.y - textcentre.y) < 0.01f;
    const float d = std::hypot(at.x - cursor.x, at.y - cursor.y);
    EXPECT_GE(d + 1e-3f, last) << i;
    last = d;
  }
  EXPECT_GT(textcentre.y, 60.0f);
  EXPECT_TRUE(text);
  key(qb::kKeyEscape);
  GetKMApp()->SetDrawingFlags(flags);
}

// A restart (Escape while idle, or the tool chosen again) leaves the
// selection as the user made it.
// The restart gives the keys back to the view (through its frame) and puts
// back the idle snapping.
TEST_F(SelectToolNew, ARestartKeepsTheSelection) {
  press(dev(30, 0));
  release(dev(30, 0));
  ASSERT_FALSE(view_->GetViewSelection()->IsEmpty());
  const int snaps = GetAppSnapFlags();
  SetAppSnapFlags(0x700);
  CMainFrame* mainframe = view_->GetMainFrame();
  ASSERT_NE(mainframe, nullptr);
  mainframe->setfocus();
  ASSERT_NE(qb::desk::getfocus(), view_->GetHwnd());
  tool()->Restart();
  EXPECT_FALSE(view_->GetViewSelection()->IsEmpty());
  EXPECT_FALSE(tool()->IsMoving());
  EXPECT_EQ(GetAppSnapFlags(), 0x2CFFE);
  EXPECT_EQ(qb::desk::getfocus(), view_->GetHwnd());
  SetAppSnapFlags(snaps);
}

// A press on an item away from the selection selects that item alone, with
// Ctrl (the copy key here) too, and starts moving it.
TEST_F(SelectToolNew, APressAwayFromTheSelectionTakesTheItemThereAlone) {
  draw("FROM 0,60 TO 100,60");
  view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  auto selected = [&]() {
    zitem* items = nullptr;
    igetselitems(view_->GetZDoc(), view_->GetZView(), view_->GetViewSelection()->Record(), &items);
    clearmsg();
    std::vector<float> ys;
    for (const zitem* i = items; i != nullptr; i = i->next) ys.push_back(itemstartpoint(i).y);
    if (items != nullptr) idelitemlist(&items);
    return ys;
  };
  for (const uint32_t mods : {0u, static_cast<uint32_t>(qb::kModControl)}) {
    SCOPED_TRACE(mods);
    view_->GetViewSelection()->Clear(true);
    press(dev(30, 0));
    key(qb::kKeyEscape);
    ASSERT_EQ(selected(), std::vector<float>{0.0f});
    ASSERT_FALSE(tool()->IsMoving());
    press(dev(30, 60), mods);
    EXPECT_EQ(selected(), std::vector<float>{60.0f});
    EXPECT_TRUE(tool()->IsMoving());
    key(qb::kKeyEscape);
  }
  // Away from any item the selection stays until the release; a window
  // drawn with Ctrl replaces it too.
  const uint32_t ctrl = qb::kModControl;
  press(dev(-2, 30), ctrl);
  EXPECT_EQ(selected(), std::vector<float>{60.0f});
  EXPECT_FALSE(tool()->IsMoving());
  drag(dev(102, -3), ctrl);
  release(dev(102, -3), ctrl);
  EXPECT_EQ(selected(), std::vector<float>{0.0f});
}

// The press's pick of an item reaches as far as the pick tolerance, also
// beyond the core's own aperture: within it the item is taken and moved at
// once; beyond it the press starts a window.
TEST_F(SelectToolNew, APressPicksWithinThePickTolerance) {
  snapsettings* snap = GetKMApp()->GetSnapSettings();
  const int saved = snap->whole(0);
  const zview_tag* zv = view_->GetZView();
  const float aperture =
      view_->WorldToDeviceLength(gcmdoptions.cursortolerance / (zv->scale > 0.0f ? zv->scale : 1.0f));
  const int away = static_cast<int>(std::ceil(std::fmax(aperture, 4.0f))) + 4;
  for (const int pixels : {away - 3, away + 6}) {
    SCOPED_TRACE(pixels);
    snap->setwhole(0, pixels);
    view_->GetViewSelection()->Clear(true);
    const CCoord on = dev(30, 0);
    const CCoord at(on.x, on.y - static_cast<float>(away));
    press(at);
    EXPECT_EQ(tool()->IsMoving(), pixels > away);
    EXPECT_EQ(view_->GetViewSelection()->IsEmpty(), pixels < away);
    release(at);
    key(qb::kKeyEscape);
  }
  snap->setwhole(0, saved);
}

TEST_F(SelectToolNew, EscapeAndTheRightButtonCancelAMove) {
  press(dev(30, 0));
  ASSERT_TRUE(tool()->IsMoving());
  drag(dev(30, 40));
  ran_.clear();
  key(qb::kKeyEscape);
  EXPECT_FALSE(tool()->IsMoving());
  release(dev(30, 40));
  EXPECT_TRUE(runs("loggeom 'trans ").empty()) << all();
  press(dev(30, 0));
  ASSERT_TRUE(tool()->IsMoving());
  drag(dev(30, 40));
  view_->sendmessage(qb::kMsgRButtonDown, 0, at(10, 10));
  view_->sendmessage(qb::kMsgRButtonUp, 0, at(10, 10));
  EXPECT_FALSE(tool()->IsMoving());
  release(dev(30, 40));
  EXPECT_TRUE(runs("loggeom 'trans ").empty()) << all();
  EXPECT_EQ(view_->GetToolMgr()->GetCurrentToolId(), 25520);
}

// A double click on the selection opens its property sheet and leaves no
// edit running; elsewhere it only returns the tool to idle.
TEST_F(SelectToolNew, ADoubleClickOnTheSelectionOpensItsSheet) {
  const struct {
    CCoord at;
    bool sheet;
  } cases[] = {{CCoord(30, 0), true}, {CCoord(30, 40), false}};
  for (const auto& c : cases) {
    if (CGuiPropSheet* sheet = FindSelectionSheet()) sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
    CViewSelection* s = view_->GetViewSelection();
    s->SetKind(1);
    s->SetFromText("(:,1)", nullptr);
    const CCoord d = dev(c.at.x, c.at.y);
    press(d);
    release(d);
    view_->sendmessage(qb::kMsgLButtonDblClk, qb::kButtonLeft, at(static_cast<int>(d.x), static_cast<int>(d.y)));
    EXPECT_FALSE(tool()->IsMoving()) << c.at.y;
    ran_.clear();
    release(d);
    CGuiPropSheet* sheet = FindSelectionSheet();
    EXPECT_EQ(sheet != nullptr && sheet->isvisible(), c.sheet) << c.at.y;
    EXPECT_FALSE(tool()->IsMoving()) << c.at.y;
    EXPECT_TRUE(runs("loggeom 'trans ").empty()) << all();
  }
  if (CGuiPropSheet* sheet = FindSelectionSheet()) sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
}

// One dimension moves its dimension line to the cursor; with Shift held
// while dragging it is extended there. Its preview is the dimension laid out anew.
TEST_F(SelectToolNew, ADimensionMovesItsLineNotTheItems) {
  draw("distance START(1) END(1) at 0 extend (50,-20) CP");
  draw("FROM 0,100 TO 100,100");
  draw("distance START(3) END(3) at 0 extend (50,80) CP");
  view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  const struct {
    const char* sel;
    uint32_t mods;
    float from, to;
    const char* command;
  } cases[] = {{"(:,2)", 0, -20, -40, "loggeom 'change (:,2) level 0 to position "},
               {"(:,4)", qb::kModShift, 80, 60, "loggeom 'change (:,4) level 0 to extend "}};
  for (const auto& c : cases) {
    CViewSelection* s = view_->GetViewSelection();
    s->SetKind(1);
    s->SetFromText(c.sel, nullptr);
    // Shift at the press would start a window: it is taken during the drag.
    press(dev(50, c.from));
    ASSERT_TRUE(tool()->IsMoving()) << c.sel;
    ran_.clear();
    // The first move takes the start preview away; the second shows the drag.
    drag(dev(50, c.to + 1), c.mods);
    drag(dev(50, c.to), c.mods);
    const zitem* preview = tool()->PreviewItems();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->type >= ITEM_DIM1 && preview->type <= ITEM_DIM4) << preview->type;
    release(dev(50, c.to), c.mods);
    EXPECT_EQ(runs(c.command).size(), 1u) << all();
    EXPECT_TRUE(runs("loggeom 'trans ").empty()) << all();
    EXPECT_FALSE(tool()->IsMoving());
  }
}

// A single dimension offers no handles: a press where its box would have
// one grabs the dimension itself.
TEST_F(SelectToolNew, ADimensionHasNoBoxHandles) {
  draw("distance START(1) END(1) at 0 extend (50,-20) CP");
  view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  CViewSelection* s = view_->GetViewSelection();
  s->SetKind(1);
  s->SetFromText("(:,2)", nullptr);
  tool()->ClassifySelection();
  const SelBox box = tool()->Box();
  ASSERT_GT(box.width(), 0.005f);
  for (const CCoord corner : {CCoord(box.left, box.top), CCoord(box.right, box.bottom)}) {
    press(dev(corner.x, corner.y));
    EXPECT_EQ(tool()->Handle(), 0);
    key(qb::kKeyEscape);
    release(dev(corner.x, corner.y));
  }
  EXPECT_FALSE(tool()->HandlesShown());
}

// Extended onto another dimension, the dimension line goes where that one
// lies; released over the dimension pressed on, it goes to the cursor.
TEST_F(SelectToolNew, AnExtendedDimensionTakesTheDimensionItIsReleasedOn) {
  draw("distance START(1) END(1) at 0 extend (50,-20) CP");
  draw("FROM 0,100 TO 100,100");
  draw("distance START(3) END(3) at 0 extend (50,80) CP");
  view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  const struct {
    float to;
    const char* command;
  } cases[] = {{-30, "loggeom 'change (:,2) level 0 to extend "},
               {80, "loggeom 'change (:,2) level 0 to extend position(4)'"}};
  for (const auto& c : cases) {
    CViewSelection* s = view_->GetViewSelection();
    s->SetKind(1);
    s->SetFromText("(:,2)", nullptr);
    press(dev(50, -20));
    ASSERT_TRUE(tool()->IsMoving());
    ran_.clear();
    drag(dev(50, c.to + 1), qb::kModShift);
    drag(dev(50, c.to), qb::kModShift);
    release(dev(50, c.to), qb::kModShift);
    const auto done = runs(c.command);
    ASSERT_EQ(done.size(), 1u) << all();
    if (c.to < 0) { EXPECT_EQ(done[0].find("position("), std::string::npos) << done[0]; }
  }
}

// A window or a click selects what the view shows: straight lines hidden
// by the view's mode are left out.
TEST_F(SelectToolNew, AWindowOrAClickSelectsOnlyWhatTheViewShows) {
  const struct {
    bool shown;
    bool click;
  } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
  for (const auto& c : cases) {
    view_->GetViewSelection()->Clear(false);
    view_->GetZView()->viewfilter.kindflags[SELF_STRAIGHT] = c.shown ? 1 : 0;
    const CCoord from = c.click ? dev(50, 0) : dev(-20, -20), to = c.click ? from : dev(120, 20);
    press(from);
    // A press on a line it selected starts moving it: no release needed.
    if (!c.click) drag(to), release(to);
    EXPECT_EQ(!view_->GetViewSelection()->IsEmpty(), c.shown) << c.shown << c.click;
    key(qb::kKeyEscape);
    EXPECT_TRUE(runs("loggeom 'trans ").empty());
  }
  view_->GetZView()->viewfilter.kindflags[SELF_STRAIGHT] = 1;
}

TEST(SelTransformText, Forms) {
  SelBox b;
  b.left = 0, b.right = 100, b.bottom = 0, b.top = 50;
  // The right edge dragged past the left with Shift: exactly a mirror.
  const CCoord d = MirrorFit(b, 2, CCoord(-170.0f, 0.0f));
  EXPECT_FLOAT_EQ(d.x, -200.0f);
  EXPECT_EQ(TransformCommandText("(:,1)", b, 2, d, 0, false, true, false),
            "group about handle(`(:,1)`, 4) stretch -1.000000, 1.000000");
  // A corner: equal factors scale about the opposite corner (10 - n).
  EXPECT_EQ(TransformCommandText("(:,1)", b, 10, CCoord(50.0f, -25.0f), 0, false, true, false),
            "group about handle(`(:,1)`, 1) scale 1.500000");
  EXPECT_EQ(TransformCommandText("(:,1)", b, 6, CCoord(100.0f, 0.0f), 0, false, false, true),
            "group about (0.000000,0.000000) stretch 2.000000, 1.000000 HORIZ");
  // Nothing changed: no command, unless copying.
  EXPECT_EQ(TransformCommandText("(:,1)", b, 10, CCoord(0, 0), 0, false, true, false), "");
  EXPECT_EQ(TransformCommandText("(:,1)", b, 10, CCoord(0, 0), 0, true, true, false),
            "group about handle(`(:,1)`, 1) scale 1.000000");
  EXPECT_EQ(TransformCommandText("(:,1)", b, 1024, CCoord(0, 0), 0.0f, false, true, false), "");
  EXPECT_EQ(TransformCommandText("(:,1)", b, 1024, CCoord(0, 0), 0.0f, true, true, false),
            "group about handle(`(:,1)`, 5) rot 0.000000");
  EXPECT_EQ(TransformCommandText("(:,1)", b, 1024, CCoord(0, 0), 1.5707964f, false, true, false),
            "group about handle(`(:,1)`, 5) rot 90.000000");
  const int kinds[] = {5, 4, 6, 1, 1024, 2, 9, 8, 10, 3};
  const int numbers[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(HandleNumber(kinds[i]), numbers[i]) << kinds[i];
  EXPECT_EQ(OppositeHandle(5), 10);
  EXPECT_EQ(OppositeHandle(4), 8);
  EXPECT_EQ(OppositeHandle(1024), 0);
}

TEST_F(SelectToolNew, TheRotationHandleTurnsTheBoxAboutItsCentre) {
  for (const char* line : {"TO 100,50", "TO 0,50", "TO 0,0"}) draw(line);
  CViewSelection* s = view_->GetViewSelection();
  s->SetKind(1);
  s->SetFromText("(:,1..4)", nullptr);
  // A single line has no box handles.
  const CCoord right = dev(100, 25);
  const CCoord handle(right.x + 50.0f, right.y);
  EXPECT_EQ(tool()->HitHandle(view_->DeviceToWorld(handle)), 1024);
  EXPECT_EQ(tool()->HitHandle(CCoord(100, 50)), 6);
  EXPECT_EQ(tool()->HitHandle(CCoord(50, 25)), 0);
  press(handle);
  ASSERT_EQ(tool()->Handle(), 1024);
  ran_.clear();
  const CCoord up = dev(50, 25 + 60);
  drag(up);
  release(up);
  const auto turned = runs("loggeom 'trans (:,1..4) group about handle(`(:,1..4)`, 5) rot ");
  ASSERT_EQ(turned.size(), 1u) << all();
  const float degrees = std::stof(turned[0].substr(turned[0].find(" rot ") + 5));
  EXPECT_NEAR(degrees, 90.0f, 1.0f) << turned[0];
  EXPECT_FALSE(tool()->IsMoving());
}

TEST_F(SelectToolNew, CtrlOnTheRotationHandleCopies) {
  for (const char* line : {"TO 100,50", "TO 0,50", "TO 0,0"}) draw(line);
  CViewSelection* s = view_->GetViewSelection();
  s->SetKind(1);
  s->SetFromText("(:,1..4)", nullptr);
  const CCoord right = dev(100, 25);
  const CCoord handle(right.x + 50.0f, right.y);
  press(handle, qb::kModControl);
  ASSERT_EQ(tool()->Handle(), 1024);
  ran_.clear();
  const CCoord up = dev(50, 25 + 60);
  drag(up, qb::kModControl);
  release(up, qb::kModControl);
  EXPECT_EQ(runs("loggeom 'dup (:,1..4) group about handle(`(:,1..4)`, 5) rot ").size(), 1u) << all();
  EXPECT_EQ(view_->GetToolFlag(), 0);
  // The copies are the selection afterwards.
  std::string text;
  view_->GetViewSelection()->GetText(&text);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find("1..4"), std::string::npos) << text;
}

TEST_F(SelectToolNew, ArrowKeysNudgeTheSelection) {
  CViewSelection* s = view_->GetViewSelection();
  s->SetKind(1);
  s->SetFromText("(:,1)", nullptr);
  ran_.clear();
  for (int i = 0; i < 5; ++i) key(qb::kKeyRight);
  EXPECT_EQ(runs("loggeom 'trans (:,1)").size(), 5u) << all();
}

TEST_F(SelectToolNew, OneLineGetsNoBoxHandles) {
  CViewSelection* s = view_->GetViewSelection();
  s->SetKind(1);
  s->SetFromText("(:,1)", nullptr);
  EXPECT_TRUE(tool()->IsSingleLine());
  press(dev(100, 0));
  EXPECT_EQ(tool()->Handle(), 0);
}

TEST(LineEditText, MovePointForms) {
  EXPECT_EQ(MovePointCommandText("(:,1)", "END((:,1))", true, "START((:,2))", CCoord(0, 0), 1.0f),
            "MOVEPOINT (:,1) FROM END((:,1)) POS START((:,2))");
  EXPECT_EQ(MovePointCommandText("(:,1)", "END((:,1))", false, "", CCoord(25.4f, -50.8f), 25.4f),
            "MOVEPOINT (:,1) FROM END((:,1)) BY 1.0000*#I -2.0000*#I");
  EXPECT_EQ(MovePointCommandText("(:,1)", "(1,2)", false, "", CCoord(3, 0), 1.0f),
            "MOVEPOINT (:,1) FROM (1,2) BY 3.0000*#M 0.0000*#M");
  // The angle handle: a quarter turn from the start, off the middle.
  const CCoord h = AngleHandleOffset(CCoord(0, 0), CCoord(100, 0), 50.0f);
  EXPECT_FLOAT_EQ(h.x, 50.0f);
  EXPECT_FLOAT_EQ(std::fabs(h.y), 50.0f);
}

class LineEditor : public SelectToolNew {
 protected:
  void SetUp() override {
    SelectToolNew::SetUp();
    CViewSelection* s = view_->GetViewSelection();
    s->SetKind(1);
    s->SetFromText("(:,1)", nullptr);
  }
};

TEST_F(LineEditor, DraggingAnEndMovesIt) {
  EXPECT_EQ(tool()->HitLineHandle(CCoord(100, 0)), 2);
  EXPECT_EQ(tool()->HitLineHandle(CCoord(0, 0)), 1);
  EXPECT_EQ(tool()->HitLineHandle(CCoord(50, 0)), 0);
  press(dev(100, 0));
  ASSERT_EQ(tool()->LineHandle(), 2);
  ran_.clear();
  drag(dev(100, 30));
  release(dev(100, 30));
  const auto moved = runs("loggeom 'MOVEPOINT 1 FROM ");
  ASSERT_EQ(moved.size(), 1u) << all();
  EXPECT_NE(moved[0].find(" BY "), std::string::npos) << moved[0];
  EXPECT_EQ(tool()->LineHandle(), 0);
}

TEST(LineEditSnap, AnEndSnapsOntoItsLineItsPerpendicularOrARightAngle) {
  // The line from (0, 0) to (100, 0) at 30 degrees; its end is dragged.
  const CCoord fixed(0, 0), handle(86.60254f, 50.0f);
  const float step = 15.0f * 0.01745329f, tol = 2.0f, reach = 4.0f;
  const struct {
    CCoord cursor;
    bool shift, marked;
    CCoord out;
  } cases[] = {
      // Near the line's own direction, farther out: onto it.
      {CCoord(120.0f, 72.3f), false, true, CCoord(121.31f, 70.04f)},
      // Near its perpendicular.
      {CCoord(-26.0f, 44.0f), false, true, CCoord(-25.55f, 44.26f)},
      // Near a right angle from the x axis (not the line's course).
      {CCoord(1.0f, 60.0f), false, true, CCoord(0.0f, 60.0f)},
      // Near 45 degrees: the angle step does not hold an end.
      {CCoord(50.0f, 51.0f), false, false, CCoord(50.0f, 51.0f)},
      // Nowhere near: the cursor itself.
      {CCoord(60.0f, 41.0f), false, false, CCoord(60.0f, 41.0f)},
      // Shift: onto the nearest right angle from the x axis.
      {CCoord(90.0f, 1.0f), true, true, CCoord(90.0f, 0.0f)},
      {CCoord(90.0f, 30.0f), true, false, CCoord(90.0f, 30.0f)},
  };
  for (const auto& c : cases) {
    bool marked = false;
    const CCoord p = SnapLineEnd(fixed, handle, c.cursor, step, tol, reach, c.shift, &marked);
    EXPECT_EQ(marked, c.marked) << c.cursor.x << "," << c.cursor.y;
    EXPECT_NEAR(p.x, c.out.x, 0.1f) << c.cursor.x << "," << c.cursor.y;
    EXPECT_NEAR(p.y, c.out.y, 0.1f) << c.cursor.x << "," << c.cursor.y;
  }
}

// An end's edit holds the mouse from the press to the release and names
// the line and its start point as the pick among the selected items gives
// them; the angle handle starts with both guides.
TEST_F(LineEditor, AnEditHoldsTheMouseAndStartsFromTheLinesOwnEnd) {
  press(dev(100, 0));
  ASSERT_EQ(tool()->LineHandle(), 2);
  EXPECT_EQ(qb::desk::getcapture(), view_->handle());
  ran_.clear();
  drag(dev(100, 30));
  release(dev(100, 30));
  const auto moved = runs("loggeom 'MOVEPOINT 1 FROM END(1) ");
  ASSERT_EQ(moved.size(), 1u) << all();
  EXPECT_NE(qb::desk::getcapture(), view_->handle());
  int failed = -1;
  EXPECT_NEAR(view_->EvaluateReal("yord(end(1))", &failed), 30.0f, 0.5f);
  EXPECT_EQ(failed, 0);

  // The line now ends where it was dragged to.
  const CCoord handle = AngleHandleOffset(dev(0, 0), dev(100, 30), 50.0f);
  press(handle);
  ASSERT_EQ(tool()->LineHandle(), 1024);
  EXPECT_EQ(tool()->GetAlignMode(), 1536);
  key(qb::kKeyEscape);
  release(handle);
  EXPECT_NE(qb::desk::getcapture(), view_->handle());
}

// Dragged a little off the line's course the end stays on it: the line
// only grows, by the length shown.
TEST_F(LineEditor, AnEndDraggedAlongTheLineKeepsItsCourse) {
  press(dev(100, 0));
  ASSERT_EQ(tool()->LineHandle(), 2);
  ran_.clear();
  const CCoord c = dev(130, 0);
  drag(CCoord(c.x, c.y - 2));
  EXPECT_TRUE(tool()->LineEndSnapped()) << tool()->LineEnd().x << "," << tool()->LineEnd().y;
  EXPECT_FLOAT_EQ(tool()->LineEnd().y, 0.0f);
  release(CCoord(c.x, c.y - 2));
  const auto moved = runs("loggeom 'MOVEPOINT 1 FROM ");
  ASSERT_EQ(moved.size(), 1u) << all();
  const size_t by = moved[0].find(" BY ");
  ASSERT_NE(by, std::string::npos) << moved[0];
  EXPECT_NE(moved[0].find("*#M 0.0000*#M"), std::string::npos) << moved[0];
  const float dx = std::strtof(moved[0].c_str() + by + 4, nullptr);
  const std::string shown = FormatLengthForUnits(dx, 0);
  EXPECT_NEAR(dx, std::strtof(shown.c_str(), nullptr), 1e-4f) << moved[0];
}

// The angle handle turns the line about its middle in steps counted from
// the handle's own direction, and draws the turn beside it.
TEST_F(LineEditor, TheAngleHandleTurnsInStepsFromItsDirection) {
  const CCoord handle = AngleHandleOffset(dev(0, 0), dev(100, 0), 50.0f);
  ASSERT_EQ(tool()->HitLineHandle(view_->DeviceToWorld(handle)), 1024);
  press(handle);
  ASSERT_EQ(tool()->LineHandle(), 1024);
  ran_.clear();
  // A quarter turn to the left, two pixels off.
  const CCoord c = dev(50, 0);
  const QImage before = view_->picture().copy();
  drag(CCoord(c.x - 100.0f, c.y + 2.0f));
  EXPECT_NEAR(tool()->Angle(), 1.5707964f, 1e-5f);
  EXPECT_NE(view_->picture(), before);
  EXPECT_TRUE(view_->picture().save(QString(QB_TEST_OUTPUT_DIR) + "/selecthandles-lineangle.png"));
  release(CCoord(c.x - 100.0f, c.y + 2.0f));
  EXPECT_EQ(runs("loggeom 'trans (:,1) GROUP ABOUT HANDLE(`(:,1)`, 5) ROT 90.000000").size(), 1u) << all();
}

// Keys typed on the view while an end is dragged go into the length
// prompt, which shows them at once; Enter or the release takes the value.
TEST_F(LineEditor, KeysTypedOnTheViewGoIntoTheLengthPrompt) {
  const struct {
    const char* what;
    std::vector<uint32_t> keys;
    bool release;  // the release takes the value, not Enter
    float from;    // where the end starts (the line's end moves each time)
  } cases[] = {
      {"Enter", {'5', '0', qb::kKeyReturn}, false, 100},
      {"Backspace, then the release", {'7', qb::kKeyBack, '5', '0'}, true, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    press(dev(c.from, 0));
    ASSERT_EQ(tool()->LineHandle(), 2);
    drag(dev(c.from + 30, 0));
    ran_.clear();
    for (uint32_t k : c.keys) key(k);
    CPrompt& length = tool()->LengthPrompt();
    if (c.release) {
      EXPECT_TRUE(length.IsVisible()) << "the typed value shows while the button is held";
      EXPECT_EQ(length.Edit().text(), "50");
      EXPECT_TRUE(runs("loggeom").empty()) << all();
      release(dev(c.from + 30, 0));
    }
    const auto moved = runs("loggeom 'MOVEPOINT 1 FROM ");
    ASSERT_EQ(moved.size(), 1u) << all();
    EXPECT_NE(moved[0].find(" BY 50.0000*#M 0.0000*#M"), std::string::npos) << moved[0];
    EXPECT_FALSE(tool()->IsMoving());
    EXPECT_FALSE(length.IsVisible());
  }
}

// Short of twice the pick tolerance the end does not move yet, but while
// the button is held the dimension shows how far the cursor has gone.
TEST_F(LineEditor, AShortDragShowsItsLengthWhileTheButtonIsHeld) {
  // Room round the line for the label.
  draw("FROM -100,-100 TO 250,100");
  view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  const float pixels = std::fmax(2.0f, view_->GetValue(22039));
  const CCoord end = dev(100, 0);
  press(end);
  ASSERT_EQ(tool()->LineHandle(), 2);
  const QImage before = view_->picture().copy();
  const int up = static_cast<int>(std::lround(1.5f * pixels));
  drag(CCoord(end.x, end.y - static_cast<float>(up)));
  const QImage now = view_->picture();
  QDir().mkpath(QB_TEST_OUTPUT_DIR);
  EXPECT_TRUE(now.save(QString(QB_TEST_OUTPUT_DIR) + "/lineeditor-shortdrag.png"));
  // Off the line's own course (where its extension is drawn), beyond the
  // cursor's marks.
  int changed = 0;
  for (int y = 0; y < now.height(); ++y)
    for (int x = 0; x < now.width(); ++x) {
      if (std::fabs(static_cast<float>(y) - end.y) <= 3.0f) continue;
      if (std::hypot(x - end.x, y - (end.y - static_cast<float>(up))) <= 12.0f) continue;
      if (now.pixel(x, y) != before.pixel(x, y)) ++changed;
    }
  EXPECT_GT(changed, 20) << "no length label";
  ran_.clear();
  release(CCoord(end.x, end.y - static_cast<float>(up)));
  EXPECT_TRUE(runs("loggeom 'MOVEPOINT").empty()) << all();
  EXPECT_FALSE(tool()->IsMoving());
}

TEST_F(LineEditor, CtrlCopiesTheLineThenMovesTheCopysEnd) {
  press(dev(100, 0), qb::kModControl);
  ASSERT_EQ(tool()->LineHandle(), 2);
  ran_.clear();
  drag(dev(100, 30), qb::kModControl);
  release(dev(100, 30), qb::kModControl);
  ASSERT_EQ(runs("loggeom 'dup (:,1) ").size(), 1u) << all();
  const auto moved = runs("loggeom 'MOVEPOINT ");
  ASSERT_EQ(moved.size(), 1u) << all();
  EXPECT_EQ(moved[0].find("MOVEPOINT (:,1) "), std::string::npos) << moved[0];
  EXPECT_EQ(moved[0].find("MOVEPOINT 1 "), std::string::npos) << moved[0];
  EXPECT_EQ(runs("beginundo").size(), 1u) << all();
  EXPECT_EQ(ran_.back(), "endundo") << all();
  // The copy is the selection now, not the line it was copied from.
  std::string selected;
  view_->GetViewSelection()->GetText(&selected);
  EXPECT_FALSE(selected.empty());
  EXPECT_NE(selected, "(:,1)");
  EXPECT_NE(moved[0].find("MOVEPOINT " + selected + " "), std::string::npos) << selected << " / " << moved[0];
  // One undo takes the copy away and selects the line again.
  ASSERT_EQ(view_->Undo(false, false, true), 0);
  view_->GetViewSelection()->GetText(&selected);
  EXPECT_EQ(selected, "(:,1)");
}

// With Ctrl the angle handle turns a copy of the line, which is then the
// selection; the line itself stays where it was.
TEST_F(LineEditor, CtrlTurnsACopyWhichIsThenSelected) {
  const CCoord handle = AngleHandleOffset(dev(0, 0), dev(100, 0), 50.0f);
  press(handle, qb::kModControl);
  ASSERT_EQ(tool()->LineHandle(), 1024);
  ran_.clear();
  const CCoord c = dev(50, 0);
  drag(CCoord(c.x - 100.0f, c.y + 2.0f), qb::kModControl);
  release(CCoord(c.x - 100.0f, c.y + 2.0f), qb::kModControl);
  ASSERT_EQ(runs("loggeom 'dup (:,1) GROUP ABOUT HANDLE(`(:,1)`, 5) ROT 90.000000").size(), 1u) << all();
  std::string selected;
  view_->GetViewSelection()->GetText(&selected);
  EXPECT_FALSE(selected.empty());
  EXPECT_NE(selected, "(:,1)");
  int failed = 0;
  EXPECT_NEAR(view_->EvaluateReal("yord(END((:,1)))", &failed), 0.0f, 0.01f);
  EXPECT_EQ(failed, 0);
  // The selection is the turned copy: upright through the line's middle.
  zitem* items = nullptr;
  igetselitems(view_->GetZDoc(), view_->GetZView(), view_->GetViewSelection()->Record(), &items);
  clearmsg();
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->next, nullptr);
  ASSERT_EQ(items->type, ITEM_LINE);
  const zgeomline& g = static_cast<const zlineitem*>(items)->geom;
  EXPECT_NEAR(g.startx, 50.0f, 0.01f);
  EXPECT_NEAR(g.endx, 50.0f, 0.01f);
  EXPECT_NEAR(std::fabs(g.endy - g.starty), 100.0f, 0.01f);
  idelitemlist(&items);
}

// Every cursor of the selection tool (and the move tool's copy cross) is a
// picture of its own: the copy and adding variants never look like the
// plain ones.
TEST(SelectCursors, EachVariantHasItsOwnPicture) {
  const struct {
    uint32_t plain, variant;
  } pairs[] = {{613, 12819},   {12808, 12814}, {12809, 12821}, {12810, 12818}, {12811, 12816},
               {12813, 12817}, {12812, 12815}, {12809, 12820}, {12809, 12822}, {12820, 12822},
               {194, 12541}};
  for (const auto& p : pairs) {
    const qb::res::cursorresource* a = qb::res::cursor(p.plain);
    const qb::res::cursorresource* b = qb::res::cursor(p.variant);
    ASSERT_NE(a, nullptr) << p.plain;
    ASSERT_NE(b, nullptr) << p.variant;
    EXPECT_EQ(qb::desk::Cursor::load(p.variant).kind(), qb::desk::Cursor::shape::resource) << p.variant;
    const auto pa = qb::res::image(a->image), pb = qb::res::image(b->image);
    ASSERT_FALSE(pa.empty()) << p.plain;
    ASSERT_FALSE(pb.empty()) << p.variant;
    EXPECT_FALSE(std::equal(pa.begin(), pa.end(), pb.begin(), pb.end())) << p.plain << " " << p.variant;
    // The variants point where the plain cursor points.
    EXPECT_EQ(a->hotx, b->hotx) << p.variant;
    EXPECT_EQ(a->hoty, b->hoty) << p.variant;
  }
}

TEST(CornerLock, StepsOfFiftyPercentLockWithinTheTolerance) {
  SelBox b;
  b.left = 0, b.right = 100, b.bottom = 0, b.top = 50;
  const CCoord press(100, 0);  // the bottom-right corner, anchored top-left
  struct {
    CCoord cursor;
    bool shift, marked;
    float dx, dy;
    bool xlocked, ylocked;
  } cases[] = {
      {{150.8f, -24.4f}, false, false, 50.0f, -25.0f, true, true},     // 150 % both ways
      {{149.2f, -40.0f}, false, false, 50.0f, -40.0f, true, false},    // only the width
      {{130.0f, -0.6f}, false, false, 30.0f, 0.0f, false, true},       // only the height (100 %)
      {{130.0f, -10.0f}, false, false, 30.0f, -10.0f, false, false},   // no step near
      {{150.8f, -24.4f}, false, true, 50.8f, -24.4f, false, false},    // snapped to a mark: no lock
      {{130.0f, -40.0f}, true, false, 30.0f, -15.0f, false, false},    // Shift keeps 2:1 by the width
      {{160.0f, -5.0f}, true, false, 10.0f, -5.0f, false, false},      // ... or by the height
  };
  for (const auto& c : cases) {
    const CornerDrag d = LockCorner(b, 10, press, c.cursor, 2.0f, c.shift, c.marked);
    EXPECT_NEAR(d.delta.x, c.dx, 1e-3f) << c.cursor.x << "," << c.cursor.y;
    EXPECT_NEAR(d.delta.y, c.dy, 1e-3f) << c.cursor.x << "," << c.cursor.y;
    EXPECT_EQ(d.xlocked, c.xlocked) << c.cursor.x << "," << c.cursor.y;
    EXPECT_EQ(d.ylocked, c.ylocked) << c.cursor.x << "," << c.cursor.y;
  }
  // An axis aligned with other geometry keeps its aligned place and counts
  // as locked; the other axis still locks onto its step.
  const struct {
    bool xaligned, yaligned;
    float dx, dy;
  } aligned[] = {{true, false, 50.8f, -25.0f}, {false, true, 50.0f, -24.4f}, {true, true, 50.8f, -24.4f}};
  for (const auto& a : aligned) {
    const CornerDrag d = LockCorner(b, 10, press, CCoord(150.8f, -24.4f), 2.0f, false, false, a.xaligned, a.yaligned);
    EXPECT_NEAR(d.delta.x, a.dx, 1e-3f) << a.xaligned << a.yaligned;
    EXPECT_NEAR(d.delta.y, a.dy, 1e-3f) << a.xaligned << a.yaligned;
    EXPECT_TRUE(d.xlocked && d.ylocked) << a.xaligned << a.yaligned;
  }
  // The top-left corner grows up and left: the factors stay positive.
  const CornerDrag tl = LockCorner(b, 5, CCoord(0, 50), CCoord(-99.3f, 100.6f), 2.0f, false, false);
  EXPECT_FLOAT_EQ(tl.sx, 2.0f);
  EXPECT_FLOAT_EQ(tl.sy, 2.0f);
  EXPECT_EQ(FactorText(-1.5f).find("150"), 0u);
  EXPECT_EQ(FactorText(1.5f).substr(FactorText(1.5f).size() - 2), " %");
}

class SelectHandles : public SelectToolNew {
 protected:
  void SetUp() override {
    SelectToolNew::SetUp();
    // A 100 x 50 box of four lines.
    for (const char* line : {"TO 100,50", "TO 0,50", "TO 0,0"}) draw(line);
    // A line well below leaves room for the handles beside the box.
    draw("FROM -100,-100 TO 250,-100");
    view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
    clean_ = view_->picture().copy();
  }
  void select(const char* text) {
    CViewSelection* s = view_->GetViewSelection();
    s->SetKind(1);
    s->SetFromText(text, nullptr);
    view_->invalidate();
    view_->updatewindow();
    // The picture with the selection shown, without the handles.
    tool()->HideHandles();
    clean_ = view_->picture().copy();
    tool()->ShowHandles();
  }
  // A pixel of the picture within one of a window point differs from the
  // clean picture.
  bool marked(CCoord p, int reach = 1) {
    const QImage now = view_->picture();
    const int x = static_cast<int>(std::lround(p.x)), y = static_cast<int>(std::lround(p.y));
    for (int dx = -reach; dx <= reach; ++dx)
      for (int dy = -reach; dy <= reach; ++dy)
        if (now.valid(x + dx, y + dy) && now.pixel(x + dx, y + dy) != clean_.pixel(x + dx, y + dy)) return true;
    return false;
  }
  QImage clean_;
};

TEST_F(SelectHandles, TheBoxAndItsHandlesComeAndGoWithTheSelection) {
  select("(:,1..4)");
  ASSERT_TRUE(tool()->HandlesShown());
  const CCoord tl = dev(0, 50), br = dev(100, 0), mr = dev(100, 25);
  // A square 3 pixels round each handle, the rotation circle 8 pixels
  // round the point 50 pixels right of the middle of the right edge.
  EXPECT_TRUE(marked(CCoord(tl.x - 3, tl.y - 3)));
  EXPECT_TRUE(marked(CCoord(br.x + 3, br.y + 3)));
  EXPECT_TRUE(marked(CCoord(mr.x + 50 + 8, mr.y)));
  EXPECT_FALSE(marked(CCoord(mr.x + 30, mr.y + 20)));
  QDir().mkpath(QB_TEST_OUTPUT_DIR);
  EXPECT_TRUE(view_->picture().save(QString(QB_TEST_OUTPUT_DIR) + "/selecthandles-box.png"));
  // A repaint keeps them whole.
  view_->invalidate();
  view_->updatewindow();
  EXPECT_TRUE(marked(CCoord(tl.x - 3, tl.y - 3)));
  tool()->HideHandles();
  EXPECT_TRUE(view_->picture() == clean_) << "drawn twice, gone";
  tool()->ShowHandles();
  // A move hides them; after it they are drawn round the moved box.
  press(dev(25, 50));
  ASSERT_TRUE(tool()->IsMoving());
  EXPECT_FALSE(tool()->HandlesShown());
  release(dev(25, 50));
  key(qb::kKeyEscape);
  EXPECT_TRUE(tool()->HandlesShown());
  EXPECT_TRUE(marked(CCoord(br.x + 3, br.y + 3)));
}

// A paint during a move gives back the drag's band and the start preview
// it wiped: the picture is as before, and the cancel's erase leaves
// nothing behind.
TEST_F(SelectHandles, ARepaintDuringAMoveKeepsItsBand) {
  select("(:,5)");
  press(dev(50, -100));
  ASSERT_TRUE(tool()->IsMoving());
  drag(dev(60, -90));
  drag(dev(70, -80));
  const QImage moving = view_->picture().copy();
  view_->invalidate();
  view_->updatewindow();
  EXPECT_TRUE(view_->picture() == moving);
  key(qb::kKeyEscape);
  EXPECT_FALSE(tool()->IsMoving());
  tool()->HideHandles();
  EXPECT_TRUE(view_->picture() == clean_);
}

// Each edit asks for its own alignment guides on every move, and the
// rotation takes none; idle the tool aligns nothing, and the hovered
// item's marks are kept away from its picks.
TEST_F(SelectHandles, EachEditWantsItsOwnGuides) {
  select("(:,1..4)");
  snapsettings& snap = *GetKMApp()->GetSnapSettings();
  const uint32_t saved19 = snap.w[19], saved20 = snap.w[20];
  snap.w[19] = snap.w[20] = 1;
  EXPECT_NE(tool()->GetMarkerFlags() & 1, 0u);
  EXPECT_FALSE(tool()->IsAlignmentEnabled()) << "idle";
  const CCoord mr = dev(100, 25);
  struct row {
    CCoord at;
    int mode;
    bool aligned;
    const char* what;
  };
  const row rows[] = {{mr, 1024, true, "right edge"},
                      {dev(50, 50), 512, true, "top edge"},
                      {CCoord(mr.x + 50, mr.y), 1536, false, "rotation"},
                      {dev(25, 50), 0, true, "move"}};
  for (const row& r : rows) {
    press(r.at);
    ASSERT_TRUE(tool()->IsMoving()) << r.what;
    drag(CCoord(r.at.x + 7, r.at.y + 5));
    EXPECT_EQ(tool()->GetAlignMode(), r.mode) << r.what;
    EXPECT_EQ(tool()->IsAlignmentEnabled(), r.aligned) << r.what;
    key(qb::kKeyEscape);
    release(r.at);
    EXPECT_FALSE(tool()->IsMoving()) << r.what;
  }
  snap.w[19] = 0;
  press(mr);
  drag(CCoord(mr.x + 7, mr.y + 5));
  EXPECT_FALSE(tool()->IsAlignmentEnabled()) << "the application's switch off";
  key(qb::kKeyEscape);
  release(mr);
  snap.w[19] = saved19, snap.w[20] = saved20;
}

// A press that starts a move shows the selection where it is; the first
// move of the cursor takes that away and the drag's preview follows from
// the next one. A cancel leaves nothing of it behind.
TEST_F(SelectHandles, TheStartPreviewShowsUntilTheFirstMove) {
  select("(:,5)");
  const CCoord on = dev(0, -100);
  press(dev(50, -100));
  ASSERT_TRUE(tool()->IsMoving());
  EXPECT_TRUE(tool()->StartPreviewShown());
  EXPECT_TRUE(marked(on));
  key(qb::kKeyEscape);
  EXPECT_FALSE(tool()->StartPreviewShown());
  EXPECT_FALSE(marked(on, 2)) << "a cancel erases it";
  release(dev(50, -100));
  press(dev(50, -100));
  ASSERT_TRUE(tool()->StartPreviewShown());
  ran_.clear();
  drag(dev(50, -60));
  EXPECT_FALSE(tool()->StartPreviewShown());
  EXPECT_EQ(tool()->PreviewItems(), nullptr);
  EXPECT_FALSE(marked(on, 2));
  drag(dev(50, -50));
  ASSERT_NE(tool()->PreviewItems(), nullptr);
  EXPECT_TRUE(marked(dev(0, -50)));
  release(dev(50, -50));
  EXPECT_EQ(runs("loggeom 'trans (:,5) group by ").size(), 1u) << all();
}

TEST_F(SelectHandles, OneLineShowsItsEndsAndAngleHandle) {
  select("(:,1)");
  ASSERT_TRUE(tool()->HandlesShown());
  const CCoord s = dev(0, 0), e = dev(100, 0);
  EXPECT_TRUE(marked(CCoord(e.x + 3, e.y + 3)));
  const CCoord h = AngleHandleOffset(s, e, 50.0f);
  EXPECT_TRUE(marked(CCoord(h.x, h.y - 8)) || marked(CCoord(h.x, h.y + 8)));
  EXPECT_TRUE(view_->picture().save(QString(QB_TEST_OUTPUT_DIR) + "/selecthandles-line.png"));
  // A window selection round the box replaces them by the box's.
  press(dev(-20, -20));
  drag(dev(120, 70));
  release(dev(120, 70));
  EXPECT_TRUE(tool()->HandlesShown());
  EXPECT_TRUE(marked(CCoord(dev(100, 25).x + 58, dev(100, 25).y)));
  tool()->HideHandles();
  EXPECT_TRUE(view_->picture() == clean_);
}

TEST_F(SelectHandles, ARightClickOnAHandleOpensNoMenu) {
  select("(:,1..4)");
  const CCoord br = dev(100, 0), far = dev(50, 25);
  EXPECT_TRUE(tool()->CancelOrHitHandle(view_, 0, static_cast<int>(br.x), static_cast<int>(br.y)));
  EXPECT_FALSE(tool()->CancelOrHitHandle(view_, 0, static_cast<int>(far.x), static_cast<int>(far.y)));
  // During a window selection the menu is the view's, over a handle too,
  // and the selection goes on.
  press(dev(-20, -20), qb::kModShift);
  ASSERT_EQ(tool()->State(), 1);
  EXPECT_FALSE(tool()->CancelOrHitHandle(view_, 0, static_cast<int>(br.x), static_cast<int>(br.y)));
  EXPECT_EQ(tool()->State(), 1);
  release(dev(-20, -20), qb::kModShift);
  EXPECT_EQ(tool()->State(), 0);
}

// Shift does not keep a press off a handle: the edit starts and Shift then
// shapes it; away from the handles Shift starts a window that adds.
TEST_F(SelectHandles, AShiftPressOnAHandleStartsItsEdit) {
  select("(:,1..4)");
  press(dev(100, 25), qb::kModShift);
  EXPECT_EQ(tool()->Handle(), 2);
  EXPECT_TRUE(tool()->IsMoving());
  key(qb::kKeyEscape);
  EXPECT_FALSE(tool()->IsMoving());
  release(dev(100, 25), qb::kModShift);
  press(dev(-20, -20), qb::kModShift);
  EXPECT_FALSE(tool()->IsMoving());
  EXPECT_EQ(tool()->State(), 1);
  release(dev(-20, -20), qb::kModShift);
}

TEST_F(SelectHandles, ACornerNearOneAndAHalfTimesScalesExactly) {
  select("(:,1..4)");
  press(dev(100, 0));
  ASSERT_EQ(tool()->Handle(), 10);
  ran_.clear();
  // One pixel off the 150 % corner.
  const CCoord c = dev(150, -25);
  drag(CCoord(c.x + 1, c.y - 1));
  EXPECT_TRUE(tool()->Corner().xlocked);
  EXPECT_TRUE(tool()->Corner().ylocked);
  EXPECT_TRUE(view_->picture().save(QString(QB_TEST_OUTPUT_DIR) + "/selecthandles-corner.png"));
  release(CCoord(c.x + 1, c.y - 1));
  EXPECT_EQ(runs("loggeom 'trans (:,1..4) group about handle(`(:,1..4)`, 1) scale 1.500000").size(), 1u) << all();
}

TEST(SelTransformPreview, OneScaleOrAStretchFollowingOneAxis) {
  const SelBox box{0.0f, 100.0f, 50.0f, 0.0f};
  const struct {
    int kind;
    CCoord delta;
    StretchPreview::Mode mode;
    float fixed;
  } cases[] = {
      {10, CCoord(50, -25), StretchPreview::kScale, 1.0f},    // 150 % both ways
      {2, CCoord(30, 0), StretchPreview::kFollowY, 1.3f},     // x fixed at 1.3
      {1, CCoord(-30, 0), StretchPreview::kFollowY, 1.3f},
      {4, CCoord(0, 25), StretchPreview::kFollowX, 1.5f},     // y fixed at 1.5
      {5, CCoord(-100, 0), StretchPreview::kFollowY, 2.0f},
      {6, CCoord(0, 50), StretchPreview::kFollowX, 2.0f},
      {9, CCoord(-100, 0), StretchPreview::kFollowX, 1.0f},
      {10, CCoord(100, 0), StretchPreview::kFollowX, 1.0f},
  };
  for (const auto& c : cases) {
    const StretchPreview p = StretchPreviewFor(box, c.kind, c.delta, false);
    EXPECT_EQ(p.mode, c.mode) << c.kind;
    EXPECT_NEAR(p.fixed, c.fixed, 1e-5f) << c.kind;
    const CCoord a = BoxHandlePoint(box, OppositeHandle(c.kind), 0.0f);
    EXPECT_FLOAT_EQ(p.anchor.x, a.x) << c.kind;
    EXPECT_FLOAT_EQ(p.anchor.y, a.y) << c.kind;
  }
  // The bottom-left corner's x runs away from its anchor leftwards: the
  // stretch follows the cursor mirrored about the anchor, unless Shift.
  const StretchPreview p9 = StretchPreviewFor(box, 9, CCoord(-100, 0), false);
  EXPECT_FLOAT_EQ(p9.point.x, 300.0f);
  EXPECT_FLOAT_EQ(p9.point.y, 0.0f);
  EXPECT_FLOAT_EQ(StretchPreviewFor(box, 9, CCoord(-100, 0), true).point.x, -100.0f);
}

TEST(SelTransformRounding, WhatTheUserSawIsWhatRuns) {
  // One decimal shown.
  auto shown = [](float v, int) { return std::round(v * 10.0f) / 10.0f; };
  const SelBox box{0.0f, 100.0f, 50.0f, 0.0f};
  const struct {
    int kind;
    CCoord delta;
    bool xlocked, ylocked;
    float unit;
    CCoord out;
  } cases[] = {
      {2, CCoord(30.04f, 7.0f), false, false, 1.0f, CCoord(30.0f, 7.0f)},    // only the dragged axis
      {8, CCoord(3.0f, -12.36f), false, false, 1.0f, CCoord(3.0f, -12.4f)},
      {2, CCoord(25.43f, 0.0f), false, false, 25.4f, CCoord(25.4f, 0.0f)},  // in the document's units
      // 137.46 % and 124.69 %: the percentages are what is rounded.
      {10, CCoord(37.46f, -12.345f), false, false, 1.0f, CCoord(37.5f, -12.35f)},
      {10, CCoord(37.46f, -12.345f), true, false, 1.0f, CCoord(37.46f, -12.35f)},
      {9, CCoord(-37.46f, -12.345f), false, true, 1.0f, CCoord(-37.5f, -12.345f)},
      {1024, CCoord(1.234f, 5.678f), false, false, 1.0f, CCoord(1.234f, 5.678f)},
  };
  for (const auto& c : cases) {
    const CCoord d = RoundedTransformDelta(box, c.kind, c.delta, c.xlocked, c.ylocked, c.unit, +shown);
    EXPECT_NEAR(d.x, c.out.x, 1e-3f) << c.kind << " " << c.delta.x;
    EXPECT_NEAR(d.y, c.out.y, 1e-3f) << c.kind << " " << c.delta.y;
  }
}

// An edge stretches the box along its own axis only, in the preview as in
// the command, by the offset the user saw.
TEST_F(SelectHandles, AnEdgeStretchesAlongItsAxisByTheShownOffset) {
  select("(:,1..4)");
  press(dev(100, 25));
  ASSERT_EQ(tool()->Handle(), 2);
  ran_.clear();
  const CCoord c = dev(137.3f, 25);
  drag(CCoord(c.x, c.y - 9));
  float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
  int lines = 0;
  for (const zitem* it = tool()->PreviewItems(); it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const zgeomline& g = static_cast<const zlineitem*>(it)->geom;
    left = std::min({left, g.startx, g.endx});
    right = std::max({right, g.startx, g.endx});
    bottom = std::min({bottom, g.starty, g.endy});
    top = std::max({top, g.starty, g.endy});
    ++lines;
  }
  ASSERT_EQ(lines, 4);
  // The offset is written as a dimension from the handle along the drag.
  EXPECT_TRUE(marked(dev(118, 25), 4));
  EXPECT_TRUE(view_->picture().save(QString(QB_TEST_OUTPUT_DIR) + "/selecthandles-edge.png"));
  EXPECT_NEAR(left, 0.0f, 0.01f);
  EXPECT_GT(right, 130.0f);
  EXPECT_NEAR(bottom, 0.0f, 0.01f) << "the height is kept";
  EXPECT_NEAR(top, 50.0f, 0.01f) << "the height is kept";
  release(CCoord(c.x, c.y - 9));
  const auto stretched = runs("loggeom 'trans (:,1..4) group about handle(`(:,1..4)`, 4) stretch ");
  ASSERT_EQ(stretched.size(), 1u) << all();
  const std::string shown = FormatLengthForUnits(right - 100.0f, 0);
  ASSERT_FALSE(shown.empty());
  const float offset = std::strtof(stretched[0].c_str() + stretched[0].find(" stretch ") + 9, nullptr) * 100.0f - 100.0f;
  EXPECT_NEAR(offset, std::strtof(shown.c_str(), nullptr), 1e-3f) << stretched[0] << " shown " << shown;
}

// While moving, a corner of the moved box snaps onto a point of the design
// even though the cursor is nowhere near one: the move is then exact.
TEST_F(SelectHandles, AMovedCornerSnapsOntoAPointOfTheDesign) {
  // Away from every point nothing snaps and the move follows the cursor;
  // Esc leaves the box where it is.
  select("(:,1..4)");
  press(dev(30, 50));
  ASSERT_TRUE(tool()->IsMoving());
  ASSERT_EQ(tool()->Handle(), 0);
  drag(dev(-40, 80));
  EXPECT_FALSE(tool()->MovedPointSnapped());
  key(qb::kKeyEscape);
  release(dev(-40, 80));
  select("(:,1..4)");
  press(dev(30, 50));
  ASSERT_TRUE(tool()->IsMoving());
  ran_.clear();
  // The corner at (0, 0) a pixel from the far line's start at (-100, -100).
  const CCoord c = dev(-70, -50);
  const CCoord off(c.x + 1, c.y - 1);
  drag(off);
  EXPECT_TRUE(tool()->MovedPointSnapped());
  release(off);
  EXPECT_EQ(runs("loggeom 'trans (:,1..4) group by -100.0000*#M -100.0000*#M").size(), 1u) << all();
}

TEST(SelTransformPreview, TurnTexts) {
  const struct {
    float radians;
    bool sign, folded;
    const char* text;
  } cases[] = {
      {1.5707964f, false, false, "90.00"},
      {4.712389f, false, false, "270.00"},
      {4.712389f, false, true, "90.00"},
      {-1.5707964f, true, false, "270.00 °"},
  };
  for (const auto& c : cases) EXPECT_EQ(TurnText(c.radians, c.sign, c.folded), c.text) << c.radians;
  // The angle's label goes beside the short arc's middle.
  EXPECT_NEAR(ShortArcBisector(1.5707964), 0.7853982, 1e-6);
  EXPECT_NEAR(std::fmod(ShortArcBisector(4.712389) + 6.283185307, 6.283185307), 5.497787, 1e-5);
  EXPECT_NEAR(std::fmod(ShortArcBisector(-1.5707964) + 6.283185307, 6.283185307), 5.497787, 1e-5);
  // An arc of 20 pixels or less has its label beyond its end instead.
  const CCoord c(100, 100), end(100, 180);
  EXPECT_NEAR(ArcLabelDirection(c, end, 1.3, 0.26, 80.0f), 1.3, 1e-9);
  EXPECT_NEAR(ArcLabelDirection(c, end, 1.3, 0.25, 80.0f), 1.5707963, 1e-6);
  EXPECT_NEAR(ArcLabelDirection(c, end, 1.3, 0.1, 80.0f), 1.5707963, 1e-6);
}

TEST(SelTransformPreview, TheTurnedBoxTurnsCounterClockwiseOnScreen) {
  CCoord c[4];
  TurnedBoxCorners(CCoord(0, 0), CCoord(100, 50), 1.5707964f, c);
  // Centre (50, 25); the top-left corner goes to the bottom-left on
  // screen, the top-right to the top-left.
  EXPECT_NEAR(c[0].x, 25.0f, 1e-3f);
  EXPECT_NEAR(c[0].y, 75.0f, 1e-3f);
  EXPECT_NEAR(c[1].x, 25.0f, 1e-3f);
  EXPECT_NEAR(c[1].y, -25.0f, 1e-3f);
  TurnedBoxCorners(CCoord(0, 0), CCoord(100, 50), 0.0f, c);
  EXPECT_FLOAT_EQ(c[2].x, 100.0f);
  EXPECT_FLOAT_EQ(c[2].y, 50.0f);
}

// While the rotation handle is turned, the box turns with the preview.
TEST_F(SelectHandles, TheBoxTurnsWithTheRotationPreview) {
  select("(:,1..2)");
  const CCoord right = dev(100, 25);
  press(CCoord(right.x + 50.0f, right.y));
  ASSERT_EQ(tool()->Handle(), 1024);
  const CCoord c = dev(50, 25);
  drag(CCoord(c.x, c.y - 100.0f), qb::kModShift);
  // The turned top side runs along x = 25, the turned left side along
  // y = -25: where nothing is drawn but the box.
  EXPECT_TRUE(marked(dev(25, 60)));
  EXPECT_TRUE(marked(dev(40, -25)));
  EXPECT_FALSE(marked(dev(25, 90)));
  // In the handles' colour (0x8080 exclusive-or white), not the preview's.
  const QImage now = view_->picture();
  const CCoord side = dev(25, 60);
  bool handlecolour = false;
  for (int dy = -1; dy <= 1; ++dy)
    handlecolour = handlecolour || now.pixel(static_cast<int>(std::lround(side.x)),
                                             static_cast<int>(std::lround(side.y)) + dy) == qRgb(0x7F, 0x7F, 0xFF);
  EXPECT_TRUE(handlecolour);
  // The reference lines: the turned direction up from the centre, the zero
  // direction to its right.
  EXPECT_TRUE(marked(CCoord(c.x, c.y - 40.0f), 3));
  EXPECT_TRUE(marked(CCoord(c.x + 30.0f, c.y)));
  EXPECT_TRUE(view_->picture().save(QString(QB_TEST_OUTPUT_DIR) + "/selecthandles-rotating.png"));
  key(qb::kKeyEscape);
  EXPECT_FALSE(marked(dev(25, 60))) << "the box goes with the edit";
  EXPECT_FALSE(marked(CCoord(c.x, c.y - 40.0f), 3)) << "and so do the annotations";
}

TEST_F(SelectHandles, ShiftTurnsTheRotationHandleInRightAngles) {
  select("(:,1..4)");
  const CCoord right = dev(100, 25);
  press(CCoord(right.x + 50.0f, right.y));
  ASSERT_EQ(tool()->Handle(), 1024);
  ran_.clear();
  // A little short of a quarter turn about the centre.
  const CCoord c = dev(50, 25);
  const CCoord up(c.x + 3.0f, c.y - 100.0f);
  drag(up, qb::kModShift);
  release(up, qb::kModShift);
  EXPECT_EQ(runs("loggeom 'trans (:,1..4) group about handle(`(:,1..4)`, 5) rot 90.000000").size(), 1u) << all();
}

TEST_F(SelectHandles, TheCursorAndTheBarNameWhatAPressWouldDo) {
  select("(:,1..4)");
  auto cursor = [&](CCoord d) { return tool()->CursorIdAt(view_, static_cast<int>(d.x), static_cast<int>(d.y)); };
  const CCoord right = dev(100, 25);
  struct {
    CCoord at;
    int id;
  } cases[] = {
      {dev(100, 0), 12813},  {dev(100, 50), 12812}, {dev(0, 25), 12810},
      {dev(50, 50), 12811},  {CCoord(right.x + 50.0f, right.y), 12808},
      {dev(25, 0), 613},     {dev(50, 200), 12809},
  };
  for (const auto& c : cases) EXPECT_EQ(cursor(c.at), c.id) << c.at.x << "," << c.at.y;
  // Ctrl held gives the copy variants at once, its release the plain ones.
  view_->sendmessage(qb::kMsgKeyDown, qb::kKeyControl, 1);
  EXPECT_EQ(cursor(dev(100, 0)), 12817);
  EXPECT_EQ(cursor(dev(25, 0)), 12819);
  // The tool manager's copy mode follows Ctrl too.
  tool()->ClearToolFlags();
  EXPECT_EQ(view_->GetToolFlag() & 1, 1);
  view_->sendmessage(qb::kMsgKeyUp, qb::kKeyControl, 1);
  EXPECT_EQ(cursor(dev(100, 0)), 12813);
  tool()->ClearToolFlags();
  EXPECT_EQ(view_->GetToolFlag() & 1, 0);
  CMainFrame* frame = CMainFrame::Get();
  ASSERT_NE(frame, nullptr);
  press(dev(100, 0));
  ASSERT_EQ(tool()->Handle(), 10);
  EXPECT_EQ(frame->panetext(0), "设定缩放比");
  EXPECT_EQ(cursor(dev(50, 200)), 12813) << "the handle's cursor while it is held";
  key(qb::kKeyEscape);
  EXPECT_EQ(frame->panetext(0), "选择项目; 使用Shift键以添加选区");
  select("(:,1)");
  EXPECT_EQ(cursor(dev(100, 0)), 12809);
  EXPECT_EQ(cursor(dev(50, 0)), 613);
}

TEST_F(SelectHandles, TheSummaryGivesTheBoxOfSeveralItems) {
  select("(:,1..4)");
  tool()->UpdateSelectionSummary();
  const std::string box = tool()->Controls().SummaryText();
  EXPECT_EQ(box.find("X： 0"), 0u) << box;
  EXPECT_NE(box.find("长度： 100"), std::string::npos) << box;
  EXPECT_NE(box.find("高度： 50"), std::string::npos) << box;
  select("(:,1)");
  tool()->UpdateSelectionSummary();
  EXPECT_NE(tool()->Controls().SummaryText().find("角度"), std::string::npos) << tool()->Controls().SummaryText();
  // A millimetre design is summed up by the metric record while the
  // program works in inches.
  unitsandformats saved, inches;
  GetCadApp()->TransferUnitsFormat(&saved, 1);
  inches = saved;
  inches.factor = 25.4f;
  inches.metric = unitformat{1, 0, 'D'};
  inches.inch = unitformat{4, 0, 'D'};
  GetCadApp()->TransferUnitsFormat(&inches, 0);
  for (const char* sel : {"(:,1)", "(:,1..4)"}) {
    select(sel);
    tool()->UpdateSelectionSummary();
    const std::string text = tool()->Controls().SummaryText();
    EXPECT_NE(text.find("长度： 100.0，"), std::string::npos) << text;
  }
  GetCadApp()->TransferUnitsFormat(&saved, 0);
}

// The length an edit drags is written in the design's own unit, not in the
// one the program works in at the moment.
TEST_F(SelectHandles, DraggedLengthsAreWrittenInTheDesignsUnit) {
  unitsandformats saved, formats;
  GetCadApp()->TransferUnitsFormat(&saved, 1);
  formats = saved;
  formats.metric = unitformat{1, 0, 'D'};
  formats.inch = unitformat{4, 0, 'D'};
  for (float programfactor : {1.0f, 25.4f}) {
    formats.factor = programfactor;
    GetCadApp()->TransferUnitsFormat(&formats, 0);
    EXPECT_EQ(LengthText(100.0f, 1.0f), "100.0") << programfactor;
    EXPECT_EQ(LengthText(50.8f, 25.4f), "2.0000") << programfactor;
  }
  GetCadApp()->TransferUnitsFormat(&saved, 0);
}

// A turn is written in the program's current unit format, as its other
// values are.
TEST_F(SelectHandles, TurnsAreWrittenInTheCurrentUnitFormat) {
  unitsandformats saved, formats;
  GetCadApp()->TransferUnitsFormat(&saved, 1);
  formats = saved;
  formats.metric = unitformat{3, 0, 'D'};
  formats.inch = unitformat{1, 0, 'D'};
  const struct {
    float factor;
    const char* text;
  } cases[] = {{1.0f, "90.000 \xC2\xB0"}, {25.4f, "90.0 \xC2\xB0"}};
  for (const auto& c : cases) {
    formats.factor = c.factor;
    GetCadApp()->TransferUnitsFormat(&formats, 0);
    EXPECT_EQ(TurnText(4.712389f, true, true), c.text) << c.factor;
  }
  GetCadApp()->TransferUnitsFormat(&saved, 0);
}

// A box handle dragged on into a close-up over the view takes the point
// the close-up shows there, not the view's point under it.
TEST_F(SelectHandles, AnEdgeDraggedIntoACloseUpStretchesToItsPoint) {
  select("(:,1..4)");
  const CCoord centre = dev(170, 25);
  CZoomWnd* w = CZoomWnd::Create(view_, static_cast<int>(centre.x), static_cast<int>(centre.y), 1, 2.0f, true);
  ASSERT_NE(w, nullptr);
  view_->AddCloseUp(w);
  w->showwindow(qb::kShowNormal);
  qb::desk::pumpmessages();
  const qb::winrect r = w->clientrect();
  const qb::winpoint in{r.right * 3 / 4, r.bottom / 2};
  const float wanted = w->DeviceToWorld(CCoord(static_cast<float>(in.x), static_cast<float>(in.y))).x / 100.0f;
  const qb::winpoint over = view_->screentoclient(w->clienttoscreen(in));
  const float seen = view_->DeviceToWorld(CCoord(static_cast<float>(over.x), static_cast<float>(over.y))).x / 100.0f;
  ASSERT_GT(std::fabs(wanted - seen), 0.05f) << "the close-up magnifies";
  press(dev(100, 25));
  ASSERT_EQ(tool()->Handle(), 2);
  ran_.clear();
  drag(CCoord(static_cast<float>(over.x - 5), static_cast<float>(over.y)));
  drag(CCoord(static_cast<float>(over.x), static_cast<float>(over.y)));
  release(CCoord(static_cast<float>(over.x), static_cast<float>(over.y)));
  const std::string prefix = "loggeom 'trans (:,1..4) group about handle(`(:,1..4)`, 4) stretch ";
  const auto done = runs(prefix);
  ASSERT_EQ(done.size(), 1u) << all();
  EXPECT_NEAR(std::strtof(done[0].c_str() + prefix.size(), nullptr), wanted, 0.01f) << done[0];
  view_->CloseAllCloseUps();
}

}  // namespace

// Click on a handle, move with the button up: the edit's prompt floats
// beside the drag; a value typed into it and Enter finish the edit with
// exactly that value.
class SelectPrompts : public SelectHandles {
 protected:
  // The button-up move of the click-move-click way of editing.
  void hover(CCoord d) {
    view_->sendmessage(qb::kMsgMouseMove, 0, at(static_cast<int>(d.x), static_cast<int>(d.y)));
  }
  void type(CPrompt* p, const char* text) {
    p->Edit().settext(text);
    p->OnKey(static_cast<uint32_t>(text[0]), 1, 0);
    p->OnKey(qb::kKeyReturn, 1, 0);
  }
  struct Case {
    const char* what;
    const char* selection;
    CCoord handle;   // world point of the handle pressed (the rotation handle: its window offset)
    bool rotation;
    CCoord to;       // where the cursor hovers (world)
    int prompt;      // 0 length, 1 angle, 2 horizontal, 3 vertical
    const char* typed;
    const char* command;  // what runs
  };
  CPrompt* prompt(int i) {
    CPrompt* const p[4] = {&tool()->LengthPrompt(), &tool()->AnglePrompt(), &tool()->HorPrompt(),
                           &tool()->VerPrompt()};
    return p[i];
  }
  void run(const Case& c) {
    SCOPED_TRACE(c.what);
    select(c.selection);
    CCoord h = dev(c.handle.x, c.handle.y);
    if (c.rotation) h.x += 50.0f;
    press(h);
    release(h);
    ASSERT_TRUE(tool()->IsMoving()) << "a click without moving keeps the edit";
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(prompt(i)->IsVisible()) << i;
    const CCoord to = dev(c.to.x, c.to.y);
    hover(CCoord(to.x - 3.0f, to.y + 2.0f));
    hover(to);
    CPrompt* p = prompt(c.prompt);
    ASSERT_TRUE(p->IsVisible()) << "the prompt floats beside the drag";
    EXPECT_TRUE(tool()->IsCurrentPrompt(p));
    for (int i = 0; i < 4; ++i)
      if (i != c.prompt) { EXPECT_FALSE(prompt(i)->IsVisible()) << i; }
    EXPECT_FALSE(p->Edit().text().empty()) << "it shows the dragged value";
    // Beside what it measures, not where it was made.
    const FloatingArea area = FloatingPromptArea(view_, tool()->MainWindow());
    ASSERT_TRUE(area.valid);
    const qb::winrect r = p->GetRect();
    const qb::winpoint cursor = area.Map(to);
    // (an angle's label lies beyond its arc of at least 80 pixels).
    EXPECT_LT(std::hypot((r.left + r.right) / 2.0f - cursor.x, (r.top + r.bottom) / 2.0f - cursor.y), 250.0f);
    EXPECT_FALSE(r.left == 100 && r.top == 200) << "moved from where it was made";
    EXPECT_TRUE(r.left >= area.area.left && r.right <= area.area.right && r.top >= area.area.top &&
                r.bottom <= area.area.bottom);
    ran_.clear();
    type(p, c.typed);
    EXPECT_EQ(runs(std::string("loggeom '") + c.command).size(), 1u) << all();
    EXPECT_TRUE(commanderrors_.empty()) << commanderrors_.front();
    EXPECT_FALSE(tool()->IsMoving());
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(prompt(i)->IsVisible()) << i;
    // The core took it: the next case starts from the design as it was.
    view_->Undo(false, false);
  }
};

TEST_F(SelectPrompts, TheTransformerTakesATypedOffsetOrAngle) {
  const Case cases[] = {
      {"right edge, 30 wider", "(:,1..4)", CCoord(100, 25), false, CCoord(160, 25), 2, "30",
       "trans (:,1..4) group about handle(`(:,1..4)`, 4) stretch 1.300000, 1.000000"},
      // The prompt takes the direction of the drag: 20 to the left.
      {"left edge, 20 to the left", "(:,1..4)", CCoord(0, 25), false, CCoord(-40, 25), 2, "20",
       "trans (:,1..4) group about handle(`(:,1..4)`, 6) stretch 1.200000, 1.000000"},
      {"top edge, 25 higher", "(:,1..4)", CCoord(50, 50), false, CCoord(50, 90), 3, "25",
       "trans (:,1..4) group about handle(`(:,1..4)`, 8) stretch 1.000000, 1.500000"},
      {"rotation, 45 degrees", "(:,1..4)", CCoord(100, 25), true, CCoord(50, 100), 1, "45",
       "trans (:,1..4) group about handle(`(:,1..4)`, 5) rot 45.000000"},
  };
  for (const Case& c : cases) run(c);
}

// A box handle's prompt floats as soon as the edit waits for its second
// click, even with the cursor still close to the handle.
TEST_F(SelectPrompts, ABoxHandlesPromptShowsOnceTheEditWaits) {
  select("(:,1..4)");
  const CCoord h = dev(100, 25);
  press(h);
  release(h);
  ASSERT_TRUE(tool()->IsMoving());
  const float pixels = std::fmax(1.0f, view_->GetValue(22039));
  hover(CCoord(h.x + 1.5f * pixels, h.y + 1.0f));
  hover(CCoord(h.x + 1.5f * pixels + 1.0f, h.y));
  EXPECT_TRUE(tool()->IsHandleReleased());
  EXPECT_FALSE(tool()->IsPromptMode());
  EXPECT_TRUE(tool()->HorPrompt().IsVisible());
  key(qb::kKeyEscape);
  EXPECT_FALSE(tool()->HorPrompt().IsVisible());
}

TEST_F(SelectPrompts, TheLineEditorTakesATypedLengthOrAngle) {
  const Case cases[] = {
      {"end, moved 50", "(:,5)", CCoord(250, -100), false, CCoord(300, -100), 0, "50",
       "MOVEPOINT 5 FROM "},
      {"angle handle, 30 degrees", "(:,5)", CCoord(75, -100), false, CCoord(0, 0), 1, "30",
       "trans (:,1) GROUP ABOUT HANDLE(`(:,1)`, 5) ROT 30.000000"},
  };
  run(cases[0]);
  const auto moved = runs("loggeom 'MOVEPOINT 5 FROM ");
  ASSERT_EQ(moved.size(), 1u) << all();
  EXPECT_NE(moved[0].find(" BY 50.0000*#M 0.0000*#M"), std::string::npos) << moved[0];
  // The angle handle sits 50 pixels off the line's middle; another line,
  // as the first one has moved.
  Case angle = cases[1];
  angle.selection = "(:,1)";
  const CCoord mid = dev(50, 0);
  const CCoord s = dev(0, 0), e = dev(100, 0);
  const CCoord h = AngleHandleOffset(s, e, 50.0f);
  angle.handle = view_->DeviceToWorld(h);
  angle.to = view_->DeviceToWorld(CCoord(mid.x + (h.x - mid.x) * 0.7f - 60.0f, mid.y + (h.y - mid.y) * 0.7f));
  run(angle);
}

// A prompt refusing what was typed keeps the edit going with nothing run.
TEST_F(SelectPrompts, ARefusedValueKeepsTheEdit) {
  select("(:,1..4)");
  const CCoord h = dev(100, 25);
  press(h);
  release(h);
  hover(dev(150, 25));
  hover(dev(160, 25));
  ASSERT_TRUE(tool()->HorPrompt().IsVisible());
  ran_.clear();
  type(&tool()->HorPrompt(), "3+*");
  EXPECT_TRUE(runs("loggeom 'trans").empty()) << all();
  EXPECT_TRUE(tool()->IsMoving());
  key(qb::kKeyEscape);
  EXPECT_FALSE(tool()->IsMoving());
  EXPECT_FALSE(tool()->HorPrompt().IsVisible());
}
