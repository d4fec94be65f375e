// The geometry checks from the design view's menu: what they found is shown,
// and the repair the user agrees to is one step of the design's undo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/kmdoc.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"

namespace {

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

}  // namespace
