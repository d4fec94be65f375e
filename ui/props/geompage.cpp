#include "ui/props/geompage.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "app/stagebar.h"
#include "app/mainframe.h"
#include "app/cadview.h"
#include "app/desdoc.h"
#include "app/geommgr.h"
#include "app/kmapp.h"
#include "app/msgboxes.h"
#include "platform/qt/commondialogs.h"
#include "app/plothint.h"
#include "app/selcommand.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "iface/mfgtooling.h"
#include "iface/selectionqueries.h"
#include "iface/undo.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "ui/common/util/ltlabels.h"
#include "ui/common/util/ruletypelist.h"
#include "ui/common/util/ruletypes.h"
#include "ui/dialogs/setlinetypedlg.h"
#include "ui/props/currentlayer.h"
#include "ui/props/hatchpage.h"
#include "ui/props/layerwarningdlg.h"
#include "defaults/catalogue/specialrules.h"
#include "ui/props/specialrules.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

std::string pointagepart(int pointage) {
  return pointage == 255 ? std::string(" pointage 1.5") : " pointage " + std::to_string(pointage);
}

}  // namespace

std::string RuleTypeCommand(int newtype, int newclass, const std::string& pointage, bool bnumdef) {
  std::string text = "lev 0 lines bezier to type " + std::to_string(newtype) + pointage;
  if (bnumdef) text += " BNUMDEF";
  if (newclass == 0) text += " bridge 0";
  if (newclass != 1) text += " nickwidth 0";
  return text;
}

uint32_t CheckPointageText(const std::string& text) {
  int pointage = 0;
  return ParsePointageValue(text, &pointage);
}

bool CGeomPage::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  firstchange_ = true;
  currenttype_ = -1;
  newrulename_.clear();
  reusecode_ = -1;
  answeredchange_.clear();
  answeredname_.clear();
  FillPointageCombo(dynamic_cast<qb::desk::ComboBox*>(getdlgitem(1260)));
  // The design subtypes; a number typed that has no name gets an entry.
  if (subtype_.exists() || subtype_.subclassdlgitem(5043, this)) {
    subtype_.SetAddUnnamed(true);
    subtype_.Fill();
  }
  if (!types_.exists()) types_.subclasslist(1603, this);
  SetProperties(nullptr);
  return true;
}

void CGeomPage::FillTypes() {
  codes_.clear();
  if (!types_.exists()) return;
  types_.FillTypes(OwnerView());
  SyncCodes();
}

void CGeomPage::SyncCodes() {
  codes_.clear();
  for (int i = 0; i < types_.getcount(); ++i) {
    const int type = types_.TypeAt(i);
    codes_.push_back(type == CLineTypeCtrl::kMore ? kMoreTypes : type >= CLineTypeSetListBox::kNoCode ? -1 : type);
  }
}

bool CGeomPage::ChooseOtherType() {
  CKMView* view = OwnerView();
  if (!types_.exists() || view == nullptr) return false;
  // The dialog of the closing entry: its choice found or added in the
  // list and selected, with the pointage it gives.
  const int more = types_.MoreIndex();
  if (more < 0) return false;
  types_.setcursel(more);
  int pointage = -1, type = -1;
  const int at = types_.GetSelectedType(view, true, &pointage, &type);
  SyncCodes();
  if (at < 0) {
    SelectTypeInList(CurrentType(), std::string());
    return false;
  }
  const int code = codes_[static_cast<size_t>(at)];
  if (code < 0 || (code >= 41 && code <= 79)) {
    const int made = ApplySpecialRuleByName(types_.gettext(at), code < 0, code < 0 ? -1 : code, pointage);
    if (code < 0 && made >= 41 && made <= 79) {
      types_.MakeEntry(at, types_.gettext(at), made);
      codes_[static_cast<size_t>(at)] = made;
    }
    UpdateSpecialRulePages();
    return true;
  }
  // The dialog's pointage, unless the type's lines carry none.
  std::string part;
  if (ihaspointage(code) == 2) pointage = 0;
  if (pointage >= 0) part = pointagepart(pointage);
  clearmsg();
  if (ApplyRuleType(code, true, std::string(), part) && pointage >= 0) {
    // The pointage sent is the lines' pointage now.
    pointagetext_ = pointage == 255 ? std::string("1.5") : std::to_string(pointage);
    SetPointageEdit(pointagetext_);
  }
  RemoveSpecialRulePages();
  return true;
}

