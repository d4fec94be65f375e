// The small dialogs: a variable added for a name a formula uses, the board
// side and grain with turns undone on Cancel, and the file-name warning.
#include "ui/dialogs/smalldialogs.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "buildpaths.h"
#include "app/geommgr.h"
#include "app/kmapp.h"
#include "app/viewselection.h"
#include "iface/designvars.h"
#include "iface/documents.h"
#include "iface/items.h"
#include "iface/stdmenus.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/qt/hooks.h"

namespace {

// Runs small dialogs against a temporary design with a script in the user's place. DesignView
// supplies the view and its design. Running hooks the modal call, plays the script inside it and
// keeps the answer and any message boxes, after which the tests read the design back through the
// core's functions. An app object has to exist before the view or a dialog is made.
struct DesignView {
  DesignView() {
    design = inewtemporarydesign();
    view.SetCoreDocument(design);
  }
  // The selection is cleared while the view still has its document, and the view lets go of the
  // design before it is closed. The view itself is destroyed only after this body, so it must not
  // hold a closed design by then.
  ~DesignView() {
    view.GetViewSelection()->ClearInto(nullptr);
    view.SetCoreDocument(nullptr);
    iclosetemporarydesign(design);
  }
  zdoc_tag* design = nullptr;
  CKMView view;
};

// Runs a dialog with the script as the user; the message boxes it shows
// are kept.
struct Running {
  // The whole dialog runs inside this constructor: once the object exists the script has finished
  // and result is final. The hooks capture locals and this, so they are taken out or replaced
  // before it returns.
  Running(qb::desk::Dialog& d, std::function<void()> script) {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes.push_back(c.text);
      return qb::kAnswerOk;
    });
    qb::desk::setmodalhook([&](qb::desk::Dialog& m) {
      // Another dialog opened on the way is cancelled at once, so the script acts only on the one
      // under test.
      if (&m != &d) return static_cast<int>(qb::kAnswerCancel);
      script();
      // A script that leaves the dialog open gets a Cancel, so a failed step cannot leave it
      // waiting.
      if (!d.ended()) d.oncancel();
      return d.result();
    });
    result = d.domodal(nullptr);
    qb::desk::setmodalhook(nullptr);
    qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
      ADD_FAILURE() << "unexpected message box: " << c.text;
      return qb::kAnswerOk;
    });
  }
  int result = 0;
  std::vector<std::string> boxes;
};

// Sends real key strokes, so the field sees typing rather than a text set from code. The focus is
// moved there first. A missing control ends only this helper, not the calling test.
void type(qb::desk::Dialog& d, uint32_t id, const char* text) {
  qb::desk::Window* w = d.getdlgitem(id);
  ASSERT_NE(w, nullptr);
  w->setfocus();
  QTest::keyClicks(w->widget(), text);
}

TEST(AddVariable, NumbersAndTextsLandInOneUntitledMenu) {
  CKMApp app;
  DesignView v;
  zdoc_tag* doc = v.view.GetZDoc();
  iinitvqmenus(doc);
  // A new design brings its standard menus.
  const int standard = inumbervqmenus(doc);
  {
    CSimpleAddVariableDlg d(&v.view, "WID", "", nullptr);
    Running r(d, [&] {
      EXPECT_EQ(d.getdlgitemtext(1027), "WID");
      EXPECT_FALSE(d.getdlgitem(1027)->isenabled());
      d.setdlgitemtext(1020, "");
      // The field was emptied first so that the typed text stands alone. The sum is worked out on
      // OK, and the record below holds 6.
      type(d, 1020, "2*3");
      d.setdlgitemtext(1712, "the width");
      d.onok();
    });
    EXPECT_EQ(r.result, qb::kAnswerOk);
    EXPECT_TRUE(r.boxes.empty());
  }
  {
    // The "$" at the end of the name makes a text variable, which comes back as type 4 with its
    // text in rec.text.
    CSimpleAddVariableDlg d(&v.view, "TXT$", "", nullptr);
    Running r(d, [&] {
      EXPECT_EQ(d.getdlgitemtext(1020), "") << "a text variable starts empty";
      type(d, 1020, "ab");
      d.onok();
    });
    EXPECT_EQ(r.result, qb::kAnswerOk);
  }
  ASSERT_EQ(inumbervqmenus(doc), standard + 1) << "the second variable joins the first's menu";
  zstdmenuinfo menu{};
  // Menus and variables are counted from 1 here, so the new menu is standard + 1 and its entries
  // are 1 and 2.
  ASSERT_NE(igetvqmenuname(doc, standard + 1, &menu), 0);
  EXPECT_STREQ(menu.title, "Untitled Menu");
  zstdvarinfo rec{};
  ASSERT_NE(igetvqvardata(doc, 0, standard + 1, 1, &rec), 0);
  EXPECT_STREQ(rec.name, "WID");
  EXPECT_STREQ(rec.desc, "the width");
  EXPECT_FLOAT_EQ(rec.value, 6.0f);
  ASSERT_NE(igetvqvardata(doc, 0, standard + 1, 2, &rec), 0);
  EXPECT_STREQ(rec.name, "TXT$");
  EXPECT_EQ(rec.type, 4);
  EXPECT_STREQ(rec.text, "ab");
  // A named menu that does not exist is made after the others.
  {
    CSimpleAddVariableDlg d(&v.view, "HT", "Sizes", nullptr);
    // OK with nothing typed is enough to make both the variable and its menu.
    Running r(d, [&] { d.onok(); });
    EXPECT_EQ(r.result, qb::kAnswerOk);
  }
  ASSERT_EQ(inumbervqmenus(doc), standard + 2);
  ASSERT_NE(igetvqmenuname(doc, standard + 2, &menu), 0);
  EXPECT_STREQ(menu.title, "Sizes");
}

