// The expression tree editor as its user drives it.
#include "ui/param/editexptreedlg.h"

#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/kmapp.h"
#include "platform/qt/hooks.h"
#include "../../platform/qt/layoutcheck.h"

namespace {

// Accepts every text; counts the checks.
struct AcceptAll : CEditExpTreeCustParams {
  AcceptAll() : CEditExpTreeCustParams(nullptr) {}
  // Says yes to every text, so a refusal seen in a test comes from somewhere other than this
  // check.
  bool Validate(const std::string&, const std::string&, int kind) override {
    kinds.push_back(kind);
    return true;
  }
  std::vector<int> kinds;
};

struct Editing {
  // The constructor is the whole session: it sets the hooks, opens the dialog, runs the script in
  // place of the user and stores what is left. Once it returns the dialog is gone, and a test
  // looks only at result, out, boxes and the kinds in cust.
  Editing(const std::string& text, std::function<void(CEditExpTreeDlg&)> script) {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes.push_back(c.text);
      return qb::kAnswerOk;
    });
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
      if (auto* e = dynamic_cast<CEditExpTreeDlg*>(&d)) {
        script(*e);
        // A script that neither confirms nor cancels is ended with a cancel, so result has a
        // definite value. Tests that leave the dialog open count on this.
        if (!e->ended()) e->oncancel();
        return e->result();
      }
      return sub ? sub(d) : qb::kAnswerCancel;
    });
    CEditExpTreeDlg dialog("", text, kExprKindText, &cust, 0, nullptr);
    result = dialog.domodal(nullptr);
    // Read whatever the result was; after a cancel the text is expected to be the one the dialog
    // was opened with.
    out = dialog.ExpressionText();
    // The hook refers to the script parameter, which does not outlive this constructor, so it is
    // removed here.
    qb::desk::setmodalhook(nullptr);
    // The earlier hook writes into this object's boxes and must not stay behind when the object
    // ends. Its replacement turns a message shown outside a session into a test failure.
    qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
      ADD_FAILURE() << "unexpected message box: " << c.text;
      return qb::kAnswerOk;
    });
  }
  AcceptAll cust;
  std::function<int(qb::desk::Dialog&)> sub;
  int result = 0;
  std::string out;
  std::vector<std::string> boxes;
};

TEST(EditExpTree, AnEmptyTextIsAnEmptyTextConstant) {
  CKMApp app;
  Editing e("", [](CEditExpTreeDlg& d) {
    EXPECT_EQ(d.CurrentExpression(), "\"\"");
    d.onok();
  });
  EXPECT_EQ(e.result, qb::kAnswerOk);
  EXPECT_EQ(e.out, "\"\"");
}

TEST(EditExpTree, TypingSwapsOkForRebuild) {
  CKMApp app;
  Editing e("L*2", [](CEditExpTreeDlg& d) {
    EXPECT_TRUE(d.TreeEnabled());
    EXPECT_TRUE(d.IsOkShown());
    EXPECT_FALSE(d.IsRebuildShown());
    // Typing puts the text ahead of the tree. Until Rebuild has parsed it the tree is disabled and
    // OK is hidden, so the two cannot drift apart unnoticed.
    d.TypeExpression("CASE(1,A,2)");
    EXPECT_FALSE(d.TreeEnabled());
    EXPECT_FALSE(d.IsOkShown());
    EXPECT_TRUE(d.IsRebuildShown());
    d.Rebuild();
    EXPECT_TRUE(d.TreeEnabled());
    EXPECT_TRUE(d.IsOkShown());
    // One child is the branch of value 1 with its condition A, the other is the closing value 2.
    EXPECT_EQ(d.Editor().Tree().Children(d.Editor().Tree().Root()).size(), 2u);
    // Rebuilt from an emptied box: a root text value with an empty value.
    d.TypeExpression("");
    d.Rebuild();
    EXPECT_EQ(d.Editor().Tree().Node(d.Editor().Tree().Root()).kind, kExprText);
    d.TypeExpression("CASE(1,A,2)");
    d.Rebuild();
    d.onok();
  });
  EXPECT_EQ(e.out, "CASE(1,A,2)");
}

