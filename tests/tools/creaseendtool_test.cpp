// The crease-end tool of the design window: a click picks the crease end
// nearest the cursor, the drag shows the crease shortened by the gap, and a
// second click sets that gap as an end nick and an end bridge, or as what
// the tool's keys chose.
#include <algorithm>
#include <cmath>

#include <QDir>
#include <QImage>

#include "app/mainframe.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/creaseendgaps.h"
#include "core/model/sectionpath.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "iface/items.h"
#include "platform/base/winmsg.h"
#include "platform/qt/menus.h"
#include "tests/tools/toolsfixture.h"
#include "tools/creaseendtool.h"

namespace {

class CreaseEndTool : public TrimToolsBase {
 protected:
  CCreaseEndTool* start() {
    lines({"FROM 0,0 TO 100,0 TYPE 2 POINTAGE 2", "FROM 0,30 TO 100,30 TYPE 1 POINTAGE 2"});
    EXPECT_TRUE(RunFrameCommand(CCreaseEndTool::kToolId));
    return dynamic_cast<CCreaseEndTool*>(current());
  }
  // The crease's bridge data (item 100 of the working section).
  zbridgedata crease() {
    zbridgedata r{};
    zitemtree* node = nullptr;
    finditembynum(view_->GetZView()->workenv.node, 100, &node);
    if (node != nullptr && node->item != nullptr) igetbridgedata_impl(node->item, &r);
    return r;
  }
};

TEST_F(CreaseEndTool, PicksDragsAndSetsTheGapOfOneEnd) {
  CCreaseEndTool* tool = start();
  ASSERT_NE(tool, nullptr);
  // The design window's Tools menu offers it.
  ASSERT_NE(CMainFrame::Get()->menumodel(), nullptr);
  const qb::menuitem* entry = qb::desk::findmenuitem(CMainFrame::Get()->menumodel()->items, CCreaseEndTool::kToolId);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->text, "(&E)压痕线端点间隙");
  EXPECT_EQ(pane(0).rfind("选择要设置间隙的压痕线端点", 0), 0u) << pane(0);
  // Nothing near: no pick, nothing run.
  clickat(50.0f, 60.0f);
  EXPECT_FALSE(tool->Picked());
  // Near the last end: that end is picked, the drag gives the gap.
  clickat(97.0f, 0.5f);
  ASSERT_TRUE(tool->Picked());
  EXPECT_EQ(tool->Record().end, 1);
  EXPECT_NEAR(tool->GapAt(zcoord_tag{96.0f, 0.0f}), 4.0f, 0.05f);
  ASSERT_NE(tool->Preview(), nullptr) << "the shortened crease is shown";
  // Beyond 0.6 of the crease the gap stops there.
  EXPECT_NEAR(tool->GapAt(zcoord_tag{10.0f, 0.0f}), 60.0f, 0.05f);
  moveat(96.0f, 0.0f);
  EXPECT_NE(pane(0).find("拖动设置压痕线端点的间隙"), std::string::npos) << pane(0);
  ran_.clear();
  clickat(96.0f, 0.0f);
  EXPECT_FALSE(tool->Picked());
  // One undo step holding the command.
  ASSERT_EQ(runs("loggeom 'SHORTCRE (:,1.00) NICKWIDTH 4.").size(), 1u) << tool->LastCommand();
  EXPECT_EQ(runs("beginundo").size(), 1u);
  EXPECT_EQ(tool->LastCommand().rfind("SHORTCRE (:,1.00) NICKWIDTH 4.", 0), 0u) << tool->LastCommand();
  const zbridgedata r = crease();
  ASSERT_EQ(r.nickcount, 1);
  EXPECT_NEAR(r.nickwidth, 4.0f, 0.05f);
  EXPECT_NEAR(r.nickcentres[0], 98.0f, 0.05f) << "the nick closes the last 4 of the crease";
  // The end bridge joins the crease's own bridges, the last of them.
  ASSERT_GE(r.count, 1);
  EXPECT_NEAR(r.centres[r.count - 1], 98.0f, 0.05f);
}

