// The view style dialog over a scratch pair of options folders: the styles
// it lists, the save questions, names in use, and what closing writes.
#include "ui/props/plotstyledlg.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/eventregistry.h"
#include "app/kmapp.h"
#include "defaults/catalogue/plotstyles.h"
#include "defaults/defaults.h"
#include "platform/base/winstyles.h"
#include "platform/qt/controls.h"
#include "platform/qt/hooks.h"
#include "ui/common/util/ruletypes.h"
#include "../../platform/qt/layoutcheck.h"

namespace {

std::string readfile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct StyleDialog : ::testing::Test {
  CKMApp app;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qb_plotstyledlg_test_" + std::to_string(::getpid()));
  std::vector<std::string> boxes;
  int answer = qb::kAnswerYes;
  // Names typed into the name dialog in turn; none left cancels it.
  std::vector<std::string> names;
  int namedialogsopen = 0;
  int events = 0;
  std::unique_ptr<BasicEventSubscriber> subscriber =
      MakeEventSubscriber(kPlottingStyleChangedEvent, [this](intptr_t) { ++events; });

  void SetUp() override {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "sys");
    std::filesystem::create_directories(dir / "user");
    CDefaultContainer::SetDefaultsFilePath(kDefaultsSystem, (dir / "sys" / "options.reg").string());
    CDefaultContainer::SetDefaultsFilePath(kDefaultsUser, (dir / "user" / "options.reg").string());
    StoreCurrentStyleName("");
    ResetPlottingStyleTable();
    LoadRuleTypeNames();
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes.push_back(c.text);
      return (c.flags & 0xF) == qb::kBoxYesNo ? answer : qb::kAnswerOk;
    });
  }
  void TearDown() override {
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::setmodalhook(nullptr);
    ResetPlottingStyleTable();
    CDefaultContainer::SetDefaultsFilePath(kDefaultsSystem, "");
    CDefaultContainer::SetDefaultsFilePath(kDefaultsUser, "");
  }
  std::string userfile() { return readfile(dir / "user" / "Quorbyx User Plotting Style.pst"); }

  // Runs the dialog with the script; the name dialog is answered from names.
  int run(const std::function<void(CPlottingStyleDialog&)>& script) {
    qb::desk::setmodalhook([this, &script](qb::desk::Dialog& d) {
      if (auto* style = dynamic_cast<CPlottingStyleDialog*>(&d)) {
        script(*style);
        return style->ended() ? style->result() : qb::kAnswerCancel;
      }
      auto& line = static_cast<CSimpleLineDialog&>(d);
      ++namedialogsopen;
      // A refused name keeps the dialog open for the next one.
      while (!line.ended() && !names.empty()) {
        line.setdlgitemtext(7838, names.front());
        names.erase(names.begin());
        line.onok();
      }
      return line.ended() ? line.result() : qb::kAnswerCancel;
    });
    CPlottingStyleDialog dialog;
    return dialog.domodal(nullptr);
  }
};

// A new pen for the selected line type, as a click in the colour list gives.
void pickcolour(CPlottingStyleDialog& d, int row) {
  d.Colours().setcursel(row);
  d.OnPenChanged();
}

int selectedpen(CPlottingStyleDialog& d) { return static_cast<int>(d.Colours().GetSelectedData()); }

TEST_F(StyleDialog, WithoutFilesOnlyTheFactoryStyleIsListed) {
  run([this](CPlottingStyleDialog& d) {
    qb::desk::ComboBox* combo = d.StyleCombo();
    ASSERT_EQ(combo->getcount(), 1);
    EXPECT_EQ(combo->getlbtext(0), "Quorbyx 默认");
    EXPECT_FALSE(d.getdlgitem(7832)->isenabled());
    // The style buttons carry their tips and take their pictures' size.
    auto* del = dynamic_cast<CPngButton*>(d.getdlgitem(7832));
    auto* saveas = dynamic_cast<CPngButton*>(d.getdlgitem(7831));
    ASSERT_NE(del, nullptr);
    ASSERT_NE(saveas, nullptr);
    EXPECT_EQ(del->ToolTipText(), "删除视图样式");
    EXPECT_EQ(saveas->ToolTipText(), "另存为新的视图样式...");
    EXPECT_GT(del->IconWidth(), 0);
    EXPECT_EQ(del->windowrect().right - del->windowrect().left, del->IconWidth() + 6);
    // Every listed line type is one the application knows; types of the
    // three groups it lacks are left out.
    const std::vector<int>& known = app.LineTypeNumbers();
    int expected = 0;
    for (int group = 0; group < 3; ++group)
      for (int code : GetRuleTypeGroup(group))
        expected += code >= 0 && std::find(known.begin(), known.end(), code) != known.end();
    EXPECT_EQ(d.LineTypes().getcount(), expected);
    // Every text whole, nothing over anything else, the picture buttons
    // beside the style list included.
    for (const std::string& fault : qbtest::layoutfaults(d.widget())) ADD_FAILURE() << fault;
    d.oncancel();
  });
  EXPECT_TRUE(boxes.empty());
}