TEST(EditExpTree, VariablesOfTheDesign) {
  CKMApp app;
  // Without a document the answer is an empty list.
  EXPECT_TRUE(ListFormulaVariables(nullptr, true).empty());
  zdoc_tag* doc = app.GetCoreDoc();
  const std::vector<std::string> all = ListFormulaVariables(doc, false);
  const std::vector<std::string> texts = ListFormulaVariables(doc, true);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  // The checks compare the two lists with each other instead of naming variables, so they hold for
  // whatever the design defines, even nothing.
  EXPECT_LE(texts.size(), all.size());
  for (const std::string& t : texts) EXPECT_NE(std::find(all.begin(), all.end(), t), all.end()) << t;
}

TEST(EditExpTree, PanelEditsCommitWhenLeft) {
  CKMApp app;
  Editing e("STEP(L,10,100,20,200,30)", [](CEditExpTreeDlg& d) {
    CExprTree& t = d.Editor().Tree();
    // In this STEP each value is followed by its limit: 10 goes with 100, 20 with 200, and 30 is
    // the closing value. Child 0 is the pair of 10 and 100.
    const ExprItem first = t.Child(t.Root(), 0);
    d.SelectItem(first);
    d.setdlgitemtext(1020, "300");
    // Stands for the user leaving the field, which is what commits it. With its limit at 300 the
    // branch of 10 moves behind the one with 200, as branches are kept in order of their limits.
    d.EditLeft(1020);
    EXPECT_EQ(d.CurrentExpression(), "STEP(L,20,200,10,300,30)");
    // The variable is edited on the last child, yet it belongs to the whole STEP, so the change
    // shows at the head of the expression.
    d.SelectItem(t.Child(t.Root(), 2));
    d.setdlgitemtext(2161, "W");
    d.EditLeft(2161);
    EXPECT_EQ(d.CurrentExpression(), "STEP(W,20,200,10,300,30)");
    // Fetched again by position: since the reordering child 0 is the branch of 20 and 200, so the
    // 25 replaces the 20 and not the 10.
    d.SelectItem(t.Child(t.Root(), 0));
    d.setdlgitemtext(1961, "25");
    d.EditLeft(1961);
    EXPECT_EQ(d.CurrentExpression(), "STEP(W,25,200,10,300,30)");
    d.onok();
  });
  EXPECT_EQ(e.out, "STEP(W,25,200,10,300,30)");
  // One check of kind 1 for each of the three edits; confirming with OK adds none.
  EXPECT_EQ(e.cust.kinds, (std::vector<int>{1, 1, 1}));
}

// Leaving a node with a limit its edit's check refuses keeps the old one.
TEST(EditExpTree, ARefusedLimitIsNotCommittedOnLeaving) {
  CKMApp app;
  Editing e("CASE(1,(L > 5),2)", [](CEditExpTreeDlg& d) {
    CExprTree& t = d.Editor().Tree();
    d.showwindow(qb::kShowNormal);
    d.SelectItem(t.Child(t.Root(), 0));
    d.setdlgitemtext(1020, "(L >");
    // Selecting another node is the leaving here, without a call to EditLeft.
    d.SelectItem(t.Root());
    EXPECT_EQ(t.Node(t.Child(t.Root(), 0)).condition, "(L > 5)");
    EXPECT_EQ(d.CurrentExpression(), "CASE(1,(L > 5),2)");
    d.SelectItem(t.Child(t.Root(), 0));
    // Typed without parentheses and accepted; the expression read back has them added.
    d.setdlgitemtext(1020, "L < 3");
    d.SelectItem(t.Root());
    EXPECT_EQ(d.CurrentExpression(), "CASE(1,(L < 3),2)");
    d.onok();
  });
  EXPECT_EQ(e.out, "CASE(1,(L < 3),2)");
  // Only the unfinished "(L >" raised a message. AcceptAll had no objection, so the refusal is the
  // field's own.
  EXPECT_EQ(e.boxes.size(), 1u);

  // The same for the variable of a step branch.
  Editing step("STEP(L,10,100,20)", [](CEditExpTreeDlg& d) {
    CExprTree& t = d.Editor().Tree();
    d.showwindow(qb::kShowNormal);
    // With one limit there are two children, and the last of them is the one that offers the
    // variable.
    d.SelectItem(t.Child(t.Root(), 1));
    d.setdlgitemtext(2161, "(L >");
    d.SelectItem(t.Root());
    EXPECT_EQ(d.CurrentExpression(), "STEP(L,10,100,20)");
    d.onok();
  });
  EXPECT_EQ(step.out, "STEP(L,10,100,20)");
  EXPECT_EQ(step.boxes.size(), 1u);
}

