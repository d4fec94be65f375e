// The layers of a design view: the current layer and its line type, the
// warnings and the layer choice, the layers dialog, the layer properties
// and the move question of a rebuilt design, over the box of the examples.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "app/cadview.h"
#include "app/corecalls.h"
#include "app/kmapp.h"
#include "app/selcommand.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/ws/cmdlogclasses.h"
#include "iface/docvars.h"
#include "iface/documents.h"
#include "iface/mfgtooling.h"
#include "iface/overlays.h"
#include "iface/printgraphics.h"
#include "iface/viewsettings.h"
#include "core/func/docvars.h"
#include "platform/base/codepage.h"
#include "platform/base/winmsg.h"
#include "platform/qt/controls.h"
#include "platform/qt/hooks.h"
#include "platform/qt/qtdc.h"
#include "ui/common/util/mfglayers.h"
#include "ui/props/createovldlg.h"
#include "ui/props/currentlayer.h"
#include "ui/props/layersdlg.h"
#include "ui/props/layerwarningdlg.h"
#include "ui/props/movetolayerdlg.h"
#include "ui/props/propertiesovldlg.h"

namespace {

// The fixture of the tests below: the box design in a view, with message boxes and modal dialogs
// caught by hooks. Members are built in the order written and destroyed in reverse, so the
// application object is there before the design and the view and outlives both.
struct Box {
  CKMApp app;
  zdoc_tag* design = inewtemporarydesign();
  CKMView view;
  std::vector<std::string> boxes;
  std::vector<uint32_t> dialogs;
  // Plays the user in each modal dialog until it is replaced, also in dialogs opened from within
  // another one. Tests that meet several kinds of dialog tell them apart by template id before
  // casting.
  std::function<int(qb::desk::Dialog&)> answer;

  // Runs the example script first and installs the hooks afterwards, so boxes and dialogs hold
  // just what the test itself causes.
  Box() {
    view.SetCoreDocument(design);
    std::ifstream in(QB_SOURCE_DIR "/examples/box.cmd");
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line[0] != '!' && line.rfind("PRINT", 0) != 0) {
        RunCommandLine(view.GetZDoc(), view.GetZView(), line);
      }
    }
    // Both hooks capture this, so a Box must stay where it was built; the destructor takes them
    // out again.
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes.push_back(c.text);
      return qb::kAnswerOk;
    });
    // Every dialog opened is noted; unless the test answers, it is
    // cancelled.
    qb::desk::setmodalhook([this](qb::desk::Dialog& d) {
      // Noted before the answer runs, so a dialog opened from inside another one comes after it in
      // the list.
      dialogs.push_back(d.templateid());
      if (answer) return answer(d);
      d.oncancel();
      // A dialog that refuses to close has no result yet; cancel stands in for it.
      return d.ended() ? d.result() : qb::kAnswerCancel;
    });
    // A fixed starting point, whatever line type the script ended on.
    SetLineType(1);
  }
  ~Box() {
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::setmodalhook(nullptr);
    // The view goes after this: its selection first, while the design is there.
    view.GetViewSelection()->ClearInto(nullptr);
    // Detached before the design is closed, because the view itself is destroyed later, with the
    // other members.
    view.SetCoreDocument(nullptr);
    iclosetemporarydesign(design);
  }
  // Returns the new layer's number. The main design is 0, so the first layer added to the box is
  // 1. The name is passed on as bytes in the core's code page; text outside ASCII has to be
  // converted by the caller.
  int add(const std::string& name, int layerclass) {
    return icreateoverlay(design, view.GetZView(), name.c_str(), layerclass, 0);
  }
  void SetLineType(int t) { SetCurrentLineType(&view, t); }
  int LineType() { return CurrentLineType(&view); }
  // The locks are written as a whole array, so the current ones are read first and one entry is
  // changed. Index 0 is the main design, hence one entry more than there are slots.
  void lock(int layer, bool on) {
    uint8_t locked[kOverlaySlots + 1] = {};
    igetlockedlayers(design, locked);
    locked[layer] = on ? 1 : 0;
    isetlockedlayers(design, locked);
  }
  // A snapshot of the layer table for this view. Changing it does nothing to the design until it
  // is handed back with isetoverlaysused.
  zoverlayuse table() {
    auto t = std::make_unique<zoverlayuse>();
    igetoverlaysused(design, view.GetZView(), t.get());
    return *t;
  }
  // Picks the item within 1.0 of the point. A failed ASSERT leaves this helper but not the test
  // that called it, so the test runs on without the selection.
  void select(float x, float y) {
    CViewSelection* s = view.GetViewSelection();
    s->SetKind(1);
    ASSERT_NE(s->SelectAtPoint(x, y, 1.0f), 0);
  }
  // The line at the point moved onto the layer; nothing stays selected.
  void moveto(float x, float y, int layer) {
    b_select(x, y);
    // The builder works on the view's current selection, which is why the line is picked first.
    // Its result text is not looked at; tests check the outcome on the layer instead.
    CSelCommandBuilder builder;
    std::string result;
    builder.MoveToLayer(&view, layer, &result);
    view.GetViewSelection()->Clear(false);
  }
  void b_select(float x, float y) { select(x, y); }
  // GetOrSetLayerName reads when given an empty string and renames when given a filled one, so n
  // has to start empty.
  std::string name(int layer) {
    std::string n;
    GetOrSetLayerName(design, layer, n);
    return n;
  }
};

// ---------------------------------------------------------------- current layer and line type

TEST(CurrentLayer, LineTypeFollowsTheLayer) {
  Box b;
  // Class 10 accepts line type 85 but not 1; class 9 is the counter layer, whose line type also
  // depends on the design's variables.
  const int varnish = b.add("Varnish", 10);
  const int counter = b.add("Counter", 9);
  b.SetLineType(1);
  SetCurrentLayer(&b.view, varnish, 1);
  EXPECT_EQ(b.design->curoneup, varnish);
  EXPECT_EQ(b.LineType(), 85) << "cuts on a varnish layer become varnish";
  // The main design does not accept 85, so the line type falls back on the remembered design type,
  // the 1 set before the first switch.
  SetCurrentLayer(&b.view, 0, 1);
  EXPECT_EQ(b.LineType(), 1) << "back on the design layer: the design line type";
  b.SetLineType(2);
  SetCurrentLayer(&b.view, 0, 0);
  EXPECT_EQ(b.LineType(), 2) << "without adjust the line type stays";
  // The variable has to be defined before it can be set. A CNTP.TYPE of 1 outranks the remembered
  // counter type and gives 110; without it the answer would be that remembered type, or 103 if
  // there is none.
  ASSERT_TRUE(idefinevariable(b.design, "CNTP."));
  ASSERT_EQ(isetirealvar(b.design, "CNTP.TYPE", 1.0f), 1);
  SetCurrentLayer(&b.view, counter, 1);
  EXPECT_EQ(b.LineType(), 110);
}

