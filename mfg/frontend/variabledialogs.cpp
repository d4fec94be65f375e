/*
 * Shows layout variables in modal dialogs and writes them back with an undo record. A dialog ties
 * its fields to variable names in its constructor; oninitdialog then loads them through
 * DoDataExchange(false), and OK saves through DoDataExchange(true), closing the dialog only if
 * that succeeds. Old values have to be recorded before the first field is written. The sheet
 * dialog checks its six values first and then rebuilds the sheet inside one undo block. The
 * double-knife removal passes its two tolerances to a macro through scratch variables of the
 * document, which finish deletes once the dialog is gone.
 */
#include "mfg/frontend/variabledialogs.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/desdoc.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mfgdoc.h"
#include "app/mfgview.h"
#include "app/msgboxes.h"
#include "app/plothint.h"
#include "core/lang/message.h"
#include "defaults/catalogue/diemaking.h"
#include "defaults/defaults.h"
#include "iface/docvars.h"
#include "iface/frame.h"
#include "iface/items.h"
#include "iface/mfgtooling.h"
#include "mfg/blanking/blanking.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "ui/common/util/evaluation.h"

namespace {

constexpr uint32_t kHighlightList = 12;

void runview(CKMView* view, const std::string& text) {
  if (view != nullptr) view->RunCommand(text, nullptr);
}

// Writes straight into the document instead of running a command, so it sets the modified mark
// itself.
void setplain(CKMView* view, const char* name, float value) {
  if (view == nullptr || view->GetZDoc() == nullptr) return;
  isetirealvar(view->GetZDoc(), name, value);
  if (view->GetDocument() != nullptr) view->GetDocument()->setmodified(true);
}

}  // namespace

// ---- the common exchange

bool CMfgVariableDialog::oninitdialog() {
  DoDataExchange(false);
  return true;
}

// A refused field makes the exchange return false, and the dialog stays open for the user to
// correct it.
void CMfgVariableDialog::onok() {
  if (DoDataExchange(true)) enddialog(qb::kAnswerOk);
}

// Has to run before the first field is saved, since "oldvar" is there for the values from before
// the change. The undo block is closed again before any field is written.
void CMfgVariableDialog::RecordFamily(const std::string& family) {
  if (view_ == nullptr) return;
  CGeometryMgr* g = view_->GetGeometryMgr();
  CKMPlotHint hint(view_);
  g->BeginUndo(&hint);
  view_->RunCommand("oldvar " + family, nullptr);
  g->EndUndo(&hint);
}

// ---- stripping-rule parameters

namespace {

// Control ids of the dialog template. The type buttons are 2426 to 2428; the bridge buttons count
// upwards from 2429, and their index is turned into the count STRIP.NBRI.
constexpr uint32_t kTypeFirst = 2426, kTypeLast = 2428, kBridgeFirst = 2429, kPoints = 2436, kBridgeWidth = 2437,
                   kSnap = 2438, kStartOffset = 2439, kBendLength = 2440, kBendAngle = 2441, kUseBend = 2456;

}  // namespace

CSRParamDlg::CSRParamDlg(CKMView* view, bool bendallowed, bool typefixed, qb::desk::Window* parent)
    : CMfgVariableDialog(458, view), parent_(parent), bendallowed_(bendallowed), typefixed_(typefixed) {
  // Runs in the constructor, ahead of the first load in oninitdialog, so values the macro sets are
  // the ones the fields show.
  runview(view, "exe MFGSTRIPPARAM FILE MFG");
  const struct {
    CMfgMenuEdit* edit;
    const char* name;
  } edits[] = {{&bridgewidth, "STRIP.WBRI"},        {&snap, "STRIP.SNAP"},
               {&points, "STRIP.POI"},              {&startoffset, "STRIP.SPOFF"},
               {&bendlength, "STRIP.GRID.BLEN"},    {&bendangle, "STRIP.GRID.BEND"}};
  for (const auto& e : edits) {
    e.edit->SetOwner(view);
    e.edit->SetVariableName(e.name);
  }
  type.SetOwner(view);
  type.SetVariableName("STRIP.TYP");
  usebend.SetOwner(view);
  usebend.SetVariableName("STRIP.GRID.BNLN");
}

bool CSRParamDlg::oninitdialog() {
  // The base call comes first because it loads usebend, which the next line reads.
  CMfgVariableDialog::oninitdialog();
  // The bend length can be edited only if the caller allows bends and the box is checked.
  if (qb::desk::Window* w = getdlgitem(kBendLength)) w->enablewindow(bendallowed_ && usebend.GetValue() != 0);
  for (uint32_t id = kTypeFirst; id <= kTypeLast; ++id)
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(!typefixed_);
  return true;
}