intptr_t CGeomPage::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The subtype combo took a typed number.
  if (message == qb::kMsgUser + 142 && static_cast<uint32_t>(wparam) == 5043) {
    OnSubtypeChange();
    return 0;
  }
  // Enter in the pointage combo.
  if (message == qb::kMsgUser + 105 && static_cast<uint32_t>(wparam) == 1260) {
    ApplyPointageText();
    return 0;
  }
  return CGuiPropPage::windowproc(message, wparam, lparam);
}

bool CGeomPage::OnSubtypeChange() {
  if (OwnerView() == nullptr || !subtype_.exists()) return false;
  return ApplySubtype(subtype_.CurrentNumber());
}

void CGeomPage::SelectTypeInList(int type, const std::string& given) {
  if (!types_.exists()) return;
  std::string name = given;
  CKMView* view = OwnerView();
  if (name.empty() && type >= 0 && view != nullptr) {
    zdoc_tag* doc = FindRuleTypeDocument(view->GetZDoc(), view->GetZView(), type, std::string());
    name = GetRuleTypeName(doc != nullptr ? doc : view->GetZDoc(), view->GetZView(), type);
    clearmsg();
  }
  if (name.empty() && type >= 0) name = UsedTypeListText(type, std::string());
  int at = -1;
  for (int i = 0; i < types_.getcount() && at < 0 && !name.empty(); ++i)
    if (types_.gettext(i) == name) at = i;
  types_.setcursel(at);
}

void CGeomPage::SetProperties(const zitemproperties* record) {
  if (record != nullptr) record_ = *record;
  currenttype_ = -1;
  forcenewname_ = false;
  if (!exists()) return;
  FillTypes();
  // The pointage the lines share ("1.5" for the half point), else none.
  pointagetext_.clear();
  if (record_.pointage >= 0.0f) {
    pointagetext_ = record_.pointage == 1.5f ? "1.5" : std::to_string(static_cast<int>(record_.pointage));
  }
  pointageedit_ = pointagetext_;
  if (auto* combo = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(1260))) {
    // A pointage outside the standard ones gets its own entry, its value
    // as the data.
    if (pointagetext_.empty())
      combo->setcursel(-1);
    else
      SelectPointage(record_.pointage == 1.5f ? 255 : static_cast<int>(record_.pointage), combo);
    combo->settext(pointagetext_);
    // Lines of differing types among which a special rule is take no
    // common pointage.
    combo->enablewindow(record_.ruletype >= 0 || record_.specialtype == 0);
  }
  if (record_.ruletype > 0) {
    SelectTypeInList(record_.ruletype, std::string());
  } else {
    SelectTypeInList(-1, std::string());
    // Lines of differing types show no rule's pages.
    if (record_.ruletype < 0) RemoveSpecialRulePages();
  }
  // The subtype the lines share, else none.
  currentsubtype_ = -1;
  if (subtype_.exists()) {
    if (record_.ruletype != 0 && record_.subtype >= 0 && subtype_.SelectNumber(record_.subtype))
      currentsubtype_ = record_.subtype;
    else
      subtype_.SelectIndex(-1);
  }
}

bool CGeomPage::RunSelectionCommand(const std::string& command, const std::string& logtext, bool beginundo) {
  CKMView* view = OwnerView();
  if (view == nullptr || command.empty() || view->GetViewSelection()->IsEmpty()) return false;
  // The caller closes the undo step once it has refreshed the views.
  CSelCommandBuilder runner;
  const bool ok = runner.RunOnCurrentSelection(view, command, 1, logtext, true, false, beginundo) == 1;
  if (ok && sheet_ != nullptr) ++sheet_->changeCount;
  return ok;
}