// One Box is used throughout, so the current layer, the line type, the warning switch and the last
// answer carry over from step to step. The steps depend on their order.
TEST(CurrentLayer, WarningsAndTheirAnswers) {
  Box b;
  const int varnish = b.add("Varnish", 10);
  const int diagram = b.add("Diagram", 11);
  // This changes the layer without adjusting the line type. SetCurrentLayer with adjust would turn
  // 1 into 85 and there would be nothing to warn about.
  SetCurrentLayerVar(b.design, varnish);
  // The warning cancelled: no drawing.
  EXPECT_FALSE(CheckCurrentLayerForLineType(&b.view, 1, 1));
  ASSERT_EQ(b.dialogs.size(), 1u);
  EXPECT_EQ(b.dialogs[0], 12240u);
  // Go on on this layer.
  b.answer = [](qb::desk::Dialog& d) {
    auto& w = static_cast<CLayerWarningDlg&>(d);
    EXPECT_TRUE(w.SuggestionShown());
    // Choice 0 leads to the layer selection, 1 keeps layer and line type, and 2 takes the
    // suggested line type.
    w.SetChoice(1);
    w.onok();
    return w.result();
  };
  EXPECT_TRUE(CheckCurrentLayerForLineType(&b.view, 1, 1));
  EXPECT_EQ(b.LineType(), 1);
  // Take the suggested line type.
  b.answer = [](qb::desk::Dialog& d) {
    static_cast<CLayerWarningDlg&>(d).SetChoice(2);
    d.onok();
    return d.result();
  };
  EXPECT_TRUE(CheckCurrentLayerForLineType(&b.view, 1, 1));
  // 85 is the line type that class 10 asks for in place of 1.
  EXPECT_EQ(b.LineType(), 85);
  // Without a suggestion the third choice is hidden.
  b.answer = [](qb::desk::Dialog& d) {
    EXPECT_FALSE(static_cast<CLayerWarningDlg&>(d).SuggestionShown());
    d.oncancel();
    return d.result();
  };
  // The current line type is 85 by now and would suit the layer, but the check goes by its
  // argument, 1, so the warning comes up again.
  EXPECT_FALSE(CheckCurrentLayerForLineType(&b.view, 1, 0));
  // Diagrams take everything.
  const size_t before = b.dialogs.size();
  SetCurrentLayerVar(b.design, diagram);
  EXPECT_TRUE(CheckCurrentLayerForLineType(&b.view, 1, 1));
  EXPECT_EQ(b.dialogs.size(), before);
  // A layer holding cuts never warns for cuts.
  SetCurrentLayerVar(b.design, 0);
  EXPECT_TRUE(CheckCurrentLayerForLineType(&b.view, 1, 1));
  EXPECT_EQ(b.dialogs.size(), before);
  // Ticked with "another layer": the layer choice still comes, and the
  // warnings stop whatever it answers.
  SetCurrentLayerVar(b.design, varnish);
  b.answer = [](qb::desk::Dialog& d) {
    // The layer selection opens while the first dialog is being dealt with, so this one answer
    // serves both. The cast is valid for the warning alone.
    if (d.templateid() == 12240) {
      auto& w = static_cast<CLayerWarningDlg&>(d);
      // The tick has to be set before onok, which closes the dialog and acts on it.
      w.SetNoMoreWarnings(true);
      w.SetChoice(0);
      w.onok();
    } else {
      d.oncancel();
    }
    return d.result();
  };
  const size_t ticked = b.dialogs.size();
  // True although the layer selection was cancelled: with the warnings off, drawing is no longer
  // held back.
  EXPECT_TRUE(CheckCurrentLayerForLineType(&b.view, 1, 1));
  // Compares just the dialogs opened since the tick was set: the warning, then the layer
  // selection.
  EXPECT_EQ(std::vector<uint32_t>(b.dialogs.begin() + static_cast<std::ptrdiff_t>(ticked), b.dialogs.end()),
            (std::vector<uint32_t>{12240, 935}));
  EXPECT_FALSE(b.app.LayerWarningOn());
  // The next step needs the warning to appear again.
  b.app.SetLayerWarningOn(true);
  // "Do not warn again", even cancelled, holds from then on.
  b.answer = [](qb::desk::Dialog& d) {
    static_cast<CLayerWarningDlg&>(d).SetNoMoreWarnings(true);
    d.oncancel();
    return d.result();
  };
  EXPECT_TRUE(CheckCurrentLayerForLineType(&b.view, 1, 1));
  EXPECT_FALSE(b.app.LayerWarningOn());
  const size_t after = b.dialogs.size();
  EXPECT_TRUE(CheckCurrentLayerForLineType(&b.view, 2, 1));
  // The same switch silences the check for tool commands; 25528 is a drawing tool that would
  // otherwise warn on this layer, as the next test shows.
  EXPECT_TRUE(CheckLayerForToolCommand(&b.view, 25528));
  EXPECT_EQ(b.dialogs.size(), after);
}

TEST(CurrentLayer, ToolCommandsAndSelections) {
  Box b;
  const int varnish = b.add("Varnish", 10);
  SetCurrentLayerVar(b.design, varnish);
  b.SetLineType(1);
  EXPECT_TRUE(CheckLayerForToolCommand(&b.view, 26065)) << "not a drawing tool";
  EXPECT_TRUE(b.dialogs.empty());
  // A drawing tool is checked with the current line type, here 1, against the varnish layer. Box
  // cancels the warning, so the command is refused.
  EXPECT_FALSE(CheckLayerForToolCommand(&b.view, 25528));
  EXPECT_EQ(b.dialogs.size(), 1u);
  // A production layer takes creases but not varnish.
  const int prod = b.add("Prod", 1);
  b.moveto(50.0f, 0.0f, prod);
  // moveto ends with an empty selection, so the line is picked again, now on its new layer.
  b.select(50.0f, 0.0f);
  // Line type 2 is accepted by classes 0, 1, 2 and 11, and 85 by 10, 11, 14 and 15. The selected
  // line lies on a layer of class 1, so the first passes and the second does not.
  EXPECT_TRUE(SelectionLayersAcceptLineType(&b.view, 2));
  EXPECT_FALSE(SelectionLayersAcceptLineType(&b.view, 85));
  // The line type warning: ticked and cancelled still counts as going on.
  b.answer = [](qb::desk::Dialog& d) {
    auto& w = static_cast<CLinetypeWarningDlg&>(d);
    EXPECT_EQ(w.text(), "警告");
    w.SetNoMoreWarnings(true);
    w.oncancel();
    return w.result();
  };
  CLinetypeWarningDlg warning(&b.view, 85);
  // RunModal answers Ok although the dialog was cancelled, because the tick outweighs the cancel.
  EXPECT_EQ(warning.RunModal(), qb::kAnswerOk);
  EXPECT_FALSE(b.app.LayerWarningOn());
  // The question that was answered with false above is now true, since the warnings are off.
  EXPECT_TRUE(SelectionLayersAcceptLineType(&b.view, 85));
}