bool CSRParamDlg::DoDataExchange(bool saving) {
  // Comes before the exchanges below, which overwrite the old values.
  if (saving) RecordFamily("strip.");
  if (!saving) {
    int failed = 0;
    const float n = view_ != nullptr ? view_->EvaluateReal("STRIP.NBRI", &failed) : 0.0f;
    // A count that does not evaluate is told and selects no button.
    if (failed != 0 && view_ != nullptr) EvalRealExpr(view_->GetZDoc(), view_->GetZView(), "STRIP.NBRI");
    // Turns the count into a button index counted from 0: 3 gives 2, 1 gives 0, and 2.7 is cut to
    // 2 and gives 1. A count of 0, one that is not finite or one that failed gives -1.
    bridge_ = failed != 0 || !std::isfinite(n) ? -1 : static_cast<int>(n) - 1;
    clearmsg();
  }
  // The first field that refuses ends the exchange, so the fields after it, the count and the
  // closing macro are not reached.
  for (auto [id, edit] : {std::pair<uint32_t, CMfgMenuEdit*>{kPoints, &points},
                          {kBridgeWidth, &bridgewidth},
                          {kSnap, &snap},
                          {kStartOffset, &startoffset},
                          {kBendLength, &bendlength}})
    if (!MfgExchangeEdit(*this, saving, id, *edit)) return false;
  MfgExchangeRadio(*this, saving, kTypeFirst, type);
  if (saving)
    bridge_ = MfgRadioIndex(*this, kBridgeFirst);
  else
    MfgSetRadioIndex(*this, kBridgeFirst, bridge_);
  MfgExchangeCheck(*this, saving, kUseBend, usebend);
  if (!MfgExchangeEdit(*this, saving, kBendAngle, bendangle)) return false;
  if (saving) {
    // The way back from index to count: button 2 stores 3, and an index of -1 stores 0. It is
    // written after the last field has been accepted, and the macro below runs when the variables
    // hold their new values.
    setplain(view_, "STRIP.NBRI", static_cast<float>(bridge_ + 1));
    runview(view_, "exe MFGFIXSRDEF FILE MFG");
  }
  return true;
}

void CSRParamDlg::OnBendLengthClicked() {
  // Saves the whole dialog in order to bring usebend up to date, so a click on the box goes
  // through the same record, exchange and macro as OK does.
  UpdateData(true);
  if (qb::desk::Window* w = getdlgitem(kBendLength)) w->enablewindow(usebend.GetValue() != 0);
}

intptr_t CSRParamDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // A command message carries the control id in the low 16 bits of wparam and the notification in
  // the next 16. A click on the bend box is finished here; other messages go on to the base class.
  if (message == qb::kMsgCommand && (wparam & 0xFFFF) == kUseBend && ((wparam >> 16) & 0xFFFF) == qb::kNotifyButtonClicked) {
    OnBendLengthClicked();
    return 0;
  }
  return CMfgVariableDialog::windowproc(message, wparam, lparam);
}

void EditStripRuleParams(CKMView* view) {
  if (view == nullptr || view->GetZDoc() == nullptr) return;
  zdoc_tag* doc = view->GetZDoc();
  // A document without the bend switch gets it with the value 0, and an existing value is kept.
  // The families are defined from the outside in, "STRIP." before "STRIP.GRID.", before the
  // variable inside them is set.
  if (icheckvarexists(doc, "STRIP.GRID.BNLN") == 0) {
    for (const char* f : {"STRIP.", "STRIP.GRID."})
      if (icheckvarexists(doc, f) == 0) idefinevariable(doc, f);
    isetirealvar(doc, "STRIP.GRID.BNLN", 0);
  }
  CSRParamDlg dialog(view, true, false);
  dialog.DoModal();
}

// ---- machine reference point

CChangeRefPointDlg::CChangeRefPointDlg(CKMView* view, qb::desk::Window* parent)
    : CMfgVariableDialog(454, view), parent_(parent) {
  xoffset.SetOwner(view);
  xoffset.SetVariableName("REF.XOFF");
  yoffset.SetOwner(view);
  yoffset.SetVariableName("REF.YOFF");
  xref.SetOwner(view);
  xref.SetVariableName("REF.XTYP");
  yref.SetOwner(view);
  yref.SetVariableName("REF.YTYP");
  // The fields are loaded later, when DoModal brings up the dialog, so they show what the macro
  // leaves in the variables.
  runview(view, "exe MFGGETREFPT FILE MFG");
}

