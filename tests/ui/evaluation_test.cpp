// The doorway to the core's expressions and the command error report.
#include "ui/common/util/evaluation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/kmapp.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "iface/documents.h"
#include "platform/qt/dialog.h"
#include "platform/qt/hooks.h"
#include "ui/common/interrordlg.h"

namespace {

// Collects the texts of message boxes while it lives and answers each with OK. Its destructor does
// not put back the hook that was there before: it sets one that fails the test on any later box.
struct Boxes {
  Boxes() {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      seen.push_back(c.text);
      return qb::kAnswerOk;
    });
  }
  ~Boxes() {
    qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
      ADD_FAILURE() << "unexpected message box: " << c.text;
      return qb::kAnswerOk;
    });
  }
  std::vector<std::string> seen;
};

TEST(Evaluation, TheApplicationsContextStandsInForAMissingHalf) {
  CKMApp app;
  // A design of its own, knowing a variable the application's context
  // does not.
  zdoc_tag design{};
  // Document and view start zeroed and are set up in a fixed order: document, view, then a new
  // design in both.
  zview_tag view{};
  iinitdoc(&design);
  iinitdocview(&design, &view);
  icreatenewdes(&design, &view);
  ASSERT_TRUE(RunCommandLine(&design, &view, "SET EVX = 21"));
  int failed = -1;
  EXPECT_FLOAT_EQ(EvalRealExpr(&design, &view, "EVX*2", &failed), 42.0f);
  EXPECT_EQ(failed, 0);
  EXPECT_TRUE(EvalBool(&design, &view, "EVX > 20", &failed));
  // Half a pair evaluates in the application's context, where EVX is unknown.
  EXPECT_FLOAT_EQ(EvalRealExpr(&design, nullptr, "EVX+1", &failed), 0.0f);
  // A failed expression returns 0, so only the flag tells it from a true result of zero.
  EXPECT_EQ(failed, 1);
  EXPECT_FLOAT_EQ(EvalReal("2*3", &failed), 6.0f);
  EXPECT_EQ(failed, 0);
  // A command given half a pair runs there too, never in the design.
  EXPECT_FALSE(RunCommandLine(&design, nullptr, "SET EVY = 5", &failed));
  EXPECT_EQ(failed, 1);
  // The design does not know EVY either, which shows that the refused command did not fall back to
  // it.
  EXPECT_FLOAT_EQ(EvalRealExpr(&design, &view, "EVY", &failed), 0.0f);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(EvalText(nullptr, nullptr, "", &failed), "");
  EXPECT_EQ(failed, 0);

  Boxes boxes;
  // Without a flag to receive the failure, the error is shown in a message box.
  EXPECT_FLOAT_EQ(EvalReal("1+"), 0.0f);
  ASSERT_EQ(boxes.seen.size(), 1u);
  // rfind from position 0 tests for a prefix; the error text after it is left open.
  EXPECT_EQ(boxes.seen[0].rfind("PlenorCAD 命令错误:表达式: 1+\n\n错误: ", 0), 0u) << boxes.seen[0];
  idestroydoc(&design);
}

TEST(Evaluation, CommandErrorsShowTheCommandAndALockedLayerInWords) {
  CKMApp app;
  std::vector<std::pair<std::string, std::string>> shown;
  // Answers the dialog without showing it and keeps its error text and command for the checks
  // below.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    EXPECT_EQ(d.templateid(), 614u);
    EXPECT_EQ(d.getdlgitemtext(3029), "错误:");
    EXPECT_EQ(d.getdlgitemtext(3031), "命令:");
    shown.emplace_back(d.getdlgitemtext(3030), d.getdlgitemtext(3032));
    return qb::kAnswerOk;
  });
  ShowCommandError("loggeom CHA 1");
  // Only the whole word "loggeom" with its space is taken off the command. A longer word that
  // merely begins with it stays.
  ShowCommandError("loggeomx 1");
  qb::desk::setmodalhook(nullptr);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].second, "CHA 1");
  EXPECT_EQ(shown[1].second, "loggeomx 1");

  // The code LALOCK is replaced by a sentence for the user; the second argument is the command
  // shown with it.
  CIntErrorDlg locked("LALOCK", "LINE 0 0 1 1");
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    shown.emplace_back(d.getdlgitemtext(3030), d.getdlgitemtext(3032));
    return qb::kAnswerOk;
  });
  locked.domodal();
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(shown.back().first, "企图更换一个锁着的层次");
}

}  // namespace