// ---------------------------------------------------------------- layer selection

TEST(LayerSelect, SuitableLayersLockedOnesGreyed) {
  Box b;
  // Line type 85 suits classes 10, 11, 14 and 15. Of the five layers added here the one of class 8
  // drops out, as does the main design, so rows 0 to 3 stand for layers 1, 2, 4 and 5.
  b.add("V1", 10);
  const int v2 = b.add("V2", 14);
  b.add("Print", 8);
  const int diagram = b.add("Diagram", 11);
  b.add("V3", 15);
  b.lock(v2, true);
  b.SetLineType(85);
  std::vector<int> rows;
  std::vector<std::string> texts;
  bool enabled[2] = {};
  // The checks on the list sit in the answer because its controls can be used while the dialog is
  // open. What is needed later is copied out. EXPECT is used since ASSERT does not compile in a
  // function that returns a value.
  b.answer = [&](qb::desk::Dialog& d) -> int {
    auto& s = static_cast<CLayerSelectDlg&>(d);
    rows = s.RowLayers();
    for (int r = 0; r < s.List().Count(); ++r) texts.push_back(s.List().Text(r));
    EXPECT_EQ(s.Prompt(), "选择层来绘制线: " + std::string("外侧上光层"));
    // Rows are 14 pixels; the locked one is greyed and never highlighted.
    EXPECT_EQ(s.List().getitemheight(), 14);
    using qb::desk::getsyscolour;
    using qb::desk::syscolour;
    // Draws one row as selected into an off-screen bitmap of the row's size and returns its pixels
    // line by line. The odd starting colour shows up wherever the row leaves a pixel unpainted.
    auto colours = [&](int row) {
      qb::desk::QtDC dc(240, 14, qb::rgbcolor(1, 2, 3));
      s.List().paintrow(&dc, row, qb::winrect{0, 0, 240, 14}, true);
      std::vector<qb::colorref> seen;
      for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 240; ++x) seen.push_back(dc.getpixel(x, y));
      return seen;
    };
    auto has = [](const std::vector<qb::colorref>& seen, qb::colorref c) {
      return std::find(seen.begin(), seen.end(), c) != seen.end();
    };
    const std::vector<qb::colorref> open = colours(0), locked = colours(1);
    // The last pixel is the bottom right corner, clear of the short text, so it shows the row's
    // background.
    EXPECT_EQ(open.back(), getsyscolour(syscolour::highlight));
    EXPECT_TRUE(has(open, getsyscolour(syscolour::highlighttext)));
    EXPECT_EQ(locked.back(), getsyscolour(syscolour::window)) << "a selected locked row looks unselected";
    EXPECT_TRUE(has(locked, getsyscolour(syscolour::graytext)));
    EXPECT_FALSE(has(locked, getsyscolour(syscolour::windowtext)));
    // The locked row cannot be chosen by click or key.
    s.List().SetCurSel(0);
    s.List().Click(1);
    // Row 0 must still be selected after the click on the locked row 1.
    enabled[0] = s.List().GetCurSel() == 0;
    s.List().KeyDown(qb::kKeyDown);
    // One step down from row 0 passes the locked row 1 and ends on 2.
    enabled[1] = s.List().GetCurSel() == 2;
    // The same through the list's own keys and clicks.
    auto* widget = qobject_cast<QListWidget*>(s.getdlgitem(2914)->widget());
    s.List().SetCurSel(0);
    QTest::keyClick(widget, Qt::Key_Down);
    EXPECT_EQ(s.List().GetCurSel(), 2) << "the arrow passes the locked row";
    QTest::keyClick(widget, Qt::Key_Up);
    EXPECT_EQ(s.List().GetCurSel(), 0);
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, widget->visualItemRect(widget->item(1)).center());
    EXPECT_EQ(s.List().GetCurSel(), 0) << "a click on the locked row keeps the selection";
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, widget->visualItemRect(widget->item(2)).center());
    EXPECT_EQ(s.List().GetCurSel(), 2);
    // The list's own arrow onto the locked row goes on past it.
    s.List().SetCurSel(0);
    // Called through the base class, this puts the selection on the locked row, as the widget's
    // own arrow key would. SelectionChanged then has to carry it on in the direction of travel,
    // from 0 past 1 to 2.
    static_cast<qb::desk::ListBox*>(s.getdlgitem(2914))->setcursel(1);
    s.List().SelectionChanged();
    EXPECT_EQ(s.List().GetCurSel(), 2);
    // Row 2 is selected at this point, so the diagram layer becomes current and the dialog ends.
    s.UseSelected();
    return s.result();
  };
  CLayerSelectDlg dialog(&b.view);
  EXPECT_EQ(dialog.domodal(nullptr), qb::kAnswerOk);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], 1);
  EXPECT_EQ(rows[1], v2);
  EXPECT_EQ(rows[2], diagram);
  EXPECT_EQ(texts[1], "V2 (需要先解锁)");
  EXPECT_TRUE(enabled[0]);
  EXPECT_TRUE(enabled[1]);
  EXPECT_EQ(b.design->curoneup, diagram);
  // The chosen layer must also be visible in the view.
  EXPECT_EQ(b.table().shown[diagram], 1);
}