bool CChangeRefPointDlg::DoDataExchange(bool saving) {
  if (saving) RecordFamily("ref.");
  // A refused offset returns before the radio buttons are exchanged, leaving both type variables
  // unwritten.
  if (!MfgExchangeEdit(*this, saving, 5465, xoffset)) return false;
  if (!MfgExchangeEdit(*this, saving, 5466, yoffset)) return false;
  MfgExchangeRadio(*this, saving, 5461, xref);
  MfgExchangeRadio(*this, saving, 5463, yref);
  return true;
}

void EditReferencePoint(CKMView* view) {
  if (view == nullptr) return;
  CChangeRefPointDlg dialog(view);
  dialog.DoModal();
}

// ---- the sheet

namespace {

// Ids and variable names share one index: 0 width, 1 height, 2 left, 3 right, 4 top, 5 bottom. The
// checks when saving and the argument order of SetSheetSize rely on it, so the tables must change
// together.
constexpr uint32_t kSheetFields[6] = {28861, 28862, 28863, 28864, 28865, 28866};
constexpr const char* kSheetVariables[6] = {"LAY.SHT1.SIZEX", "LAY.SHT1.SIZEY", "LAY.SHT1.LEFT",
                                            "LAY.SHT1.RIGHT", "LAY.SHT1.TOP",   "LAY.SHT1.BOTTOM"};
constexpr float kSmallestSheet = 0.005f;

}  // namespace

CSheetSizeDlg::CSheetSizeDlg(CMfgView* view) : CMfgVariableDialog(28860, view), layout_(view) {
  for (int i = 0; i < 6; ++i) {
    fields[i].SetOwner(view);
    fields[i].SetVariableName(kSheetVariables[i]);
  }
}

bool CSheetSizeDlg::DoDataExchange(bool saving) {
  if (!saving) {
    for (int i = 0; i < 6; ++i) MfgExchangeEdit(*this, false, kSheetFields[i], fields[i]);
    return true;
  }
  // Every field is read before anything changes: a refusal leaves the
  // layout as it was.
  float v[6] = {};
  for (int i = 0; i < 6; ++i) {
    // ParseText needs the field attached to its control, and this path does not go through
    // MfgExchangeEdit, so a field not attached yet is attached here.
    if (!fields[i].exists()) fields[i].subclassdlgitem(kSheetFields[i], this);
    if (!fields[i].ParseText(&v[i])) {
      ShowAppMessageBox(std::string(qb::res::string(21466)), qb::kBoxOk | qb::kBoxIconInformation, handle());
      fields[i].setfocus();
      return false;
    }
  }
  // Gives the index of the field to return to, width before height: 0.004 by 500 gives 0, 500 by
  // 0.004 gives 1, and -1 means both are large enough.
  const int small = v[0] < kSmallestSheet ? 0 : v[1] < kSmallestSheet ? 1 : -1;
  if (small >= 0) {
    ShowAppMessageBox(std::string(qb::res::string(23037)), qb::kBoxOk | qb::kBoxIconInformation, handle());
    fields[small].setfocus();
    return false;
  }
  // A margin of exactly 0 is accepted.
  for (int i = 2; i < 6; ++i)
    if (v[i] < 0.0f) {
      ShowAppMessageBox("边距不能小于0.", qb::kBoxOk | qb::kBoxIconInformation, handle());
      fields[i].setfocus();
      return false;
    }
  // Some usable area must remain: on a width of 100, margins of 60 and 40 are refused because 100
  // >= 100. The focus goes to the left margin if the width is used up, otherwise to the top one.
  if (v[2] + v[3] >= v[0] || v[4] + v[5] >= v[1]) {
    ShowAppMessageBox("边距占满了纸张, 没有可用的地方.", qb::kBoxOk | qb::kBoxIconInformation, handle());
    fields[v[2] + v[3] >= v[0] ? 2 : 4].setfocus();
    return false;
  }
  zdoc_tag* doc = layout_->GetZDoc();
  CMfgDoc* owner = layout_->GetMfgDocument();
  // With no document there is nothing to change, and true lets the dialog close.
  if (doc == nullptr || owner == nullptr) return true;
  // The variables as they were and the sheet drawn from them go into one
  // undo step with the new ones: the sheet is rebuilt outside any command.
  CGeometryMgr* g = layout_->GetGeometryMgr();
  CKMPlotHint hint(layout_);
  g->BeginUndo(&hint);
  // The outer family must exist before the inner one is defined.
  if (icheckvarexists(doc, "LAY.") == 0) idefinevariable(doc, "LAY.");
  if (icheckvarexists(doc, "LAY.SHT1.") == 0) idefinevariable(doc, "LAY.SHT1.");
  clearmsg();
  // Records the old values while they still stand; SetSheetSize below brings the new ones.
  layout_->RunCommand("oldvar LAY.SHT1.", nullptr);
  // A layout may have no sheet section yet; then there is no old state and only the new one is
  // recorded.
  if (zitemtree* sheet = FindSectionByPath(doc, ":SHEET"))
    RecordOldSecForUndo(doc, layout_->GetZView(), hint.GetHintRecord(), sheet);
  // The fields hold layout units and are multiplied by the factor: with 25.4, an entry of 20 is
  // passed on as 508. A factor that is not positive counts as 1.
  const float unit = owner->GetUnitFactor() > 0.0f ? owner->GetUnitFactor() : 1.0f;
  const std::string code = layout_->SetSheetSize(v[0] * unit, v[1] * unit, v[2] * unit, v[3] * unit, v[4] * unit,
                                                 v[5] * unit);
  // The section is looked up again because the rebuild may have replaced the one found before.
  if (zitemtree* sheet = FindSectionByPath(doc, ":SHEET"))
    RecordNewSecForUndo(doc, layout_->GetZView(), hint.GetHintRecord(), sheet);
  // The block is closed before the error code is looked at, so it is also closed when the sheet
  // could not be changed.
  g->EndUndo(&hint);
  clearmsg();
  owner->setmodified(true);
  // The sheet the layout holds could not be read: it is left as it is.
  if (!code.empty())
    ShowAppMessageBox("不能改变这个拼版的纸张 (" + code + ").", qb::kBoxOk | qb::kBoxIconWarning, handle());
  return true;
}