TEST(AddVariable, ChineseTextsReachTheCoreInItsCodePage) {
  CKMApp app;
  DesignView v;
  zdoc_tag* doc = v.view.GetZDoc();
  iinitvqmenus(doc);
  const int standard = inumbervqmenus(doc);
  // Twice into the same named menu: the second finds the first's.
  for (const char* name : {"LEN", "LAB$"}) {
    CSimpleAddVariableDlg d(&v.view, name, "尺寸", nullptr);
    Running r(d, [&] {
      // For "LEN" index 3 is the closing zero and so still inside the string; only "LAB$" has the
      // "$" there and gets a text.
      if (name[3] == '$') d.setdlgitemtext(1020, "盒");
      d.setdlgitemtext(1712, "长度");
      d.onok();
    });
    EXPECT_EQ(r.result, qb::kAnswerOk) << name;
  }
  ASSERT_EQ(inumbervqmenus(doc), standard + 1);
  zstdmenuinfo menu{};
  ASSERT_NE(igetvqmenuname(doc, standard + 1, &menu), 0);
  // The core keeps bytes of its own code page, so the UTF-8 literal has to be converted before the
  // two can be compared.
  EXPECT_EQ(std::string(menu.title), qb::fromutf8("尺寸"));
  zstdvarinfo rec{};
  ASSERT_NE(igetvqvardata(doc, 0, standard + 1, 1, &rec), 0);
  EXPECT_EQ(std::string(rec.desc), qb::fromutf8("长度"));
  ASSERT_NE(igetvqvardata(doc, 0, standard + 1, 2, &rec), 0);
  EXPECT_EQ(rec.type, 4);
  EXPECT_EQ(std::string(rec.text), qb::fromutf8("盒"));
}

TEST(AddVariable, OnlyAnEnterPressedInsideConfirms) {
  CKMApp app;
  DesignView v;
  iinitvqmenus(v.view.GetZDoc());
  const int standard = inumbervqmenus(v.view.GetZDoc());
  CSimpleAddVariableDlg d(&v.view, "X", "", nullptr);
  Running r(d, [&] {
    // The dialog closes on the release of Enter, not on the press, and only if it saw the press
    // itself. This guards against the Enter that opened the dialog being let go inside it.
    qb::winmsg up;
    up.window = d.handle(), up.message = qb::kMsgKeyUp, up.wparam = qb::kKeyReturn;
    d.pretranslatemessage(up);
    EXPECT_FALSE(d.ended()) << "a release whose press went elsewhere";
    qb::winmsg down;
    down.window = d.handle(), down.message = qb::kMsgKeyDown, down.wparam = qb::kKeyReturn;
    EXPECT_TRUE(d.pretranslatemessage(down));
    EXPECT_FALSE(d.ended());
    EXPECT_TRUE(d.pretranslatemessage(up));
    EXPECT_TRUE(d.ended());
  });
  EXPECT_EQ(r.result, qb::kAnswerOk);
  EXPECT_EQ(inumbervqmenus(v.view.GetZDoc()), standard + 1);
}

TEST(StructOrient, TurnsAreUndoneOnCancelAndOkSetsSideAndGrain) {
  // The side and grain pictures and the turn buttons' faces are installed.
  for (uint32_t id : {280u, 279u, 227u, 224u, 867u, 868u, 869u, 870u})
    EXPECT_FALSE(qb::res::image(id).empty()) << id;
  CKMApp app;
  DesignView v;
  std::vector<std::string> commands;
  // The observer is shared by all geometry managers and writes to a local vector, so it is cleared
  // below before the vector goes away.
  CGeometryMgr::CommandObserver() = [&](const std::string& c) { commands.push_back(c); };
  {
    CStructOrientDlg d(&v.view, nullptr);
    Running r(d, [&] {
      EXPECT_FALSE(d.getdlgitem(2850)->widget()->isVisibleTo(d.widget())) << "the die side is not this dialog's";
      EXPECT_EQ(d.getdlgitemtext(2856), "设计面:");
      const int before = d.grain;
      // Each turn swaps the grain, so after two it is back at its first value while Rotations
      // still counts 2.
      d.Rotate(5535);
      d.Rotate(5534);
      EXPECT_EQ(d.grain, before) << "each turn flips the grain";
      EXPECT_EQ(d.Rotations(), 2);
      d.oncancel();
    });
    EXPECT_EQ(r.result, qb::kAnswerCancel);
  }
  int rotates = 0;
  // Adds 1 for each command containing ROTATE. The count covers the dialog from opening to Cancel
  // and must come to two.
  for (const std::string& c : commands) rotates += c.find("ROTATE") != std::string::npos;
  EXPECT_EQ(rotates, 2);
  {
    CStructOrientDlg d(&v.view, nullptr);
    Running r(d, [&] {
      // Each pair is switched by hand, old choice off and new one on, so that OK reads exactly one
      // of each: side -1 and grain 2.
      d.checkdlgbutton(2848, qb::kUnchecked);
      d.checkdlgbutton(2849, qb::kChecked);
      d.checkdlgbutton(2851, qb::kUnchecked);
      d.checkdlgbutton(2852, qb::kChecked);
      d.onok();
    });
    EXPECT_EQ(r.result, qb::kAnswerOk);
  }
  CGeometryMgr::CommandObserver() = nullptr;
  EXPECT_EQ(iGetDesSide(v.view.GetZDoc()), -1);
  EXPECT_EQ(iGetDesGrain(v.view.GetZDoc()), 2);
}