// The hidden delete button follows whether the chosen layer holds items.
TEST(LayerSelect, DeleteButtonFollowsTheChosenLayersItems) {
  Box b;
  const int empty = b.add("Cuts", 1);
  const int held = b.add("Held", 1);
  // One line goes onto "Held", while "Cuts" stays empty.
  b.moveto(50.0f, 0.0f, held);
  b.SetLineType(1);
  std::vector<bool> deletable;
  b.answer = [&](qb::desk::Dialog& d) -> int {
    auto& s = static_cast<CLayerSelectDlg&>(d);
    const std::vector<int>& rows = s.RowLayers();
    for (int layer : {0, empty, held}) {
      const auto at = std::find(rows.begin(), rows.end(), layer);
      EXPECT_NE(at, rows.end());
      s.List().SetCurSel(static_cast<int>(at - rows.begin()));
      // After a selection made from code this message brings the button up to date; its state is
      // read afterwards.
      s.sendmessage(1169, 0, 0);
      deletable.push_back(s.getdlgitem(1198)->isenabled());
    }
    // The button cannot be seen, so its enabled state is the thing to check.
    EXPECT_FALSE(s.getdlgitem(1198)->isvisible());
    d.oncancel();
    return d.result();
  };
  CLayerSelectDlg dialog(&b.view);
  dialog.domodal(nullptr);
  // The main design still holds the other lines of the box, so it counts as filled, like "Held";
  // only the empty "Cuts" leaves the button disabled.
  EXPECT_EQ(deletable, (std::vector<bool>{true, false, true}));
}

// Two dialogs are nested here: Enter in the empty layer selection opens the create dialog, and the
// hook runs a second time inside s.onok().
TEST(LayerSelect, NoSuitableLayerEnterCreatesOne) {
  Box b;
  b.SetLineType(85);
  std::vector<int> offered;
  b.answer = [&](qb::desk::Dialog& d) -> int {
    // 275 is the create dialog. It is answered with class 10, looked up among the rows rather than
    // by a fixed index.
    if (d.templateid() == 275) {
      auto& c = static_cast<CCreateOvlDlg&>(d);
      offered = c.RowClasses();
      for (size_t r = 0; r < offered.size(); ++r)
        if (offered[r] == 10) c.SelectRow(static_cast<int>(r));
      c.onok();
      return c.result();
    }
    auto& s = static_cast<CLayerSelectDlg&>(d);
    EXPECT_EQ(s.List().Count(), 0);
    EXPECT_FALSE(s.UseEnabled());
    s.onok();  // Enter
    // The selection closes itself once the new layer exists; if it were still open, cancel would
    // make the check below fail.
    return s.ended() ? s.result() : qb::kAnswerCancel;
  };
  CLayerSelectDlg dialog(&b.view);
  EXPECT_EQ(dialog.domodal(nullptr), qb::kAnswerOk);
  // The create dialog offers just the classes that accept line type 85.
  EXPECT_EQ(offered, (std::vector<int>{10, 11, 14, 15}));
  EXPECT_EQ(b.table().count, 1);
  EXPECT_EQ(b.table().kinds[1], 10);
  // The layer made on the way becomes the current one without a further choice.
  EXPECT_EQ(b.design->curoneup, 1);
}

TEST(LayerSelect, DirectChoiceTakesTheOnlySuitableLayer) {
  Box b;
  const int varnish = b.add("V", 10);
  b.app.SetDirectLayerChoice(true);
  b.SetLineType(85);
  b.answer = [](qb::desk::Dialog& d) -> int {
    // With one suitable layer the dialog has already ended by itself when the hook sees it.
    // Cancelling it then would spoil that result.
    if (!d.ended()) d.oncancel();
    return d.result();
  };
  EXPECT_TRUE(CheckCurrentLayerForLineType(&b.view, 85, 1));
  // The main design does not accept 85, so a warning 12240 would be due; the direct choice goes
  // straight to the layer selection.
  EXPECT_EQ(b.dialogs, std::vector<uint32_t>{935}) << "no warning first";
  EXPECT_EQ(b.design->curoneup, varnish);
  // Two suitable layers: the choice stays open (and is cancelled here).
  b.add("V2", 14);
  // The direct choice left the varnish layer current, and that accepts 85, so the check would pass
  // without a dialog. Back on the main design it has to ask.
  SetCurrentLayerVar(b.design, 0);
  EXPECT_FALSE(CheckCurrentLayerForLineType(&b.view, 85, 1));
  EXPECT_EQ(b.design->curoneup, 0);
}

TEST(LayerSelect, UnknownClassesAndDamagedPrintItemLists) {
  Box b;
  const int odd = b.add("Odd", 1);
  // The layer is created with an ordinary class and given the unknown one afterwards.
  isetoverlayclass(b.design, odd, 57);
  const int v = b.add("V", 10);
  // A print item whose layer list is partly garbage.
  zprintitem* item = inewpritem();
  std::snprintf(item->name, sizeof item->name, "P");
  // The list counts from one with the main design as 1, so layer v is written as v + 1. Around it
  // stand a word, a number too large for 64 bits, a negative one and a zero; reading has to get
  // past them and still find v.
  std::snprintf(item->overlay, sizeof item->overlay, "x 99999999999999999999 -3 0 %d 500 ;", v + 1);
  item->id = 1;
  isetprintitems(b.design, item);
  idelpritem(&item);
  // The id matches the item's own, which makes its layer list the one in force.
  isetcurrentprintitemid(b.design, 1);
  b.SetLineType(85);
  std::vector<int> rows;
  b.answer = [&](qb::desk::Dialog& d) -> int {
    auto& s = static_cast<CLayerSelectDlg&>(d);
    rows = s.RowLayers();
    // The one suitable row is preselected.
    EXPECT_EQ(s.List().GetCurSel(), 0);
    d.oncancel();
    return d.result();
  };
  CLayerSelectDlg dialog(&b.view);
  dialog.domodal(nullptr);
  EXPECT_EQ(rows, std::vector<int>{v}) << "an unknown class suits nothing";
  // The other dialogs list it with an empty class name.
  b.answer = [&](qb::desk::Dialog& d) -> int {
    // The same answer serves the layers dialog, which is just cancelled, and the properties
    // dialog, 283, where row 1 is the layer with the unknown class.
    if (d.templateid() == 283) {
      auto& p = static_cast<CPropertiesOvlDlg&>(d);
      p.SelectRow(1);
      EXPECT_EQ(p.ClassText(), "");
    }
    d.oncancel();
    return d.result();
  };
  CLayersDialog layers(&b.view);
  layers.domodal(nullptr);
  CPropertiesOvlDlg properties(&b.view);
  properties.domodal(nullptr);
  // Adjusting is asked for here, but the unknown class has no line type to offer, so the 85 set
  // earlier remains.
  SetCurrentLayer(&b.view, odd, 1);
  EXPECT_EQ(b.LineType(), 85) << "a class beyond the table keeps the line type";
}