void CGeomPage::RefreshAfterChange(CKMPlotHint* hint, bool closeundo) {
  CKMView* view = OwnerView();
  if (view == nullptr) return;
  CViewSelection* selection = view->GetViewSelection();
  if (!closeundo && !selection->IsEmpty()) {
    icopyselitems(view->GetZDoc(), view->GetZView(), selection->Record()->refs, &hint->GetHintRecord()->selitems);
    clearmsg();
  }
  // The views redraw the items, not the selection marks.
  const int mode = selection->Kind();
  selection->SetKind(0);
  hint->GetHintRecord()->selchanged = 0;
  if (closeundo) {
    view->GetGeometryMgr()->EndUndo(hint);
    view->SetSelectionFlag(0);
  } else {
    view->UpdateAllViews(hint);
  }
  selection->SetKind(mode);
}

bool CGeomPage::ApplyRuleType(int newtype, bool refreshviews, const std::string& logtext, std::string pointage) {
  CKMView* view = OwnerView();
  if (view == nullptr) return false;
  // Layers of the selection that do not take the line type: the user
  // decides first.
  if (!SelectionLayersAcceptLineType(view, newtype)) {
    CLinetypeWarningDlg warning(view, newtype);
    if (warning.RunModal() != qb::kAnswerOk) {
      warningdeclined_ = true;
      // The list goes back to what the lines still are.
      SelectTypeInList(record_.ruletype >= 0 ? CurrentType() : -1, std::string());
      return false;
    }
  }
  const int oldtype = CurrentType();
  // The old type's names as the document that defines the type gives them.
  std::string oldname, oldlabel;
  if (oldtype > 0) {
    zdoc_tag* owner = FindRuleTypeDocument(view->GetZDoc(), view->GetZView(), oldtype, std::string());
    oldname = GetRuleTypeName(owner != nullptr ? owner : view->GetZDoc(), view->GetZView(), oldtype);
    oldlabel = GetSpecialRuleLabelText(view->GetZDoc(), view, oldtype);
    clearmsg();
  }
  currenttype_ = newtype;
  if (firstchange_) {
    firstchange_ = false;
    CKMPlotHint first(view);
    RefreshAfterChange(&first, false);
  }
  // From a special rule to an ordinary one: the pointage of the current
  // line settings.
  const bool oldspecial = oldtype >= 41 && oldtype <= 79;
  if (oldspecial && (newtype < 40 || newtype > 80) && pointage.empty()) {
    int32_t linetype = 1, current = 0;
    if (CCadApp* app = GetCadApp()) app->TransferLineTypeAndPointage(&linetype, &current, 1);
    pointage = pointagepart(current);
    // The lines take that pointage: the combo shows it as theirs.
    pointagetext_ = current == 255 ? std::string("1.5") : std::to_string(current);
    SetPointageEdit(pointagetext_);
  }
  const int oldclass = oldtype > 0 ? iisrule(oldtype) : 0;
  const int newclass = iisrule(newtype);
  clearmsg();
  bool bnumdef = false;
  if (oldclass == 2 && newclass == 1) {
    bnumdef = qb::desk::messagebox(this, res(24266), res(22101), qb::kBoxYesNo | qb::kBoxIconWarning) == qb::kAnswerYes;
  }
  const std::string command = RuleTypeCommand(newtype, newclass, pointage, bnumdef);
  // The labels of the layout the design came from change with it, and no
  // undo brings them back: the user agrees first.
  if (LayoutLabelsNeedUpdate(view) &&
      qb::desk::messagebox(this, res(18571), res(22101), qb::kBoxOkCancel | qb::kBoxIconWarning) != qb::kAnswerOk) {
    currenttype_ = oldtype;
    SelectTypeInList(record_.ruletype >= 0 ? oldtype : -1, std::string());
    return false;
  }
  CKMPlotHint hint(view);
  CGeometryMgr* g = view->GetGeometryMgr();
  g->BeginUndo(&hint);
  if (!logtext.empty()) g->LogCommand(&hint, logtext);
  // The labels are read while the lines still carry their old types: lines
  // of differing types each name their own.
  const int labels = UpdateLineTypeLabels(view, view->GetViewSelection()->Record(), newtype, oldlabel, oldname, &hint);
  const bool ok = RunSelectionCommand(command, std::string(), false);
  if (auto* doc = dynamic_cast<CDesDoc*>(view->GetDocument())) doc->NoteRecentRuleType(newtype);
  record_.ruletype = newtype;
  if (refreshviews) {
    RefreshAfterChange(&hint, true);
  } else {
    // The bracket opened above closes here too: later commands would
    // otherwise join this undo step.
    view->SetSelectionFlag(0);
    g->EndUndo(&hint);
  }
  // Labels of the layout were rewritten outside the undo log: what the
  // log holds can no longer be undone safely, nor the sheet's changes.
  if (labels == kLabelsLayoutEmptied || labels == kLabelsBoth) {
    g->RunCommand("flushundo");
    if (sheet_ != nullptr) sheet_->changeCount = 0;
  }
  if (labels == kLabelsLocked || labels == kLabelsBoth)
    qb::desk::messagebox(this, res(18572), res(22101), qb::kBoxOk | qb::kBoxIconWarning);
  if ((oldclass == 2 && newclass == 1) || (oldclass == 1 && newclass == 2)) {
    if (sheet_ != nullptr) sheet_->Refill(view);
  }
  return ok;
}