TEST(EditExpTree, ExpressionEditsApplyWhatEnterAccepts) {
  CKMApp app;
  Editing e("STEP(L,10,100,20,200,30)", [](CEditExpTreeDlg& d) {
    CExprTree& t = d.Editor().Tree();
    // Only a field on screen commits.
    d.showwindow(qb::kShowNormal);
    d.SelectItem(t.Child(t.Root(), 0));
    qb::desk::Window* limit = d.getdlgitem(1020);
    ASSERT_NE(limit, nullptr);
    // Emptied first because the keys are typed into what the field holds; otherwise the digits
    // would join the old 100.
    d.setdlgitemtext(1020, "");
    limit->setfocus();
    QTest::keyClicks(limit->widget(), "300");
    // Enter commits while the focus stays in the field. The new limit of 300 reorders the branches
    // just as leaving the field does.
    QTest::keyClick(limit->widget(), Qt::Key_Return);
    EXPECT_EQ(d.CurrentExpression(), "STEP(L,20,200,10,300,30)");
    d.SelectItem(t.Child(t.Root(), 2));
    qb::desk::Window* var = d.getdlgitem(2161);
    d.setdlgitemtext(2161, "");
    var->setfocus();
    QTest::keyClicks(var->widget(), "w");
    QTest::keyClick(var->widget(), Qt::Key_Return);
    EXPECT_EQ(d.CurrentExpression(), "STEP(W,20,200,10,300,30)") << "typed in capitals";
    // Elsewhere Enter presses the hidden default button, which does
    // nothing: the dialog stays open.
    qb::desk::Window* tree = d.getdlgitem(1947);
    tree->setfocus();
    QTest::keyClick(tree->widget(), Qt::Key_Return);
    EXPECT_FALSE(d.ended());
    EXPECT_EQ(d.CurrentExpression(), "STEP(W,20,200,10,300,30)");
    d.onok();
  });
  EXPECT_EQ(e.out, "STEP(W,20,200,10,300,30)");
  EXPECT_TRUE(e.boxes.empty());
}

TEST(EditExpTree, TheFormatNode) {
  CKMApp app;
  Editing e("NUMTEXT(L,1,2,1)", [](CEditExpTreeDlg& d) {
    CExprTree& t = d.Editor().Tree();
    const ExprItem format = t.Child(t.Root(), 1);
    d.SelectItem(format);
    // An argument of -1 leaves that part alone: only the format changes to 3, while the 2 decimals
    // and the trailing zeros stay.
    d.SetFormat(3, -1, -1);
    EXPECT_EQ(t.Label(format), "Format: Sixteenths, 2 decimals, Trailing zeros");
    // The 9 is cut to the highest count of decimals, 5, and the 0 turns the trailing zeros off.
    d.SetFormat(-1, 9, 0);
    EXPECT_EQ(t.Label(format), "Format: Sixteenths, 5 decimals, No trailing zeros");
    // The decimals' up-down control: shown with the format, its steps held
    // within 0 to 5.
    qb::desk::Window* spin = d.getdlgitem(2416);
    ASSERT_NE(spin, nullptr);
    d.SelectItem(format);
    EXPECT_TRUE(spin->widget()->isVisibleTo(d.widget()));
    EXPECT_TRUE(spin->isenabled());
    // Already at 5, so a step up changes nothing; the two steps down that follow give 4 and then
    // 3.
    d.SpinDecimals(1);
    EXPECT_EQ(d.getdlgitemtext(2418), "5");
    d.SpinDecimals(-1);
    d.SpinDecimals(-1);
    EXPECT_EQ(d.getdlgitemtext(2418), "3");
    EXPECT_EQ(t.Label(format), "Format: Sixteenths, 3 decimals, No trailing zeros");
    // Its own arrows step the same way.
    if (auto* bar = qobject_cast<QAbstractSlider*>(spin->widget())) bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // One step up from 3. Were the control not a slider, no step would be made and this line would
    // fail.
    EXPECT_EQ(d.getdlgitemtext(2418), "4");
    d.SelectItem(t.Root());
    EXPECT_FALSE(spin->widget()->isVisibleTo(d.widget())) << "hidden with the decimals";
    d.onok();
  });
  // The arguments after L are the format 3, the 4 decimals left by the last step, and 0 for no
  // trailing zeros.
  EXPECT_EQ(e.out, "NUMTEXT(L,3,4,0)");
}

