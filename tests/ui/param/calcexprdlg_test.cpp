// The calculated-text catalogue and its parameter dialog.
#include "ui/param/calcexprdlg.h"

#include <gtest/gtest.h>

#include <QTreeWidget>
#include <string>
#include <vector>

#include "app/kmapp.h"
#include "defaults/catalogue/chopknives.h"
#include "defaults/catalogue/designsets.h"
#include "defaults/catalogue/specialrules.h"
#include "platform/qt/hooks.h"

namespace {

// Runs the calculated-text catalogue and its parameter dialog through modal hooks. Rows are added
// to the catalogue's table, one is selected and confirmed; an expression without tokens closes at
// once, while one with tokens first opens the parameter dialog, whose values replace the token
// names. The later tests open the parameter dialog directly with a token array and check the token
// ranges and fixed table names.
void addrow(CCalcExpTable* t, const std::string& name, const std::string& expr, const std::string& title,
            const std::string& sample) {
  CTableData* row = t->AddRow(name);
  row->SetText("CalcExp", expr);
  row->SetText("Title", title);
  row->SetText("SampleText", sample);
}

// The constructor runs the dialog to its end and leaves the outcome in the fields, so a test
// simply builds one and compares.
struct Catalogue {
  // params: what the parameter dialog does (none: it must not open).
  Catalogue(const std::string& current, int row, std::function<int(CCalcExprParamDlg&)> params = nullptr) {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes.push_back(c.text);
      return qb::kAnswerOk;
    });
    // One hook serves both dialogs: the catalogue's onok may open the parameter dialog, which
    // enters this hook again while the first call is still running.
    qb::desk::setmodalhook([&, row](qb::desk::Dialog& d) -> int {
      if (auto* c = dynamic_cast<CCalcExpressionDlg*>(&d)) {
        addrow(c->Table(), "plain", "L*2", "", "");
        addrow(c->Table(), "inks", "INKS(inknumber,quantitynumber)", "Inks", "2 inks");
        addrow(c->Table(), "empty", "", "x", "y");
        // Shows the rows just added; they are then selected by their order of adding, 0 plain, 1
        // inks, 2 empty.
        c->Refill();
        if (qb::desk::Window* w = c->getdlgitem(2549))
          if (auto* t = qobject_cast<QTreeWidget*>(w->widget()); t != nullptr && t->topLevelItemCount() > 0)
            treetop = t->topLevelItem(0)->text(0).toStdString();
        c->SelectRow(row);
        c->onok();
        // Still open after OK means the entry was refused or its parameters were cancelled;
        // cancelling lets domodal return.
        if (!c->ended()) {
          stayed = true;
          c->oncancel();
        }
        return c->result();
      }
      if (auto* p = dynamic_cast<CCalcExprParamDlg*>(&d)) {
        paramsopened = true;
        // Without a script the dialog is cancelled, and paramsopened tells the test that it
        // appeared.
        if (!params) return qb::kAnswerCancel;
        return params(*p);
      }
      return qb::kAnswerCancel;
    });
    CCalcExpressionDlg dialog(nullptr, current, nullptr);
    result = dialog.domodal(nullptr);
    expression = dialog.Expression();
    title = dialog.Title();
    sample = dialog.SampleText();
    qb::desk::setmodalhook(nullptr);
    // The replaced hook wrote into this object, so it must not stay behind.
    qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
      ADD_FAILURE() << "unexpected message box: " << c.text;
      return qb::kAnswerOk;
    });
  }
  int result = 0;
  bool stayed = false, paramsopened = false;
  std::string expression, title, sample, treetop;
  std::vector<std::string> boxes;
};

TEST(CalcExpression, ATokenFreeEntryClosesAtOnce) {
  CKMApp app;
  Catalogue c("", 0);
  EXPECT_EQ(c.result, qb::kAnswerOk);
  EXPECT_FALSE(c.paramsopened);
  EXPECT_EQ(c.expression, "L*2");
  EXPECT_EQ(c.sample, "L*2") << "no sample text: the expression";
  EXPECT_EQ(c.title, "L*2");
  EXPECT_EQ(c.treetop, "Calculated text") << "an unnamed table shows its fixed name";
}

TEST(CalcExpression, NoSelectionOrNoExpressionStays) {
  CKMApp app;
  Catalogue none("", -1);
  EXPECT_TRUE(none.stayed);
  ASSERT_EQ(none.boxes.size(), 1u);
  EXPECT_EQ(none.boxes[0], "选择计算的表达");
  Catalogue empty("", 2);
  EXPECT_TRUE(empty.stayed);
  ASSERT_EQ(empty.boxes.size(), 1u);
  EXPECT_EQ(empty.boxes[0], "表格错误: 不正确的默认表达式");
}