void CGeomPage::OnTypeChosen(int code) {
  if (code < 0) {
    SelectTypeInList(CurrentType(), std::string());
    return;
  }
  // Types whose lines carry no pointage get pointage 0.
  if (ihaspointage(code) == 2) {
    clearmsg();
    // The combo shows what was sent, so that leaving the page does not
    // send its old pointage over it.
    if (ApplyRuleType(code, true, std::string(), pointagepart(0))) {
      pointagetext_ = "0";
      SetPointageEdit(pointagetext_);
    }
  } else {
    clearmsg();
    ApplyRuleType(code, true, std::string(), std::string());
  }
  // A change the user declined (the layer warning, the labels question)
  // leaves the lines, and so the pages of their rule, as they were.
  if (CurrentType() != code) return;
  if (code >= 41 && code <= 79) UpdateSpecialRulePages();
  else RemoveSpecialRulePages();
}

void CGeomPage::SetPointageEdit(const std::string& text) {
  pointageedit_ = text;
  if (auto* combo = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(1260))) {
    // A pointage is chosen in the list, added to it when it lacks it.
    int value = 0;
    if (ParsePointageValue(text, &value) == 0) SelectPointage(value, combo);
    combo->settext(text);
  }
}

bool CGeomPage::ApplyPointageText() {
  if (auto* combo = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(1260))) pointageedit_ = combo->text();
  const std::string text = pointageedit_;
  if (text.empty() || text == pointagetext_) return true;
  const uint32_t refusal = CheckPointageText(text);
  if (refusal != 0) {
    if (sheet_ != nullptr) sheet_->valuesAccepted = 0;
    qb::desk::messagebox(this, res(refusal), res(21874), qb::kBoxOk | qb::kBoxIconWarning);
    if (Window* combo = getdlgitem(1260)) {
      combo->setfocus();
      if (auto* q = qobject_cast<QComboBox*>(combo->widget()); q != nullptr && q->lineEdit() != nullptr)
        q->lineEdit()->selectAll();
    }
    return false;
  }
  if (sheet_ != nullptr) sheet_->valuesAccepted = 1;
  CKMView* view = OwnerView();
  if (view == nullptr) return true;
  CKMPlotHint hint(view);
  RunSelectionCommand("lev 0 lines bezier to poi " + text, std::string(), true);
  RefreshAfterChange(&hint, true);
  pointagetext_ = text;
  return true;
}

bool CGeomPage::ApplySubtype(int subtype) {
  CKMView* view = OwnerView();
  if (view == nullptr || subtype == currentsubtype_) return false;
  if (subtype < 0 || subtype > 100) return false;
  currentsubtype_ = subtype;
  CKMPlotHint hint(view);
  const bool ok = RunSelectionCommand("lev 0 lines bezier to subtype " + std::to_string(subtype), std::string(), true);
  RefreshAfterChange(&hint, true);
  return ok;
}