TEST(EditExpTree, EachNodeKindShowsItsFieldsWhole) {
  CKMApp app;
  const auto check = [](CEditExpTreeDlg& d, const char* node) {
    // ADD_FAILURE does not stop the test, so one run reports the faults of all the nodes, each
    // with the node it belongs to.
    for (const std::string& fault : qbtest::layoutfaults(d.widget())) ADD_FAILURE() << node << ": " << fault;
  };
  Editing step("STEP(L,10,100,20,200,30)", [&](CEditExpTreeDlg& d) {
    CExprTree& t = d.Editor().Tree();
    // The selection decides which fields are on screen, so the layout is checked anew after each
    // one.
    d.SelectItem(t.Root());
    check(d, "function");
    d.SelectItem(t.Child(t.Root(), 0));
    check(d, "step");
    d.SelectItem(t.Child(t.Root(), 2));
    check(d, "variable");
    d.onok();
  });
  Editing format("NUMTEXT(L,1,2,1)", [&](CEditExpTreeDlg& d) {
    CExprTree& t = d.Editor().Tree();
    d.SelectItem(t.Child(t.Root(), 1));
    check(d, "format");
    d.onok();
  });
}

// Selecting a node puts the caret where its own value is typed, the text
// selected so that typing replaces it.
TEST(EditExpTree, TheSelectedNodesValueTakesTheFocus) {
  CKMApp app;
  const auto focused = [](CEditExpTreeDlg& d, uint32_t id, const char* node) {
    QWidget* w = d.getdlgitem(id)->widget();
    EXPECT_EQ(d.widget()->focusWidget(), w) << node << " got " << (d.widget()->focusWidget() ? d.widget()->focusWidget()->objectName().toStdString() + d.widget()->focusWidget()->metaObject()->className() : "none");
    // Only a line edit has a text that can be selected; for another kind of widget the focus alone
    // is checked.
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      EXPECT_EQ(e->selectedText(), e->text()) << node;
    }
  };
  Editing e("TCASE(\"A\",(L > 5),\"B\")", [&](CEditExpTreeDlg& d) {
    CExprTree& t = d.Editor().Tree();
    d.SelectItem(t.Child(t.Root(), 0));
    focused(d, 1963, "text branch");
    d.onok();
  });
  Editing s("STEP(L,10,100,20)", [&](CEditExpTreeDlg& d) {
    CExprTree& t = d.Editor().Tree();
    d.SelectItem(t.Root());
    // The root has no limit of its own to type, so the limit field must not take the focus.
    EXPECT_NE(d.widget()->focusWidget(), d.getdlgitem(1020)->widget()) << "step node";
    d.SelectItem(t.Child(t.Root(), 0));
    focused(d, 1961, "number branch");
    d.onok();
  });
}

// A limit typed but not yet left is taken first; the units then wrap the
// branch that carries it.
TEST(EditExpTree, UnitsWrapTheBranchWhoseLimitWasJustTyped) {
  CKMApp app;
  Editing e("STEP(L,10,100,20)", [](CEditExpTreeDlg& d) {
    CExprTree& t = d.Editor().Tree();
    d.SelectItem(t.Child(t.Root(), 0));
    // Deliberately not followed by EditLeft: InsertUnits itself has to take the pending 300 before
    // it changes the tree.
    d.setdlgitemtext(1020, "300");
    d.InsertUnits();
    // Looks for pieces instead of comparing the whole text, so the test does not depend on which
    // units are inserted.
    EXPECT_NE(d.CurrentExpression().find("UNITS("), std::string::npos) << d.CurrentExpression();
    EXPECT_NE(d.CurrentExpression().find(",300,"), std::string::npos) << d.CurrentExpression();
    // The selection has moved on to the new units node.
    EXPECT_EQ(t.Node(d.Selected()).kind, kExprUnits);
  });
}

