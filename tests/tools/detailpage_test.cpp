// The detail page of the selection sheet: what it shows of the selected
// details and the detail commands its changes send.
#include <cstdio>

#include "app/controlbars.h"
#include "app/mainframe.h"
#include "app/viewselection.h"
#include "core/model/propdefaults.h"
#include "platform/base/codepage.h"
#include "tests/tools/toolsfixture.h"
#include "tools/adjustdetail.h"
#include "tools/detailpage.h"
#include "ui/props/guipropsheet.h"

namespace {

class DetailPageTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    draw("TSIZE 5");
    draw("FROM 2,1 TO 8,4");
    draw("DETAIL WINDOW 0,0,10,5 POSITION 30,5 SCALE 2 SHAPE 4 OPTIONAL 0 ITEMREF (50)");
  }
  CDetailPage* open(const char* text) {
    CViewSelection* s = view_->GetViewSelection();
    s->Clear(false);
    s->SetKind(1);
    s->SelectByText(text, false);
    if (s->IsEmpty() || !RunFrameCommand(26065)) return nullptr;
    CGuiPropSheet* sheet = FindSelectionSheet();
    if (sheet == nullptr) return nullptr;
    auto* page = dynamic_cast<CDetailPage*>(sheet->DetailPage());
    if (page == nullptr || !sheet->HasPage(page)) return nullptr;
    sheet->ActivatePage(page);
    return page;
  }
  std::string last() {
    const auto r = runs("loggeom 'detail ");
    return r.empty() ? std::string() : r.back();
  }
};