TEST(LayersDialog, NamesCutInTheMiddleOfACharacter) {
  Box b;
  // "中" and the first byte of "文" in the core's code page.
  const int cut = b.add("\xD6\xD0\xCE", 1);
  std::vector<std::string> names;
  b.answer = [&](qb::desk::Dialog& d) -> int {
    if (d.templateid() == 407) {
      auto& l = static_cast<CLayersDialog&>(d).List();
      for (int r = 0; r < l.Count(); ++r) names.push_back(l.Row(r).name);
    } else {
      auto& p = static_cast<CPropertiesOvlDlg&>(d);
      p.SelectRow(1);
      // Leaves the name field without typing. Were the displayed text written back here, the half
      // character would be lost in the conversion.
      p.NameDone();
    }
    d.onok();
    return d.ended() ? d.result() : qb::kAnswerCancel;
  };
  CLayersDialog layers(&b.view);
  EXPECT_EQ(layers.domodal(nullptr), qb::kAnswerOk);
  ASSERT_EQ(names.size(), 2u);
  // Just the whole character is compared; how the half one is displayed is left open.
  EXPECT_EQ(names[1].rfind("中", 0), 0u);
  CPropertiesOvlDlg properties(&b.view);
  EXPECT_EQ(properties.domodal(nullptr), qb::kAnswerOk);
  const zoverlayuse t = b.table();
  // The bytes are read straight from the table, without conversion. strnlen keeps the read inside
  // the slot even if the name fills it with no terminator.
  EXPECT_EQ(std::string(t.names[cut], strnlen(t.names[cut], kOverlayNameSize)), "\xD6\xD0\xCE")
      << "an untouched name keeps its bytes";
}

// ---------------------------------------------------------------- layers dialog

TEST(LayersDialog, RowsOrderAndButtons) {
  Box b;
  {
    std::vector<std::string> names;
    int selected = -1;
    b.answer = [&](qb::desk::Dialog& d) -> int {
      auto& l = static_cast<CLayersDialog&>(d);
      for (int r = 0; r < l.List().Count(); ++r) names.push_back(l.List().Row(r).name);
      selected = l.List().GetCurSel();
      // With a single row the first call locks it and the second unlocks it, so the design is left
      // as it was.
      l.OnToggleAllLocked();
      EXPECT_EQ(l.List().CountLocked(), 1);
      l.OnToggleAllLocked();
      l.onok();
      return l.result();
    };
    CLayersDialog dialog(&b.view);
    EXPECT_EQ(dialog.domodal(nullptr), qb::kAnswerOk);
    EXPECT_EQ(names, std::vector<std::string>{"主设计"});
    EXPECT_EQ(selected, 0);
  }
  const int a = b.add("A", 1);
  const int gone = b.add("Gone", 1);
  const int c = b.add("C", 8);
  // Class 99 marks a layer as deleted; its slot and name remain in the table.
  isetoverlayclass(b.design, gone, 99);
  isetfirstoverlay(b.design, b.view.GetZView(), c);  // "C" drawn first now
  SetCurrentLayerVar(b.design, a);
  for (bool order : {false, true}) {
    std::vector<std::string> names;
    int current = -1;
    b.answer = [&](qb::desk::Dialog& d) -> int {
      auto& l = static_cast<CLayersDialog&>(d);
      l.SetDrawOrder(order);
      // The order is applied when the list is filled, so it has to be filled again after the
      // switch.
      l.FillList();
      for (int r = 0; r < l.List().Count(); ++r) names.push_back(l.List().Row(r).name);
      current = l.List().GetCurrentLayer();
      d.oncancel();
      return d.result();
    };
    CLayersDialog dialog(&b.view);
    dialog.domodal(nullptr);
    EXPECT_EQ(names.size(), 3u) << "the deleted layer is not listed";
    // By drawing order "C" comes first and the rest follow in their old order; otherwise the rows
    // go by layer number.
    EXPECT_EQ(names, order ? (std::vector<std::string>{"C", "主设计", "A"})
                           : (std::vector<std::string>{"主设计", "A", "C"}));
    // The current layer is kept by its number, although its row is 2 in one order and 1 in the
    // other.
    EXPECT_EQ(current, a);
  }
  // Show all / only the current one leaves deleted layers alone.
  zoverlayuse t = b.table();
  // The deleted layer is marked as shown beforehand, so the toggle would be caught if it touched
  // it.
  t.shown[gone] = 1;
  isetoverlaysused(b.design, b.view.GetZView(), &t);
  b.answer = [&](qb::desk::Dialog& d) -> int {
    auto& l = static_cast<CLayersDialog&>(d);
    l.OnToggleAllShown();
    // Several layers are visible, so the toggle hides them down to the current one, "A".
    EXPECT_EQ(l.List().CountShown(), 1);
    d.oncancel();
    return d.result();
  };
  {
    CLayersDialog dialog(&b.view);
    dialog.domodal(nullptr);
  }
  // The visibility is in the design although the dialog was cancelled: the list writes such
  // changes at once.
  EXPECT_EQ(b.table().shown[gone], 1);
  EXPECT_EQ(b.table().shown[0], 0);
  EXPECT_EQ(b.table().shown[a], 1);
}