// Esc leaves the value edit on the way out: nothing it holds is checked
// or taken.
TEST(EditExpTree, CancelChecksNothing) {
  CKMApp app;
  Editing e("STEP(L,10,100,20)", [](CEditExpTreeDlg& d) {
    CExprTree& t = d.Editor().Tree();
    d.SelectItem(t.Child(t.Root(), 0));
    // The value edit needs the focus, or there would be no leaving that could start a check.
    d.getdlgitem(1961)->setfocus();
    d.setdlgitemtext(1961, "L+");
    EXPECT_EQ(d.widget()->focusWidget(), d.getdlgitem(1961)->widget());
    d.oncancel();
    // Where the focus goes as the dialog goes away.
    d.getdlgitem(1947)->setfocus();
    // Delivers waiting events while the dialog still exists, so that a check put off until later
    // would run now and be counted.
    QApplication::processEvents();
  });
  EXPECT_EQ(e.result, qb::kAnswerCancel);
  EXPECT_EQ(e.out, "STEP(L,10,100,20)");
  EXPECT_TRUE(e.cust.kinds.empty()) << "a check ran on the way out";
}

TEST(EditExpTree, TooLongCannotBeConfirmed) {
  CKMApp app;
  // One letter and 1,000 times "+1" make 2,001 characters, one over the limit, so the resize below
  // cuts nothing.
  std::string longtext = "L";
  while (longtext.size() < 2001) longtext += "+1";
  longtext.resize(2001);
  // Matters only if the length is changed: a text cut after a plus would be unfinished and could
  // be refused for that instead of its length.
  if (longtext.back() == '+') longtext.back() = '2';
  Editing e(longtext, [](CEditExpTreeDlg& d) {
    d.onok();
    EXPECT_FALSE(d.ended());
    d.onok();
    EXPECT_FALSE(d.ended());
  });
  // The cancel is the one Editing adds, since both presses of OK left the dialog open.
  EXPECT_EQ(e.result, qb::kAnswerCancel);
  EXPECT_EQ(e.out, longtext);
  ASSERT_EQ(e.boxes.size(), 3u) << "once at the start, then on each OK";
  for (const std::string& b : e.boxes) EXPECT_EQ(b, "表达式太复杂;超过2000字符的限制.");

  // The limit counts what the core is handed: 700 Chinese characters are
  // 1,402 code-page bytes, though 2,102 bytes in the edit's UTF-8.
  std::string chinese = "\"";
  for (int i = 0; i < 700; ++i) chinese += "中";
  chinese += "\"";
  Editing ok(chinese, [](CEditExpTreeDlg& d) { d.onok(); });
  EXPECT_EQ(ok.result, qb::kAnswerOk);
  EXPECT_EQ(ok.out, chinese);
  EXPECT_TRUE(ok.boxes.empty());
}

TEST(EditExpTree, SubDialogsAnswer) {
  CKMApp app;
  AcceptAll cust;
  std::string out;
  qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
    ADD_FAILURE() << c.text;
    return qb::kAnswerOk;
  });
  // The insert calls open their dialogs from inside the first branch, so this hook is entered
  // again for each of them and tells them apart by type.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    if (auto* e = dynamic_cast<CEditExpTreeDlg*>(&d)) {
      e->InsertIf();
      // The root is selected again so that the rounding wraps the whole CASE and not one of its
      // branches.
      e->SelectItem(e->Editor().Tree().Root());
      e->InsertRound();
      e->InsertMinMax();
      e->onok();
      return e->result();
    }
    if (auto* c = dynamic_cast<CExprTreeAddCaseDlg*>(&d)) {
      c->setdlgitemtext(2155, "L > 5");
      c->setdlgitemtext(2159, "20");
      c->onok();
      return c->result();
    }
    if (auto* r = dynamic_cast<CEditExpTreeAddRoundDlg*>(&d)) {
      r->checkdlgbutton(2462, 0);
      r->checkdlgbutton(2463, 1);
      r->setdlgitemtext(2564, "0.5");
      r->onok();
      return r->result();
    }
    if (auto* m = dynamic_cast<CEditExpTreeAddMinMaxDlg*>(&d)) {
      m->checkdlgbutton(2465, 0);
      m->checkdlgbutton(2467, 1);
      m->onok();
      return m->result();
    }
    return qb::kAnswerCancel;
  });
  CEditExpTreeDlg dialog("", "10", kExprKindText, &cust, 0, nullptr);
  EXPECT_EQ(dialog.domodal(nullptr), qb::kAnswerOk);
  // Built from the inside out: 10 becomes the CASE with 20 as its second value, ROUNDUP wraps that
  // with the limit 0.5, and MAX takes the result as both of its arguments.
  EXPECT_EQ(dialog.ExpressionText(), "MAX(ROUNDUP(CASE(10,(L > 5),20),0.5),ROUNDUP(CASE(10,(L > 5),20),0.5))");
  EXPECT_FALSE(cust.kinds.empty());
  qb::desk::setmodalhook(nullptr);
  qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
    ADD_FAILURE() << "unexpected message box: " << c.text;
    return qb::kAnswerOk;
  });
}