TEST_F(CreaseEndTool, EscLetsThePickedEndGo) {
  CCreaseEndTool* tool = start();
  ASSERT_NE(tool, nullptr);
  clickat(2.0f, 0.5f);
  ASSERT_TRUE(tool->Picked());
  EXPECT_EQ(tool->Record().end, 0);
  key(qb::kKeyEscape);
  EXPECT_FALSE(tool->Picked());
  EXPECT_EQ(crease().nickcount, 0);
  // A change of the design lets a picked end go: its crease may be gone.
  clickat(2.0f, 0.5f);
  ASSERT_TRUE(tool->Picked());
  int failed = -1;
  view_->Execute("FROM 0,60 TO 10,60", false, false, &failed, true);
  EXPECT_EQ(failed, 0);
  EXPECT_FALSE(tool->Picked());
  // A cut is not a crease: nothing is picked on it.
  clickat(50.0f, 30.0f);
  EXPECT_FALSE(tool->Picked());
}

// M chooses what the gap sets, G how the drag is measured; the prompt says
// which, and the command set follows them.
TEST_F(CreaseEndTool, KeysChooseWhatTheGapSetsAndHowTheDragIsMeasured) {
  CCreaseEndTool* tool = start();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->EditMode(), 3);
  EXPECT_EQ(tool->DragKind(), 0);
  EXPECT_NE(pane(0).find("M 键: 桥和刻痕间隙; G 键: 自由拖动"), std::string::npos) << pane(0);
  key(qb::kKeyA + ('M' - 'A'));
  key(qb::kKeyA + ('M' - 'A'));
  EXPECT_EQ(tool->EditMode(), 1);
  EXPECT_NE(pane(0).find("M 键: 刻痕间隙"), std::string::npos) << pane(0);
  key(qb::kKeyA + ('G' - 'A'));
  EXPECT_EQ(tool->DragKind(), 1);
  EXPECT_NE(pane(0).find("G 键: 吸附到最近的切线"), std::string::npos) << pane(0);
  key(qb::kKeyA + ('G' - 'A'));
  key(qb::kKeyA + ('G' - 'A'));
  EXPECT_EQ(tool->DragKind(), 0);
  // The nick alone: the crease's bridges stay as they were.
  const int bridges = crease().count;
  clickat(97.0f, 0.5f);
  ASSERT_TRUE(tool->Picked());
  EXPECT_EQ(tool->Record().editmode, 1);
  moveat(90.0f, 0.0f);
  QDir().mkpath(QB_TEST_OUTPUT_DIR);
  view_->picture().save(QString(QB_TEST_OUTPUT_DIR) + "/creaseend-drag.png");
  moveat(96.0f, 0.0f);
  ran_.clear();
  clickat(96.0f, 0.0f);
  EXPECT_EQ(tool->LastCommand().rfind("SHORTCRE (:,1.00) NICKWIDTH 4.", 0), 0u) << tool->LastCommand();
  EXPECT_EQ(tool->LastCommand().find("BRIWIDTH"), std::string::npos) << tool->LastCommand();
  const zbridgedata r = crease();
  ASSERT_EQ(r.nickcount, 1);
  EXPECT_NEAR(r.nickwidth, 4.0f, 0.05f);
  EXPECT_EQ(r.count, bridges) << "no end bridge added";
}