TEST(LayersDialog, ClicksAndKeys) {
  Box b;
  // No layer is deleted and the rows go by number, so in this test row and layer number are the
  // same.
  const int diagram = b.add("Diagram", 11);
  const int print = b.add("Print", 12);
  const int output = b.add("Output", 13);
  const int prod = b.add("Prod", 1);
  zoverlayuse t = b.table();
  for (int n = 0; n <= 4; ++n) t.shown[n] = 1;
  t.shown[print] = 0;
  isetoverlaysused(b.design, b.view.GetZView(), &t);
  SetCurrentLayerVar(b.design, 0);
  b.answer = [&](qb::desk::Dialog& d) -> int {
    auto& dlg = static_cast<CLayersDialog&>(d);
    CLayerListCtrl& l = dlg.List();
    // The steps below address rows up to 4, so a wrong count ends the test here instead of reading
    // past the list. ADD_FAILURE is used because ASSERT cannot leave a lambda that returns a
    // value.
    if (l.Count() != 5) {
      ADD_FAILURE() << l.Count() << " rows";
      d.oncancel();
      return d.result();
    }
    // The visibility box of the current row does nothing.
    l.ButtonDown();
    // ButtonUp takes the row and the x position within it: 10 lies in the visibility box, 30 in
    // the lock box and 60 on the name.
    l.ButtonUp(0, 10);
    EXPECT_EQ(l.Row(0).shown, 1);
    // A print layer's name toggles its visibility; the selection stays.
    l.ButtonDown();
    l.ButtonUp(2, 60);
    EXPECT_EQ(l.Row(2).shown, 1);
    EXPECT_EQ(l.GetCurSel(), 0);
    // The click reaches the design at once, without waiting for OK.
    EXPECT_EQ(b.table().shown[print], 1);
    // Down from the diagram row skips the print row.
    l.ButtonDown();
    l.ButtonUp(1, 60);
    EXPECT_EQ(l.GetCurSel(), 1);
    // KeyDown announces that the next change comes from the keyboard; SetCurSel and
    // SelectionChanged then play the list's own move. Landing on the print row 2 from row 1 has to
    // continue to 3.
    l.KeyDown();
    l.SetCurSel(2);
    l.SelectionChanged();
    EXPECT_EQ(l.GetCurSel(), 3);
    // On to the production layer: diagrams and outputs hidden.
    l.KeyDown();
    l.SetCurSel(4);
    l.SelectionChanged();
    EXPECT_EQ(l.GetCurSel(), 4);
    // These two are hidden because the new current layer is a production layer; arriving on the
    // output row just before did not hide them in a way the test relies on.
    EXPECT_EQ(b.table().shown[diagram], 0);
    EXPECT_EQ(b.table().shown[output], 0);
    // Down past the end wraps to the first row.
    l.KeyDown();
    l.SetCurSel(0);
    l.SelectionChanged();
    EXPECT_EQ(l.GetCurSel(), 0);
    // The same wrap the other way: from the first row to the last, which leaves the production
    // layer current when the dialog closes.
    l.KeyDown();
    l.SetCurSel(4);
    l.SelectionChanged();
    dlg.onok();
    return dlg.result();
  };
  CLayersDialog dialog(&b.view);
  EXPECT_EQ(dialog.domodal(nullptr), qb::kAnswerOk);
  EXPECT_EQ(b.design->curoneup, prod);
}

// Rows are 0 for the main design, 1 for "Held" and 2 for "Other". The selected line lies on
// "Held", so locking "Other" must not disturb it, while locking "Held" has to drop it.
TEST(LayersDialog, LockingTheSelectionsLayerClearsIt) {
  Box b;
  const int held = b.add("Held", 1);
  b.add("Other", 1);
  b.moveto(50.0f, 0.0f, held);
  b.select(50.0f, 0.0f);
  b.answer = [&](qb::desk::Dialog& d) -> int {
    auto& l = static_cast<CLayersDialog&>(d).List();
    l.ButtonDown();
    l.ButtonUp(2, 30);  // the other layer: the selection stays
    EXPECT_FALSE(b.view.GetViewSelection()->IsEmpty());
    l.ButtonDown();
    l.ButtonUp(1, 30);  // the selection's layer
    EXPECT_TRUE(b.view.GetViewSelection()->IsEmpty());
    // Tells the dialog's caller that locks were altered.
    EXPECT_TRUE(l.locks_changed);
    d.oncancel();
    return d.result();
  };
  CLayersDialog dialog(&b.view);
  dialog.domodal(nullptr);
  // The locks are in the design although the dialog was cancelled; locking is not undone.
  uint8_t locked[kOverlaySlots + 1] = {};
  igetlockedlayers(b.design, locked);
  EXPECT_EQ(locked[0], 0);
  EXPECT_EQ(locked[1], 1);
  EXPECT_EQ(locked[2], 1);
}

TEST(LayersDialog, TheMouseOnTheList) {
  Box b;
  const int other = b.add("Other", 1);
  CLayersDialog dialog(&b.view);
  // Opened modeless, so the call returns and the test can send real mouse events to the widget.
  ASSERT_TRUE(dialog.createmodeless(nullptr));
  auto* list = qobject_cast<QListWidget*>(dialog.getdlgitem(2370)->widget());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 2);
  // The window has to be shown before its rows are measured and grabbed.
  dialog.showwindow(qb::kShowNormal);
  // How many pixels of a colour a part of the drawn list holds.
  auto count = [&](const QRect& part, QRgb colour) {
    // Takes a fresh picture on each call, so the same area can be compared before and after a
    // click. The mask leaves out the alpha byte, and points outside the picture are not read.
    const QImage shot = list->viewport()->grab().toImage();
    int n = 0;
    for (int y = part.top(); y <= part.bottom(); ++y)
      for (int x = part.left(); x <= part.right(); ++x)
        n += shot.rect().contains(x, y) && (shot.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
  };
  const QRect row0 = list->visualItemRect(list->item(0)), row1 = list->visualItemRect(list->item(1));
  // The name column starts about 46 pixels in, right of the visibility and lock boxes.
  const QRect name1(row1.left() + 46, row1.top(), 60, row1.height());
  {
    // The darkest pixel of the name: grey ink, not black, and some ink.
    const QImage shot = list->viewport()->grab().toImage();
    // Starts at white and keeps the smallest grey value found. Black text would fall below 110,
    // and a row without text would stay above 150.
    int darkest = 255;
    for (int y = name1.top(); y <= name1.bottom(); ++y)
      for (int x = name1.left(); x <= name1.right(); ++x)
        if (shot.rect().contains(x, y)) darkest = std::min(darkest, qGray(shot.pixel(x, y)));
    EXPECT_GE(darkest, 110) << "an empty layer's name is grey";
    EXPECT_LE(darkest, 150) << "the name is drawn";
  }
  // The visibility box covers x from 1 to 20 and the lock box from 23 to 42, measured from the
  // left edge of the row.
  const QRect eye0(row0.left() + 1, row0.top(), 20, 13), lock0(row0.left() + 23, row0.top(), 20, 13);
  EXPECT_GT(count(eye0, qRgb(0, 64, 160)), 0) << "the shown mark";
  EXPECT_EQ(count(lock0, qRgb(224, 176, 32)), 0) << "not locked yet";
  EXPECT_GT(count(QRect(row0.right() - 15, row0.top(), 16, row0.height()), qRgb(255, 255, 255)), 0)
      << "the current marker";
  // x = 100 is on the name, so the click changes the current layer; the next click, at x = 32, is
  // in the lock box and must leave it alone.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row1.left() + 100, row1.center().y()));
  EXPECT_EQ(dialog.List().GetCurrentLayer(), other) << "a click on the name";
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row0.left() + 32, row0.center().y()));
  uint8_t locked[kOverlaySlots + 1] = {};
  igetlockedlayers(b.design, locked);
  EXPECT_EQ(locked[0], 1) << "a click on the lock box";
  EXPECT_EQ(dialog.List().GetCurrentLayer(), other);
  // The same area held none of this colour before the click.
  EXPECT_GT(count(lock0, qRgb(224, 176, 32)), 0) << "the locked mark";
  dialog.destroywindow();
}