TEST(EditExpTree, FormulaDialogsKeepTheTypedCapitals) {
  CKMApp app;
  AcceptAll cust;
  std::vector<std::string> boxes;
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& c) {
    boxes.push_back(c.text);
    return qb::kAnswerOk;
  });
  // Sends real key strokes, because the capitals are made while typing. With an empty text no key
  // is sent and the field is just cleared.
  auto typeinto = [](qb::desk::Dialog& d, uint32_t id, const char* text) {
    qb::desk::Window* w = d.getdlgitem(id);
    ASSERT_NE(w, nullptr);
    d.setdlgitemtext(id, "");
    w->setfocus();
    QTest::keyClicks(w->widget(), text);
  };
  {
    CExprTreeAddCaseDlg d(&cust, true, "0", "10", "");
    qb::desk::setmodalhook([&](qb::desk::Dialog& m) -> int {
      // The hook is meant for this one dialog, known by its address; another one is cancelled.
      if (&m != &d) return qb::kAnswerCancel;
      typeinto(m, 2155, "w>(");
      d.onok();
      // "w>(" is unfinished, so OK shows one message and leaves the dialog open for the next try.
      EXPECT_FALSE(d.ended());
      EXPECT_EQ(boxes.size(), 1u) << "the check's message";
      typeinto(m, 2155, "w>5");
      // Capitals apply inside quotes too: "ab" comes back as "AB".
      typeinto(m, 2157, "\"ab\"");
      typeinto(m, 2159, "len");
      d.onok();
      return d.ended() ? d.result() : qb::kAnswerCancel;
    });
    ASSERT_EQ(d.domodal(nullptr), qb::kAnswerOk);
    EXPECT_EQ(d.ifexpr, "W>5");
    EXPECT_EQ(d.ifvalue, "\"AB\"");
    EXPECT_EQ(d.elsevalue, "LEN");
  }
  {
    CExprTreeAddStepDlg d(&cust, false, "N", "0", "0", "");
    qb::desk::setmodalhook([&](qb::desk::Dialog& m) -> int {
      if (&m != &d) return qb::kAnswerCancel;
      EXPECT_FALSE(m.getdlgitem(2161)->isenabled()) << "a further step keeps its variable";
      typeinto(m, 2165, "w+1");
      typeinto(m, 2163, "h");
      d.onok();
      return d.ended() ? d.result() : qb::kAnswerCancel;
    });
    ASSERT_EQ(d.domodal(nullptr), qb::kAnswerOk);
    EXPECT_EQ(d.value, "W+1");
    EXPECT_EQ(d.limit, "H");
    EXPECT_EQ(d.var, "N");
  }
  {
    CEditExpTreeAddRoundDlg d(&cust);
    d.limit = "2";
    qb::desk::setmodalhook([&](qb::desk::Dialog& m) -> int {
      if (&m != &d) return qb::kAnswerCancel;
      // The field started with 2. Cleared, it yields "0" and does not fall back to the earlier
      // limit.
      typeinto(m, 2564, "");
      d.onok();
      return d.ended() ? d.result() : qb::kAnswerCancel;
    });
    ASSERT_EQ(d.domodal(nullptr), qb::kAnswerOk);
    EXPECT_EQ(d.limit, "0") << "an empty limit";
  }
  // The last modal hook refers to a dialog that ended with its block, and the message hook to the
  // local boxes, so both are replaced before the test returns.
  qb::desk::setmodalhook(nullptr);
  qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
    ADD_FAILURE() << "unexpected message box: " << c.text;
    return qb::kAnswerOk;
  });
}

}  // namespace