TEST(CalcExpression, TokensStartAtTheirDefaultsOrTheCurrentValues) {
  CKMApp app;
  std::vector<int> seen;
  // Shared by two runs, hence the clear. It changes row 0 and leaves row 1, which shows where the
  // untouched value came from.
  auto record = [&](CCalcExprParamDlg& p) {
    seen.clear();
    for (int r = 0; r < p.Rows(); ++r) seen.push_back(p.RowValue(r));
    EXPECT_EQ(p.Rows(), 2);
    EXPECT_FALSE(p.LineTypeShown());
    EXPECT_EQ(p.TitleText(), "您已选择的智能文本需要下列2 参数.");
    EXPECT_EQ(p.RowLabel(0), "油墨数量:");
    EXPECT_EQ(p.RowLabel(1), "定量数量:");
    EXPECT_GT(p.Shrunk(), 0) << "three rows and the tree hidden";
    p.SetRowValue(0, 4);
    p.onok();
    return p.result();
  };
  Catalogue fresh("", 1, record);
  EXPECT_EQ(seen, (std::vector<int>{1, 0})) << "quantity starts at 0, others at 1";
  EXPECT_EQ(fresh.expression, "INKS(4,0)");
  EXPECT_EQ(fresh.title, "Inks");
  Catalogue again("INKS(3,7)", 1, record);
  EXPECT_EQ(seen, (std::vector<int>{3, 7})) << "the current entry's values";
  // The 4 was entered, and the 7 was read from the current expression and written back.
  EXPECT_EQ(again.expression, "INKS(4,7)");
  // Out of range stays open; cancelling keeps the catalogue open.
  Catalogue refused("", 1, [](CCalcExprParamDlg& p) {
    // One above the upper limit of 20.
    p.SetRowValue(0, 21);
    p.onok();
    EXPECT_FALSE(p.ended());
    return qb::kAnswerCancel;
  });
  EXPECT_TRUE(refused.stayed);
  ASSERT_EQ(refused.boxes.size(), 1u);
  EXPECT_EQ(refused.boxes[0], "请输入 1 和 20 之间的整数.");
}

TEST(CalcExpression, TheLineTypeIsChosenByName) {
  CKMApp app;
  app.LoadRuleTypeNames();
  ASSERT_FALSE(app.LineTypeNames().empty());
  // Names and numbers are parallel lists, so the last entries of both belong together.
  const std::string name = app.LineTypeNames().back();
  const int code = app.LineTypeNumbers().back();
  zexprtoken tokens[2] = {};
  // Number 4 is the line type. It is chosen from a list and has no value row, so Rows() is 1 and
  // row 0 shows tokens[1].
  tokens[0].number = 4;
  tokens[0].value = 1;
  tokens[1].number = 1;
  tokens[1].value = 3;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& p = static_cast<CCalcExprParamDlg&>(d);
    EXPECT_TRUE(p.LineTypeShown());
    EXPECT_EQ(p.Rows(), 1);
    EXPECT_EQ(p.RowValue(0), 3);
    EXPECT_EQ(p.LineTypeCode(name), code);
    p.SelectLineType(name);
    p.onok();
    return p.result();
  });
  CCalcExprParamDlg dialog(nullptr, 2, tokens, nullptr);
  EXPECT_EQ(dialog.domodal(nullptr), qb::kAnswerOk);
  qb::desk::setmodalhook(nullptr);
  // On OK the dialog writes into the caller's array, which must therefore outlive it.
  EXPECT_EQ(tokens[0].value, code);
  EXPECT_EQ(tokens[1].value, 3);
  // The title counts both tokens, although one value row is shown.
  EXPECT_EQ(dialog.TitleText(), "您已选择的智能文本需要下列2 参数.");
}

TEST(CalcExpression, TokenRowsAndTableNames) {
  uint32_t label = 0;
  int lo = 0, hi = 0;
  // Returns the label's string id and the inclusive limits; a token without a value row gives
  // false.
  ASSERT_TRUE(CalcTokenRow(6, &label, &lo, &hi));
  EXPECT_EQ(label, 23999u);
  EXPECT_EQ(lo, -100);
  EXPECT_EQ(hi, 100);
  EXPECT_FALSE(CalcTokenRow(4, &label, &lo, &hi));
  CCalcExpTable calc(nullptr, "");
  CPromptedTextTable prompted(nullptr, "");
  CSpecialRuleTable rules(nullptr, "");
  EXPECT_EQ(calc.GetKeyName(), "Calculated text");
  EXPECT_EQ(prompted.GetKeyName(), "Prompted text");
  EXPECT_EQ(rules.GetKeyName(), "Special rule types");
  EXPECT_EQ(calc.GetLabelId(), 22710u);
  EXPECT_EQ(prompted.GetLabelId(), 22747u);
  EXPECT_EQ(rules.GetLabelId(), 22581u);
}

}  // namespace