// Measured from the channel's end, the gap moves the channel's end cap
// along with the crease's end nick.
TEST_F(CreaseEndTool, TheChannelEndMovesWithTheGap) {
  lines({"FROM 0,0 TO 100,0 TYPE 2 POINTAGE 2", "SECTION CH", "FROM -1,-1 TO 101,-1 TYPE 100",
         "FROM 101,-1 TO 101,1 TYPE 100", "FROM 101,1 TO -1,1 TYPE 100", "FROM -1,1 TO -1,-1 TYPE 100", "OLD ^"});
  ASSERT_TRUE(RunFrameCommand(CCreaseEndTool::kToolId));
  auto* tool = dynamic_cast<CCreaseEndTool*>(current());
  ASSERT_NE(tool, nullptr);
  auto capx = [&] {
    zitemtree* ch = findsubsection(view_->GetZView()->workenv.node, "CH");
    clearmsg();
    float m = -1e30f;
    if (ch == nullptr) return m;
    zitem* items = copysectionitems(ch);
    for (const zitem* i = items; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE) m = std::max({m, asline(i)->geom.startx, asline(i)->geom.endx});
    idelitemlist(&items);
    return m;
  };
  ASSERT_FLOAT_EQ(capx(), 101.0f);
  key(qb::kKeyA + ('M' - 'A'));
  EXPECT_EQ(tool->EditMode(), 0);
  EXPECT_NE(pane(0).find("间隙从压痕槽端点量起"), std::string::npos) << pane(0);
  clickat(97.0f, 0.2f);
  ASSERT_TRUE(tool->Picked());
  EXPECT_NE(tool->Record().channelenv.node, nullptr) << "the channel round the crease";
  EXPECT_NE(tool->Record().endcap, nullptr);
  moveat(96.0f, 0.0f);
  clickat(96.0f, 0.0f);
  EXPECT_NE(tool->LastCommand().find(" ITEMREF "), std::string::npos) << tool->LastCommand();
  EXPECT_NE(tool->LastCommand().find(" LENGTHS 4."), std::string::npos) << tool->LastCommand();
  const zbridgedata r = crease();
  ASSERT_EQ(r.nickcount, 1);
  EXPECT_NEAR(r.nickwidth, 4.0f, 0.05f);
  EXPECT_NEAR(capx(), 97.0f, 0.05f) << "the cap keeps its 1 beyond the shortened crease";
}

TEST(CreaseEndCommand, LengthsAndPointInTheDocumentsUnits) {
  zcreaseend r{};
  r.editmode = 3;
  std::snprintf(r.creasetext, sizeof r.creasetext, "(:W,1.00)");
  EXPECT_EQ(CreaseEndCommandText(r, 2.54f, zcoord_tag{25.4f, 0.0f}, 25.4f),
            "SHORTCRE (:W,1.00) NICKWIDTH 0.1000 BRIWIDTH 0.1000 FROM 1.0000,0.0000");
  // A channel picked with the end is named, so that it decides the end.
  std::snprintf(r.channeltext, sizeof r.channeltext, "(:W,2.00)");
  static zitemtree node{};
  r.channelenv.node = &node;
  EXPECT_EQ(CreaseEndCommandText(r, -1.0f, zcoord_tag{1.0f, 2.0f}, 1.0f),
            "SHORTCRE (:W,1.00) ITEMREF (:W,2.00) NICKWIDTH 0.0000 BRIWIDTH 0.0000 FROM 1.0000,2.0000");
  // The edit mode and the drag kind are given back by the keywords that
  // make the command choose them.
  r.channelenv.node = nullptr;
  struct Case {
    int editmode, dragkind;
    const char* text;
  } cases[] = {
      {0, 0, "SHORTCRE (:W,1.00) LENGTHS 2.0000 FROM 1.0000,2.0000"},
      {1, 1, "SHORTCRE (:W,1.00) NICKWIDTH 2.0000 GAP 1 FROM 1.0000,2.0000"},
      {2, 2, "SHORTCRE (:W,1.00) BRIWIDTH 2.0000 GAP 2 FROM 1.0000,2.0000"},
      {3, 0, "SHORTCRE (:W,1.00) NICKWIDTH 2.0000 BRIWIDTH 2.0000 FROM 1.0000,2.0000"},
  };
  for (const Case& c : cases) {
    r.editmode = c.editmode;
    r.dragkind = c.dragkind;
    EXPECT_EQ(CreaseEndCommandText(r, 2.0f, zcoord_tag{1.0f, 2.0f}, 1.0f), c.text);
  }
}

}  // namespace