TEST(FileNameWarning, StartsOnTheFullPathAndReadsEachClick) {
  CKMApp app;
  CFileNameWarningDlg d(nullptr);
  Running r(d, [&] {
    EXPECT_EQ(d.choice, 0);
    EXPECT_EQ(d.text(), std::string(qb::res::string(128)));
    d.checkdlgbutton(2426, qb::kUnchecked);
    d.checkdlgbutton(2427, qb::kChecked);
    // The message stands for the user's click; after it choice goes from 0 to 1, before OK is
    // pressed.
    d.sendmessage(qb::kMsgCommand, 2427, 0);
    EXPECT_EQ(d.choice, 1);
    d.onok();
  });
  EXPECT_EQ(r.result, qb::kAnswerOk);
  EXPECT_EQ(d.choice, 1);
}

TEST(InvRange, TheNoticeShowsItsExamples) {
  EXPECT_FALSE(qb::res::image(276).empty()) << "its warning sign";
  CKMApp app;
  CInvRangeDlg d;
  bool seen = false;
  Running r(d, [&] {
    // The caption is read while the dialog is open and carried out in seen, to be checked once it
    // has closed.
    seen = d.text() == "无效范围";
    d.onok();
  });
  EXPECT_TRUE(seen);
  EXPECT_EQ(r.result, qb::kAnswerOk);
}

}  // namespace

// The check of a chosen file asks only for a file outside every listed
// folder, and only the user's second choice cuts the path to the name.
TEST(FileNameWarning, AskedOnlyOutsideTheSearchListAndCutsOnlyOnTheNameChoice) {
  CKMApp app;
  int asked = 0;
  int pick = 0;
  // Set directly rather than through Running, because the dialog is created inside
  // CheckFileInSearchList and one hook has to count the questions over several calls.
  qb::desk::setmodalhook([&](qb::desk::Dialog& m) {
    auto* d = dynamic_cast<CFileNameWarningDlg*>(&m);
    if (d == nullptr) return static_cast<int>(qb::kAnswerCancel);
    ++asked;
    if (pick == 1) {
      d->checkdlgbutton(2426, qb::kUnchecked);
      d->checkdlgbutton(2427, qb::kChecked);
      d->sendmessage(qb::kMsgCommand, 2427, 0);
    }
    d->onok();
    return d->result();
  });
  const std::string folder = std::string(QB_DATA_DIR) + "/start";
  // Remembers whether the folder was listed already, so that the end removes it only if this test
  // added it.
  const bool present = ifindinsearchlist(folder.c_str(), 2) == 1;
  if (!present) iaddsearch(folder.c_str(), "", 2, false);
  const std::string listed = folder + "/table.dat";
  const std::string outside = "/nowhere/listed/table.dat";
  // A file in a listed folder, a bare name and an empty text all come back unchanged with no
  // question, which asked at 0 confirms.
  EXPECT_EQ(CheckFileInSearchList(nullptr, listed), listed);
  EXPECT_EQ(CheckFileInSearchList(nullptr, "table.dat"), "table.dat");
  EXPECT_EQ(CheckFileInSearchList(nullptr, ""), "");
  EXPECT_EQ(asked, 0);
  // With pick at 0 the dialog is confirmed on its starting choice, so the full path is kept
  // although the question was asked.
  EXPECT_EQ(CheckFileInSearchList(nullptr, outside), outside);
  pick = 1;
  // The second choice cuts "/nowhere/listed/table.dat" to "table.dat". The same path is asked
  // about again, so an earlier answer is not remembered.
  EXPECT_EQ(CheckFileInSearchList(nullptr, outside), "table.dat");
  EXPECT_EQ(asked, 2);
  // The hook refers to asked and pick, so it must go before they do. The checks above are all
  // EXPECT, so a failed one still reaches this clean-up.
  qb::desk::setmodalhook(nullptr);
  if (!present) iremovesearch(folder.c_str(), 2);
}