void EditSheetSize(CMfgView* view) {
  if (view == nullptr || view->GetMfgDocument() == nullptr) return;
  CSheetSizeDlg dialog(view);
  dialog.DoModal();
}

// ---- double knives

CDKDialog::CDKDialog(CKMView* view) : CMfgVariableDialog(460, view) {
  // Scratch variables that RemoveDoubleKnives defines before the dialog opens; the macro is given
  // the same two names.
  safety.SetVariableName("&tmps");
  tolerance.SetVariableName("&tmpt");
}

bool CDKDialog::DoDataExchange(bool saving) {
  safety.SetOwner(view_);
  tolerance.SetOwner(view_);
  if (saving)
    action = MfgRadioIndex(*this, 2426) < 1 ? 0 : 1;
  else
    MfgSetRadioIndex(*this, 2426, action);
  for (auto [id, edit] : {std::pair<uint32_t, CMfgLengthEditNoFormat*>{2436, &safety}, {2437, &tolerance}}) {
    if (saving) {
      // The range is checked before anything is written.
      float v = 0;
      if (!edit->subclassdlgitem(id, this) && !edit->exists()) return false;
      // Written as a negated range so that a value that is not a number is refused too; 0 is
      // refused because it lies below 1e-10. Text that does not parse passes here and is left to
      // MfgExchangeEdit.
      if (edit->ParseText(&v) && !(v >= 1e-10f && v <= 1e10f)) {
        std::string text(qb::res::string(61714));
        // The message text must contain both %1 and %2, because replace throws when find has no
        // position to give.
        text.replace(text.find("%1"), 2, "1e-10");
        text.replace(text.find("%2"), 2, "1e+10");
        ShowAppMessageBox(text, qb::kBoxOk | qb::kBoxIconInformation, handle());
        edit->setfocus();
        return false;
      }
    }
    if (!MfgExchangeEdit(*this, saving, id, *edit)) return false;
  }
  return true;
}

namespace {

MfgBlockRunner& blockrunner() {
  // Created on first use; while it is empty the macro runs through the view's geometry manager.
  static MfgBlockRunner runner;
  return runner;
}

// The designs opened from the layout's one-ups show its knives too: their
// views are drawn again with the layout's.
void updatelayoutviews(CKMView* view) {
  CKMDoc* layout = view->GetDocument();
  if (layout == nullptr) return;
  layout->updateallviews(nullptr);
  std::vector<CKMDoc*> open;
  if (CKMApp* app = GetKMApp()) app->CollectOpenDocuments(&open);
  for (CKMDoc* doc : open) {
    auto* design = dynamic_cast<CDesDoc*>(doc);
    // Both pointers are brought to CKMDoc before they are compared, so that the same object gives
    // the same address. Designs of other layouts are left alone.
    if (design != nullptr && design != layout && design->GetOwningLayout() != nullptr &&
        static_cast<CKMDoc*>(design->GetOwningLayout()) == layout)
      design->updateallviews(nullptr);
  }
}

// Called after the dialog loop, when no dialog field is bound to the scratch variables any more.
void finish(CKMView* view) {
  updatelayoutviews(view);
  iclearknifeerrlines();
  view->SetItemList(kHighlightList, nullptr, 0, 0);
  if (view->GetZDoc() != nullptr) {
    ideleteivar(view->GetZDoc(), "&tmps");
    ideleteivar(view->GetZDoc(), "&tmpt");
  }
}

}  // namespace