// The list's own keys and drags, as the user gives them.
TEST(LayersDialog, KeysAndDragsOnTheList) {
  Box b;
  const int diagram = b.add("Diagram", 11);
  b.add("Print", 12);
  const int prod = b.add("Prod", 1);
  // Everything starts visible, so a later 0 for the diagram layer must come from moving through
  // the list.
  zoverlayuse t = b.table();
  for (int n = 0; n <= 3; ++n) t.shown[n] = 1;
  isetoverlaysused(b.design, b.view.GetZView(), &t);
  SetCurrentLayerVar(b.design, 0);
  CLayersDialog dialog(&b.view);
  ASSERT_TRUE(dialog.createmodeless(nullptr));
  dialog.showwindow(qb::kShowNormal);
  auto* list = qobject_cast<QListWidget*>(dialog.getdlgitem(2370)->widget());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 4);
  ASSERT_EQ(dialog.List().GetCurSel(), 0);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(dialog.List().GetCurSel(), 1) << "down onto the diagram";
  EXPECT_EQ(b.table().shown[diagram], 1);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(dialog.List().GetCurSel(), 3) << "the print layer is passed over";
  // Landing on "Prod" by key already has the effect, with no OK needed.
  EXPECT_EQ(b.table().shown[diagram], 0) << "a production layer hides the diagrams";
  QTest::keyClick(list, Qt::Key_Home);
  EXPECT_EQ(dialog.List().GetCurSel(), 0);
  // A drag over the names moves the selection, never onto the print layer.
  const QRect row0 = list->visualItemRect(list->item(0)), row2 = list->visualItemRect(list->item(2)),
              row3 = list->visualItemRect(list->item(3));
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, QPoint(row0.left() + 100, row0.center().y()));
  // Built by hand so that the left button is reported as held during the move, which makes it a
  // drag.
  QMouseEvent over(QEvent::MouseMove, QPointF(row2.left() + 100, row2.center().y()),
                   list->viewport()->mapToGlobal(QPointF(row2.left() + 100, row2.center().y())), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &over);
  EXPECT_EQ(dialog.List().GetCurSel(), 0) << "the print layer";
  QMouseEvent on(QEvent::MouseMove, QPointF(row3.left() + 100, row3.center().y()),
                 list->viewport()->mapToGlobal(QPointF(row3.left() + 100, row3.center().y())), Qt::NoButton,
                 Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &on);
  EXPECT_EQ(dialog.List().GetCurSel(), 3);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, QPoint(row3.left() + 100, row3.center().y()));
  // The layer under the last position of the drag is the current one after the release.
  EXPECT_EQ(dialog.List().GetCurrentLayer(), prod);
  dialog.destroywindow();
}

TEST(LayersDialog, TheLoopThroughTheProperties) {
  Box b;
  b.add("A", 1);
  // Counts the dialogs answered. Without it the layers dialog and the properties dialog would keep
  // opening each other.
  int round = 0;
  b.answer = [&](qb::desk::Dialog& d) -> int {
    ++round;
    if (d.templateid() == 407 && round == 1) {
      static_cast<CLayersDialog&>(d).OnProperties();
    } else if (d.templateid() == 283) {
      static_cast<CPropertiesOvlDlg&>(d).OnLayers();
    } else {
      d.onok();
    }
    return d.result();
  };
  // The command runs the whole loop: each button closes its dialog and the other one is opened in
  // turn, until the third is closed with OK.
  RunLayersCommand(&b.view);
  EXPECT_EQ(b.dialogs, (std::vector<uint32_t>{407, 283, 407}));
}

// ---------------------------------------------------------------- layer properties

TEST(LayerProperties, NamesClassesAndClosing) {
  Box b;
  // "A" becomes row 1, the print layer "P" row 2, and "Gone" appears as row 3 once deleted layers
  // are shown.
  const int a = b.add("A", 1);
  const int p = b.add("P", 12);
  const int gone = b.add("Gone", 1);
  isetoverlayclass(b.design, gone, 99);
  SetCurrentLayerVar(b.design, a);
  b.answer = [&](qb::desk::Dialog& d) -> int {
    auto& dlg = static_cast<CPropertiesOvlDlg&>(d);
    COverlayOrderBox& l = dlg.List();
    EXPECT_EQ(l.Count(), 3) << "deleted layers only on demand";
    EXPECT_EQ(l.GetOverlayNumber(l.GetCurSel()), a);
    // The main layer: name and class fixed.
    dlg.SelectRow(0);
    EXPECT_FALSE(dlg.NameEnabled());
    EXPECT_FALSE(dlg.ClassEnabled());
    dlg.SelectRow(2);
    // A print layer can be renamed, but its class is fixed.
    EXPECT_TRUE(dlg.NameEnabled());
    EXPECT_FALSE(dlg.ClassEnabled());
    // A blank name gives the old one back.
    dlg.SelectRow(1);
    EXPECT_TRUE(dlg.ClassEnabled());
    // TypeName just fills the field; NameDone, as on leaving it, checks the text and stores it.
    dlg.TypeName("   ");
    dlg.NameDone();
    EXPECT_EQ(b.name(a), "A");
    EXPECT_EQ(l.RowText(1), "A");
    // Blanks at the ends are dropped and runs inside are reduced to one, as for names of new
    // layers.
    dlg.TypeName(" New  name ");
    dlg.NameDone();
    EXPECT_EQ(b.name(a), "New name");
    dlg.ChooseClass(8);
    // The class is stored as soon as it is chosen, before the dialog closes.
    EXPECT_EQ(igetoverlayclass(b.design, a), 8);
    dlg.SetShowDeleted(true);
    EXPECT_EQ(l.Count(), 4);
    EXPECT_EQ(l.RowText(3), "Gone (删除的 )");
    // Closing on the print layer makes the main layer current.
    dlg.SelectRow(2);
    dlg.onok();
    return dlg.result();
  };
  CPropertiesOvlDlg dialog(&b.view);
  EXPECT_EQ(dialog.domodal(nullptr), qb::kAnswerOk);
  EXPECT_EQ(b.design->curoneup, 0);
  // A static call: the setting outlives the dialog that changed it, so dialogs opened later in the
  // same run start with it.
  EXPECT_TRUE(CPropertiesOvlDlg::RememberedShowDeleted());
  (void)p;
}