TEST_F(DetailPageTest, ShowsTheDetailAndSendsItsChanges) {
  CDetailPage* page = open("(:,50)");
  ASSERT_NE(page, nullptr);
  CGuiPropSheet* sheet = FindSelectionSheet();
  EXPECT_EQ(sheet->activePageKind, 7);
  EXPECT_EQ(page->getdlgitemtext(1381), "2.000");
  EXPECT_EQ(page->ShapeIndex(), 3);
  EXPECT_EQ(page->isdlgbuttonchecked(1389), qb::kChecked);
  EXPECT_EQ(page->isdlgbuttonchecked(1055), qb::kChecked);
  EXPECT_EQ(page->isdlgbuttonchecked(1384), qb::kUnchecked);
  EXPECT_TRUE(runs("loggeom 'detail ").empty()) << "showing sends nothing";

  // Circle and square send no window; ellipse and rectangle the clip
  // window with two decimals.
  struct Case {
    int shape;
    bool window;
  } shapes[] = {{1, false}, {3, false}, {2, true}, {4, true}};
  for (const Case& c : shapes) {
    ran_.clear();
    EXPECT_TRUE(page->ChooseShape(c.shape)) << c.shape;
    const std::string sent = last();
    ASSERT_EQ(sent.rfind("loggeom 'detail (:,50) shape " + std::to_string(c.shape), 0), 0u) << sent;
    EXPECT_EQ(sent.find(" window (   0.00,   0.00) (  10.00,   5.00) layer ") != std::string::npos, c.window)
        << sent;
  }

  // Border off with border type 0: option 2; on again: option 0.
  ran_.clear();
  page->checkdlgbutton(1055, qb::kUnchecked);
  page->sendmessage(qb::kMsgCommand, 1055, 0);
  EXPECT_NE(last().find("detail (:,50) option 2 layer "), std::string::npos) << last();
  page->checkdlgbutton(1055, qb::kChecked);
  EXPECT_TRUE(page->ApplyOption());
  EXPECT_NE(last().find("detail (:,50) option 0 layer "), std::string::npos) << last();

  // Scales: a negative one is refused with a box, a bad text without one.
  ran_.clear();
  boxes_.clear();
  page->SetScaleText("-1");
  EXPECT_FALSE(page->ApplyScale(true));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_.back(), "缩放应该是正的");
  EXPECT_EQ(sheet->valuesAccepted, 0);
  page->SetScaleText("2+");
  EXPECT_FALSE(page->ValidateAndApply());
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(runs("loggeom 'detail ").empty());
  page->SetScaleText("3");
  EXPECT_TRUE(page->ApplyScale(true));
  EXPECT_NE(last().find("detail (:,50) scale 3 layer "), std::string::npos) << last();
  EXPECT_EQ(sheet->valuesAccepted, 1);
  EXPECT_TRUE(page->ApplyScale(true)) << "nothing pending";
  EXPECT_EQ(runs("loggeom 'detail ").size(), 1u);
  EXPECT_GE(sheet->changeCount, 7);
  // A scale the edit itself commits (Enter, or leaving it) goes as typed.
  auto* edit = dynamic_cast<CValueEdit*>(page->getdlgitem(1381));
  ASSERT_NE(edit, nullptr);
  ran_.clear();
  page->setdlgitemtext(1381, "1+3");
  page->sendmessage(qb::kMsgCommand, qb::makewparam(1381, qb::kNotifyEditChange),
                    static_cast<intptr_t>(edit->handle()));
  edit->SetDirty(1);
  EXPECT_TRUE(edit->Commit());
  ASSERT_EQ(runs("loggeom 'detail ").size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NE(last().find("detail (:,50) scale 1+3 layer "), std::string::npos) << last();

  // The label from the detail defaults, then taken away again.
  ran_.clear();
  EXPECT_TRUE(page->ApplyUseText(qb::kChecked)) << last();
  const std::string labelled = last();
  EXPECT_NE(labelled.find("detail (:,50) text \""), std::string::npos) << labelled;
  EXPECT_NE(labelled.find(" SIZE TSIZE  layer "), std::string::npos) << labelled;
  EXPECT_FALSE(page->ApplyUseText(qb::kIndeterminate));
  ASSERT_EQ(sheet->DetailPage(), page);
  EXPECT_EQ(page->isdlgbuttonchecked(1384), qb::kChecked) << "the sheet was filled again";
  ran_.clear();
  EXPECT_TRUE(page->ApplyUseText(qb::kUnchecked));
  const auto deleted = runs("loggeom 'delete ");
  ASSERT_EQ(deleted.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NE(deleted[0].find(" group"), std::string::npos) << deleted[0];
  EXPECT_EQ(page->isdlgbuttonchecked(1384), qb::kUnchecked);
  sheet->CancelChanges();
  EXPECT_EQ(std::string(gwork->messagecode, 6), "      ");
}

TEST_F(DetailPageTest, TheLabelNamesTheDefaultFontsInTheCommandsOwnText) {
  CCadApp* app = GetCadApp();
  ASSERT_NE(app, nullptr);
  ztextpropdefaults t{};
  app->TransferTextDefaults(&t, 1, view_);
  const std::string chinese = qb::fromutf8("宋体");
  std::snprintf(t.fontname, sizeof t.fontname, "%s", chinese.c_str());
  app->TransferTextDefaults(&t, 0, view_);
  CDetailPage* page = open("(:,50)");
  ASSERT_NE(page, nullptr);
  ran_.clear();
  page->ApplyUseText(qb::kChecked);
  const std::string labelled = last();
  EXPECT_NE(labelled.find(" font `"), std::string::npos) << labelled;
  EXPECT_NE(labelled.find("` `宋体` "), std::string::npos) << labelled;
}

TEST_F(DetailPageTest, DetailsOfDifferentShapesSetNoShape) {
  draw("DETAIL WINDOW 0,0,10,5 POSITION 30,40 SCALE 2 SHAPE 2 OPTIONAL 3 ITEMREF (51)");
  CDetailPage* page = open("(:,50) (:,51)");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->ShapeIndex(), -1);
  EXPECT_EQ(page->BorderIndex(), -1);
  for (uint32_t id : {1386u, 1387u, 1388u, 1389u}) EXPECT_EQ(page->isdlgbuttonchecked(id), qb::kUnchecked) << id;
  EXPECT_EQ(page->isdlgbuttonchecked(1055), qb::kUnchecked) << "shown and hidden";
  EXPECT_EQ(page->getdlgitemtext(1381), "2.000") << "one scale";
}

TEST_F(DetailPageTest, TheAdjustButtonHandsTheDetailToTheAdjustTool) {
  CDetailPage* page = open("(:,50)");
  ASSERT_NE(page, nullptr);
  ASSERT_NE(view_->GetMainFrame(), nullptr);
  EXPECT_EQ(view_->GetMainFrame()->GetTrackedFlyOutBar(), nullptr);
  page->sendmessage(qb::kMsgCommand, 2585, 0);
  EXPECT_FALSE(FindSelectionSheet()->isvisible());
  ASSERT_EQ(view_->GetToolMgr()->GetCurrentToolId(), 25618);
  auto* tool = dynamic_cast<CAdjustDetailTool*>(view_->GetToolMgr()->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->State(), 0) << "the selected detail is taken";
  EXPECT_NEAR(tool->Properties().position.x, 30.0f, 1e-3f);
  CMainFrame* frame = view_->GetMainFrame();
  ASSERT_NE(frame, nullptr);
  CFlyOutToolBar* dims = frame->GetBarById(25403);
  ASSERT_NE(dims, nullptr);
  EXPECT_EQ(frame->GetTrackedFlyOutBar(), dims);
  const int group = dims->GroupOfCommand(25618);
  ASSERT_GE(group, 0);
  EXPECT_EQ(dims->ShownId(static_cast<size_t>(group)), 25618u);
}

}  // namespace