TEST_F(StyleDialog, ChangedSystemStyleIsSavedUnderANewNameThatBecomesCurrent) {
  names = {"Quorbyx Default", "Mine"};
  const int result = run([](CPlottingStyleDialog& d) {
    pickcolour(d, 5);
    d.onok();
  });
  EXPECT_EQ(result, qb::kAnswerOk);
  // The taken name was refused with its message and the dialog stayed open.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "样式 Quorbyx Default 已存在！");
  EXPECT_EQ(namedialogsopen, 1);
  CPlottingStyleTable* table = GetPlottingStyleTable();
  EXPECT_EQ(table->GetCurrentStyleName(), "Mine");
  ASSERT_EQ(table->GetUserStyleCount(), 1u);
  EXPECT_NE(userfile().find("#Mine\n"), std::string::npos);
  EXPECT_EQ(events, 1);
  // The next start finds the style and the name again.
  ResetPlottingStyleTable();
  EXPECT_EQ(GetPlottingStyleTable()->GetCurrentStyleName(), "Mine");
  run([](CPlottingStyleDialog& d) {
    EXPECT_EQ(d.StyleCombo()->getcursel(), 1);
    EXPECT_EQ(selectedpen(d), 6);
    EXPECT_TRUE(d.getdlgitem(7832)->isenabled());
    d.oncancel();
  });
}

TEST_F(StyleDialog, SaveQuestionDropsOrStoresAUserStylesChange) {
  GetPlottingStyleTable()->AddUserStyle("Mine", true);
  for (const int reply : {qb::kAnswerNo, qb::kAnswerYes}) {
    answer = reply;
    boxes.clear();
    run([](CPlottingStyleDialog& d) {
      d.StyleCombo()->setcursel(1);
      d.OnStyleSelected();
      pickcolour(d, 20);
      d.StyleCombo()->setcursel(0);
      d.OnStyleSelected();
      d.oncancel();
    });
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0], "样式Mine已经被修改。您需要保存该修改吗？");
    run([reply](CPlottingStyleDialog& d) {
      d.StyleCombo()->setcursel(1);
      d.OnStyleSelected();
      if (reply == qb::kAnswerYes) EXPECT_EQ(selectedpen(d), 21);
      else EXPECT_NE(selectedpen(d), 21);
      d.oncancel();
    });
  }
}

TEST_F(StyleDialog, CancelWritesTheUserFileButKeepsTheCurrentStyle) {
  names = {"Other"};
  answer = qb::kAnswerYes;
  run([](CPlottingStyleDialog& d) {
    pickcolour(d, 3);
    d.oncancel();
  });
  CPlottingStyleTable* table = GetPlottingStyleTable();
  EXPECT_EQ(table->GetCurrentStyleName(), "Quorbyx Default");
  EXPECT_EQ(table->GetUserStyleCount(), 1u);
  EXPECT_NE(userfile().find("#Other\n"), std::string::npos);
  EXPECT_EQ(events, 1);
}

TEST_F(StyleDialog, DeletingAStyleWithUnsavedChangesDropsThemWithoutAQuestion) {
  GetPlottingStyleTable()->AddUserStyle("Gone", true);
  GetPlottingStyleTable()->AddUserStyle("Kept", true);
  answer = qb::kAnswerYes;
  run([this](CPlottingStyleDialog& d) {
    d.StyleCombo()->setcursel(1);
    d.OnStyleSelected();
    pickcolour(d, 7);
    d.OnDelete();
    // The delete question only: no save question names the deleted style.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "您确定删除该视图样式吗？");
    EXPECT_FALSE(d.IsModified());
    EXPECT_EQ(d.StyleCombo()->getcount(), 2);
    EXPECT_EQ(d.StyleCombo()->getcursel(), 0);
    d.StyleCombo()->setcursel(1);
    d.OnStyleSelected();
    EXPECT_EQ(boxes.size(), 1u);
    d.onok();
  });
  CPlottingStyleTable* table = GetPlottingStyleTable();
  EXPECT_EQ(table->FindStyle("Gone"), nullptr);
  EXPECT_EQ(table->GetCurrentStyleName(), "Kept");
  EXPECT_EQ(userfile().find("#Gone\n"), std::string::npos);
  // A system style cannot be deleted.
  boxes.clear();
  run([this](CPlottingStyleDialog& d) {
    d.StyleCombo()->setcursel(0);
    d.OnStyleSelected();
    d.OnDelete();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "无法删除系统视图样式");
    d.oncancel();
  });
}

}  // namespace