TEST(LayerProperties, DuplicateNamesKeepItOpenAndMovesStay) {
  Box b;
  const int a = b.add("Same", 1);
  // The trailing blank does not make the name different; the message below counts two layers
  // called "Same".
  const int c = b.add("Same ", 1);
  b.answer = [&](qb::desk::Dialog& d) -> int {
    auto& dlg = static_cast<CPropertiesOvlDlg&>(d);
    // OK is refused while two layers share a name, and the message box is caught in boxes.
    dlg.onok();
    EXPECT_FALSE(dlg.ended());
    // The spin moves the second layer up at once.
    dlg.SelectRow(2);
    std::string one = "Other";
    // A filled string renames the layer in the design. The list keeps its own text, so it is
    // renamed separately on the next line.
    GetOrSetLayerName(b.design, c, one);
    dlg.List().RenameOverlay(2, "Other");
    // The spin control's up half.
    QToolButton* up = nullptr;
    // The arrow button has no id to ask for, so it is found by its direction among the tool
    // buttons of the dialog.
    for (QToolButton* t : d.widget()->findChildren<QToolButton*>())
      if (t->arrowType() == Qt::UpArrow) up = t;
    if (up != nullptr) up->click();
    else ADD_FAILURE() << "no spin control";
    EXPECT_EQ(dlg.List().GetCurSel(), 1);
    // Each entry keeps naming its content, which now lives in the other layer.
    COverlayOrderBox& l = dlg.List();
    // The move swaps what the two layers hold, not their numbers: row 1 still stands for layer a,
    // which now has the name and content of the other.
    EXPECT_EQ(l.GetOverlayName(1), "Other");
    EXPECT_EQ(l.GetOverlayNumber(1), a);
    EXPECT_EQ(l.GetOverlayNumber(2), c);
    // Nothing moves past the end or under the main layer.
    l.SelectRow(2);
    // Row 2 is the last one, so a step down changes nothing; likewise row 1 cannot go up past the
    // main design in row 0.
    l.SpinStep(1);
    EXPECT_EQ(l.GetCurSel(), 2);
    l.SelectRow(1);
    l.SpinStep(-1);
    EXPECT_EQ(l.GetCurSel(), 1);
    EXPECT_EQ(l.GetOverlayNumber(0), 0);
    EXPECT_EQ(b.name(a), "Other");
    dlg.oncancel();
    return dlg.ended() ? dlg.result() : qb::kAnswerCancel;
  };
  CPropertiesOvlDlg dialog(&b.view);
  EXPECT_EQ(dialog.domodal(nullptr), qb::kAnswerCancel);
  ASSERT_FALSE(b.boxes.empty());
  EXPECT_EQ(b.boxes[0], "有 2 带有名字的层:\nSame");
  // The move was written when the arrow was clicked, so cancel does not take it back.
  EXPECT_EQ(b.name(a), "Other") << "the move stays after cancel";
  EXPECT_EQ(b.name(c), "Same");
}

// ---------------------------------------------------------------- move to layer

TEST(MoveToLayer, TargetsLeaveOutLockedAndNeighbourLayers) {
  Box b;
  const int locked = b.add("Locked", 8);
  const int print = b.add("Print", 8);
  // The Chinese name is converted to the core's code page first. It and the English name below
  // both mark the layer of neighbouring designs, so both have to be recognised.
  const int neighbours = b.add(qb::fromutf8("相邻的设计"), 8);
  const int english = b.add("Adjacent Designs", 8);
  b.lock(locked, true);
  // Opens the dialog, copies its rows and cancels, so it can be called again after the design's
  // state has changed.
  auto rows = [&]() {
    std::vector<int> got;
    std::string first;
    b.answer = [&](qb::desk::Dialog& d) -> int {
      auto& m = static_cast<CMoveToLayerSDDlg&>(d);
      got = m.RowLayers();
      first = static_cast<qb::desk::ListBox*>(m.getdlgitem(2914))->gettext(0);
      d.oncancel();
      return d.result();
    };
    CMoveToLayerSDDlg dialog(&b.view);
    dialog.domodal(nullptr);
    EXPECT_EQ(first, "主设计");
    return got;
  };
  // The locked layer is left out, while both neighbour layers are offered as long as no one-up is
  // being edited.
  EXPECT_EQ(rows(), (std::vector<int>{0, print, neighbours, english}));
  // Edited from a one-up, the layer of the neighbouring one-ups is no target.
  b.design->editstation = 3;
  EXPECT_EQ(rows(), (std::vector<int>{0, print}));
  // Ends the editing of the one-up, so that the design is closed in its usual state.
  b.design->editstation = 0;
}

TEST(MoveToLayer, TheRebuildQuestion) {
  Box b;
  // The question starts on giving up and answers the radio chosen.
  for (int choice : {-1, 0, 1, 2}) {
    b.answer = [&](qb::desk::Dialog& d) -> int {
      auto& q = static_cast<CDisResizeDlg&>(d);
      EXPECT_EQ(q.Choice(), 2);
      if (choice >= 0) q.SetChoice(choice);
      d.onok();
      return d.result();
    };
    CDisResizeDlg question;
    EXPECT_EQ(question.domodal(nullptr), qb::kAnswerOk);
    EXPECT_EQ(question.Choice(), choice < 0 ? 2 : choice);
  }
  // A move onto a diagram layer never asks.
  const int diagram = b.add("Diagram", 11);
  // The questions above were noted as well; cleared, the list shows what the move itself opens.
  b.dialogs.clear();
  b.select(50.0f, 0.0f);
  b.answer = [&](qb::desk::Dialog& d) -> int {
    auto& m = static_cast<CMoveToLayerSDDlg&>(d);
    m.SelectLayer(diagram);
    m.onok();
    return m.result();
  };
  CMoveToLayerSDDlg dialog(&b.view);
  EXPECT_EQ(dialog.domodal(nullptr), qb::kAnswerOk);
  // 12088 is the move dialog; the rebuild question would appear as a second entry.
  EXPECT_EQ(b.dialogs, std::vector<uint32_t>{12088});
  // The cut line must really have arrived: the diagram layer was empty before and now holds line
  // type 1.
  EXPECT_NE(iCheckLayerHasLinetype(b.design, static_cast<int16_t>(diagram), 1), 0);
}

}  // namespace