bool CGeomPage::OnKillActive() {
  if (!ValidateAndApply()) return false;
  if (CKMView* view = OwnerView()) view->SetSelectionFlag(1);
  return true;
}

void CGeomPage::OnSheetHidden() {
  CKMView* view = OwnerView();
  if (view == nullptr) return;
  view->SetSelectionFlag(1);
  if (CMainFrame* frame = view->GetMainFrame())
    if (CStageBar* bar = frame->GetStageBar()) {
      bar->FillTypes(view);
      bar->SyncWithView(view);
    }
}

bool CGeomPage::ValidateAndApply() {
  if (!exists()) return true;
  return ApplyPointageText() && (!subtype_.exists() || subtype_.CheckRange());
}

bool CGeomPage::OnListChoice(int index) {
  warningdeclined_ = false;
  const bool chosen = takelistchoice(index);
  // A choice declined at the layer warning ends there: the lines and the
  // page stay as they were.
  if (chosen && !warningdeclined_) afterlistchoice();
  return chosen;
}

void CGeomPage::afterlistchoice() {
  // Whether dimensions are among the selected items, after the type
  // change; the pointage can be typed again.
  if (CKMView* view = OwnerView()) view->GetViewSelection()->UpdateContentFlags();
  if (qb::desk::Window* w = getdlgitem(1260); w != nullptr && !w->isenabled()) w->enablewindow(true);
}

bool CGeomPage::takelistchoice(int index) {
  qb::desk::ListBox* list = types_.exists() ? &types_ : nullptr;
  if (list == nullptr || index < 0 || index >= static_cast<int>(codes_.size())) {
    OnTypeChosen(-1);
    return false;
  }
  const int code = codes_[static_cast<size_t>(index)];
  if (code == kMoreTypes) return ChooseOtherType();
  // The special-rule pages follow the list's chosen entry.
  if (list->getcursel() != index) list->setcursel(index);
  const std::string text = list->gettext(index);
  if (text.empty()) return false;
  if (code >= 41 && code <= 79) {
    // A special rule of the design: by its name, its table values when the
    // table has it.
    ApplySpecialRuleByName(text, false, code, -1);
    UpdateSpecialRulePages();
    return true;
  }
  if (code < 0) {
    // A rule by its name: one the design has already is applied as it is;
    // one of the table is defined in the design first.
    int known = -1;
    if (RuleTypeCodeByName(OwnerView(), text, &known) && known >= 41 && known <= 79) {
      ApplySpecialRuleByName(text, false, known, -1);
    } else {
      known = ApplySpecialRuleByName(text, true, -1, -1);
      if (known < 41 || known > 79) return false;
    }
    types_.MakeEntry(index, text, known);
    codes_[static_cast<size_t>(index)] = known;
    UpdateSpecialRulePages();
    return true;
  }
  OnTypeChosen(code);
  return true;
}

bool CGeomPage::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = wparam & 0xFFFF, code = (wparam >> 16) & 0xFFFF;
  if (id == 1603 && code == qb::kNotifyListSelChange) {
    qb::desk::ListBox* list = types_.exists() ? &types_ : nullptr;
    OnListChoice(list != nullptr ? list->getcursel() : -1);
    return true;
  }
  if (id == 1603 && code == qb::kNotifyListDoubleClick) {
    // The sheet goes as by its close button, so that the stage bar shows
    // the type just given.
    if (sheet_ != nullptr && sheet_->exists()) sheet_->CloseSheet();
    return true;
  }
  if (id == 5043 && code == qb::kNotifyComboSelChange) {
    OnSubtypeChange();
    return true;
  }
  if (id == 1260 && (code == qb::kNotifyComboSelChange || code == qb::kNotifyComboKillFocus)) {
    // The chosen item's text goes into the edit before it is read.
    auto* combo = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(1260));
    if (code == qb::kNotifyComboSelChange && combo != nullptr && combo->getcursel() >= 0)
      combo->settext(combo->getlbtext(combo->getcursel()));
    ApplyPointageText();
    return true;
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}