void SetMfgBlockRunner(MfgBlockRunner runner) { blockrunner() = std::move(runner); }

// Works as a switch. A positive LAY.KNIFE means knives were removed before and offers to put them
// back; otherwise the dialog and the removal macro run.
bool RemoveDoubleKnives(CKMView* view) {
  if (view == nullptr || view->GetZDoc() == nullptr) return false;
  zdoc_tag* doc = view->GetZDoc();
  int failed = 0;
  const float knives = view->EvaluateReal("LAY.KNIFE", &failed);
  // A LAY.KNIFE that cannot be evaluated counts as nothing removed, so its message is dropped.
  clearmsg();
  if (failed == 0 && knives > 0.0f) {
    if (ShowAppMessageBox(std::string(qb::res::string(22371)), qb::kBoxYesNo, view->handle()) != qb::kAnswerYes)
      return false;
    iundodoubleknife(doc);
    // A layout that lost its one-up layer is left as it was.
    if (!msgok()) {
      clearmsg();
      return false;
    }
    updatelayoutviews(view);
    return true;
  }
  CDoubleKnifeRemoval options(nullptr, "");
  options.Load(kDefaultsSystemThenUser);
  const float s = view->GetUnitScale() > 0.0f ? view->GetUnitScale() : 1.0f;
  for (const char* n : {"&tmpt", "&tmps"})
    if (icheckvarexists(doc, n) == 0) idefinevariable(doc, n);
  // The defaults are divided by the view's scale: with 25.4, a default of 0.508 is shown as 0.02.
  setplain(view, "&tmpt", options.GetFloat("MFGDbleLineTol") / s);
  setplain(view, "&tmps", options.GetFloat("MFGSafeSepTolTol") / s);
  bool result = false;
  // Goes round again only when the macro stopped with LNCLOS and the user answers yes. The entered
  // tolerances live on in the scratch variables, but the new dialog starts with action 0.
  for (;;) {
    CDKDialog dialog(view);
    if (dialog.DoModal() != qb::kAnswerOk) break;
    iclearknifeerrlines();
    char command[96];
    // The macro is given the names of the variables, not their values. Action 1 gives "exe MFGDK
    // with 1 &tmpt &tmps FILE MFG", the tolerance before the safety distance.
    std::snprintf(command, sizeof command, "exe MFGDK with %d &tmpt &tmps FILE MFG", dialog.action);
    CGeometryMgr* g = view->GetGeometryMgr();
    CKMPlotHint hint(view);
    g->BeginUndo(&hint);
    int bad = 0;
    if (blockrunner())
      bad = blockrunner()(view, command) ? 1 : 0;
    else
      g->RunHintedCommand(&hint, command, &bad);
    // The code is copied before clearmsg and the blank code below wipe it; exactly six characters
    // are read.
    const std::string code(igetlasterror(), 6);
    // The failure is told below; the bracket must still close.
    clearmsg();
    isetlasterror("      ");
    g->EndUndo(&hint);
    view->SetItemList(kHighlightList, nullptr, 0, 0);
    if (bad == 0) {
      // The removed knives are kept by the layout: putting them back is the
      // way to undo the removal.
      view->RunCommand("flushundo", nullptr);
      result = true;
      break;
    }
    if (code == "LNCLOS") {
      zitem* copy = nullptr;
      // The highlight gets a copy, because the next pass clears the knife error lines while the
      // highlight is still on the screen.
      icopyitemlist(igetknifeerrlines(), &copy);
      view->SetItemList(kHighlightList, copy, qb::rgbcolor(255, 0, 0), 1);
      view->Invalidate(false);
      if (ShowAppMessageBox(std::string(qb::res::string(22370)), qb::kBoxYesNo, view->handle()) == qb::kAnswerYes)
        continue;
      break;
    }
    // The command error dialog tells the code the macro failed with.
    isetlasterror(code.c_str());
    ShowCommandError(command);
    isetlasterror("      ");
    break;
  }
  finish(view);
  return result;
}
