// The geometry checks from the design view's menu: what they found is shown,
// and the repair the user agrees to is one step of the design's undo.
#include "buildpaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/kmdoc.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "korvid/settings.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"

namespace {

int countlines(const zitemtree* n) {
  if (n == nullptr) return 0;
  if (n->kind == TREE_LEAF) return n->item != nullptr && n->item->type == ITEM_LINE ? 1 : 0;
  return countlines(n->left) + countlines(n->right);
}

// Whether a straight line from (x0, y0) to (x1, y1), either way round, is in
// the design.
bool hasline(const zitemtree* n, float x0, float y0, float x1, float y1) {
  if (n == nullptr) return false;
  if (n->kind == TREE_LEAF) {
    if (n->item == nullptr || n->item->type != ITEM_LINE) return false;
    const zgeomline& g = asline(n->item)->geom;
    auto near = [](float a, float b) { return a - b < 1e-3f && b - a < 1e-3f; };
    return (near(g.startx, x0) && near(g.starty, y0) && near(g.endx, x1) && near(g.endy, y1)) ||
           (near(g.startx, x1) && near(g.starty, y1) && near(g.endx, x0) && near(g.endy, y0));
  }
  return hasline(n->left, x0, y0, x1, y1) || hasline(n->right, x0, y0, x1, y1);
}

class GeometryChecksCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return answer_;
    });
  }
  void TearDown() override {
    qb::desk::setmessageboxhook(nullptr);
    clearsettingoverrides();
    qb::desk::pumpmessages();
    clearmsg();
  }
  static void run(CKMView& view, const char* line) {
    int failed = 0;
    view.RunCommand(line, &failed);
    ASSERT_EQ(failed, 0) << line;
  }
  std::vector<std::string> boxes_;
  int answer_ = qb::kAnswerNo;
};

TEST_F(GeometryChecksCommand, ReportsWhatItFindsAndRepairsOnlyWhenAsked) {
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  CKMView view;
  view.setdocument(&doc);
  view.oninitialupdate();
  // Two lines crossing in an X: one crossing that should split them.
  run(view, "FROM 0,0 TO 10,10");
  run(view, "FROM 0,10 TO 10,0");
  zdoc_tag* core = doc.GetZDoc();
  ASSERT_NE(core, nullptr);
  const int steps = core->undo.undocount;

  // Declined: the design stays as it was.
  view.oncmdmsg(26107, 0, nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "几何检查发现的问题:\n交叉未拆分: 1\n\n修复其中可修复的 1 处吗?");
  EXPECT_EQ(core->undo.undocount, steps);

  // Agreed: both lines are split at the crossing in one undo step, and a
  // second check finds nothing.
  answer_ = qb::kAnswerYes;
  view.oncmdmsg(26107, 0, nullptr);
  EXPECT_EQ(core->undo.undocount, steps + 1);
  answer_ = qb::kAnswerOk;
  view.oncmdmsg(26107, 0, nullptr);
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[2], "几何检查没有发现问题。");
  view.setdocument(nullptr);
}

// The checks delete items of no length that touch a chain while they look;
// that deletion is a step of its own, undone apart from what came before,
// even when the user then declines the repairs.
TEST_F(GeometryChecksCommand, ItemsOfNoLengthGoInAStepOfTheirOwn) {
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  CKMView view;
  view.setdocument(&doc);
  view.oninitialupdate();
  run(view, "FROM 0,0 TO 10,0");
  run(view, "FROM 10,0 TO 10.001,0");
  zdoc_tag* core = doc.GetZDoc();
  ASSERT_NE(core, nullptr);
  ASSERT_EQ(countlines(core->rootsection), 2);
  const int steps = core->undo.undocount;

  view.oncmdmsg(26107, 0, nullptr);
  EXPECT_EQ(countlines(core->rootsection), 1);
  EXPECT_EQ(core->undo.undocount, steps + 1);
  EXPECT_TRUE(doc.modified());

  // Undoing it brings the tiny line back and leaves the lines drawn before.
  ASSERT_EQ(view.Undo(false, false, false), 0);
  EXPECT_EQ(countlines(core->rootsection), 2);
  EXPECT_EQ(core->undo.undocount, steps);
  view.setdocument(nullptr);
}

// A repair of one kind that makes room for a new item moves the numbers of
// the items above it: the repairs of the kinds after it still take their
// own items, not the ones now under their old numbers.
TEST_F(GeometryChecksCommand, LaterKindsRepairTheirOwnItemsAfterNumbersMoved) {
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  CKMView view;
  view.setdocument(&doc);
  view.oninitialupdate();
  // A short line on a longer one of a higher rule type: the longer one is
  // cut in two around it, the second piece numbered next, so that the
  // numbers above it move up. A lone short line numbered after them is a
  // short line to delete.
  run(view, "FROM 0,0 TO 10,0 TYPE 2 ITEMREF (:,1)");
  run(view, "FROM 4,0 TO 6,0 ITEMREF (:,1.01)");
  run(view, "FROM 20,20 TO 20,20.1 ITEMREF (:,1.02)");
  zdoc_tag* core = doc.GetZDoc();
  ASSERT_NE(core, nullptr);
  answer_ = qb::kAnswerYes;
  view.oncmdmsg(26107, 0, nullptr);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_[0].find("重线: 1"), std::string::npos) << boxes_[0];
  EXPECT_NE(boxes_[0].find("短线: 1"), std::string::npos) << boxes_[0];
  EXPECT_TRUE(hasline(core->rootsection, 0, 0, 4, 0));
  EXPECT_TRUE(hasline(core->rootsection, 6, 0, 10, 0));
  EXPECT_TRUE(hasline(core->rootsection, 4, 0, 6, 0));
  EXPECT_FALSE(hasline(core->rootsection, 20, 20, 20, 20.1f));
  EXPECT_EQ(countlines(core->rootsection), 3);
  view.setdocument(nullptr);
}

// A pile of items too dense to examine pair by pair: the report says the
// search fell short there, besides what it found.
TEST_F(GeometryChecksCommand, APileOfItemsIsNamedInTheReport) {
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  CKMView view;
  view.setdocument(&doc);
  view.oninitialupdate();
  // The message is the installation's, as the program reads it.
  setsettingoverride("ERRORFILE", QB_DATA_DIR "/messages.txt");
  // A star of lines through one point, each crossing every other.
  for (int k = 0; k < 600; ++k) {
    const double a = 3.14159265358979 * k / 600;
    char line[128];
    std::snprintf(line, sizeof line, "FROM %.4f,%.4f TO %.4f,%.4f ITEMREF (:,%.2f)", -10 * std::cos(a),
                  -10 * std::sin(a), 10 * std::cos(a), 10 * std::sin(a), (k + 1) / 100.0);
    run(view, line);
  }
  view.oncmdmsg(26107, 0, nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("一处的项目太多，几何检查无法处理"), std::string::npos) << boxes_[0];
  EXPECT_EQ(boxes_[0].rfind("几何检查发现的问题:", 0), 0u) << boxes_[0];
  view.setdocument(nullptr);
}

}  // namespace

namespace {

// Looking for faults changes nothing the user can undo: a check whose
// repairs the user declines, or that finds nothing, leaves the step undone
// before it ready to be redone.
TEST_F(GeometryChecksCommand, ACheckThatChangesNothingKeepsTheRedo) {
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  CKMView view;
  view.setdocument(&doc);
  view.oninitialupdate();
  run(view, "FROM 0,0 TO 10,10");
  run(view, "FROM 0,10 TO 10,0");
  run(view, "FROM 20,0 TO 30,0");
  zdoc_tag* core = doc.GetZDoc();
  ASSERT_NE(core, nullptr);
  ASSERT_EQ(view.Undo(false, false, false), 0);
  ASSERT_EQ(countlines(core->rootsection), 2);
  ASSERT_EQ(core->undo.redocount, 1);

  // Declined: the crossing stays, and so does the way back to the line.
  view.oncmdmsg(26107, 0, nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(core->undo.redocount, 1);
  ASSERT_EQ(view.Redo(false, false), 0);
  EXPECT_EQ(countlines(core->rootsection), 3);
  EXPECT_TRUE(hasline(core->rootsection, 20, 0, 30, 0));
  view.setdocument(nullptr);
}

TEST_F(GeometryChecksCommand, ACheckThatFindsNothingKeepsTheRedo) {
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  CKMView view;
  view.setdocument(&doc);
  view.oninitialupdate();
  run(view, "FROM 0,0 TO 10,0");
  run(view, "FROM 0,20 TO 10,20");
  zdoc_tag* core = doc.GetZDoc();
  ASSERT_NE(core, nullptr);
  ASSERT_EQ(view.Undo(false, false, false), 0);
  ASSERT_EQ(core->undo.redocount, 1);
  answer_ = qb::kAnswerOk;
  view.oncmdmsg(26107, 0, nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "几何检查没有发现问题。");
  EXPECT_EQ(core->undo.redocount, 1);
  ASSERT_EQ(view.Redo(false, false), 0);
  EXPECT_TRUE(hasline(core->rootsection, 0, 20, 10, 20));
  view.setdocument(nullptr);
}

}  // namespace
